// The skin image set compiled into the program, and the font that stands in for Segoe UI.
#include "app/fonts.h"
#include "app/skins.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QSet>
#include <QtEndian>
#include <QtTest>

namespace {

struct SkinImage
{
    const char* name;
    int width;
    int height;
    bool alpha;
};

// Every image a style sheet, pixmap or icon of the program names, with its size and
// whether it keeps an alpha channel. The pressed looks of the minimise and close buttons
// are part of the set too.
const SkinImage skinImages[] = {
    {"bg.png", 800, 500, true},
    {"icon.png", 43, 32, true},
    {"word.png", 97, 15, true},
    {"split_page_gb.png", 781, 318, false},
    {"merge-normal-button.png", 173, 58, true},
    {"merge-hover-button.png", 173, 58, true},
    {"merge-pressed-button.png", 173, 58, true},
    {"merge-disabled-button.png", 173, 58, true},
    {"split-normal-button.png", 173, 58, true},
    {"split-hover-button.png", 173, 58, true},
    {"split-pressed-button.png", 173, 58, true},
    {"split-disabled-button.png", 173, 58, true},
    {"PDF-Merger_nomal.png", 134, 35, true},
    {"PDF-Merger_active.png", 134, 35, true},
    {"PDF-Splitter_normal.png", 134, 35, true},
    {"PDF-Splitter_active.png", 134, 35, true},
    {"about_normal.png", 46, 13, true},
    {"about_hover.png", 46, 13, true},
    {"about_pressed.png", 46, 13, true},
    {"openfile_normal.png", 69, 25, true},
    {"openfile_hover.png", 69, 25, true},
    {"openfile_pressed.png", 69, 25, true},
    {"scan_normal.png", 27, 23, true},
    {"scan_hover.png", 27, 23, true},
    {"scan_pressed.png", 27, 23, true},
    {"hide_normal.png", 25, 15, true},
    {"hide_hover.png", 25, 15, true},
    {"hide_active.png", 25, 15, true},
    {"close_normal.png", 25, 15, true},
    {"close_hover.png", 25, 15, true},
    {"close_active.png", 25, 15, true},
    {"add-normal.png", 24, 24, true},
    {"add-hover.png", 24, 24, true},
    {"add-pressed.png", 24, 24, true},
    {"add-disabled.png", 24, 24, true},
    {"delete-normal.png", 24, 24, true},
    {"delete-hover.png", 24, 24, true},
    {"delete-pressed.png", 24, 24, true},
    {"delete-diabled.png", 24, 24, true},
    {"up-normal.png", 24, 24, true},
    {"Up-hover.png", 24, 24, true},
    {"Up-pressed.png", 24, 24, true},
    {"up-disabled.png", 24, 24, true},
    {"down-normal.png", 24, 24, true},
    {"Down-hover.png", 24, 24, true},
    {"Down-pressed.png", 24, 24, true},
    {"down-disabled.png", 24, 24, true},
    {"edit-normal.png", 14, 14, true},
    {"edit-hover.png", 14, 14, true},
    {"edit-pressed.png", 14, 14, true},
    {"edit-disabled.png", 14, 14, true},
    {"edit-pages.png", 22, 22, true},
    {"open-normal.png", 16, 16, true},
    {"open-hover.png", 16, 16, true},
    {"open-pressed.png", 16, 16, true},
    {"radioChecked.png", 14, 14, true},
    {"radioUchecked.png", 14, 14, true},
    {"spinboxUp.png", 14, 13, false},
    {"spinboxUpPress.png", 14, 13, false},
    {"spinboxDown.png", 14, 13, false},
    {"spinboxDownPress.png", 14, 13, false},
    {"lock.png", 24, 24, true},
    {"damaged.png", 24, 24, true},
};

// The header of a PNG file: signature, then the IHDR chunk (length, type, width, height,
// bit depth, colour type, ...).
struct PngHeader
{
    bool valid = false;
    quint32 width = 0;
    quint32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
};

constexpr int pngColourRgb = 2;
constexpr int pngColourRgba = 6;

PngHeader readPngHeader(const QByteArray& bytes)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    PngHeader header;
    if (bytes.size() < 29 || !bytes.startsWith(signature) || bytes.mid(12, 4) != "IHDR")
        return header;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    header.width = qFromBigEndian<quint32>(data + 16);
    header.height = qFromBigEndian<quint32>(data + 20);
    header.bitDepth = data[24];
    header.colourType = data[25];
    header.valid = true;
    return header;
}

