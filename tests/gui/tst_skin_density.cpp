// The skin on a screen scaled beyond 100 %: the window and its faces are drawn from the
// "@2x" twins of the skin images, pixel for pixel, not from the images stretched; at 100 %
// from the images themselves. The window keeps its shape at every scale.
//
// The scale is the desktop's: QT_SCALE_FACTOR, 2 unless the test run sets another
// (the test list runs this program at 200 %, 150 % and 100 %).
#include "app/command_line.h"
#include "app/info.h"
#include "app/main_window.h"
#include "app/skins.h"
#include "app/startup.h"
#include "pages/dlgMerge.h"
#include "pages/dlgPassword.h"
#include "pages/pdf_merge_page.h"
#include "pages/pdf_split_page.h"
#include "pages/split_flow.h"
#include "pdf/pdf_tool.h"
#include "support/fake_dialogs.h"
#include "support/fake_tool_control.h"
#include "support/fixture_pdf.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>
#include <qdrawutil.h>

namespace {

qreal ratio()
{
    return qApp->devicePixelRatio();
}

QRect devicePixels(const QRect& logical)
{
    const qreal r = ratio();
    return QRect(qRound(logical.x() * r), qRound(logical.y() * r), qRound(logical.width() * r),
                 qRound(logical.height() * r));
}

// The image file a style sheet that names `name` draws at the current scale.
QString fileDrawnFor(const QString& name)
{
    return ratio() > 1 ? skin::twinName(name) : name;
}

QPixmap resourcePixmap(const QString& name)
{
    return QPixmap(QStringLiteral(":/images/") + name);
}

// A border image with no cuts, as a style sheet draws it over a widget of `size`.
QImage borderImageOver(const QSize& size, const QPixmap& image)
{
    QImage canvas(size * ratio(), QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio());
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    qDrawBorderPixmap(&painter, QRect(QPoint(), size), QMargins(), image, image.rect(), QMargins());
    painter.end();
    return canvas;
}

QImage grabbed(QWidget* widget)
{
    QApplication::processEvents();
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The widget as its style draws it, on a transparent ground instead of the palette's, at
// the screen's pixel ratio.
QImage drawnFace(QWidget* widget)
{
    QImage canvas(widget->size() * ratio(), QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio());
    canvas.fill(Qt::transparent);
    widget->render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
    return canvas;
}

// How many pixels of `region` differ between the two images, and by how much at most.
QString differences(const QImage& a, const QImage& b, const QRect& region)
{
    int count = 0;
    int largest = 0;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (p == q)
                continue;
            ++count;
            largest = std::max({largest, qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)),
                                qAbs(qBlue(p) - qBlue(q)), qAbs(qAlpha(p) - qAlpha(q))});
        }
    }
    return count == 0 ? QString()
                      : QStringLiteral("%1 pixels differ, by up to %2").arg(count).arg(largest);
}

// Whether every fully opaque pixel of `image` shows somewhere in `picture` at one offset.
bool showsOpaquePixelsOf(const QImage& picture, const QImage& image)
{
    QVector<QPoint> opaque;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                opaque.append(QPoint(x, y));
    if (opaque.isEmpty())
        return false;
    for (int oy = 0; oy + image.height() <= picture.height(); ++oy) {
        for (int ox = 0; ox + image.width() <= picture.width(); ++ox) {
            const QPoint offset(ox, oy);
            const bool all = std::all_of(opaque.cbegin(), opaque.cend(), [&](const QPoint& p) {
                return picture.pixel(p + offset) == image.pixel(p);
            });
            if (all)
                return true;
        }
    }
    return false;
}

// Puts the window into a state and returns the widget that then shows the image, or null
// when the state did not come about.
using Scene = std::function<QWidget*(MainWindow&)>;

// Whether a label's text fits in the label as laid out, and the sizes for the message.
bool fitsItsText(const QWidget* label)
{
    const QSize needed = label->sizeHint();
    return needed.width() <= label->width() && needed.height() <= label->height();
}

QString fitText(const QWidget* label)
{
    return QStringLiteral("needs %1 x %2, has %3 x %4")
        .arg(label->sizeHint().width())
        .arg(label->sizeHint().height())
        .arg(label->width())
        .arg(label->height());
}

} // namespace

Q_DECLARE_METATYPE(Scene)

class SkinDensityTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowGrabIsTheWindowTimesTheRatio();
    void facesComeFromTheImagesOfTheRatio_data();
    void facesComeFromTheImagesOfTheRatio();
    void radioIndicatorsComeFromTheImagesOfTheRatio_data();
    void radioIndicatorsComeFromTheImagesOfTheRatio();
    void windowIconIsSharp();
    void windowMaskLeavesTheCornersOut();
    void splitCancelFitsItsText();
    void splitSourceBeingReadFitsItsText();
    void passwordCheckingFitsItsText();
    void captionsFitTheirText_data();
    void captionsFitTheirText();

