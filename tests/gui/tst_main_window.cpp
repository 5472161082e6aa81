// The main window: its widgets, page switching, output folders, About box and drag.
#include "app/info.h"
#include "app/main_window.h"
#include "app/window_drag.h"
#include "pages/pdf_merge_page.h"
#include "pages/pdf_split_page.h"
#include "pdf/background_jobs.h"
#include "pdf/leftover_removal.h"
#include "support/bad_files.h"
#include "support/fake_dialogs.h"

#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>
#include <QtTest>
#include <memory>

// Each private slot is run by Qt Test as one test, and each row of a _data slot as a separate run;
// init and cleanup wrap every run, so the fields below are rebuilt from nothing each time and no
// test sees another's files, dialogs or window.
class MainWindowTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test and every data row, so HOME points at a fresh, nearly empty folder
    // before any window reads it.
    void init();
    // Runs after every test and row; the order of its steps matters, since the window and the
    // leftover removal both work inside the temporary home.
    void cleanup();

    // Supplies one row per widget: object name, exact class, parent object name and geometry in
    // the parent's coordinates.
    void widgetsHaveTheirPlaces_data();
    void widgetsHaveTheirPlaces();
    void startsOnTheMergePage();
    void defaultFoldersAreCreated();
    void existingDefaultFolderKeepsItsFiles();
    void leftoversOfKilledRunsGoAtStartUp();
    void windowShowsWhileLeftoversAreRemoved();
    void folderInTheWayIsReportedAndWindowStillBuilds();
    void windowIsFramelessFixedAndShaped();
    void tabSkinsFollowThePage();
    void outputFolderPerPage_data();
    void outputFolderPerPage();
    void cancelledFolderDialogChangesNothing();
    void folderDialogStartsAtTheFolderOnShow();
    void chosenFolderShowsItsEnd();
    void openButtonHandsOverTheFolderAsFileUrl();
    void openOnAMissingFolderWarns_data();
    void openOnAMissingFolderWarns();
    void aboutBoxShowsTheFolderOfThePageShown();
    void leftDragMovesTheWindow();
    void windowSystemTakesTheDragWhereItCan();
    void rightPressDoesNotMoveTheWindow();
    void minimiseAndCloseButtonsAreWired();

private:
    // The tests feed folderAnswers and read back messages, folderDialogCalls and openedUrls, so no
    // real dialog or browser appears.
    std::unique_ptr<FakeDialogs> dialogs;
    // Becomes HOME for the test, so every default output folder lands inside it and goes when it
    // is reset.
    std::unique_ptr<QTemporaryDir> home;
    // Built only by makeWindow, so a test can first lay out files, leftovers or queued answers
    // that the window's constructor then meets.
    std::unique_ptr<MainWindow> window;

    // Builds, shows and waits for the window; every test calls it after its own preparation and
    // never before.
    void makeWindow();
    // For example, homeFolder("Quirevane/PDFMerger") gives "<temporary home>/Quirevane/PDFMerger",
    // the text the tests expect in edtPath.
    QString homeFolder(const QString& relative) const { return home->filePath(relative); }
};

void MainWindowTest::init()
{
    // A fresh fake per run, so counts such as messages.size() start at zero.
    dialogs = std::make_unique<FakeDialogs>();
    home = std::make_unique<QTemporaryDir>();
    // Must be set before the window is built, since the default folders the tests expect are read
    // from this home.
    qputenv("HOME", QFile::encodeName(home->path()));
    // Only the Quirevane folder is made here; the tests check that PDFMerger and PDFSplitter
    // inside it are made by the window.
    QVERIFY(QDir(home->path()).mkdir("Quirevane"));
    // Taken from the environment; it is empty when the variable is unset.
    info::CMD_QPDF = qEnvironmentVariable("QUIREVANE_TEST_QPDF");
}

void MainWindowTest::cleanup()
{
    // The window goes first, while the fake dialogs and the home folder it may still use are
    // alive.
    window.reset();
    // The start-up's removal works in the home folder about to go.
    LeftoverRemoval::instance().setBeforeRemovalForTests({});
    LeftoverRemoval::instance().waitForDone();
    // The fakes are dropped only after the window, so the window never outlives them.
    dialogs.reset();
    home.reset();
}

