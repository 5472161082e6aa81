// The split source's page count is read in the background: the window keeps working while
// a slow query runs, the page says which file it is reading, Split and "Show pages…" wait
// for the count, and a new source or closing the window kills the query. A Split or "Show
// pages…" click counts the source again the same way before it goes on. The stand-in tool
// holds its runs until the test lets them go, so nothing here depends on timing.
#include "app/command_line.h"
#include "app/info.h"
#include "app/main_window.h"
#include "pages/page_thumbnails.h"
#include "pages/page_view_window.h"
#include "pages/pdf_merge_page.h"
#include "pages/pdf_split_page.h"
#include "pages/split_flow.h"
#include "pdf/background_jobs.h"
#include "support/fake_dialogs.h"
#include "support/fake_tool_control.h"
#include "support/fixture_pdf.h"
#include "support/window_waits.h"

#include <QDir>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <memory>

namespace {

const int waitMs = 120000;
const QString readingLabel = QStringLiteral("Reading\u2026");

} // namespace

class SplitSourceTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowKeepsWorkingWhileTheCountIsRead_data();
    void windowKeepsWorkingWhileTheCountIsRead();
    void newSourceKillsTheCountAndItsAnswerNeverShows();
    void closingKillsTheCount();
    void clickCountsTheSourceAgainInTheBackground_data();
    void clickCountsTheSourceAgainInTheBackground();
    void leavingWhileTheClickIsCountedStartsNoSplit_data();
    void leavingWhileTheClickIsCountedStartsNoSplit();

private:
    void makeWindow();
    QString writeSource(const QString& name, int pages);
    // Chooses path the way entry names: "open button", "drop" or "given file".
    void choose(const QString& entry, const QString& path);
    void drop(const QString& path);
    // Chooses path by the open button and waits until its count and bookmarks are read.
    void chooseAndWait(const QString& path);
    // The mode of the split: every page alone, or the pages given.
    void selectPages(const QString& pages);
    PDFSplitPage* page() const { return m_window->ui_split_page; }

    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainWindow> m_window;
};

void SplitSourceTest::init()
{
    m_dialogs = std::make_unique<FakeDialogs>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("HOME", QFile::encodeName(m_dir->filePath("home")));
    QVERIFY(QDir(m_dir->path()).mkpath("home/Quirevane"));
    QVERIFY(QDir(m_dir->path()).mkpath("out"));
}

void SplitSourceTest::cleanup()
{
    m_window.reset();
    BackgroundJobs::instance().waitForAll();
    m_dialogs.reset();
    m_dir.reset();
}

void SplitSourceTest::makeWindow()
{
    info::CMD_QPDF = FakeToolControl::path();
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    m_window->on_btnPDFSplitter_clicked();
    m_window->edtPath->setText(m_dir->filePath("out"));
}

QString SplitSourceTest::writeSource(const QString& name, int pages)
{
    const QString path = m_dir->filePath(name);
    if (!FixturePdf::writeMarkedPdf(path, pages, QStringLiteral("S")))
        qWarning("cannot write the fixture %s", qPrintable(path));
    return path;
}

void SplitSourceTest::choose(const QString& entry, const QString& path)
{
    if (entry == QLatin1String("open button")) {
        m_dialogs->fileAnswers.enqueue({path});
        page()->btnPdfPathScan->click();
    } else if (entry == QLatin1String("drop")) {
        drop(path);
    } else {
        m_window->openGivenFiles(StartPage::Split, {path});
    }
}

// As a file manager drops a file on the page.
void SplitSourceTest::drop(const QString& path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint point(20, 20);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window->split_page, &enter);
    QDragMoveEvent move(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window->split_page, &move);
    QDropEvent dropped(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window->split_page, &dropped);
    QVERIFY(dropped.isAccepted());
    // The page acts on a drop once the drop has ended.
    QCoreApplication::sendPostedEvents();
}

void SplitSourceTest::windowKeepsWorkingWhileTheCountIsRead_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("open button") << "open button";
    QTest::newRow("drop") << "drop";
    QTest::newRow("given file") << "given file";
}