private:
    std::unique_ptr<FakeDialogs> dialogs;
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<MainWindow> window;
};

void SkinDensityTest::initTestCase()
{
    Q_INIT_RESOURCE(rc_main_window_rc);
    qInfo("device pixel ratio %g", ratio());
    QVERIFY(ratio() >= 1);
}

void SkinDensityTest::init()
{
    dialogs = std::make_unique<FakeDialogs>();
    home = std::make_unique<QTemporaryDir>();
    qputenv("HOME", QFile::encodeName(home->path()));
    QVERIFY(QDir(home->path()).mkdir("Quirevane"));
    info::CMD_QPDF = qEnvironmentVariable("QUIREVANE_TEST_QPDF");
    window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void SkinDensityTest::cleanup()
{
    window.reset();
    dialogs.reset();
    home.reset();
}

void SkinDensityTest::windowGrabIsTheWindowTimesTheRatio()
{
    const QImage grab = grabbed(window.get());
    QCOMPARE(window->size(), QSize(800, 500));
    QCOMPARE(grab.size(), devicePixels(QRect(0, 0, 800, 500)).size());
    if (ratio() == 2)
        QCOMPARE(grab.size(), QSize(1600, 1000));
}

void SkinDensityTest::facesComeFromTheImagesOfTheRatio_data()
{
    QTest::addColumn<Scene>("scene");
    QTest::addColumn<QString>("image");
    // The part of the widget to compare, in its own pixels; empty for all of it.
    QTest::addColumn<QRect>("region");

    // The title strip with the icon and the product title, left of the title buttons.
    QTest::newRow("title strip") << Scene([](MainWindow& w) -> QWidget* { return &w; }) << "bg.png"
                                 << QRect(6, 1, 730, 30);
    QTest::newRow("merge button") << Scene([](MainWindow& w) -> QWidget* { return w.btnMerge; })
                                  << "merge-normal-button.png" << QRect();
    QTest::newRow("merge button hovered") << Scene([](MainWindow& w) -> QWidget* {
        // The pointer comes in from outside, as the platform reports it, so the button
        // learns that it is under the pointer.
        QTest::mouseMove(w.windowHandle(), QPoint(400, 250));
        QTest::mouseMove(w.windowHandle(), w.btnMerge->geometry().center());
        return w.btnMerge->underMouse() ? w.btnMerge : nullptr;
    }) << "merge-hover-button.png" << QRect();
    QTest::newRow("merge button pressed") << Scene([](MainWindow& w) -> QWidget* {
        w.btnMerge->setDown(true);
        return w.btnMerge;
    }) << "merge-pressed-button.png" << QRect();
    QTest::newRow("merge button busy") << Scene([](MainWindow& w) -> QWidget* {
        w.enable_btn(false);
        return w.btnMerge;
    }) << "merge-disabled-button.png" << QRect();
    QTest::newRow("add button busy") << Scene([](MainWindow& w) -> QWidget* {
        w.enable_btn(false);
        return w.ui_merge_page->btnAdd;
    }) << "add-disabled.png" << QRect();
    QTest::newRow("active tab") << Scene([](MainWindow& w) -> QWidget* { return w.btnPDFMerger; })
                                << "PDF-Merger_active.png" << QRect();
    QTest::newRow("other tab") << Scene([](MainWindow& w) -> QWidget* { return w.btnPDFSplitter; })
                               << "PDF-Splitter_normal.png" << QRect();
    QTest::newRow("about button") << Scene([](MainWindow& w) -> QWidget* { return w.btnAbout; })
                                  << "about_normal.png" << QRect();
    QTest::newRow("add button") << Scene([](MainWindow& w) -> QWidget* {
        return w.ui_merge_page->btnAdd;
    }) << "add-normal.png" << QRect();
    QTest::newRow("delete button, empty list")
        << Scene([](MainWindow& w) -> QWidget* { return w.ui_merge_page->btnDel; })
        << "delete-diabled.png" << QRect();
    // The frame of the source group with its caption, above the group's widgets.
    QTest::newRow("split page backdrop") << Scene([](MainWindow& w) -> QWidget* {
        w.btnPDFSplitter->click();
        return w.split_page;
    }) << "split_page_gb.png" << QRect(20, 30, 140, 25);
    QTest::newRow("split page open button") << Scene([](MainWindow& w) -> QWidget* {
        w.btnPDFSplitter->click();
        return w.ui_split_page->btnPdfPathScan;
    }) << "open-normal.png" << QRect();
    QTest::newRow("split button") << Scene([](MainWindow& w) -> QWidget* {
        w.btnPDFSplitter->click();
        return w.btnSplit;
    }) << "split-normal-button.png"
                                  << QRect();
}

void SkinDensityTest::facesComeFromTheImagesOfTheRatio()
{
    QFETCH(Scene, scene);
    QFETCH(QString, image);
    QFETCH(QRect, region);

    QApplication::processEvents();
    QWidget* widget = scene(*window);
    QVERIFY2(widget, "the scene did not come about");
    QVERIFY(widget->isVisible());
    const QRect compared = devicePixels(region.isEmpty() ? widget->rect() : region);
    // The window as it shows (its backdrop is opaque where compared); a button on a
    // transparent ground, so the transparent parts of its face compare too.
    const QImage grab = widget->isWindow() ? grabbed(widget) : drawnFace(widget);
    const QImage expected = borderImageOver(widget->size(), resourcePixmap(fileDrawnFor(image)));
    QCOMPARE(grab.size(), expected.size());
    const QString mismatch = differences(grab, expected, compared);
    QVERIFY2(mismatch.isEmpty(), qPrintable(fileDrawnFor(image) + QStringLiteral(": ") + mismatch));

    // The comparison tells the twin from the image stretched to the same size.
    if (ratio() > 1) {
        const QImage stretched = borderImageOver(widget->size(), resourcePixmap(image));
        QVERIFY(!differences(grab, stretched, compared).isEmpty());
    }
}

// The radio indicators are style-sheet `image` rules, which take twins only when the
// program allows high-density pixmaps before the application object exists.
void SkinDensityTest::radioIndicatorsComeFromTheImagesOfTheRatio_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("image");
    QTest::newRow("checked") << true << "radioChecked.png";
    QTest::newRow("not checked") << false << "radioUchecked.png";
}

