// Images of the merge and split pages and of the page-selection dialog.
#include "images.h"
#include "palette.h"
#include "skin_fonts.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace images {

using namespace drawing;

namespace {

// A frame's title and the rectangle it is centred in; splitFrame expects the box to straddle the
// frame's top border row.
struct Caption
{
    QString text;
    QRectF box; // where the caption is set into the frame's top border
};

// A framed group of the split page; the caption interrupts the top border.
void splitFrame(QPainter& painter, const QRect& pixels, const Caption& caption, const QFont& font)
{
    // The half-pixel inset puts the one-pixel stroke on the centres of the outermost pixels of
    // `pixels`, so the border covers exactly one row and column instead of blurring across two.
    const QRectF outline = QRectF(pixels).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(roundedRect(outline, 5), palette::splitFrameFill);
    painter.strokePath(roundedRect(outline, 5), QPen(palette::splitFrameBorder, 1));
    // Open the border behind the caption, page colour above it, frame fill below.
    const qreal borderRow = pixels.top();
    // First strip: from the caption top down to and including the border row, in page colour, so
    // the border line disappears behind the words. For the first frame: top 34, border row 39,
    // height 39 − 34 + 1 = 6.
    painter.fillRect(QRectF(caption.box.left(), caption.box.top(), caption.box.width(),
                            borderRow - caption.box.top() + 1),
                     palette::splitPage);
    // Second strip: from the row below the border to the caption bottom, in frame fill. For the
    // first frame: top 40, height 45 − 39 − 1 = 5.
    painter.fillRect(QRectF(caption.box.left(), borderRow + 1, caption.box.width(),
                            caption.box.bottom() - borderRow - 1),
                     palette::splitFrameFill);
    // Drawn after both strips so the text lies over the opened border.
    centredText(painter, caption.box, caption.text, font, palette::splitCaption);
}

// The usual button colours for a face of the given state.
struct FaceColours
{
    QColor top, bottom, edge;
};

FaceColours faceColours(const QColor& top, const QColor& bottom, const QColor& edge, State state)
{
    // Disabled ignores the passed colours and uses the shared greys; every other state shades each
    // of the three colours.
    if (state == State::Disabled)
        return {palette::greyTop, palette::greyBottom, palette::greyEdge};
    return {shade(top, state), shade(bottom, state), shade(edge, state)};
}

QPainterPath upArrow()
{
    QPainterPath arrow;
    // An arrow on a 24-pixel grid: tip at (12, 2.5), head from x 2.5 to 21.5 down to y 12.5, shaft
    // 7 wide down to 21.5; half-pixel coordinates keep the one-pixel stroke on pixel centres.
    arrow.addPolygon(QPolygonF({{12, 2.5},
                                {21.5, 12.5},
                                {15.5, 12.5},
                                {15.5, 21.5},
                                {8.5, 21.5},
                                {8.5, 12.5},
                                {2.5, 12.5}}));
    arrow.closeSubpath();
    return arrow;
}

// A pencil from `tip` to the end of its eraser, `width` across, in the colours of `state`.
void pencil(QPainter& painter, const QPointF& tip, const QPointF& end, qreal width, State state)
{
    // The pencil is drawn along the positive x axis after moving the origin to the tip and
    // rotating; QLineF::angle counts counter-clockwise, while QPainter::rotate turns clockwise on
    // screen, hence the negation.
    const QLineF axis(tip, end);
    const qreal length = axis.length();
    painter.save();
    painter.translate(tip);
    painter.rotate(-axis.angle());
    const qreal half = width / 2;
    const bool grey = state == State::Disabled;
    // Disabled turns each colour into its luminance grey, 15 % lighter; other states go through
    // shade.
    const auto colour = [&](const QColor& c) {
        if (grey) {
            const int g = qGray(c.rgb());
            return QColor(g, g, g).lighter(115);
        }
        return shade(c, state);
    };
    // Positions along the axis as fractions of its length: graphite to 12 %, sharpened wood to 30
    // %, body to 76 %, ferrule to 86 %, eraser to the end. For editButton, length ≈ 16.7, so the
    // wood ends near 5.0 and the ferrule starts near 12.7.
    const qreal lead = length * 0.12;
    const qreal wood = length * 0.3;
    const qreal ferrule = length * 0.76;
    const qreal eraser = length * 0.86;
    const QPen edge(colour(QColor(0x5a, 0x3d, 0x12)), 0.7);

    QPainterPath cone;
    cone.addPolygon(QPolygonF({{0, 0}, {wood, -half}, {wood, half}}));
    cone.closeSubpath();
    painter.fillPath(cone, colour(QColor(0xf1, 0xd3, 0x9c)));
    QPainterPath graphite;
    // The graphite is the cone cut off at `lead`; scaling the half-width by lead / wood (0.12 /
    // 0.3 = 0.4) keeps its sides on the cone's sides.
    graphite.addPolygon(
        QPolygonF({{0, 0}, {lead, -half * lead / wood}, {lead, half * lead / wood}}));
    graphite.closeSubpath();
    painter.fillPath(graphite, colour(QColor(0x3a, 0x3a, 0x40)));

    const QRectF body(wood, -half, ferrule - wood, width);
    // The gradient runs across the width in the rotated coordinates, so the shading follows the
    // pencil at any angle.
    QLinearGradient bodyShade(0, -half, 0, half);
    bodyShade.setColorAt(0, colour(QColor(0xff, 0xd7, 0x5e)));
    bodyShade.setColorAt(0.5, colour(QColor(0xf7, 0xb3, 0x2b)));
    bodyShade.setColorAt(1, colour(QColor(0xd9, 0x8a, 0x12)));
    painter.fillRect(body, bodyShade);
    // The eraser first: its rounded left end tucks under the metal ferrule.
    painter.fillPath(roundedRect(QRectF(eraser - 1, -half, length - eraser + 1, width), 1.2),
                     colour(QColor(0xf0, 0x7f, 0x86)));
    painter.fillRect(
        QRectF(ferrule, -half, eraser - ferrule, width),
        vertical(-half, half, colour(QColor(0xe3, 0xe7, 0xeb)), colour(QColor(0x8e, 0x98, 0xa2))));

    // One outline around the whole pencil, stroked after every fill so it lies on top; it follows
    // the cone to the tip and leaves out the internal joints.
    QPainterPath silhouette;
    silhouette.moveTo(0, 0);
    silhouette.lineTo(wood, -half);
    silhouette.lineTo(length, -half);
    silhouette.lineTo(length, half);
    silhouette.lineTo(wood, half);
    silhouette.closeSubpath();
    painter.strokePath(silhouette, edge);
    // Undoes the translation and rotation, so the caller's transform is unchanged.
    painter.restore();
}

} // namespace