void MainWindowTest::makeWindow()
{
    window = std::make_unique<MainWindow>();
    window->show();
    // Waits until the window is actually exposed, so visibility and geometry checks see a shown
    // window and not one still being mapped.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void MainWindowTest::widgetsHaveTheirPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QRect>("geometry");

    // btnMerge and btnSplit below share one rectangle, as do the two pages; only one of each pair
    // is visible at a time, so they never overlap on screen.
    QTest::newRow("edtPath") << "edtPath"
                             << "QLineEdit"
                             << "centralWidget" << QRect(30, 431, 256, 23);
    QTest::newRow("btnMin") << "btnMin"
                            << "QPushButton"
                            << "centralWidget" << QRect(744, 1, 25, 15);
    QTest::newRow("btnAbout") << "btnAbout"
                              << "QPushButton"
                              << "centralWidget" << QRect(735, 42, 46, 13);
    QTest::newRow("btnClose") << "btnClose"
                              << "QPushButton"
                              << "centralWidget" << QRect(768, 1, 25, 15);
    QTest::newRow("btnPDFSplitter") << "btnPDFSplitter"
                                    << "QPushButton"
                                    << "centralWidget" << QRect(390, 32, 134, 35);
    QTest::newRow("btnPDFMerger") << "btnPDFMerger"
                                  << "QPushButton"
                                  << "centralWidget" << QRect(250, 32, 134, 35);
    QTest::newRow("btnOpen") << "btnOpen"
                             << "QPushButton"
                             << "centralWidget" << QRect(322, 430, 69, 25);
    QTest::newRow("label_5") << "label_5"
                             << "QLabel"
                             << "centralWidget" << QRect(30, 410, 97, 15);
    QTest::newRow("btnScan") << "btnScan"
                             << "QPushButton"
                             << "centralWidget" << QRect(286, 431, 27, 23);
    // The run buttons and the pages are children of MainWindow itself, not of centralWidget like
    // the rest.
    QTest::newRow("btnMerge") << "btnMerge"
                              << "QPushButton"
                              << "MainWindow" << QRect(590, 407, 171, 58);
    QTest::newRow("btnSplit") << "btnSplit"
                              << "QPushButton"
                              << "MainWindow" << QRect(590, 407, 171, 58);
    QTest::newRow("split page") << "PDFSplitPage"
                                << "QWidget"
                                << "MainWindow" << QRect(10, 67, 781, 318);
    QTest::newRow("merge page") << "PDFMergePage"
                                << "QWidget"
                                << "MainWindow" << QRect(10, 67, 781, 318);
}

void MainWindowTest::widgetsHaveTheirPlaces()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, parentName);
    QFETCH(QRect, geometry);
    makeWindow();

    // findChildren searches the whole tree, so a size of 1 also proves the object name is used
    // only once.
    const QList<QWidget*> found = window->findChildren<QWidget*>(name);
    QCOMPARE(found.size(), 1);
    QWidget* widget = found.first();
    // metaObject gives the most derived class, so a subclass with its own meta-object would fail
    // this exact compare.
    QCOMPARE(QString(widget->metaObject()->className()), className);
    QCOMPARE(widget->parentWidget()->objectName(), parentName);
    QCOMPARE(widget->geometry(), geometry);
    // qobject_cast yields null for labels and line edits, so only buttons are checked; they show
    // images, hence no text.
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QVERIFY(button->text().isEmpty());
        // A screen reader can name every image button.
        QVERIFY(!button->accessibleName().isEmpty());
    }
}

