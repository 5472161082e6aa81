// The skin as the widgets use it: every image a style sheet names is in the compiled-in
// collection, in every state the program puts a widget in, and the window is shaped.
#include "app/info.h"
#include "app/main_window.h"
#include "pages/dlgMerge.h"
#include "pages/pdf_merge_page.h"
#include "support/fake_dialogs.h"

#include <QBitmap>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Every ":/images/..." path named by the style sheet of the widget or of its children.
QSet<QString> imagePathsIn(const QWidget* root)
{
    static const QRegularExpression url(QStringLiteral("url\\((:/images/[^)]+)\\)"));
    QSet<QString> paths;
    QList<const QWidget*> widgets{root};
    for (const QWidget* child : root->findChildren<QWidget*>())
        widgets.append(child);
    for (const QWidget* widget : widgets) {
        auto matches = url.globalMatch(widget->styleSheet());
        while (matches.hasNext())
            paths.insert(matches.next().captured(1));
    }
    return paths;
}

QStringList missingImages(const QSet<QString>& paths)
{
    QStringList missing;
    for (const QString& path : paths)
        if (!QFile::exists(path))
            missing.append(path);
    missing.sort();
    return missing;
}

} // namespace

class SkinInUseTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyNamedImageExistsInEveryState();
    void windowMaskLeavesTheCornersOut();
    void imageButtonsHaveAccessibleNames();

private:
    std::unique_ptr<FakeDialogs> dialogs;
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<MainWindow> window;
};

void SkinInUseTest::initTestCase()
{
    Q_INIT_RESOURCE(rc_main_window_rc);
}

void SkinInUseTest::init()
{
    dialogs = std::make_unique<FakeDialogs>();
    home = std::make_unique<QTemporaryDir>();
    qputenv("HOME", QFile::encodeName(home->path()));
    QVERIFY(QDir(home->path()).mkdir("Quirevane"));
    info::CMD_QPDF = qEnvironmentVariable("QUIREVANE_TEST_QPDF");
    window = std::make_unique<MainWindow>();
    window->show();
}

void SkinInUseTest::cleanup()
{
    window.reset();
    dialogs.reset();
    home.reset();
}

void SkinInUseTest::everyNamedImageExistsInEveryState()
{
    QSet<QString> named = imagePathsIn(window.get());
    QVERIFY(named.contains(":/images/bg.png"));

    window->btnPDFSplitter->click(); // split page skins, both tab states
    named += imagePathsIn(window.get());
    window->btnPDFMerger->click();
    named += imagePathsIn(window.get());

    window->enable_btn(false); // busy: the disabled faces
    named += imagePathsIn(window.get());
    QVERIFY(named.contains(":/images/merge-disabled-button.png"));
    QVERIFY(named.contains(":/images/delete-diabled.png"));
    window->enable_btn(true);
    named += imagePathsIn(window.get());

    CDlgMerge dialog(window.get());
    named += imagePathsIn(&dialog);
    QVERIFY(named.contains(":/images/radioUchecked.png"));

    // The images the program sets in code rather than in style sheets.
    named += {":/images/icon.png", ":/images/edit-pages.png", ":/images/lock.png",
              ":/images/edit-disabled.png"};
    QCOMPARE(missingImages(named), QStringList());
}

void SkinInUseTest::windowMaskLeavesTheCornersOut()
{
    const QRegion mask = window->mask();
    QVERIFY(!mask.isEmpty());
    const int w = window->width(), h = window->height();
    for (const QPoint& corner :
         {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
        QVERIFY2(!mask.contains(corner),
                 qPrintable(QStringLiteral("corner %1,%2").arg(corner.x()).arg(corner.y())));
    // The edges between the corners and the inside belong to the window.
    for (const QPoint& inside : {QPoint(w / 2, 0), QPoint(0, h / 2), QPoint(w / 2, h / 2),
                                 QPoint(w - 1, h / 2), QPoint(w / 2, h - 1)})
        QVERIFY(mask.contains(inside));
}

// A screen reader cannot read a face that is only an image.
void SkinInUseTest::imageButtonsHaveAccessibleNames()
{
    CellControl range;
    CellRowindex lockedRow;
    lockedRow.setStyle(true, QStringLiteral("1"));
    QList<QPushButton*> buttons = window->findChildren<QPushButton*>();
    buttons += range.findChildren<QPushButton*>();
    buttons += lockedRow.findChildren<QPushButton*>();
    int imageButtons = 0;
    for (QPushButton* button : buttons) {
        if (!button->styleSheet().contains(QStringLiteral("border-image")))
            continue;
        ++imageButtons;
        QVERIFY2(!button->accessibleName().isEmpty(), qPrintable(button->objectName()));
    }
    // The window's seven, the merge page's four, the split page's open button, the two
    // action buttons, the edit button and the lock marker.
    QCOMPARE(imageButtons, 16);
    QCOMPARE(window->btnMerge->accessibleName(), QStringLiteral("Merge"));
    QCOMPARE(window->btnPDFSplitter->accessibleName(), QStringLiteral("PDF Splitter"));
}

QTEST_MAIN(SkinInUseTest)
#include "tst_skin_in_use.moc"