void SkinDensityTest::radioIndicatorsComeFromTheImagesOfTheRatio()
{
    QFETCH(bool, checked);
    QFETCH(QString, image);
    if (ratio() != std::floor(ratio()))
        QSKIP("between whole ratios the indicator is the twin scaled by Qt");

    CDlgMerge dialog(window.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QRadioButton* radio = checked ? dialog.ui.radioBtnAll : dialog.ui.radioBtnSpecified;
    QCOMPARE(radio->isChecked(), checked);
    const QImage grab = grabbed(radio);
    const QImage face = QImage(QStringLiteral(":/images/") + fileDrawnFor(image))
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QVERIFY2(showsOpaquePixelsOf(grab, face), qPrintable(fileDrawnFor(image)));
    if (ratio() > 1) {
        const QImage stretched = QImage(QStringLiteral(":/images/") + image)
                                     .scaled(face.size())
                                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QVERIFY(!showsOpaquePixelsOf(grab, stretched));
    }
}

// The icon the window hands to the desktop has the pixels of the screen's scale.
void SkinDensityTest::windowIconIsSharp()
{
    const QSize iconSize(43, 32);
    const QPixmap pixmap = window->windowIcon().pixmap(iconSize, QIcon::Normal, QIcon::On);
    // Qt keeps the icon's proportions, so a side may be a pixel short of the exact product.
    const QSizeF wanted = QSizeF(iconSize) * ratio();
    QVERIFY2(qAbs(pixmap.width() - wanted.width()) < 1 &&
                 qAbs(pixmap.height() - wanted.height()) < 1,
             qPrintable(QStringLiteral("%1 x %2").arg(pixmap.width()).arg(pixmap.height())));
    QCOMPARE(pixmap.devicePixelRatio(), ratio());
    if (ratio() != std::floor(ratio()))
        return; // the twin scaled by Qt
    const QImage expected = QImage(QStringLiteral(":/images/") + fileDrawnFor("icon.png"))
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage shown = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QString mismatch = differences(shown, expected, shown.rect());
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// The mask counts the window's own pixels at every scale: the four corners are out, the
// edges between them are in, and the mask reaches no further than the window.
void SkinDensityTest::windowMaskLeavesTheCornersOut()
{
    const QRegion mask = window->mask();
    QVERIFY(!mask.isEmpty());
    const int w = window->width(), h = window->height();
    QCOMPARE(mask.boundingRect(), QRect(0, 0, w, h));
    for (const QPoint& corner :
         {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1), QPoint(1, 0),
          QPoint(0, 1), QPoint(w - 2, h - 1), QPoint(w - 1, h - 2)})
        QVERIFY2(!mask.contains(corner),
                 qPrintable(QStringLiteral("corner %1,%2").arg(corner.x()).arg(corner.y())));
    for (const QPoint& inside : {QPoint(w / 2, 0), QPoint(0, h / 2), QPoint(w / 2, h / 2),
                                 QPoint(w - 1, h / 2), QPoint(w / 2, h - 1), QPoint(5, 5)})
        QVERIFY2(mask.contains(inside),
                 qPrintable(QStringLiteral("point %1,%2").arg(inside.x()).arg(inside.y())));
}

// The text button beside the split bar, drawn by its style sheet, holds its word at every
// scale.
void SkinDensityTest::splitCancelFitsItsText()
{
    window->on_btnPDFSplitter_clicked();
    QPushButton* cancel = window->ui_split_page->btnCancelSplit;
    cancel->show();
    QApplication::processEvents();
    QVERIFY(cancel->sizeHint().width() <= cancel->width());
    QVERIFY(cancel->sizeHint().height() <= cancel->height() + 2);
    const QFontMetrics metrics(cancel->font());
    QVERIFY(metrics.horizontalAdvance(cancel->text()) + 2 * 6 + 2 <= cancel->width());
    QVERIFY(metrics.height() + 2 <= cancel->height());
    QCOMPARE(grabbed(cancel).size(), devicePixels(QRect(QPoint(), cancel->size())).size());
}

// The page-count label says "Reading…" while the source's count is read (the stand-in
// holds the query), and holds those words at every scale.
void SkinDensityTest::splitSourceBeingReadFitsItsText()
{
    FakeToolControl fake(home->path());
    fake.setStdout("3\n");
    fake.holdRuns();
    window->setPdfTool(PdfTool(FakeToolControl::path()));
    const QString source = QDir(home->path()).filePath(QStringLiteral("report.pdf"));
    QVERIFY(FixturePdf::writeMarkedPdf(source, 3, QStringLiteral("R")));
    window->openGivenFiles(StartPage::Split, {source});
    QVERIFY(window->splitFlow()->isReadingSource());
    QLabel* label = window->ui_split_page->labPageCount;
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), QStringLiteral("Reading\u2026"));
    QVERIFY2(fitsItsText(label), qPrintable(fitText(label)));
    fake.releaseRuns();
    QTRY_VERIFY_WITH_TIMEOUT(!window->splitFlow()->isReadingSource(), 120000);
    QCOMPARE(label->text(), QStringLiteral("Pages(3)"));
}

