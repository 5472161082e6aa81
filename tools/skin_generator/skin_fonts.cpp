/*
 * Registers the three font files with Qt's font database and builds fonts of that family with
 * fixed hinting and antialiasing options. load must succeed before font is used for drawing: it
 * checks that each file registers under the expected family and that a plain request resolves to
 * it. Both functions need a running QGuiApplication.
 */
#include "skin_fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace skinfonts {

namespace {

const char* const fontFolder = "/usr/share/fonts/truetype/open-sans/";
const char* const faceFiles[] = {"OpenSans-Regular.ttf", "OpenSans-Semibold.ttf",
                                 "OpenSans-Bold.ttf"};
const char* const family = "Open Sans";

} // namespace

bool load(QString* error)
{
    for (const char* file : faceFiles) {
        const QString path = QLatin1String(fontFolder) + QLatin1String(file);
        const int id = QFontDatabase::addApplicationFont(path);
        // A negative id means Qt could not register the file; a file registering under another
        // family also fails.
        if (id < 0 || !QFontDatabase::applicationFontFamilies(id).contains(family)) {
            *error = QStringLiteral("cannot load the font file %1").arg(path);
            return false;
        }
    }
    // Asks Qt which family a real request resolves to, so drawing never falls back to another
    // family without notice.
    const QFontInfo resolved(font(12));
    if (resolved.family() != QLatin1String(family)) {
        *error = QStringLiteral("Qt resolves %1 to %2").arg(family, resolved.family());
        return false;
    }
    return true;
}

QFont font(int pixelSize, QFont::Weight weight)
{
    QFont result{QString::fromLatin1(family)};
    result.setPixelSize(pixelSize);
    result.setWeight(weight);
    // Full hinting snaps stems to the pixel grid, which keeps 10 to 14 pixel words sharp;
    // grey anti-aliasing only, since the images are drawn on transparent ground.
    result.setHintingPreference(QFont::PreferFullHinting);
    // NoFontMerging keeps Qt from borrowing missing glyphs from other fonts.
    result.setStyleStrategy(QFont::StyleStrategy(
        QFont::PreferAntialias | QFont::NoSubpixelAntialias | QFont::NoFontMerging));
    return result;
}

} // namespace skinfonts