QString resourcePath(const QString& name)
{
    return QStringLiteral(":/images/") + name;
}

QByteArray resourceBytes(const QString& name)
{
    QFile file(resourcePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class SkinTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void imageHasItsSizeAndChannels_data();
    void imageHasItsSizeAndChannels();
    void twinHasTwiceTheSizeAndTheSameChannels_data();
    void twinHasTwiceTheSizeAndTheSameChannels();
    void twinShowsTheSameImage_data();
    void twinShowsTheSameImage();
    void collectionHoldsTheSkinAndNothingElse();
    void windowBackgroundIsOpaqueButForRoundedCorners();
    void splitPageWidgetsLieOnTheDrawnAreas_data();
    void splitPageWidgetsLieOnTheDrawnAreas();
    void segoeUiIsDrawnWithOpenSansWhereMissing();
};

void SkinTest::initTestCase()
{
    Q_INIT_RESOURCE(rc_main_window_rc);
}

void SkinTest::imageHasItsSizeAndChannels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("alpha");
    for (const SkinImage& image : skinImages)
        QTest::newRow(image.name) << QString::fromLatin1(image.name)
                                  << QSize(image.width, image.height) << image.alpha;
}

void SkinTest::imageHasItsSizeAndChannels()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(bool, alpha);

    QFile file(resourcePath(name));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QByteArray bytes = file.readAll();

    // The stored file itself: a PNG of 8 bits per channel, RGBA or opaque RGB.
    const PngHeader header = readPngHeader(bytes);
    QVERIFY(header.valid);
    QCOMPARE(QSize(int(header.width), int(header.height)), size);
    QCOMPARE(header.bitDepth, 8);
    QCOMPARE(header.colourType, alpha ? pngColourRgba : pngColourRgb);

    // And what Qt makes of it when a style sheet or pixmap loads it.
    QImage image;
    QVERIFY(image.loadFromData(bytes, "PNG"));
    QCOMPARE(image.size(), size);
    QCOMPARE(image.hasAlphaChannel(), alpha);
    QCOMPARE(image.depth(), 32);
}

// Every image beside its twin drawn at twice the size, which Qt takes on screens scaled
// beyond 100 %: the same PNG layout, exactly twice the width and height, and the same
// channels, so a style sheet draws the twin wherever it drew the image.
void SkinTest::twinHasTwiceTheSizeAndTheSameChannels_data()
{
    imageHasItsSizeAndChannels_data();
}

void SkinTest::twinHasTwiceTheSizeAndTheSameChannels()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(bool, alpha);

    const QString twin = skin::twinName(name);
    const QByteArray bytes = resourceBytes(twin);
    QVERIFY2(!bytes.isEmpty(), qPrintable(resourcePath(twin)));
    const PngHeader header = readPngHeader(bytes);
    const PngHeader original = readPngHeader(resourceBytes(name));
    QVERIFY(header.valid);
    QVERIFY(original.valid);
    QCOMPARE(QSize(int(header.width), int(header.height)), size * 2);
    QCOMPARE(header.bitDepth, original.bitDepth);
    QCOMPARE(header.colourType, original.colourType);

    // Qt reads the "@2x" in the name as a pixel ratio of 2: the twin covers the same area.
    const QImage image(resourcePath(twin));
    QCOMPARE(image.size(), size * 2);
    QCOMPARE(image.devicePixelRatio(), 2.0);
    QCOMPARE(image.hasAlphaChannel(), alpha);
}

// Mean difference per channel between an image and a twin shrunk to the image's size.
qreal meanDifferenceFromTwin(const QImage& image, const QString& twin)
{
    const QImage own = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage shrunk = QImage(resourcePath(twin))
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                              .scaled(own.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    qint64 difference = 0;
    for (int y = 0; y < own.height(); ++y) {
        for (int x = 0; x < own.width(); ++x) {
            const QRgb a = own.pixel(x, y);
            const QRgb b = shrunk.pixel(x, y);
            difference += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) +
                          qAbs(qBlue(a) - qBlue(b)) + qAbs(qAlpha(a) - qAlpha(b));
        }
    }
    return qreal(difference) / (4.0 * own.width() * own.height());
}