// While the count query is held the event loop turns (a timer fires, a spin box takes
// its key), the page names the file it reads, and Split and "Show pages…" say they wait
// for the count without starting a run. Once the answer comes, the split works.
void SplitSourceTest::windowKeepsWorkingWhileTheCountIsRead()
{
    QFETCH(QString, entry);
    FakeToolControl fake(m_dir->path());
    // Every run goes to the real tool, once the test lets it go.
    fake.passOnExcept(FixturePdf::realToolPath(), {QStringLiteral("--answered-by-the-stand-in")});
    makeWindow();
    const QString source = writeSource(QStringLiteral("report.pdf"), 5);
    fake.holdRuns();
    QSignalSpy read(m_window->splitFlow(), &SplitFlow::sourceRead);

    choose(entry, source);
    QTRY_COMPARE_WITH_TIMEOUT(fake.loggedRuns().size(), 1, waitMs);
    QCOMPARE(fake.loggedRuns().first().mid(1),
             (QStringList{QStringLiteral("--show-npages"), source}));

    // The query is started and held: a timer fires meanwhile, before its answer.
    bool fired = false;
    QString labelWhenFired;
    bool answeredWhenFired = true;
    QTimer::singleShot(0, m_window.get(), [&] {
        fired = true;
        labelWhenFired = page()->labPageCount->text();
        answeredWhenFired = !read.isEmpty();
    });
    QTRY_VERIFY_WITH_TIMEOUT(fired, waitMs);
    QCOMPARE(labelWhenFired, readingLabel);
    QVERIFY(!answeredWhenFired);

    // The page says what it reads, to the eye and to a screen reader.
    QCOMPARE(page()->leditPdfPath->text(), source);
    QCOMPARE(page()->labPageCount->text(), readingLabel);
    QVERIFY(page()->labPageCount->isVisible());
    QCOMPARE(page()->labPageCount->accessibleName(), QStringLiteral("Reading report.pdf\u2026"));
    QVERIFY(read.isEmpty());
    page()->spinBox->setFocus();
    QTest::keyClick(page()->spinBox, Qt::Key_Up);
    QCOMPARE(page()->spinBox->value(), 2);

    // Split and "Show pages…" wait for the count, and say so.
    m_window->btnSplit->click();
    page()->btnShowPages->click();
    QCOMPARE(m_dialogs->messages.size(), 2);
    QCOMPARE(m_dialogs->messages[0].kind, QStringLiteral("information"));
    QCOMPARE(m_dialogs->messages[0].text,
             QStringLiteral("report.pdf is still being read: it can be split once its page "
                            "count is known."));
    QCOMPARE(m_dialogs->messages[1].text,
             QStringLiteral("report.pdf is still being read: its pages can be shown once its "
                            "page count is known."));
    QCOMPARE(fake.loggedRuns().size(), 1);
    QCOMPARE(BackgroundJobs::instance().runningCount(), 0);
    QVERIFY(m_window->btnSplit->isEnabled());

    fake.releaseRuns();
    QTRY_COMPARE_WITH_TIMEOUT(read.count(), 1, waitMs);
    QCOMPARE(page()->leditPdfPath->text(), source);
    QCOMPARE(page()->labPageCount->text(), QStringLiteral("Pages(5)"));
    QVERIFY(page()->labPageCount->accessibleName().isEmpty());
    QVERIFY(page()->labPageCount->toolTip().isEmpty());
    QCOMPARE(m_dialogs->messages.size(), 2);

    const QString outputFolder = m_window->edtPath->text();
    m_window->btnSplit->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->messages.size(), 3, waitMs);
    QCOMPARE(m_dialogs->messages[2].text, QStringLiteral("Split report.pdf into 3 files in %1.")
                                              .arg(QDir::toNativeSeparators(outputFolder)));
}

