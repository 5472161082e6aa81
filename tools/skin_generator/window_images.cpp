// Images of the main window: its backdrop and the faces of its buttons.
#include "images.h"
#include "palette.h"
#include "skin_fonts.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace images {

using namespace drawing;

namespace {

const QString productTitle = QStringLiteral("Ostrelle Quirevane 2.0");
constexpr int windowWidth = 800;
constexpr int windowHeight = 500;
// windowOutline truncates this to an int for the size of the corner squares, so it must stay a
// whole number.
constexpr qreal windowCornerRadius = 5;

// One sheet of paper with a folded corner, a red "PDF" band and two lines of text.
void pdfSheet(QPainter& painter, const QPointF& centre, const QSizeF& size, qreal angle)
{
    // Coordinates are centred on the sheet, so the rotation turns it about its own centre.
    painter.save();
    painter.translate(centre);
    painter.rotate(angle);
    const QRectF sheet(-size.width() / 2, -size.height() / 2, size.width(), size.height());
    // Size of the cut top-right corner.
    const qreal fold = 3.5;
    QPainterPath page;
    page.moveTo(sheet.topLeft());
    page.lineTo(sheet.right() - fold, sheet.top());
    page.lineTo(sheet.right(), sheet.top() + fold);
    page.lineTo(sheet.bottomRight());
    page.lineTo(sheet.bottomLeft());
    page.closeSubpath();
    painter.fillPath(page, QColor(0xfd, 0xfd, 0xfd));
    painter.strokePath(page, QPen(QColor(0x7d, 0x8b, 0x99), 0.8));
    const QRectF band(sheet.left() + 1.6, sheet.top() + 3.2, sheet.width() - 3.2, 4.6);
    painter.fillRect(band, QColor(0xd9, 0x30, 0x25));
    const QPen textLine(QColor(0xa6, 0xb1, 0xbc), 1);
    painter.setPen(textLine);
    // Lines every 2.5 units, starting 2.5 below the band, while above sheet bottom − 2. For a 13 ×
    // 17 sheet: band bottom −0.7, lines at 1.8 and 4.3, and 6.8 fails the 6.5 limit.
    for (qreal y = band.bottom() + 2.5; y < sheet.bottom() - 2; y += 2.5)
        painter.drawLine(QPointF(sheet.left() + 2, y), QPointF(sheet.right() - 2, y));
    painter.restore();
}

void cartonFlap(QPainter& painter, const QPolygonF& outline)
{
    QPainterPath flap;
    flap.addPolygon(outline);
    flap.closeSubpath();
    // Both flaps share a gradient fixed to y 8 to 17, so they match row for row.
    painter.fillPath(flap, vertical(8, 17, QColor(0xec, 0xc2, 0x82), QColor(0xcf, 0x97, 0x52)));
    painter.strokePath(flap, QPen(QColor(0x8f, 0x5d, 0x22), 0.8));
}

// The open carton with PDF sheets, drawn with its top-left corner at (0, 0), 43 x 32.
void drawCarton(QPainter& painter)
{
    // Back to front: the dark inside, the sheets, the flaps, then the front, each covering the one
    // before.
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath inside;
    inside.addPolygon(QPolygonF({{9.5, 12}, {33.5, 12}, {35, 17}, {8, 17}}));
    inside.closeSubpath();
    painter.fillPath(inside, QColor(0x6e, 0x46, 0x1c));

    // Two sheets tilted −11° and 8° fan out of the box.
    pdfSheet(painter, {17, 10.5}, {13, 17}, -11);
    pdfSheet(painter, {26.5, 9.5}, {13, 17}, 8);

    cartonFlap(painter, QPolygonF({{8, 17}, {9.5, 12}, {2, 7.5}, {0.6, 13.5}}));
    cartonFlap(painter, QPolygonF({{35, 17}, {33.5, 12}, {41, 7.5}, {42.4, 13.5}}));

    QPainterPath front;
    front.addPolygon(QPolygonF({{7.5, 16.5}, {35.5, 16.5}, {34.5, 31.4}, {8.5, 31.4}}));
    front.closeSubpath();
    painter.fillPath(front,
                     vertical(16.5, 31.5, QColor(0xe3, 0xab, 0x66), QColor(0xb8, 0x7a, 0x34)));
    painter.strokePath(front, QPen(QColor(0x7f, 0x50, 0x1b), 0.9));
    // A faint highlight along the front's top edge.
    painter.setPen(QPen(QColor(255, 240, 210, 150), 1));
    painter.drawLine(QPointF(8.5, 17.5), QPointF(34.5, 17.5));

    const QRectF label(12.5, 20.5, 18, 8);
    painter.fillPath(roundedRect(label, 1.5), QColor(0xc6, 0x28, 0x1e));
    QFont labelFont = skinfonts::font(7, QFont::Bold);
    labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    // Shifting both edges half a unit moves the box centre from 21.5 to 22.
    centredText(painter, label.adjusted(0.5, 0, 0.5, 0), QStringLiteral("PDF"), labelFont,
                Qt::white);
}

// Rows 1-26: light blue title strip; columns 2-57 reach down to row 47 around the icon.
void titleStrip(QPainter& painter)
{
    // The gradient spans y 1 to 48, the icon area's depth; stop 26/47 falls at y 27, where the
    // strip ends, and below it the colour darkens 8 % towards black.
    QLinearGradient light(0, 1, 0, 48);
    light.setColorAt(0, palette::titleTop);
    light.setColorAt(26.0 / 47, palette::titleBottom);
    light.setColorAt(1, mix(palette::titleBottom, Qt::black, 0.08));
    QPainterPath strip;
    strip.addRect(QRectF(1, 1, windowWidth - 2, 26));
    QPainterPath iconArea;
    // Rounded at radius 6 on all corners; the added rectangle squares off the top ones.
    iconArea.addRoundedRect(QRectF(2, 1, 56, 47), 6, 6);
    iconArea.addRect(QRectF(2, 1, 56, 20)); // square top corners under the strip
    // simplified merges the rounded rect and its patch into one outline, and the union with the
    // strip gives one path, so the gradient runs on unbroken and nothing is painted twice.
    painter.fillPath(strip.united(iconArea.simplified()), light);
    // A translucent white highlight on the top row.
    painter.fillRect(QRectF(1, 1, windowWidth - 2, 1), QColor(255, 255, 255, 90));

    painter.save();
    // Places the carton, whose own origin is its top-left, at (9, 8).
    painter.translate(9, 8);
    drawCarton(painter);
    painter.restore();

    const QFont titleFont = skinfonts::font(17, QFont::Bold);
    // The shadow goes first, one pixel lower, and the white title over it.
    textAt(painter, 67, 14.5 + 1, productTitle, titleFont, palette::titleShadow);
    textAt(painter, 67, 14.5, productTitle, titleFont, Qt::white);
}

// Rows 27-66: dark blue band behind the tabs.
void tabBand(QPainter& painter)
{
    painter.fillRect(QRectF(1, 27, windowWidth - 2, 40),
                     vertical(27, 67, palette::bandTop, palette::bandBottom));
    // A darker first row marks the band's top.
    painter.fillRect(QRectF(1, 27, windowWidth - 2, 1), mix(palette::bandTop, Qt::black, 0.3));
}

// Rows 67-385: the white panel behind the page areas, framed by a grey and a dark line.
void pagePanel(QPainter& painter)
{
    // Layered fills: grey over 784 × 318 from (8, 67), a light grey from x 9, white from x 10.
    // This leaves row 67 and columns 8 and 791 grey, column 9 light grey, and the separator on row
    // 385.
    painter.fillRect(QRectF(8, 67, 784, 318), palette::panelEdge);
    painter.fillRect(QRectF(9, 68, 782, 317), QColor(0xe6, 0xec, 0xf1));
    painter.fillRect(QRectF(10, 68, 781, 317), palette::panel);
    painter.fillRect(QRectF(8, 385, 784, 1), palette::separator);
}

// Rows 386-486: the grey band of the output-folder bar with the recess of the action button.
void outputBar(QPainter& painter)
{
    // The gradient spans y 386 to 487; a highlight row sits on top and a separator on row 487.
    painter.fillRect(QRectF(8, 386, 784, 101),
                     vertical(386, 487, palette::barTop, palette::barBottom));
    painter.fillRect(QRectF(8, 386, 784, 1), QColor(255, 255, 255, 160));
    painter.fillRect(QRectF(8, 487, 784, 1), palette::separator);

    // The recess spans x 587 to 766 and y 404 to 467.
    const QRectF recess(587, 404, 179, 63);
    // A white rim below the recess makes it look sunk into the band.
    painter.fillPath(pill(recess.translated(0, 1)), QColor(255, 255, 255, 200));
    painter.fillPath(pill(recess), vertical(recess.top(), recess.bottom(), palette::recessTop,
                                            palette::recessBottom));
    painter.save();
    // Clipped to the recess, a 2-pixel dark stroke of the pill moved 1.5 down shows mainly along
    // its upper inside edge, as an inner shadow.
    painter.setClipPath(pill(recess));
    painter.strokePath(pill(recess.adjusted(0.5, 1.5, -0.5, 1.5)),
                       QPen(QColor(0x30, 0x40, 0x50, 70), 2));
    painter.restore();
    // The half-pixel inset puts the one-pixel edge on the recess's outermost pixels.
    painter.strokePath(pill(recess.adjusted(0.5, 0.5, -0.5, -0.5)), QPen(palette::recessEdge, 1));
}

// The blue frame along the left, right and bottom edges, under everything else.
void frame(QPainter& painter)
{
    // Fills the whole canvas; rows above 67 take frameLight, since the gradient pads beyond its
    // ends. Later steps cover the top and the middle, leaving this colour only at the sides and
    // bottom.
    painter.fillRect(QRectF(0, 0, windowWidth, windowHeight),
                     vertical(67, windowHeight, palette::frameLight, palette::frameDark));
    // An inner dark edge where the frame meets the panel and the bar.
    painter.fillRect(QRectF(7, 67, 1, 421), mix(palette::frameDark, Qt::black, 0.25));
    painter.fillRect(QRectF(792, 67, 1, 421), mix(palette::frameDark, Qt::black, 0.25));
    // A faint light column 1 and a faint dark row 497 give the frame some relief.
    painter.fillRect(QRectF(1, 67, 1, 432), QColor(255, 255, 255, 40));
    painter.fillRect(QRectF(1, 497, 798, 1), QColor(0, 0, 0, 40));
}

// How much of device pixel (x, y) of the top-left corner square lies inside the window's
// rounded corner, and how much of it on the outline along the curve; radius and outline
// width are in device pixels. Computed by supersampling so that all four corners are
// exact mirror images of each other.
struct CornerCoverage
{
    qreal inside;
    qreal outline;
};

CornerCoverage cornerCoverage(int x, int y, qreal radius, qreal outlineWidth)
{
    // 16 × 16 = 256 samples per pixel, so coverage comes in steps of 1/256.
    constexpr int samples = 16;
    int inside = 0;
    int outline = 0;
    for (int sy = 0; sy < samples; ++sy) {
        for (int sx = 0; sx < samples; ++sx) {
            const qreal px = x + (sx + 0.5) / samples;
            const qreal py = y + (sy + 0.5) / samples;
            // Distance from the circle's centre at (radius, radius). Pixel (0, 0) at radius 5: its
            // nearest sample is about 7.03 away, so it counts as fully outside.
            const qreal distance = std::hypot(px - radius, py - radius);
            if (distance <= radius) {
                ++inside;
                if (distance > radius - outlineWidth)
                    ++outline;
            }
        }
    }
    // Both counts become fractions from 0 to 1 of the pixel.
    const qreal total = samples * samples;
    return {inside / total, outline / total};
}

// Draws the dark outline and cuts the four corners on a curve; through the window mask the
// transparent corner pixels are not part of the window. The curve is computed per device
// pixel of the canvas, so a canvas of a higher pixel ratio gets a finer curve, not a
// stretched one.
void windowOutline(QPainter& painter)
{
    // Side of each corner square in logical pixels; the straight outline runs only between these
    // squares.
    const int size = int(windowCornerRadius);
    painter.fillRect(QRect(size, 0, windowWidth - 2 * size, 1), palette::outline);
    painter.fillRect(QRect(size, windowHeight - 1, windowWidth - 2 * size, 1), palette::outline);
    painter.fillRect(QRect(0, size, 1, windowHeight - 2 * size), palette::outline);
    painter.fillRect(QRect(windowWidth - 1, size, 1, windowHeight - 2 * size), palette::outline);

    // The canvas's device pixel ratio: 1 or 2 from render.
    const qreal ratio = painter.device()->devicePixelRatioF();
    // 5 device pixels at ratio 1, 10 at ratio 2.
    const int devicePixels = qRound(size * ratio);
    QImage outline(devicePixels, devicePixels, QImage::Format_ARGB32);
    QImage shape(devicePixels, devicePixels, QImage::Format_ARGB32);
    for (int y = 0; y < devicePixels; ++y) {
        for (int x = 0; x < devicePixels; ++x) {
            // Radius and outline width are scaled by the ratio, so the outline stays one logical
            // pixel wide.
            const CornerCoverage coverage = cornerCoverage(x, y, windowCornerRadius * ratio, ratio);
            // The outline's share of the part that stays; the rest shows the backdrop.
            const qreal share = coverage.inside > 0 ? coverage.outline / coverage.inside : 0;
            outline.setPixelColor(x, y, withAlpha(palette::outline, qRound(255 * share)));
            shape.setPixelColor(x, y, QColor(0, 0, 0, qRound(255 * coverage.inside)));
        }
    }
    // With the ratio set, each small image covers `size` logical pixels when drawn at a logical
    // point.
    outline.setDevicePixelRatio(ratio);
    shape.setDevicePixelRatio(ratio);
    for (const bool right : {false, true}) {
        for (const bool bottom : {false, true}) {
            // Top-left of each corner square on the canvas.
            const QPoint at(right ? windowWidth - size : 0, bottom ? windowHeight - size : 0);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            // mirrored(horizontal, vertical) turns the top-left pattern into the pattern of this
            // corner.
            painter.drawImage(at, outline.mirrored(right, bottom));
            // DestinationIn keeps what is already drawn only in proportion to the shape's alpha,
            // so the pixels outside the curve become transparent.
            painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            painter.drawImage(at, shape.mirrored(right, bottom));
        }
    }
    // Back to normal blending for any later drawing on this painter.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// A small folder symbol whose top-left corner is at `origin`, 15 x 11.
void folderSymbol(QPainter& painter, const QPointF& origin, State state)
{
    // Half-pixel coordinates keep the one-pixel stroke sharp; the quadTo calls round two corners
    // of the back.
    painter.save();
    painter.translate(origin);
    QPainterPath back;
    back.moveTo(0.5, 10.5);
    back.lineTo(0.5, 1.5);
    back.quadTo(0.5, 0.5, 1.5, 0.5);
    back.lineTo(5, 0.5);
    back.lineTo(6.5, 2);
    back.lineTo(13.5, 2);
    back.quadTo(14.5, 2, 14.5, 3);
    back.lineTo(14.5, 10.5);
    back.closeSubpath();
    painter.fillPath(back, shade(palette::folderBack, state));
    painter.strokePath(back, QPen(palette::folderEdge, 1));
    QPainterPath front;
    front.addRect(QRectF(0.5, 4.5, 14, 6));
    painter.fillPath(front, vertical(4.5, 10.5, shade(palette::folderFront, state),
                                     shade(palette::folderBack, state)));
    painter.strokePath(front, QPen(palette::folderEdge, 1));
    painter.restore();
}

// A light rounded button face with a one-pixel edge, used by Open and the browse button.
void lightFace(QPainter& painter, const QRectF& rect, State state, const QColor& top,
               const QColor& bottom)
{
    // The half-pixel inset puts the one-pixel edge on the outermost pixels of `rect`.
    const QRectF face = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    QColor edge = palette::lightEdge;
    QColor upper = top;
    QColor lower = bottom;
    // Hover: white top, bottom 60 % towards a light blue, blue edge. Normal and Disabled keep the
    // passed colours and the light edge.
    if (state == State::Hover) {
        edge = palette::hoverEdge;
        upper = Qt::white;
        lower = mix(bottom, QColor(0xc8, 0xe1, 0xf8), 0.6);
    } else if (state == State::Pressed) {
        edge = mix(palette::hoverEdge, Qt::black, 0.25);
        upper = mix(bottom, Qt::black, 0.08);
        lower = top;
    }
    painter.fillPath(roundedRect(face, 3), vertical(face.top(), face.bottom(), upper, lower));
    painter.strokePath(roundedRect(face, 3), QPen(edge, 1));
}

} // namespace

void windowBackground(QPainter& painter)
{
    // Order matters: frame covers the whole canvas first, each later part paints over it, and
    // windowOutline comes last because its DestinationIn pass must cut the corners of everything
    // drawn before.
    frame(painter);
    tabBand(painter);
    titleStrip(painter);
    pagePanel(painter);
    outputBar(painter);
    windowOutline(painter);
}

void applicationIcon(QPainter& painter)
{
    // The icon is the carton alone, drawn at the origin.
    drawCarton(painter);
}

void outputFolderCaption(QPainter& painter)
{
    // The ink starts at x 0 with its cap height centred on y 7.
    textAt(painter, 0, 7, QStringLiteral("Output Folder"), skinfonts::font(12, QFont::DemiBold),
           Qt::black);
}

void tab(QPainter& painter, const QString& word, bool active)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(0, 0, 134, 35);
    const QFont font = skinfonts::font(14, QFont::Bold);
    // An inactive tab is only its word; the canvas stays transparent around it.
    if (!active) {
        centredTextWithShadow(painter, area, word, font, Qt::white, QColor(0, 0, 0, 90));
        return;
    }
    // Only the bottom is not inset, so the shape's bottom lies at y 35, the bottom of `area`.
    const QPainterPath shape = tabShape(area.adjusted(0.5, 0.5, -0.5, 0), 6);
    painter.fillPath(shape, vertical(0, 35, palette::tabTop, palette::tabBottom));
    painter.strokePath(shape, QPen(palette::tabEdge, 1));
    // A highlight row just under the top edge along its straight part, between the radius-6
    // corners.
    painter.fillRect(QRectF(6, 1.5, 122, 1), QColor(255, 255, 255, 110));
    centredTextWithShadow(painter, area, word, font, Qt::white, withAlpha(palette::tabEdge, 170));
}