void splitPageBackground(QPainter& painter)
{
    // The opaque page fill covers the whole 781 × 318 canvas before antialiasing is switched on,
    // so even the edge pixels are solid.
    painter.fillRect(QRect(0, 0, 781, 318), palette::splitPage);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = skinfonts::font(13, QFont::DemiBold);
    // The caption box spans x 54 to 153 and y 34 to 45, straddling border row 39.
    splitFrame(painter, QRect(QPoint(26, 39), QPoint(757, 106)),
               {QStringLiteral("Source PDF File"), QRectF(54, 34, 99, 11)}, font);
    // Three mode rows; the progress bar below it, at 270, stays on the plain page.
    splitFrame(painter, QRect(QPoint(27, 145), QPoint(758, 263)),
               {QStringLiteral("Split Method"), QRectF(57, 140, 83, 14)}, font);
}

void radioIndicator(QPainter& painter, bool checked)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The disc of radius 6.5 spans 0.5 to 13.5, and its one-pixel stroke reaches from 0 to 14.
    const QPointF centre(7, 7);
    painter.fillPath(disc(centre, 6.5), vertical(0.5, 13.5, Qt::white, QColor(0xea, 0xf3, 0xfb)));
    painter.strokePath(disc(centre, 6.5), QPen(QColor(0x6f, 0xa6, 0xd6), 1));
    // The dot's gradient runs exactly across it: 7 ± 3.3 gives 3.7 to 10.3.
    if (checked)
        painter.fillPath(disc(centre, 3.3),
                         vertical(3.7, 10.3, QColor(0x3d, 0x9b, 0xf0), QColor(0x12, 0x60, 0xba)));
}