// A second source while the first one's count is held: the first query is killed at once,
// and nothing of it shows (a late answer would show as a refusal or as its count).
void SplitSourceTest::newSourceKillsTheCountAndItsAnswerNeverShows()
{
    FakeToolControl fake(m_dir->path());
    const QString first = writeSource(QStringLiteral("first.pdf"), 1);
    const QString second = writeSource(QStringLiteral("second.pdf"), 1);
    fake.setFileStdout(first, "3\n");
    fake.setFileStdout(second, "8\n");
    fake.watchRunsAtOnce();
    makeWindow();
    fake.holdRuns();
    QSignalSpy read(m_window->splitFlow(), &SplitFlow::sourceRead);
    QSignalSpy changed(m_window->splitFlow(), &SplitFlow::sourceChanged);
    choose(QStringLiteral("open button"), first);
    QTRY_COMPARE_WITH_TIMEOUT(fake.runsMarked(), 1, waitMs);
    QCOMPARE(fake.runsStillGoing(), 1);

    drop(second);
    QCOMPARE(page()->leditPdfPath->text(), second);
    QCOMPARE(page()->labPageCount->text(), readingLabel);
    QCOMPARE(page()->labPageCount->accessibleName(), QStringLiteral("Reading second.pdf\u2026"));
    // The marks are those of the killed query and of the held one.
    QTRY_VERIFY_WITH_TIMEOUT(
        fake.runsMarked() == 2 && fake.runsStillGoing() == 1 && fake.runsKilled() == 2, waitMs);
    QCOMPARE(fake.loggedRuns().value(0).last(), first);
    QCOMPARE(fake.loggedRuns().value(1).last(), second);

    // The first query ended before the second one began: its answer, if it were taken,
    // would have come before the second one's.
    fake.releaseRuns();
    QTRY_COMPARE_WITH_TIMEOUT(read.count(), 1, waitMs);
    QCOMPARE(page()->leditPdfPath->text(), second);
    QCOMPARE(page()->labPageCount->text(), QStringLiteral("Pages(8)"));
    QCOMPARE(changed.count(), 1);
    QVERIFY(m_dialogs->messages.isEmpty());
}

// Closing the window kills the held query instead of waiting for it, and tells nothing.
void SplitSourceTest::closingKillsTheCount()
{
    FakeToolControl fake(m_dir->path());
    fake.setStdout("4\n");
    fake.watchRunsAtOnce();
    makeWindow();
    const QString source = writeSource(QStringLiteral("report.pdf"), 1);
    fake.holdRuns();
    choose(QStringLiteral("given file"), source);
    QTRY_VERIFY_WITH_TIMEOUT(fake.runsMarked() == 1 && fake.runsStillGoing() == 1, waitMs);
    QVERIFY(m_window->splitFlow()->isReadingSource());

    QVERIFY(m_window->close());
    m_window.reset();
    QCOMPARE(fake.runsStillGoing(), 0);
    QCOMPARE(fake.runsKilled(), 1);
    QCOMPARE(fake.loggedRuns().size(), 1);
    QVERIFY(m_dialogs->messages.isEmpty());
}

void SplitSourceTest::chooseAndWait(const QString& path)
{
    QSignalSpy read(m_window->splitFlow(), &SplitFlow::sourceRead);
    choose(QStringLiteral("open button"), path);
    QTRY_COMPARE_WITH_TIMEOUT(read.count(), 1, waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->splitFlow()->isReadingOutline(), waitMs);
}

void SplitSourceTest::selectPages(const QString& pages)
{
    if (pages.isEmpty()) {
        page()->radioButton->setChecked(true);
        page()->spinBox->setValue(1);
    } else {
        page()->radioButton_2->setChecked(true);
        page()->leditPages->setText(pages);
    }
}

void SplitSourceTest::clickCountsTheSourceAgainInTheBackground_data()
{
    // The button clicked, and how the 5-page source changed after it was chosen.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("change");
    // Empty: every page alone; else the specified pages.
    QTest::addColumn<QString>("pages");
    // What the click ends in once the count has come: a message (its kind and text,
    // "<out>" for the output folder, "<protected>" for the window's protected-file text)
    // or "window" for the page window with text as its number of rows.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("filesWritten");

    QTest::newRow("split, unchanged") << "split"
                                      << "none" << QString() << "information"
                                      << "Split report.pdf into 5 files in <out>." << 5;
    QTest::newRow("split, fewer pages now") << "split"
                                            << "fewer pages" << QString() << "information"
                                            << "Split report.pdf into 3 files in <out>." << 3;
    QTest::newRow("split, specified pages past the new end")
        << "split"
        << "fewer pages"
        << "2-5"
        << "warning"
        << "Page 5 is past the end: report.pdf has 3 pages." << 0;
    QTest::newRow("split, locked now") << "split"
                                       << "locked" << QString() << "warning"
                                       << "report.pdf cannot be split: it is locked with a "
                                          "password. Choose it again and type its password."
                                       << 0;
    QTest::newRow("show pages, fewer pages now") << "show pages"
                                                 << "fewer pages" << QString() << "window"
                                                 << "3" << 0;
    QTest::newRow("show pages, locked now") << "show pages"
                                            << "locked" << QString() << "information"
                                            << "<protected>" << 0;
}

