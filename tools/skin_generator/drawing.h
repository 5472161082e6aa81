#pragma once

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

// Small drawing helpers shared by the image painters.
namespace drawing {

// The look a button face is drawn for.
enum class State { Normal, Hover, Pressed, Disabled };

// Linear blend: t = 0 gives `from`, t = 1 gives `to`; alpha is blended too.
QColor mix(const QColor& from, const QColor& to, qreal t);
// A colour as a state shows it: lighter under the pointer, darker while pressed.
QColor shade(const QColor& colour, State state);
QColor withAlpha(QColor colour, int alpha);

QLinearGradient vertical(qreal top, qreal bottom, const QColor& topColour,
                         const QColor& bottomColour);

QPainterPath roundedRect(const QRectF& rect, qreal radius);
QPainterPath disc(const QPointF& centre, qreal radius);
// A rectangle whose short sides are half circles.
QPainterPath pill(const QRectF& rect);
// Rounded top corners, square bottom: the shape of a tab.
QPainterPath tabShape(const QRectF& rect, qreal radius);

// Draws one line of text centred in `box`. The cap height is centred vertically and the
// baseline and left edge fall on whole pixels, so hinted stems stay sharp.
void centredText(QPainter& painter, const QRectF& box, const QString& text, const QFont& font,
                 const QColor& colour);
// The same, with a one-pixel drop shadow below the glyphs for contrast on gradients.
void centredTextWithShadow(QPainter& painter, const QRectF& box, const QString& text,
                           const QFont& font, const QColor& colour, const QColor& shadow);
// Width of the glyphs' ink, for laying out words beside symbols.
qreal inkWidth(const QString& text, const QFont& font);
// Draws text so that its ink starts at `left` and its cap height is centred on `middle`.
void textAt(QPainter& painter, qreal left, qreal middle, const QString& text, const QFont& font,
            const QColor& colour);

} // namespace drawing