// The password dialog says it is checking while a try runs (the try below never answers),
// and holds those words at every scale.
void SkinDensityTest::passwordCheckingFitsItsText()
{
    CDlgPassword dialog(window.get());
    bool started = false;
    dialog.setPasswordTry([&started](const QString&) { started = true; }, [] {});
    dialog.setFilePath(QDir(home->path()).filePath(QStringLiteral("locked.pdf")));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.ui.editPassword->setText(QStringLiteral("secret"));
    dialog.slotOK();
    QVERIFY(started);
    QVERIFY(dialog.isChecking());
    QLabel* label = dialog.ui.labChecking;
    QVERIFY(label->isVisible());
    QVERIFY2(fitsItsText(label), qPrintable(fitText(label)));
    QVERIFY(label->geometry().right() <= dialog.width());
    dialog.reject();
}

void SkinDensityTest::captionsFitTheirText_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("caption");
    // The words beside the controls of both pages; the descenders of "g" and the
    // brackets of "Page(s)" were cut off once.
    for (const char* name : {"label", "label_2", "label_3", "label_4", "labEmptyListHint"})
        QTest::newRow(qPrintable(QStringLiteral("merge page %1").arg(QLatin1String(name))))
            << "merge" << name;
    QTest::newRow("split page Page(s)") << "split"
                                        << "label";
}

// Each caption is as big as its text needs at this scale, in both directions.
void SkinDensityTest::captionsFitTheirText()
{
    QFETCH(QString, page);
    QFETCH(QString, caption);
    QWidget* area = page == QLatin1String("merge") ? window->merge_page : window->split_page;
    auto* widget = area->findChild<QWidget*>(caption);
    QVERIFY(widget);
    const QSize needed = widget->sizeHint();
    QVERIFY2(needed.width() <= widget->width() && needed.height() <= widget->height(),
             qPrintable(QStringLiteral("needs %1 x %2, has %3 x %4")
                            .arg(needed.width())
                            .arg(needed.height())
                            .arg(widget->width())
                            .arg(widget->height())));
}

int main(int argc, char** argv)
{
    // A desktop scaled to 200 %, unless the test run asks for another scale.
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", "2");
    useHighDensityImages();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    SkinDensityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_skin_density.moc"