// The twin is the same drawing, not another one: shrunk to the image's size it differs from
// the image only where finer pixels fall differently (edges, glyph stems), and it is nearer
// to its own image than the twin of any other image of that size, such as another state of
// the same button, which may differ in a single colour.
void SkinTest::twinShowsTheSameImage_data()
{
    imageHasItsSizeAndChannels_data();
}

void SkinTest::twinShowsTheSameImage()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);

    const QImage image(resourcePath(name));
    QCOMPARE(image.size(), size);
    const qreal own = meanDifferenceFromTwin(image, skin::twinName(name));
    QVERIFY2(own < 8, qPrintable(QStringLiteral("mean difference %1").arg(own)));
    for (const SkinImage& other : skinImages) {
        const QString otherName = QString::fromLatin1(other.name);
        if (otherName == name || QSize(other.width, other.height) != size)
            continue;
        const qreal fromOther = meanDifferenceFromTwin(image, skin::twinName(otherName));
        QVERIFY2(own < fromOther, qPrintable(QStringLiteral("%1 is nearer (%2 against %3)")
                                                 .arg(skin::twinName(otherName))
                                                 .arg(fromOther)
                                                 .arg(own)));
    }
}

void SkinTest::collectionHoldsTheSkinAndNothingElse()
{
    QSet<QString> expected;
    for (const SkinImage& image : skinImages) {
        expected.insert(QString::fromLatin1(image.name));
        expected.insert(skin::twinName(QString::fromLatin1(image.name)));
    }
    const QStringList root = QDir(QStringLiteral(":/")).entryList(QDir::AllEntries);
    QVERIFY2(root.contains(QStringLiteral("images")), qPrintable(root.join(", ")));

    const QStringList held = QDir(QStringLiteral(":/images")).entryList(QDir::AllEntries);
    const QSet<QString> heldSet(held.cbegin(), held.cend());
    const QSet<QString> missing = expected - heldSet;
    const QSet<QString> extra = heldSet - expected;
    QVERIFY2(missing.isEmpty(), qPrintable(QStringList(missing.values()).join(", ")));
    QVERIFY2(extra.isEmpty(), qPrintable(QStringList(extra.values()).join(", ")));
    // Names differ only in letter case in places ("up-normal.png", "Up-hover.png").
    QVERIFY(!QFile::exists(resourcePath(QStringLiteral("Up-normal.png"))));
    QVERIFY(!QFile::exists(resourcePath(QStringLiteral("up-hover.png"))));
}

// The window takes its shape from the alpha channel of its background: the four corners are
// cut on a small curve, anti-aliased, and every other pixel is opaque.
void SkinTest::windowBackgroundIsOpaqueButForRoundedCorners()
{
    const QImage background =
        QImage(resourcePath(QStringLiteral("bg.png"))).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(background.size(), QSize(800, 500));
    const int corner = 5; // the curve stays inside a square of this many pixels
    const QRect inner(corner, corner, 800 - 2 * corner, 500 - 2 * corner);
    const auto inCornerSquare = [&](int x, int y) {
        return (x < corner || x >= 800 - corner) && (y < corner || y >= 500 - corner);
    };
    QVector<int> partlyTransparent(4, 0);
    QString notOpaque;
    for (int y = 0; y < background.height() && notOpaque.isEmpty(); ++y) {
        for (int x = 0; x < background.width(); ++x) {
            const int alpha = qAlpha(background.pixel(x, y));
            if (!inCornerSquare(x, y) && alpha != 255) {
                notOpaque = QStringLiteral("pixel %1,%2 has alpha %3").arg(x).arg(y).arg(alpha);
                break;
            }
            if (alpha > 0 && alpha < 255)
                ++partlyTransparent[(x < corner ? 0 : 1) + (y < corner ? 0 : 2)];
        }
    }
    QVERIFY2(notOpaque.isEmpty(), qPrintable(notOpaque));
    for (const QPoint& tip : {QPoint(0, 0), QPoint(799, 0), QPoint(0, 499), QPoint(799, 499)})
        QCOMPARE(qAlpha(background.pixel(tip)), 0);
    // Anti-aliased edges, and the same curve in each corner.
    QVERIFY(partlyTransparent[0] > 0);
    QCOMPARE(partlyTransparent[1], partlyTransparent[0]);
    QCOMPARE(partlyTransparent[2], partlyTransparent[0]);
    QCOMPARE(partlyTransparent[3], partlyTransparent[0]);
    QCOMPARE(qAlpha(background.pixel(inner.topLeft())), 255);
}