void aboutButton(QPainter& painter, State state)
{
    QColor mark = palette::yellow;
    if (state == State::Hover)
        mark = QColor(0xff, 0xef, 0xa8);
    else if (state == State::Pressed)
        mark = QColor(0xff, 0x6a, 0x4a);
    const QFont markFont = skinfonts::font(12, QFont::Bold);
    const QFont wordFont = skinfonts::font(11, QFont::DemiBold);
    const QString word = QStringLiteral("About");
    const qreal gap = 3;
    // The mark, the gap and the word are centred as one group in a width of 46; with ink widths 6
    // and 30, width is 39 and left = round(3.5) = 4.
    const qreal width = inkWidth(QStringLiteral("?"), markFont) + gap + inkWidth(word, wordFont);
    const qreal left = std::round((46 - width) / 2);
    textAt(painter, left, 6.5, QStringLiteral("?"), markFont, mark);
    textAt(painter, left + inkWidth(QStringLiteral("?"), markFont) + gap, 6.5, word, wordFont,
           Qt::white);
}

void minimiseButton(QPainter& painter, State state)
{
    // Normal and Disabled leave the ground transparent and draw only the bar.
    if (state == State::Hover)
        painter.fillRect(QRect(0, 0, 25, 15), QColor(0x1f, 0x5f, 0xa8));
    else if (state == State::Pressed)
        painter.fillRect(QRect(0, 0, 25, 15), QColor(0x16, 0x47, 0x80));
    painter.fillRect(QRect(8, 7, 9, 2), Qt::white);
}

