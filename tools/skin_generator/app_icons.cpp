#include "app_icons.h"

#include "images.h"

#include <QPainter>

namespace {

// The desktop entry names its icon by the application id, so the theme files carry it too.
const QString iconName = QStringLiteral("com.ostrelle.Quirevane");
// The sizes desktops ask the hicolor theme for, from menus and panels up to launchers.
constexpr int sides[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};
// The carton as the skin draws it in icon.png.
constexpr qreal cartonWidth = 43;
constexpr qreal cartonHeight = 32;

// Scales the carton to the canvas width less a small margin and centres it vertically; the
// smallest sizes get no margin, since every pixel of the motif counts there.
void paintSquareIcon(QPainter& painter, int side)
{
    const qreal margin = side / 32;
    const qreal scale = (side - 2 * margin) / cartonWidth;
    painter.translate(margin, (side - cartonHeight * scale) / 2);
    painter.scale(scale, scale);
    images::applicationIcon(painter);
}

} // namespace

std::vector<SkinImage> applicationIconCatalogue()
{
    std::vector<SkinImage> list;
    for (const int side : sides) {
        const QString fileName =
            QStringLiteral("hicolor/%1x%1/apps/%2.png").arg(side).arg(iconName);
        list.push_back({fileName, {side, side}, true, [side](QPainter& painter) {
                            paintSquareIcon(painter, side);
                        }});
    }
    return list;
}
