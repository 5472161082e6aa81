// Draws the skin images of the program into a folder, normally resources/images/.
//
//   quirevane_skin_generator <output folder> [<icon theme folder>]
//
// Every image is written as an 8-bit-per-channel PNG: RGBA, or RGB for the opaque ones.
// Each is drawn twice from the same painter: at its own size, and at twice its size as
// "<name>@2x.png", the twin Qt picks on screens scaled beyond 100 %.
// With a second folder it also draws the application icon, in the hicolor theme's layout
// below that folder (normally resources/icons/).
#include "app_icons.h"
#include "catalogue.h"
#include "skin_fonts.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <cstdio>
#include <iterator>

namespace {

// The scales the skin is drawn at; 2 serves every screen scaled beyond 100 %, since Qt
// scales the twin down where the ratio lies between 1 and 2.
constexpr int skinScales[] = {1, 2};

// Draws the image `scale` times its size. The painter works in the image's own pixels
// whatever the scale: the canvas's device pixel ratio turns them into finer device pixels.
QImage render(const SkinImage& entry, int scale = 1)
{
    QImage canvas(entry.size * scale, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(scale);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    entry.paint(painter);
    painter.end();
    // Qt's PNG writer stores ARGB32 as RGBA and RGB32 as RGB, both at 8 bits per channel.
    return canvas.convertToFormat(entry.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

bool write(const QImage& image, const QString& path)
{
    QImageWriter writer(path, "png");
    // Qt's PNG writer takes 0 to 100 here; 100 is zlib's strongest level.
    writer.setCompression(100);
    if (writer.write(image))
        return true;
    std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path),
                 qPrintable(writer.errorString()));
    return false;
}

// "bg.png" at scale 1, "bg@2x.png" at scale 2.
QString scaledFileName(const QString& fileName, int scale)
{
    if (scale == 1)
        return fileName;
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return fileName.left(dot) + QStringLiteral("@%1x").arg(scale) + fileName.mid(dot);
}

bool writeApplicationIcons(const QDir& themeFolder)
{
    const std::vector<SkinImage> icons = applicationIconCatalogue();
    for (const SkinImage& entry : icons) {
        const QString path = themeFolder.filePath(entry.fileName);
        if (!themeFolder.mkpath(QFileInfo(path).path())) {
            std::fprintf(stderr, "cannot create the folder of %s\n", qPrintable(path));
            return false;
        }
        if (!write(render(entry), path))
            return false;
    }
    std::printf("wrote %zu icons to %s\n", icons.size(), qPrintable(themeFolder.path()));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Drawing needs no display; the offscreen platform keeps the generator headless.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <output folder> [<icon theme folder>]\n", argv[0]);
        return 2;
    }
    QString error;
    if (!skinfonts::load(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    const std::vector<SkinImage> catalogue = skinCatalogue();
    for (const int scale : skinScales) {
        for (const SkinImage& entry : catalogue) {
            if (!write(render(entry, scale),
                       folder.filePath(scaledFileName(entry.fileName, scale))))
                return 1;
        }
    }
    std::printf("wrote %zu images at %zu scales to %s\n", catalogue.size(), std::size(skinScales),
                qPrintable(folder.path()));
    if (argc == 3 && !writeApplicationIcons(QString::fromLocal8Bit(argv[2])))
        return 1;
    return 0;
}