void spinBoxArrow(QPainter& painter, bool up, bool pressed)
{
    const QRectF area(0, 0, 14, 13);
    const QColor top = pressed ? QColor(0xc3, 0xdc, 0xf2) : QColor(0xe9, 0xf3, 0xfc);
    const QColor bottom = pressed ? QColor(0xb0, 0xd0, 0xee) : QColor(0xcf, 0xe4, 0xf6);
    const QColor edge = pressed ? QColor(0x3f, 0x82, 0xc0) : QColor(0xa7, 0xcd, 0xec);
    painter.fillRect(area, vertical(0, 13, top, bottom));
    // The edge as four filled strips rather than a stroked rectangle: a stroke is centred on
    // the pixel grid's lines and would leave the image's border at finer pixel ratios.
    const QRect edgePixels(0, 0, 14, 13);
    painter.fillRect(QRect(0, 0, edgePixels.width(), 1), edge);
    painter.fillRect(QRect(0, edgePixels.bottom(), edgePixels.width(), 1), edge);
    painter.fillRect(QRect(0, 0, 1, edgePixels.height()), edge);
    painter.fillRect(QRect(edgePixels.right(), 0, 1, edgePixels.height()), edge);
    painter.setRenderHint(QPainter::Antialiasing);
    // The triangle is centred on y 6.5; for up, rise = −1.75 puts the base at 8.25 and the apex at
    // 4.75, and down mirrors this.
    const qreal middle = 6.5;
    const qreal rise = up ? -1.75 : 1.75;
    QPainterPath triangle;
    triangle.addPolygon(
        QPolygonF({{3.5, middle - rise}, {10.5, middle - rise}, {7, middle + rise}}));
    triangle.closeSubpath();
    painter.fillPath(triangle, QColor(0x25, 0x5f, 0x99));
}

void addButton(QPainter& painter, State state)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const FaceColours colours =
        faceColours(palette::greenTop, palette::greenBottom, palette::greenEdge, state);
    const QPointF centre(12, 12);
    // Pressed swaps the gradient ends so the face looks sunk.
    painter.fillPath(disc(centre, 11), state == State::Pressed
                                           ? vertical(1, 23, colours.bottom, colours.top)
                                           : vertical(1, 23, colours.top, colours.bottom));
    // Radius 10.5 with width 1 covers 10 to 11, so the ring stays within the filled disc of radius
    // 11.
    painter.strokePath(disc(centre, 10.5), QPen(colours.edge, 1));
    // Two 4-pixel bars, each 12 long, crossing at the centre (12, 12) form the plus.
    painter.fillRect(QRectF(6, 10, 12, 4), Qt::white);
    painter.fillRect(QRectF(10, 6, 4, 12), Qt::white);
}

void deleteButton(QPainter& painter, State state)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = shade(palette::red, state);
    QColor edge = shade(palette::redEdge, state);
    // shade leaves Disabled unchanged, so the grey colours replace its result here.
    if (state == State::Disabled) {
        fill = QColor(0xb2, 0xb8, 0xbe);
        edge = palette::greyEdge;
    }
    QPainterPath cross;
    cross.moveTo(6.5, 6.5);
    cross.lineTo(17.5, 17.5);
    cross.moveTo(17.5, 6.5);
    cross.lineTo(6.5, 17.5);
    // The wider edge stroke goes first and the narrower fill stroke over it on the same path,
    // leaving a rim of (6 − 4) / 2 = 1 pixel on each side.
    painter.strokePath(cross, QPen(edge, 6, Qt::SolidLine, Qt::RoundCap));
    painter.strokePath(cross, QPen(fill, 4, Qt::SolidLine, Qt::RoundCap));
}