// The split page has no group boxes: its frames exist only in the image, so the widgets of
// each group must lie wholly on the frame's fill, and the progress bar on the plain page.
void SkinTest::splitPageWidgetsLieOnTheDrawnAreas_data()
{
    const QRgb frameFill = qRgb(0xd8, 0xec, 0xfc);
    const QRgb page = qRgb(0xe5, 0xf0, 0xf9);
    QTest::addColumn<QRect>("widget");
    QTest::addColumn<QRgb>("ground");
    QTest::newRow("leditPdfPath") << QRect(52, 60, 551, 23) << frameFill;
    QTest::newRow("btnPdfPathScan") << QRect(619, 63, 16, 16) << frameFill;
    QTest::newRow("labPageCount") << QRect(644, 56, 110, 31) << frameFill;
    QTest::newRow("radioButton") << QRect(50, 165, 121, 22) << frameFill;
    QTest::newRow("spinBox") << QRect(167, 166, 55, 23) << frameFill;
    QTest::newRow("label") << QRect(232, 167, 72, 21) << frameFill;
    QTest::newRow("radioButton_2") << QRect(50, 201, 121, 16) << frameFill;
    QTest::newRow("leditPages") << QRect(167, 201, 291, 23) << frameFill;
    QTest::newRow("labFormat") << QRect(467, 201, 271, 21) << frameFill;
    QTest::newRow("radioBtnBookmarks") << QRect(50, 236, 160, 16) << frameFill;
    QTest::newRow("spinBoxLevel") << QRect(214, 233, 55, 23) << frameFill;
    QTest::newRow("btnShowPages") << QRect(348, 233, 110, 23) << frameFill;
    QTest::newRow("progressBar") << QRect(200, 270, 411, 19) << page;
}

void SkinTest::splitPageWidgetsLieOnTheDrawnAreas()
{
    QFETCH(QRect, widget);
    QFETCH(QRgb, ground);
    const QImage backdrop = QImage(resourcePath(QStringLiteral("split_page_gb.png")))
                                .convertToFormat(QImage::Format_RGB32);
    QCOMPARE(backdrop.size(), QSize(781, 318));
    // One pixel of margin: the frame border must not touch the widget either.
    const QRect checked = widget.adjusted(-1, -1, 1, 1);
    QString offGround;
    for (int y = checked.top(); y <= checked.bottom() && offGround.isEmpty(); ++y) {
        for (int x = checked.left(); x <= checked.right(); ++x) {
            const QRgb pixel = backdrop.pixel(x, y);
            if (pixel != ground) {
                offGround =
                    QStringLiteral("pixel %1,%2 is %3").arg(x).arg(y).arg(QColor(pixel).name());
                break;
            }
        }
    }
    QVERIFY2(offGround.isEmpty(), qPrintable(offGround));
}

void SkinTest::segoeUiIsDrawnWithOpenSansWhereMissing()
{
    const QStringList families = QFontDatabase().families();
    if (families.contains(QStringLiteral("Segoe UI"), Qt::CaseInsensitive))
        QSKIP("Segoe UI is installed here; no fallback is needed");
    QVERIFY2(families.contains(QStringLiteral("Open Sans")), "fonts-open-sans is not installed");

    installFontFallback();
    installFontFallback(); // a second call adds nothing
    const QStringList substitutes = QFont::substitutes(QStringLiteral("Segoe UI"));
    QCOMPARE(substitutes.size(), 1);
    QCOMPARE(substitutes.first().toLower(), QStringLiteral("open sans"));
    QFont segoe(QStringLiteral("Segoe UI"));
    QCOMPARE(QFontInfo(segoe).family(), QStringLiteral("Open Sans"));
    segoe.setBold(true);
    QCOMPARE(QFontInfo(segoe).family(), QStringLiteral("Open Sans"));
    QVERIFY(QFontInfo(segoe).bold());
}

QTEST_MAIN(SkinTest)
#include "tst_skin.moc"