void closeButton(QPainter& painter, State state)
{
    if (state == State::Hover)
        painter.fillRect(QRect(0, 0, 25, 15), QColor(0xe0, 0x3e, 0x3e));
    else if (state == State::Pressed)
        painter.fillRect(QRect(0, 0, 25, 15), QColor(0xa8, 0x26, 0x26));
    painter.setRenderHint(QPainter::Antialiasing);
    // Flat caps end the lines exactly at the given points.
    painter.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(8.5, 3.5), QPointF(16.5, 11.5));
    painter.drawLine(QPointF(16.5, 3.5), QPointF(8.5, 11.5));
}

void openFolderButton(QPainter& painter, State state)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(0, 0, 69, 25);
    lightFace(painter, area, state, palette::lightTop, palette::lightBottom);
    // Pressed lowers the symbol and the word by one pixel.
    const qreal push = state == State::Pressed ? 1 : 0;
    const QFont font = skinfonts::font(12, QFont::DemiBold);
    const QString word = QStringLiteral("Open");
    const qreal symbolWidth = 15;
    const qreal gap = 5;
    // Symbol, gap and word are centred as one group in the face's width of 69.
    const qreal left = std::round((69 - symbolWidth - gap - inkWidth(word, font)) / 2);
    folderSymbol(painter, QPointF(left, 7 + push), state);
    // The word's middle, 12.5, matches the 11-high symbol placed from y 7 to 18.
    textAt(painter, left + symbolWidth + gap, 12.5 + push, word, font, palette::ink);
}