// The click's count is held: the event loop turns meanwhile (a timer fires), the page says
// it reads the source, a second click starts nothing and the merge page stays usable.
// Once the count comes, the click goes on with it: a file that changed since it was
// chosen is judged by what it is now.
void SplitSourceTest::clickCountsTheSourceAgainInTheBackground()
{
    QFETCH(QString, button);
    QFETCH(QString, change);
    QFETCH(QString, pages);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(int, filesWritten);
    FakeToolControl fake(m_dir->path());
    fake.passOnExcept(FixturePdf::realToolPath(), {QStringLiteral("--answered-by-the-stand-in")});
    makeWindow();
    const QString outputFolder = m_window->edtPath->text();
    const QString source = writeSource(QStringLiteral("report.pdf"), 5);
    chooseAndWait(source);
    QCOMPARE(page()->labPageCount->text(), QStringLiteral("Pages(5)"));
    if (change == QLatin1String("fewer pages")) {
        writeSource(QStringLiteral("report.pdf"), 3);
    } else if (change == QLatin1String("locked")) {
        const QString locked = m_dir->filePath(QStringLiteral("locked.pdf"));
        QVERIFY(FixturePdf::writeUserPasswordCopy(source, locked));
        QVERIFY(QFile::remove(source));
        QVERIFY(QFile::rename(locked, source));
    }
    selectPages(pages);
    int windows = 0;
    int windowRows = -1;
    m_dialogs->onExec = [&](QDialog* shown) {
        if (auto* window = qobject_cast<PageViewWindow*>(shown)) {
            ++windows;
            windowRows = window->model()->rowCount();
        }
        return int(QDialog::Rejected);
    };
    QPushButton* clicked =
        button == QLatin1String("split") ? m_window->btnSplit : page()->btnShowPages;
    const int runsBefore = fake.loggedRuns().size();
    fake.holdRuns();

    clicked->click();
    QTRY_COMPARE_WITH_TIMEOUT(fake.loggedRuns().size(), runsBefore + 1, waitMs);
    QCOMPARE(fake.loggedRuns().last().mid(1),
             (QStringList{QStringLiteral("--show-npages"), source}));
    bool fired = false;
    QString labelWhenFired;
    QTimer::singleShot(0, m_window.get(), [&] {
        fired = true;
        labelWhenFired = page()->labPageCount->text();
    });
    QTRY_VERIFY_WITH_TIMEOUT(fired, waitMs);
    QCOMPARE(labelWhenFired, readingLabel);
    QCOMPARE(page()->labPageCount->accessibleName(), QStringLiteral("Reading report.pdf\u2026"));
    QCOMPARE(page()->leditPdfPath->text(), source);
    QVERIFY(m_window->splitFlow()->isReadingSource());
    QVERIFY(m_dialogs->messages.isEmpty());
    QCOMPARE(windows, 0);
    // A second click while the count is read: no message, no second count, no job.
    clicked->click();
    QVERIFY(m_dialogs->messages.isEmpty());
    QCOMPARE(BackgroundJobs::instance().runningCount(), 0);
    QVERIFY(!m_window->workingControlsBusy());
    QVERIFY(m_window->ui_merge_page->btnAdd->isEnabled());
    QVERIFY(m_window->btnMerge->isEnabled());

    fake.releaseRuns();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->splitFlow()->isReadingSource(), waitMs);
    if (kind == QLatin1String("window")) {
        QCOMPARE(windows, 1);
        QCOMPARE(windowRows, text.toInt());
        QVERIFY(m_dialogs->messages.isEmpty());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->messages.size(), 1, waitMs);
        QCOMPARE(windows, 0);
        QCOMPARE(m_dialogs->messages.first().kind, kind);
        QCOMPARE(m_dialogs->messages.first().text,
                 QString(text)
                     .replace(QStringLiteral("<out>"), QDir::toNativeSeparators(outputFolder))
                     .replace(QStringLiteral("<protected>"), m_window->protectedWarning()));
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        BackgroundJobs::instance().runningCount() == 0 && !m_window->workingControlsBusy(), waitMs);
    QVERIFY(page()->labPageCount->accessibleName().isEmpty());
    QVERIFY(page()->labPageCount->text() != readingLabel);
    QCOMPARE(page()->leditPdfPath->text(), source);
    QCOMPARE(QDir(outputFolder).entryList(QDir::Files).size(), filesWritten);
    // One count for both clicks.
    int counts = 0;
    for (const QStringList& run : fake.loggedRuns().mid(runsBefore))
        counts += run.contains(QStringLiteral("--show-npages")) ? 1 : 0;
    QCOMPARE(counts, 1);
}

