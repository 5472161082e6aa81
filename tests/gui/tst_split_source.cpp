// The split source's page count is read in the background: the window keeps working while
// a slow query runs, the page says which file it is reading, Split and "Show pages…" wait
// for the count, and a new source or closing the window kills the query. The stand-in
// tool holds its runs until the test lets them go, so nothing here depends on timing.
#include "app/command_line.h"
#include "app/info.h"
#include "app/main_window.h"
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

private:
    void makeWindow();
    QString writeSource(const QString& name, int pages);
    // Chooses path the way entry names: "open button", "drop" or "given file".
    void choose(const QString& entry, const QString& path);
    void drop(const QString& path);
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

QTEST_MAIN(SplitSourceTest)
#include "tst_split_source.moc"
