/*
 * Implements the shared drawing helpers: colour blends built on mix, path builders for rounded
 * shapes, and text placement measured from glyph ink with QFontMetricsF. The text functions form a
 * chain: centredTextWithShadow calls centredText twice, centredText turns the box centre into an
 * ink-left position through inkWidth, and textAt turns that into a whole-pixel pen position.
 * textAt saves and restores the painter around its font and pen, so none of these calls leaves
 * painter state changed for the caller.
 */
#include "drawing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace drawing {

QColor mix(const QColor& from, const QColor& to, qreal t)
{
    // Each channel moves linearly; with t = 0.25, a channel going from 0.2 to 1.0 becomes 0.2 +
    // 0.8 × 0.25 = 0.4.
    const auto blend = [t](qreal a, qreal b) { return a + (b - a) * t; };
    return QColor::fromRgbF(blend(from.redF(), to.redF()), blend(from.greenF(), to.greenF()),
                            blend(from.blueF(), to.blueF()), blend(from.alphaF(), to.alphaF()));
}

QColor shade(const QColor& colour, State state)
{
    // Both targets keep the input's alpha, so the blend changes brightness only and a translucent
    // colour stays equally translucent.
    const QColor white(255, 255, 255, colour.alpha());
    const QColor black(0, 0, 0, colour.alpha());
    switch (state) {
    case State::Hover:
        // Hover moves 22 % towards white; a channel of 100 becomes 100 + 155 × 0.22 ≈ 134.
        return mix(colour, white, 0.22);
    case State::Pressed:
        return mix(colour, black, 0.2);
    case State::Normal:
    // Normal and Disabled return the colour unchanged; painters that want a grey disabled face
    // substitute their own colours.
    case State::Disabled:
        break;
    }
    return colour;
}

QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

QLinearGradient vertical(qreal top, qreal bottom, const QColor& topColour,
                         const QColor& bottomColour)
{
    QLinearGradient gradient(0, top, 0, bottom);
    gradient.setColorAt(0, topColour);
    gradient.setColorAt(1, bottomColour);
    return gradient;
}

QPainterPath roundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath disc(const QPointF& centre, qreal radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

QPainterPath pill(const QRectF& rect)
{
    // Half the shorter side makes each short end a half circle; a 172 × 57 face gets radius 28.5.
    const qreal radius = std::min(rect.width(), rect.height()) / 2;
    return roundedRect(rect, radius);
}

QPainterPath tabShape(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    // Each arc begins where the preceding line ends (180° of the first arc's circle is (left, top
    // + radius)), so no joining segments appear; the bottom closes with a straight line, leaving
    // square bottom corners.
    path.moveTo(rect.bottomLeft());
    path.lineTo(rect.left(), rect.top() + radius);
    path.arcTo(QRectF(rect.left(), rect.top(), 2 * radius, 2 * radius), 180, -90);
    path.lineTo(rect.right() - radius, rect.top());
    path.arcTo(QRectF(rect.right() - 2 * radius, rect.top(), 2 * radius, 2 * radius), 90, -90);
    path.lineTo(rect.bottomRight());
    path.closeSubpath();
    return path;
}

qreal inkWidth(const QString& text, const QFont& font)
{
    // The tight bounding rect covers only the inked pixels, so side bearings do not shift layouts
    // built on this width.
    return QFontMetricsF(font).tightBoundingRect(text).width();
}

void textAt(QPainter& painter, qreal left, qreal middle, const QString& text, const QFont& font,
            const QColor& colour)
{
    const QFontMetricsF metrics(font);
    const QRectF ink = metrics.tightBoundingRect(text);
    // ink.left() is the ink's offset from the pen origin; subtracting it puts the first inked
    // column at `left`, and rounding keeps the pen on a whole pixel.
    const qreal x = std::round(left - ink.left());
    // The baseline lies half a cap height below `middle`; with cap height 10 and middle 12.5,
    // baseline = round(17.5) = 18.
    const qreal baseline = std::round(middle + metrics.capHeight() / 2);
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QPointF(x, baseline), text);
    painter.restore();
}

void centredText(QPainter& painter, const QRectF& box, const QString& text, const QFont& font,
                 const QColor& colour)
{
    // Half the ink width left of the box centre: a 40-pixel-wide word in a box centred at 67
    // starts its ink at 47.
    const qreal left = box.center().x() - inkWidth(text, font) / 2;
    textAt(painter, left, box.center().y(), text, font, colour);
}

void centredTextWithShadow(QPainter& painter, const QRectF& box, const QString& text,
                           const QFont& font, const QColor& colour, const QColor& shadow)
{
    // The shadow goes first so the main text paints over it; moving the box down one pixel moves
    // the rounded baseline down exactly one pixel.
    centredText(painter, box.translated(0, 1), text, font, shadow);
    centredText(painter, box, text, font, colour);
}

} // namespace drawing