void arrowButton(QPainter& painter, bool up, State state)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // Mirrors about y = 12 (y′ = 24 − y), so the tip at 2.5 lands at 21.5 and upArrow serves both
    // directions.
    if (!up) {
        painter.translate(0, 24);
        painter.scale(1, -1);
    }
    const QPainterPath arrow = upArrow();
    // Disabled draws a translucent white fill with a grey outline and returns before faceColours
    // is reached.
    if (state == State::Disabled) {
        painter.fillPath(arrow, QColor(255, 255, 255, 150));
        painter.strokePath(
            arrow, QPen(QColor(0x8e, 0x96, 0x9e), 1.2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        return;
    }
    const FaceColours colours =
        faceColours(palette::blueTop, palette::blueBottom, palette::blueEdge, state);
    // Flipped for the down arrow, so the light end of the gradient stays at the tip.
    painter.fillPath(arrow, vertical(2.5, 21.5, colours.top, colours.bottom));
    painter.strokePath(arrow, QPen(colours.edge, 1, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
}

void editButton(QPainter& painter, State state)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // A diagonal from the bottom-left tip to the top-right, about 16.7 units long and 4.6 wide.
    pencil(painter, QPointF(1.2, 12.8), QPointF(13, 1), 4.6, state);
}

void editPagesIcon(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The icon is always drawn in the Normal colours.
    pencil(painter, QPointF(1.5, 20.5), QPointF(21, 1), 7, State::Normal);
}

void lockMarker(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shackle;
    // An open path up the left leg, over a half circle of radius 4.5 centred at (12, 8), and down
    // the right leg; the arc starts at 180°, which is (7.5, 8), where the leg ends.
    shackle.moveTo(7.5, 11);
    shackle.lineTo(7.5, 8);
    shackle.arcTo(QRectF(7.5, 3.5, 9, 9), 180, -180);
    shackle.lineTo(16.5, 11);
    // A wide dark stroke, then a narrow light one on the same path, leaves (3.2 − 1.6) / 2 = 0.8
    // of dark on each side.
    painter.strokePath(shackle, QPen(QColor(0x6e, 0x76, 0x80), 3.2, Qt::SolidLine, Qt::FlatCap));
    painter.strokePath(shackle, QPen(QColor(0xc4, 0xcb, 0xd2), 1.6, Qt::SolidLine, Qt::FlatCap));
    // The body is painted after the shackle, so it covers the leg ends between y 10.5 and 11.
    const QRectF body(4.5, 10.5, 15, 11.5);
    painter.fillPath(
        roundedRect(body, 2),
        vertical(body.top(), body.bottom(), QColor(0xff, 0xe0, 0x5c), QColor(0xe2, 0xa2, 0x00)));
    painter.strokePath(roundedRect(body, 2), QPen(QColor(0xa0, 0x6e, 0x00), 1));
    // A translucent highlight one row inside the body's top edge.
    painter.fillRect(QRectF(5.5, 11.5, 13, 1), QColor(255, 255, 255, 120));
    // Keyhole: a disc with a narrow slot running down from it.
    painter.fillPath(disc(QPointF(12, 15.2), 1.7), QColor(0x5e, 0x40, 0x00));
    painter.fillRect(QRectF(11.3, 15.5, 1.4, 3.5), QColor(0x5e, 0x40, 0x00));
}

void openSourceButton(QPainter& painter, State state)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath back;
    // The folder's back with its raised tab, on half-pixel coordinates so the one-pixel stroke
    // stays sharp.
    back.moveTo(0.5, 14.5);
    back.lineTo(0.5, 3.5);
    back.lineTo(1.5, 2.5);
    back.lineTo(5.5, 2.5);
    back.lineTo(7, 4.5);
    back.lineTo(14.5, 4.5);
    back.lineTo(15.5, 5.5);
    back.lineTo(15.5, 14.5);
    back.closeSubpath();
    painter.fillPath(back, shade(palette::folderBack, state));
    painter.strokePath(back, QPen(palette::folderEdge, 1));
    QPainterPath front;
    front.addRect(QRectF(0.5, 7.5, 15, 7));
    painter.fillPath(front, vertical(7.5, 14.5, shade(palette::folderFront, state),
                                     shade(palette::folderBack, state)));
    painter.strokePath(front, QPen(palette::folderEdge, 1));

    // Pressed lowers the arrow by one pixel.
    const qreal drop = state == State::Pressed ? 1 : 0;
    QPainterPath arrow;
    arrow.addPolygon(QPolygonF({{9.5, 0.5 + drop},
                                {12.5, 0.5 + drop},
                                {12.5, 5 + drop},
                                {15, 5 + drop},
                                {11, 10 + drop},
                                {7, 5 + drop},
                                {9.5, 5 + drop}}));
    arrow.closeSubpath();
    // The arrow is painted after the folder, so it overlaps the folder's top.
    painter.fillPath(arrow, shade(palette::arrowGreen, state));
    painter.strokePath(
        arrow, QPen(QColor(0x17, 0x6a, 0x22), 1, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
}

} // namespace images