void MainWindowTest::startsOnTheMergePage()
{
    makeWindow();
    QCOMPARE(window->objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Quirevane"));
    QVERIFY(window->mergerPageShown());
    QVERIFY(window->merge_page->isVisible());
    QVERIFY(window->btnMerge->isVisible());
    QVERIFY(!window->split_page->isVisible());
    QVERIFY(!window->btnSplit->isVisible());
    // The bar is not visible only because its page is hidden; the next line checks labPageCount
    // with isHidden, which is true only when the widget itself was hidden, not merely its page.
    QVERIFY(!window->ui_split_page->progressBar->isVisible());
    QVERIFY(window->ui_split_page->labPageCount->isHidden());
    QCOMPARE(window->ui_split_page->progressBar->value(), 0);
    QCOMPARE(window->edtPath->text(), homeFolder("Quirevane/PDFMerger"));
    // Position 0 keeps the start of a long path in view; chosenFolderShowsItsEnd checks the other
    // case.
    QCOMPARE(window->edtPath->cursorPosition(), 0);
    // A folder may be typed or pasted; it is checked when a job starts.
    QVERIFY(!window->edtPath->isReadOnly());
    QCOMPARE(window->edtPath->font().family(), QStringLiteral("Segoe UI"));
    QCOMPARE(window->merge_page->objectName(), QStringLiteral("PDFMergePage"));
    QCOMPARE(window->split_page->objectName(), QStringLiteral("PDFSplitPage"));
    // The same size as the page rows in widgetsHaveTheirPlaces_data.
    QCOMPARE(window->merge_page->size(), QSize(781, 318));
    // Each page's style sheet selects its area by that name.
    QVERIFY(window->merge_page->styleSheet().startsWith("#PDFMergePage{"));
    QVERIFY(window->split_page->styleSheet().startsWith("#PDFSplitPage{"));
    // The form objects themselves are never shown.
    QVERIFY(!window->ui_merge_page->isVisible());
    QVERIFY(!window->ui_split_page->isVisible());
    // Nothing is reported at start-up when both default folders could be made.
    QVERIFY(dialogs->messages.isEmpty());
}

void MainWindowTest::defaultFoldersAreCreated()
{
    makeWindow();
    QVERIFY(QFileInfo(homeFolder("Quirevane/PDFMerger")).isDir());
    QVERIFY(QFileInfo(homeFolder("Quirevane/PDFSplitter")).isDir());
    // No problem is recorded when both folders were created.
    QVERIFY(window->folderProblems().isEmpty());
}

void MainWindowTest::existingDefaultFolderKeepsItsFiles()
{
    QVERIFY(QDir(home->path()).mkpath("Quirevane/PDFMerger"));
    QFile earlier(homeFolder("Quirevane/PDFMerger/earlier.pdf"));
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("%PDF-1.4");
    earlier.close();
    makeWindow();
    // 8 is the length of "%PDF-1.4", so the file written before the window was built is untouched.
    QCOMPARE(QFileInfo(homeFolder("Quirevane/PDFMerger/earlier.pdf")).size(), qint64(8));
}

// What a killed program's jobs left in the pages' output folders goes when the window is
// built; a running program's folder and the user's own files stay.
void MainWindowTest::leftoversOfKilledRunsGoAtStartUp()
{
    const QString mergeFolder = homeFolder("Quirevane/PDFMerger");
    const QString splitFolder = homeFolder("Quirevane/PDFSplitter");
    // An owner whose process is no longer running, which marks the folders below as left by a
    // killed run.
    const FolderOwner ended = BadFiles::endedProcess();
    QVERIFY(BadFiles::makeLeftoverJobFolder(mergeFolder + "/.quirevane-merge-aB3dEf", ended));
    QVERIFY(BadFiles::makeLeftoverJobFolder(splitFolder + "/.quirevane-split-Qw12er", ended));
    // Owned by this very process, so it stands for a program still running and must stay.
    QVERIFY(BadFiles::makeLeftoverJobFolder(mergeFolder + "/.quirevane-merge-Running",
                                            FolderOwner::thisProcess()));
    // A plain file with the job-like name but no leftover owner: the name alone does not make it
    // removable.
    QVERIFY(BadFiles::writeBytes(splitFolder + "/.quirevane-split-Notes1", "the user's notes"));

    makeWindow();
    // The removal runs beside the window; no job of the window's is running meanwhile.
    LeftoverRemoval::instance().waitForDone();

    // QDir::Hidden is needed because every entry here starts with a dot; NoDotAndDotDot keeps "."
    // and ".." out of the compare.
    const auto entries = [](const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    QCOMPARE(entries(mergeFolder), QStringList{".quirevane-merge-Running"});
    QCOMPARE(entries(splitFolder), QStringList{".quirevane-split-Notes1"});
    // The order is merge folder, then split folder.
    QCOMPARE(window->outputFolders(), (QStringList{mergeFolder, splitFolder}));
}

// The window is built and shown while the removal of killed runs' leftovers is held: the
// removal runs on a thread of its own, and the window counts it as no job of its own.
void MainWindowTest::windowShowsWhileLeftoversAreRemoved()
{
    const QString leftover = homeFolder("Quirevane/PDFMerger/.quirevane-merge-aB3dEf");
    QVERIFY(BadFiles::makeLeftoverJobFolder(leftover, BadFiles::endedProcess()));
    // Starts at zero, so acquire in the hook blocks until the test calls release.
    QSemaphore held;
    // Atomics because the hook writes them on the removal's thread while the test reads them on
    // the window's thread.
    QAtomicInt onWindowThread = 0;
    QAtomicInt started = 0;
    // The hook runs before the removal, so holding it keeps the leftover in place while the window
    // is checked.
    LeftoverRemoval::instance().setBeforeRemovalForTests([&] {
        started = 1;
        // Held only off the window's thread: were it run on it, the window would never be
        // built, and the test says so instead.
        if (QThread::currentThread() == qApp->thread())
            onWindowThread = 1;
        else
            held.acquire();
    });

    makeWindow();
    QVERIFY(window->isVisible());
    // qWaitFor keeps processing events, for at most 30 seconds, until the hook has been entered.
    QVERIFY(QTest::qWaitFor([&] { return started.loadAcquire() == 1; }, 30000));
    QCOMPARE(onWindowThread.loadAcquire(), 0);
    // Still there because the removal is blocked in the hook.
    QVERIFY(QFileInfo(leftover).isDir());
    // Neither the window's controls nor the job count see the held removal as a running job.
    QVERIFY(!window->workingControlsBusy());
    QCOMPARE(BackgroundJobs::instance().runningCount(), 0);

    // Lets the hook return, after which the removal goes on and deletes the leftover.
    held.release();
    LeftoverRemoval::instance().waitForDone();
    QVERIFY(!QFileInfo::exists(leftover));
}

void MainWindowTest::folderInTheWayIsReportedAndWindowStillBuilds()
{
    // An empty file at the splitter folder's path, so the window cannot make a folder there.
    QFile blocker(homeFolder("Quirevane/PDFSplitter"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    makeWindow();
    // Exactly one problem: the split folder; the merge folder is still made.
    QCOMPARE(window->folderProblems().size(), 1);

    // Called directly, with an empty argument, to check the warning built from the recorded
    // problem.
    window->reportFolderProblems({});
    QCOMPARE(dialogs->messages.size(), 1);
    QCOMPARE(dialogs->messages.first().kind, QStringLiteral("warning"));
    QCOMPARE(dialogs->messages.first().title, QStringLiteral("Warning"));
    // The warning names the blocked path, so the user can find what is in the way.
    QVERIFY(dialogs->messages.first().text.contains(homeFolder("Quirevane/PDFSplitter")));
    QVERIFY(QFileInfo(homeFolder("Quirevane/PDFMerger")).isDir());
}

void MainWindowTest::windowIsFramelessFixedAndShaped()
{
    makeWindow();
    // Frameless, yet keeps the title hint; the size checks that follow pin it at 800 by 500 with
    // no resizing.
    QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(window->windowFlags() & Qt::WindowTitleHint);
    QCOMPARE(window->size(), QSize(800, 500));
    QCOMPARE(window->minimumSize(), QSize(800, 500));
    QCOMPARE(window->maximumSize(), QSize(800, 500));
    QCOMPARE(window->styleSheet(),
             QStringLiteral("#MainWindow{border-image: url(:/images/bg.png);}"));
}

void MainWindowTest::tabSkinsFollowThePage()
{
    makeWindow();
    // Before any click the merger tab carries one rule, with no hover rule; the rules change only
    // once the tabs are switched.
    QCOMPARE(window->btnPDFMerger->styleSheet(),
             QStringLiteral(
                 "QPushButton#btnPDFMerger{border-image: url(:/images/PDF-Merger_active.png);}"));

    // The checks follow at once, so the skins and the shown page change within click() itself.
    window->btnPDFSplitter->click();
    QCOMPARE(window->btnPDFSplitter->styleSheet(),
             QStringLiteral(
                 "QPushButton#btnPDFSplitter{border-image: url(:/images/PDF-Splitter_active.png);}"
                 "QPushButton#btnPDFSplitter:hover{border-image: "
                 "url(:/images/PDF-Splitter_active.png);}"));
    // The tab left behind shows its normal image and its active one on hover; the shown tab uses
    // the active image for both, so hovering it changes nothing.
    QCOMPARE(
        window->btnPDFMerger->styleSheet(),
        QStringLiteral(
            "QPushButton#btnPDFMerger{border-image: url(:/images/PDF-Merger_nomal.png);}"
            "QPushButton#btnPDFMerger:hover{border-image: url(:/images/PDF-Merger_active.png);}"));
    QVERIFY(window->split_page->isVisible());
    QVERIFY(!window->merge_page->isVisible());
    QVERIFY(window->btnSplit->isVisible());
    QVERIFY(!window->btnMerge->isVisible());

    window->btnPDFMerger->click();
    QCOMPARE(window->btnPDFSplitter->styleSheet(),
             QStringLiteral(
                 "QPushButton#btnPDFSplitter{border-image: url(:/images/PDF-Splitter_normal.png);}"
                 "QPushButton#btnPDFSplitter:hover{border-image: "
                 "url(:/images/PDF-Splitter_active.png);}"));
    QCOMPARE(
        window->btnPDFMerger->styleSheet(),
        QStringLiteral(
            "QPushButton#btnPDFMerger{border-image: url(:/images/PDF-Merger_active.png);}"
            "QPushButton#btnPDFMerger:hover{border-image: url(:/images/PDF-Merger_active.png);}"));
    QVERIFY(window->merge_page->isVisible());
    QVERIFY(window->btnMerge->isVisible());
}

// A script of steps: "merge" and "split" click a tab, "choose:<folder>" answers the folder
// dialog with that folder ("~" stands for the temporary home). After the script edtPath
// must show the expected text.
void MainWindowTest::outputFolderPerPage_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");

    // No steps: the window's start state.
    QTest::newRow("merge default") << QStringList{} << "~/Quirevane/PDFMerger";
    QTest::newRow("split default") << QStringList{"split"} << "~/Quirevane/PDFSplitter";
    // The chosen folder appears in edtPath as soon as the dialog returns.
    QTest::newRow("chosen folder shown at once") << QStringList{"choose:/tmp/x"} << "/tmp/x";
    QTest::newRow("other page keeps its default")
        << QStringList{"choose:/tmp/x", "split"} << "~/Quirevane/PDFSplitter";
    QTest::newRow("chosen folder remembered")
        << QStringList{"choose:/tmp/x", "split", "merge"} << "/tmp/x";
    QTest::newRow("split page remembers its own")
        << QStringList{"split", "choose:/tmp/y", "merge", "split"} << "/tmp/y";
    QTest::newRow("later choice replaces the remembered one")
        << QStringList{"choose:/tmp/x", "choose:/tmp/z", "split", "merge"} << "/tmp/z";
    // Choosing the text of the default folder shows it but keeps /tmp/x as the remembered choice,
    // as the next row shows after a round trip.
    QTest::newRow("default text shown, remembered folder kept")
        << QStringList{"choose:/tmp/x", "choose:~/Quirevane/PDFMerger"} << "~/Quirevane/PDFMerger";
    QTest::newRow("default text does not clear the remembered folder")
        << QStringList{"choose:/tmp/x", "choose:~/Quirevane/PDFMerger", "split", "merge"}
        << "/tmp/x";
    // With a trailing "/" the text differs from the default, so it is remembered and shown as
    // typed.
    QTest::newRow("trailing separator is a folder of its own")
        << QStringList{"choose:~/Quirevane/PDFMerger/", "split", "merge"}
        << "~/Quirevane/PDFMerger/";
    // Clicking the tab already shown puts that page's folder back in edtPath.
    QTest::newRow("clicking the shown tab shows its folder again")
        << QStringList{"choose:~/Quirevane/PDFMerger", "merge"} << "~/Quirevane/PDFMerger";
}

void MainWindowTest::outputFolderPerPage()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    makeWindow();
    // Every "~" is replaced, e.g. "~/Quirevane/PDFSplitter" becomes "<temporary
    // home>/Quirevane/PDFSplitter"; the rows use it only at the start.
    const auto expand = [this](QString text) {
        return text.replace(QLatin1Char('~'), home->path());
    };
    for (const QString& step : steps) {
        if (step == "merge") {
            window->btnPDFMerger->click();
        } else if (step == "split") {
            window->btnPDFSplitter->click();
        } else {
            // strlen("choose:") is 7, so "choose:/tmp/x" queues "/tmp/x"; it must be queued before
            // the click, since the fake answers from the queue during it.
            dialogs->folderAnswers.enqueue(expand(step.mid(int(strlen("choose:")))));
            window->btnScan->click();
        }
    }
    QCOMPARE(window->edtPath->text(), expand(expected));
}

void MainWindowTest::cancelledFolderDialogChangesNothing()
{
    makeWindow();
    // No answer is queued, so the call is recorded but returns no folder, and edtPath keeps the
    // default even after a tab round trip.
    window->btnScan->click();
    QCOMPARE(dialogs->folderDialogCalls.size(), 1);
    QCOMPARE(window->edtPath->text(), homeFolder("Quirevane/PDFMerger"));
    window->btnPDFSplitter->click();
    window->btnPDFMerger->click();
    QCOMPARE(window->edtPath->text(), homeFolder("Quirevane/PDFMerger"));
}

// The chooser opens at the folder on show; at the home folder when that is not there.
void MainWindowTest::folderDialogStartsAtTheFolderOnShow()
{
    makeWindow();
    const QString chosen = homeFolder("chosen");
    QVERIFY(QDir().mkpath(chosen));
    dialogs->folderAnswers.enqueue(chosen);
    // The first click takes the queued answer; the second has none, and it shows where the dialog
    // opens once a folder was chosen.
    window->btnScan->click();
    window->btnScan->click();
    // Typed text counts as the folder on show; this one does not exist, so the third call starts
    // at the home folder.
    window->edtPath->setText(homeFolder("not there"));
    window->btnScan->click();
    QCOMPARE(dialogs->folderDialogCalls.size(), 3);
    for (const auto& call : dialogs->folderDialogCalls)
        QCOMPARE(call.caption, QStringLiteral("Select Directory"));
    QCOMPARE(dialogs->folderDialogCalls[0].folder, homeFolder("Quirevane/PDFMerger"));
    QCOMPARE(dialogs->folderDialogCalls[1].folder, chosen);
    QCOMPARE(dialogs->folderDialogCalls[2].folder, home->path());
}

void MainWindowTest::chosenFolderShowsItsEnd()
{
    makeWindow();
    // 5 + 300 + 4 = 309 characters; the cursor is expected at 309 so the "/end" of the path is in
    // view.
    const QString longFolder = "/tmp/" + QString(300, QLatin1Char('d')) + "/end";
    dialogs->folderAnswers.enqueue(longFolder);
    window->btnScan->click();
    QCOMPARE(window->edtPath->cursorPosition(), longFolder.size());
    window->btnPDFSplitter->click();
    window->btnPDFMerger->click();
    // Returning by tab puts the cursor back at 0, as at start-up.
    QCOMPARE(window->edtPath->cursorPosition(), 0);
}

void MainWindowTest::openButtonHandsOverTheFolderAsFileUrl()
{
    makeWindow();
    // '#', '?' and '%' each carry a meaning in URLs; the round trip to toLocalFile below only
    // gives back this path if none is read as fragment, query or escape.
    const QString odd = home->path() + "/a #1?50%";
    QVERIFY(QDir().mkdir(odd));
    dialogs->folderAnswers.enqueue(odd);
    window->btnScan->click();
    window->btnOpen->click();
    QCOMPARE(dialogs->openedUrls.size(), 1);
    QVERIFY(dialogs->openedUrls.first().isLocalFile());
    QCOMPARE(dialogs->openedUrls.first().toLocalFile(), odd);
}

// What stands at the output folder's path when Open is clicked: nothing at all (removed
// after it was chosen, or a default folder that is gone), or a file.
void MainWindowTest::openOnAMissingFolderWarns_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("chooseIt");
    QTest::addColumn<QString>("leftThere");
    QTest::newRow("chosen folder removed") << "chosen" << true << "nothing";
    // No dialog here: the default folder is shown from the start and is removed afterwards.
    QTest::newRow("default folder removed") << "Quirevane/PDFMerger" << false << "nothing";
    QTest::newRow("file in its place") << "chosen" << true << "file";
}

void MainWindowTest::openOnAMissingFolderWarns()
{
    QFETCH(QString, relative);
    QFETCH(bool, chooseIt);
    QFETCH(QString, leftThere);
    const QString folder = homeFolder(relative);
    // Made before the window is built, so the chosen folder exists when the dialog answers; for
    // the default row it already exists.
    QVERIFY(QDir().mkpath(folder));
    if (chooseIt)
        dialogs->folderAnswers.enqueue(folder);
    makeWindow();
    if (chooseIt)
        window->btnScan->click();
    QCOMPARE(window->edtPath->text(), folder);
    // The folder goes after being shown, so the window still offers it when Open is clicked.
    QVERIFY(QDir(folder).removeRecursively());
    if (leftThere == "file") {
        // Opening for writing creates an empty file at the folder's path; it is closed when file
        // leaves this scope.
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    window->btnOpen->click();
    // Nothing is handed to the desktop; one warning with this exact text is shown instead.
    QCOMPARE(dialogs->openedUrls.size(), 0);
    QCOMPARE(dialogs->messages.size(), 1);
    QCOMPARE(dialogs->messages.first().kind, QStringLiteral("warning"));
    QCOMPARE(dialogs->messages.first().title, QStringLiteral("Warning"));
    QCOMPARE(dialogs->messages.first().text,
             QStringLiteral("The folder %1 does not exist.").arg(folder));
}

void MainWindowTest::aboutBoxShowsTheFolderOfThePageShown()
{
    makeWindow();
    window->btnAbout->click();
    window->btnPDFSplitter->click();
    window->btnAbout->click();
    QCOMPARE(dialogs->messages.size(), 2);

    // The first box was opened on the merge page, the second after switching to the split page.
    const FakeDialogs::Message onMerge = dialogs->messages.at(0);
    const FakeDialogs::Message onSplit = dialogs->messages.at(1);
    QCOMPARE(onMerge.kind, QStringLiteral("about"));
    QCOMPARE(onMerge.title, QStringLiteral("About"));
    // QVERIFY2 prints the missing row, so a failure tells which part of the About text is absent.
    for (const QString& row :
         {QStringLiteral("<b>Ostrelle Quirevane</b>"), QStringLiteral("Version:&nbsp;&nbsp;"),
          QStringLiteral(QUIREVANE_PROJECT_VERSION), QStringLiteral("Help:&nbsp;&nbsp;"),
          QStringLiteral("Output&nbsp;path:&nbsp;&nbsp;"),
          QStringLiteral("utm_content=Quirevane v" QUIREVANE_PROJECT_VERSION)})
        QVERIFY2(onMerge.text.contains(row), qPrintable(row));

    const QString mergeFolder = homeFolder("Quirevane/PDFMerger");
    const QString splitFolder = homeFolder("Quirevane/PDFSplitter");
    QVERIFY(onMerge.text.contains(">" + mergeFolder + "</a>"));
    QVERIFY(onMerge.text.contains("href=\"file://" + mergeFolder + "\""));
    QVERIFY(!onMerge.text.contains(splitFolder));
    QVERIFY(onSplit.text.contains(">" + splitFolder + "</a>"));
}

namespace {
// Builds the event from a screen point, mapping it into the target's coordinates, and delivers it
// at once through sendEvent.
void sendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, const QPoint& global)
{
    // On release the button is already up, so no button is held; on press and move the given
    // button is held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, target->mapFromGlobal(global), global, button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}
} // namespace

void MainWindowTest::leftDragMovesTheWindow()
{
    makeWindow();
    window->move(100, 100);
    // Grabs the window 400 right and 20 down from its frame's top left, so grabOffset is (400,
    // 20).
    const QPoint start = window->frameGeometry().topLeft() + QPoint(400, 20);
    const QPoint grabOffset = start - window->frameGeometry().topLeft();
    sendMouse(window.get(), QEvent::MouseButtonPress, Qt::LeftButton, start);
    // This first move is an intermediate point; only the final one decides where the window ends
    // up.
    sendMouse(window.get(), QEvent::MouseMove, Qt::LeftButton, start + QPoint(30, 40));
    sendMouse(window.get(), QEvent::MouseMove, Qt::LeftButton, start + QPoint(50, 15));
    // If the frame starts at (100, 100), start is (500, 120), the pointer ends at (550, 135), and
    // the frame's top left must be (150, 115).
    sendMouse(window.get(), QEvent::MouseButtonRelease, Qt::LeftButton, start + QPoint(50, 15));
    // The pointer stays over the same spot of the window.
    QCOMPARE(window->frameGeometry().topLeft(), start + QPoint(50, 15) - grabOffset);

    const QPoint after = window->frameGeometry().topLeft();
    // After release, movement with no button held leaves the window where it is.
    sendMouse(window.get(), QEvent::MouseMove, Qt::NoButton, start + QPoint(200, 200));
    QCOMPARE(window->frameGeometry().topLeft(), after);
}

void MainWindowTest::windowSystemTakesTheDragWhereItCan()
{
    makeWindow();
    window->move(100, 100);
    QList<QWindow*> handedOver;
    // The hook stands for the window system; returning true says the system took the move.
    setSystemMove([&handedOver](QWindow* moved) {
        handedOver << moved;
        return true;
    });
    const QPoint before = window->frameGeometry().topLeft();
    const QPoint start = before + QPoint(400, 20);
    // A right press is never handed over.
    sendMouse(window.get(), QEvent::MouseButtonPress, Qt::RightButton, start);
    QVERIFY(handedOver.isEmpty());
    sendMouse(window.get(), QEvent::MouseButtonPress, Qt::LeftButton, start);
    sendMouse(window.get(), QEvent::MouseMove, Qt::LeftButton, start + QPoint(30, 40));
    sendMouse(window.get(), QEvent::MouseButtonRelease, Qt::LeftButton, start + QPoint(30, 40));
    // Cleared before the checks, so a failing check cannot leave a hook that refers to handedOver,
    // a local of this test.
    setSystemMove({});
    QCOMPARE(handedOver, QList<QWindow*>{window->windowHandle()});
    // The window system moves it; the window's own moves keep out of its way.
    QCOMPARE(window->frameGeometry().topLeft(), before);
}

void MainWindowTest::rightPressDoesNotMoveTheWindow()
{
    makeWindow();
    window->move(100, 100);
    const QPoint before = window->frameGeometry().topLeft();
    const QPoint start = before + QPoint(400, 20);
    // A right button held during a move leaves the window in place.
    sendMouse(window.get(), QEvent::MouseButtonPress, Qt::RightButton, start);
    sendMouse(window.get(), QEvent::MouseMove, Qt::RightButton, start + QPoint(30, 40));
    QCOMPARE(window->frameGeometry().topLeft(), before);
}

void MainWindowTest::minimiseAndCloseButtonsAreWired()
{
    makeWindow();
    window->btnMin->click();
    // Minimising goes through the window system, so QTRY_VERIFY polls until the state arrives.
    QTRY_VERIFY(window->isMinimized());
    // Restored first, so the close button is clicked on a normal window.
    window->showNormal();
    window->btnClose->click();
    QVERIFY(!window->isVisible());
}

QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