void browseButton(QPainter& painter, State state)
{
    painter.setRenderHint(QPainter::Antialiasing);
    lightFace(painter, QRectF(0, 0, 27, 23), state, QColor(0xf4, 0xf5, 0xf6),
              QColor(0xd2, 0xd7, 0xdc));
    const qreal push = state == State::Pressed ? 1 : 0;
    // Hover turns the dots blue.
    const QColor dot = state == State::Hover ? QColor(0x24, 0x5d, 0x96) : QColor(0x4a, 0x52, 0x5a);
    // Three dots 5 apart, centred on x 13.5.
    for (const qreal x : {8.5, 13.5, 18.5})
        painter.fillPath(disc(QPointF(x, 12 + push), 1.6), dot);
}

void actionButton(QPainter& painter, const QString& word, State state)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The 172 × 57 face is inset half a pixel so its one-pixel edge falls on whole pixels of the
    // 173 × 58 area.
    const QRectF face(0.5, 0.5, 172, 57);
    QColor top = shade(palette::actionTop, state);
    QColor bottom = shade(palette::actionBottom, state);
    QColor edge = shade(palette::actionEdge, state);
    QColor text = Qt::white;
    QColor textShadow(0x06, 0x2c, 0x58, 130);
    // Disabled overrides the shaded colours set above.
    if (state == State::Disabled) {
        top = palette::greyTop;
        bottom = palette::greyBottom;
        edge = palette::greyEdge;
        text = QColor(0xf7, 0xf8, 0xf9);
        textShadow = QColor(0x50, 0x58, 0x60, 90);
    }
    // Pressed swaps the gradient ends and skips the gloss below, so the face looks pushed in.
    if (state == State::Pressed)
        std::swap(top, bottom);
    painter.fillPath(pill(face), vertical(face.top(), face.bottom(), top, bottom));
    if (state != State::Pressed) {
        // Gloss over the upper half.
        painter.save();
        painter.setClipPath(pill(face));
        // The gloss starts 8 in from each side and is 26 high; the clip keeps it inside the face.
        const QRectF gloss(face.left() + 8, face.top() + 1.5, face.width() - 16, 26);
        painter.fillPath(pill(gloss),
                         vertical(gloss.top(), gloss.bottom(), QColor(255, 255, 255, 95),
                                  QColor(255, 255, 255, 10)));
        painter.restore();
    }
    // The edge is stroked after the gloss so the gloss never covers it.
    painter.strokePath(pill(face), QPen(edge, 1));
    const qreal push = state == State::Pressed ? 1 : 0;
    // The text box spans the whole 173 × 58 area, moved down by `push` when pressed.
    centredTextWithShadow(painter, QRectF(0, push, 173, 58), word, skinfonts::font(24, QFont::Bold),
                          text, textShadow);
}

} // namespace images