void SplitSourceTest::leavingWhileTheClickIsCountedStartsNoSplit_data()
{
    QTest::addColumn<QString>("leave");
    QTest::newRow("closing the window") << "closing";
    QTest::newRow("choosing another source") << "another source";
}

// A split click whose count is held, then the window closes or another source is chosen:
// the count's run is killed at once, its answer is dropped, and no split starts.
void SplitSourceTest::leavingWhileTheClickIsCountedStartsNoSplit()
{
    QFETCH(QString, leave);
    FakeToolControl fake(m_dir->path());
    const QString source = writeSource(QStringLiteral("report.pdf"), 1);
    const QString other = writeSource(QStringLiteral("other.pdf"), 1);
    fake.setFileStdout(source, "4\n");
    fake.setFileStdout(other, "6\n");
    fake.watchRunsAtOnce();
    makeWindow();
    const QString outputFolder = m_window->edtPath->text();
    chooseAndWait(source);
    QCOMPARE(page()->labPageCount->text(), QStringLiteral("Pages(4)"));
    selectPages(QString());
    QSignalSpy read(m_window->splitFlow(), &SplitFlow::sourceRead);
    const int runsBefore = fake.loggedRuns().size();
    QCOMPARE(fake.runsStillGoing(), 0);
    fake.holdRuns();

    m_window->btnSplit->click();
    QTRY_VERIFY_WITH_TIMEOUT(fake.runsMarked() == runsBefore + 1 && fake.runsStillGoing() == 1,
                             waitMs);
    QVERIFY(m_window->splitFlow()->isReadingSource());
    if (leave == QLatin1String("closing")) {
        // No job runs yet: the window closes without asking.
        QVERIFY(m_window->close());
        m_window.reset();
        QCOMPARE(fake.runsStillGoing(), 0);
        QCOMPARE(fake.runsKilled(), 1);
        QCOMPARE(fake.loggedRuns().size(), runsBefore + 1);
    } else {
        drop(other);
        QCOMPARE(page()->leditPdfPath->text(), other);
        QCOMPARE(page()->labPageCount->text(), readingLabel);
        // The click's count is killed; the new source's one is held.
        QTRY_VERIFY_WITH_TIMEOUT(fake.runsMarked() == runsBefore + 2 &&
                                     fake.runsStillGoing() == 1 && fake.runsKilled() == 2,
                                 waitMs);
        fake.releaseRuns();
        QTRY_COMPARE_WITH_TIMEOUT(read.count(), 1, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->splitFlow()->isReadingOutline(), waitMs);
        QCOMPARE(page()->leditPdfPath->text(), other);
        QCOMPARE(page()->labPageCount->text(), QStringLiteral("Pages(6)"));
        QVERIFY(!m_window->splitFlow()->jobRunning());
        QVERIFY(!m_window->workingControlsBusy());
        // The two counts and the new source's bookmarks; no split run.
        QCOMPARE(fake.loggedRuns().size(), runsBefore + 3);
        QCOMPARE(fake.loggedRuns().value(runsBefore).last(), source);
        QCOMPARE(fake.loggedRuns().value(runsBefore + 1).last(), other);
    }
    QVERIFY(m_dialogs->messages.isEmpty());
    QCOMPARE(BackgroundJobs::instance().runningCount(), 0);
    QVERIFY(QDir(outputFolder).isEmpty());
}

QTEST_MAIN(SplitSourceTest)
#include "tst_split_source.moc"
