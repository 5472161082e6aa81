// The stop switch of a job: it wakes a run's wait at once (however long the runner would
// otherwise wait before looking again), the child is killed and reaped, no run starts
// after it, and a stopped merge or split leaves nothing it had begun. The tool's write
// progress is read from its lines as they come.
#include "pdf/job_reporter.h"
#include "pdf/job_stop.h"
#include "pdf/merge_job.h"
#include "pdf/merge_outline_step.h"
#include "pdf/output_files.h"
#include "pdf/pdf_tool.h"
#include "pdf/split_job.h"
#include "pdf/tool_commands.h"
#include "pdf/tool_process.h"
#include "support/bad_files.h"
#include "support/fake_tool_control.h"
#include "support/fixture_pdf.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <memory>
#include <thread>

namespace {

// Long enough that a test which waited for the tool's own end would time out.
const int endlessMs = 600000;

// Sets the switch from another thread once the tool has logged this many runs.
class StopWhenRunning
{
public:
    StopWhenRunning(JobStop& stop, const FakeToolControl& fake, int runs)
        : m_thread([&stop, &fake, runs] {
              while (fake.loggedRuns().size() < runs)
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              stop.stop();
          })
    {
    }
    ~StopWhenRunning() { m_thread.join(); }

private:
    std::thread m_thread;
};

} // namespace

class JobStopTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void switchWakesTheWaitAndKillsTheChild();
    void switchSetBeforeTheStartStartsNothing();
    void wideSwitchStopsTheNarrowOne();
    void jobRunEndsAtOnceWhileTheToolWrites();
    void noRunOfTheAdapterStartsAfterTheStop();
    void stoppedMergeLeavesNothingAndRunsNoMore_data();
    void stoppedMergeLeavesNothingAndRunsNoMore();
    void mergeStoppedOnceItsFileIsPlacedLeavesNoFile_data();
    void mergeStoppedOnceItsFileIsPlacedLeavesNoFile();
    void stoppedSplitKeepsOnlyTheFinishedFiles();
    void stoppedSplitOfRangesNamesTheFilesNotWritten();
    void writeProgressLines_data();
    void writeProgressLines();
    void mergeProgressComesInOrderAsTheToolWrites();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeToolControl> m_fake;
};

void JobStopTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_fake = std::make_unique<FakeToolControl>(m_dir->path());
}

void JobStopTest::cleanup()
{
    m_fake.reset();
    m_dir.reset();
}

// The wait has no deadline: only the switch can end it.
void JobStopTest::switchWakesTheWaitAndKillsTheChild()
{
    m_fake->setStdoutFlood(-1);
    JobStop stop;
    ToolRunOptions options;
    options.stops.push_back(&stop);
    ToolProcess process;
    QString startError;
    QVERIFY2(process.start({FakeToolControl::path()}, &startError, options),
             qPrintable(startError));
    const qint64 pid = process.processId();
    QVERIFY(pid > 0);
    StopWhenRunning stopper(stop, *m_fake, 1);
    QVERIFY(process.waitForFinished(QDeadlineTimer(QDeadlineTimer::Forever)));
    QVERIFY(process.wasStopped());
    QVERIFY(!process.isRunning());
    QVERIFY(!process.exitedNormally());
    // Reaped: no process of that id is left, not even a zombie.
    QCOMPARE(::kill(pid_t(pid), 0), -1);
}

void JobStopTest::switchSetBeforeTheStartStartsNothing()
{
    JobStop stop;
    stop.stop();
    ToolRunOptions options;
    options.stops.push_back(&stop);
    ToolProcess process;
    QString startError;
    QVERIFY(!process.start({FakeToolControl::path()}, &startError, options));
    QVERIFY(process.wasStopped());
    QCOMPARE(m_fake->loggedRuns().size(), 0);
}

void JobStopTest::wideSwitchStopsTheNarrowOne()
{
    JobStop job;
    JobStop queries(&job);
    QVERIFY(!queries.isStopped());
    QCOMPARE(int(queries.wakeDescriptors().size()), int(job.wakeDescriptors().size()) * 2);
    queries.stop();
    QVERIFY(queries.isStopped());
    QVERIFY(!job.isStopped());
    JobStop other(&job);
    job.stop();
    QVERIFY(other.isStopped());
}

// The runner looks at the clock only every few minutes here; the stop must not wait for
// it, nor for the tool, which writes without end.
void JobStopTest::jobRunEndsAtOnceWhileTheToolWrites()
{
    m_fake->setStdoutFlood(-1);
    m_fake->setStderrFlood(-1);
    auto stop = std::make_shared<JobStop>();
    PdfTool tool(FakeToolControl::path());
    tool.setStop(stop);
    int looks = 0;
    StopWhenRunning stopper(*stop, *m_fake, 1);
    const JobResult result = tool.splitPagesRun(
        m_dir->filePath(QStringLiteral("source.pdf")), 1, m_dir->path(), [&looks] { ++looks; },
        endlessMs);
    QVERIFY(result.stopped);
    QVERIFY(!result.succeeded);
    QVERIFY(result.started);
    QVERIFY(!result.firstError.isEmpty());
    QCOMPARE(looks, 0);
}

void JobStopTest::noRunOfTheAdapterStartsAfterTheStop()
{
    auto stop = std::make_shared<JobStop>();
    PdfTool tool(FakeToolControl::path());
    tool.setStop(stop);
    stop->stop();
    const QString output = m_dir->filePath(QStringLiteral("out.pdf"));
    m_fake->setOutput("%PDF-1.4");
    QVERIFY(tool.splitPDF(m_dir->filePath(QStringLiteral("a.pdf")), output, QStringLiteral("1"))
                .stopped);
    QVERIFY(tool.pageCountQuery(m_dir->filePath(QStringLiteral("a.pdf"))).stopped);
    QueryLimits limits;
    const CapturedOutput captured = tool.boundedQuery(
        pageCountCommand(tool.toolPath(), tool.passwords(), QStringLiteral("a.pdf")), limits);
    QVERIFY(!captured.succeeded);
    QVERIFY(
        mergeIntoPlace(tool, {{QStringLiteral("a.pdf"), QStringLiteral("1-z")}}, output).stopped);
    QCOMPARE(m_fake->loggedRuns().size(), 0);
    QVERIFY(!QFileInfo::exists(output));
}

void JobStopTest::stoppedMergeLeavesNothingAndRunsNoMore_data()
{
    QTest::addColumn<QString>("stage");
    // The merge's runs: the plain merge run beside the sources' queries, then (with the
    // real tool behind the stand-in for every other run) the run that writes the merged
    // file with its outline.
    QTest::newRow("merge run") << QStringLiteral("--empty");
    QTest::newRow("writing run") << QStringLiteral("--progress");
}

// Every run of the merge sleeps without end; the stop comes while the chosen one runs.
void JobStopTest::stoppedMergeLeavesNothingAndRunsNoMore()
{
    QFETCH(QString, stage);
    const QString out = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkdir(out));
    const QString source = m_dir->filePath(QStringLiteral("a.pdf"));
    QVERIFY(FixturePdf::writeMarkedPdf(source, 2, QStringLiteral("A")));
    m_fake->passOnExcept(FixturePdf::realToolPath(), {stage});
    m_fake->setOutput(QByteArray(4096, 'x'));
    m_fake->setWriteStepMs(endlessMs / 10);
    if (stage == QLatin1String("--empty"))
        m_fake->setSleepMs(endlessMs);
    auto stop = std::make_shared<JobStop>();
    PdfTool tool(FakeToolControl::path());
    tool.setStop(stop);
    const QString outfile = out + QStringLiteral("/merge20240131235905.pdf");
    std::atomic<bool> writing{false};
    std::thread stopper([&] {
        // Until a run of the chosen kind runs (and the writing run has told its start).
        const auto running = [&] {
            for (const QStringList& run : m_fake->loggedRuns())
                if (run.contains(stage))
                    return stage != QLatin1String("--progress") || writing.load();
            return false;
        };
        while (!running())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stop->stop();
    });
    QVector<int> percents;
    const BookmarkedMerge merge =
        mergeKeepingBookmarks(tool, {{source, QStringLiteral("1-z")}}, outfile, BookmarkLimits(),
                              [&](MergeStage stageReached, int percent) {
                                  if (stageReached != MergeStage::Writing)
                                      return;
                                  percents << percent;
                                  writing = true;
                              });
    stopper.join();
    const int runsAtTheEnd = m_fake->loggedRuns().size();
    QVERIFY(merge.result.stopped);
    QVERIFY(!merge.result.succeeded);
    // No part file, no private folder, no result.
    QCOMPARE(FixturePdf::folderEntries(out), QStringList());
    // The writing run had said where it was: 0 before its first piece.
    if (stage == QLatin1String("--progress"))
        QCOMPARE(percents, QVector<int>{0});
    else
        QVERIFY(percents.isEmpty());
    // Nothing ran after the stop: the job's threads are done when it returns.
    QCOMPARE(m_fake->loggedRuns().size(), runsAtTheEnd);
}

void JobStopTest::mergeStoppedOnceItsFileIsPlacedLeavesNoFile_data()
{
    QTest::addColumn<bool>("stopped");
    // Another file took the merge's name: the merge fails.
    QTest::addColumn<bool>("nameTaken");
    // What stands at the name afterwards; empty for nothing.
    QTest::addColumn<QByteArray>("atTheName");
    QTest::newRow("stopped after the placement") << true << false << QByteArray();
    QTest::newRow("not stopped") << false << false << QByteArray(100, 'm');
    QTest::newRow("stopped, another file at the name") << true << true << QByteArray("other");
    QTest::newRow("not stopped, another file at the name") << false << true << QByteArray("other");
}

// The stop reaches the merge job only once the merged file is in place: the job's outcome
// says it was stopped, and the file it had just placed goes, never another one.
void JobStopTest::mergeStoppedOnceItsFileIsPlacedLeavesNoFile()
{
    QFETCH(bool, stopped);
    QFETCH(bool, nameTaken);
    QFETCH(QByteArray, atTheName);
    const QString out = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkdir(out));
    const QString outfile = out + QStringLiteral("/merge20240131235905.pdf");
    m_fake->setOutput(QByteArray(100, 'm'));
    auto stop = std::make_shared<JobStop>();
    PdfTool tool(FakeToolControl::path());
    tool.setStop(stop);
    const MergeList sources{{QStringLiteral("/in/a.pdf"), QStringLiteral("1-z")}};
    // Another program took the name after the job chose it.
    if (nameTaken)
        QVERIFY(BadFiles::writeBytes(outfile, "other"));
    BookmarkedMerge merge;
    merge.result = mergeIntoPlace(tool, sources, outfile);
    QCOMPARE(merge.result.succeeded, !nameTaken);
    QCOMPARE(QFileInfo::exists(outfile), true);
    if (stopped)
        stop->stop();

    const JobOutcome outcome = mergeOutcome(merge, outfile, tool.isStopped());
    QCOMPARE(outcome.cancelled, stopped);
    QCOMPARE(outcome.succeeded, !stopped && !nameTaken);
    QCOMPARE(outcome.outputFiles, outcome.succeeded ? QStringList{outfile} : QStringList());
    if (stopped)
        QCOMPARE(outcome.errorLine, PdfTool::stoppedJob().firstError);
    // Nothing but what stands at the name: no part file, no private folder.
    QCOMPARE(FixturePdf::folderEntries(out),
             atTheName.isEmpty() ? QStringList() : QStringList{QFileInfo(outfile).fileName()});
    QFile file(outfile);
    QCOMPARE(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), atTheName);
}

// A split into files of one page each, stopped while the tool waits after its third file:
// the two files it had finished before are in place, nothing else.
void JobStopTest::stoppedSplitKeepsOnlyTheFinishedFiles()
{
    const QString out = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkdir(out));
    m_fake->setSplitPageCount(6);
    m_fake->setSplitAwaitMoves(true);
    auto stop = std::make_shared<JobStop>();
    PdfTool tool(FakeToolControl::path());
    tool.setStop(stop);
    SplitJob job;
    job.everyN = true;
    job.pagesPerFile = 1;
    job.pageCount = 6;
    job.sourcePath = m_dir->filePath(QStringLiteral("report.pdf"));
    job.outputPrefix = out + QStringLiteral("/report");
    JobReporter reporter;
    QSignalSpy done(&reporter, &JobReporter::splitFilesDone);
    QSignalSpy outcomes(&reporter, &JobReporter::splitOutcome);
    // The stand-in waits for each file before the last one to be moved; stopping it once
    // two are in place leaves it waiting after its third.
    std::thread stopper([&] {
        while (!QFileInfo::exists(out + QStringLiteral("/report_2.pdf")))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stop->stop();
    });
    m_fake->setSplitDelayMs(0);
    threadSplit(job, tool, reporter);
    stopper.join();
    QCOMPARE(outcomes.size(), 1);
    const JobOutcome outcome = outcomes.first().first().value<JobOutcome>();
    QVERIFY(outcome.cancelled);
    QVERIFY(!outcome.succeeded);
    QCOMPARE(outcome.outputFiles.size(), FixturePdf::folderEntries(out).size());
    QVERIFY(outcome.outputFiles.size() >= 2);
    QVERIFY(outcome.outputFiles.size() < 6);
    for (const QString& name : FixturePdf::folderEntries(out))
        QVERIFY2(name.startsWith(QLatin1String("report_")), qPrintable(name));
    // The files not written follow, each named: together every file planned, in order.
    QStringList named = outcome.outputFiles;
    for (const JobOutcome::UnwrittenFile& file : outcome.notWritten) {
        named << file.path;
        QCOMPARE(file.reason, PdfTool::stoppedJob().firstError);
    }
    QCOMPARE(named, splitOutputPaths(job));
    // Told as they came: 0 of 6 first, then one more each time.
    QVERIFY(done.size() >= 1);
    for (int i = 0; i < done.size(); ++i) {
        QCOMPARE(done.at(i).at(0).toInt(), i);
        QCOMPARE(done.at(i).at(1).toInt(), 6);
    }
}

// A split by ranges, stopped while the tool writes its second file: the first stays, the
// second and third are named as not written, as the split at bookmarks names its files.
void JobStopTest::stoppedSplitOfRangesNamesTheFilesNotWritten()
{
    const QString out = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkdir(out));
    m_fake->setOutput(QByteArray(100, 'p'));
    m_fake->setSleepMs(endlessMs, 2);
    auto stop = std::make_shared<JobStop>();
    PdfTool tool(FakeToolControl::path());
    tool.setStop(stop);
    SplitJob job;
    job.everyN = false;
    job.pages = QStringLiteral("1,2-3,4");
    job.pageCount = 4;
    job.sourcePath = m_dir->filePath(QStringLiteral("report.pdf"));
    job.outputPrefix = out + QStringLiteral("/report");
    JobReporter reporter;
    QSignalSpy outcomes(&reporter, &JobReporter::splitOutcome);
    {
        const StopWhenRunning stopper(*stop, *m_fake, 2);
        threadSplit(job, tool, reporter);
    }
    QCOMPARE(outcomes.size(), 1);
    const JobOutcome outcome = outcomes.first().first().value<JobOutcome>();
    QVERIFY(outcome.cancelled);
    QVERIFY(!outcome.succeeded);
    QCOMPARE(outcome.outputFiles, QStringList{out + QStringLiteral("/report_1.pdf")});
    QCOMPARE(FixturePdf::folderEntries(out), QStringList{QStringLiteral("report_1.pdf")});
    QStringList notWritten;
    for (const JobOutcome::UnwrittenFile& file : outcome.notWritten) {
        notWritten << file.path;
        QCOMPARE(file.reason, PdfTool::stoppedJob().firstError);
    }
    QCOMPARE(notWritten, (QStringList{out + QStringLiteral("/report_2-3.pdf"),
                                      out + QStringLiteral("/report_4.pdf")}));
    QCOMPARE(m_fake->loggedRuns().size(), 2);
}

void JobStopTest::writeProgressLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("percent");
    QTest::newRow("start") << QByteArray("qpdf: out.pdf: write progress: 0%") << 0;
    QTest::newRow("middle") << QByteArray("qpdf: /a/b c.pdf: write progress: 42%") << 42;
    QTest::newRow("end") << QByteArray("qpdf: out.pdf: write progress: 100%") << 100;
    QTest::newRow("carriage return") << QByteArray("qpdf: o.pdf: write progress: 7%\r") << 7;
    QTest::newRow("marker in the path")
        << QByteArray("qpdf: x: write progress: 9%.pdf: write progress: 12%") << 12;
    QTest::newRow("beyond 100") << QByteArray("qpdf: o.pdf: write progress: 101%") << -1;
    QTest::newRow("no percent sign") << QByteArray("qpdf: o.pdf: write progress: 12") << -1;
    QTest::newRow("no number") << QByteArray("qpdf: o.pdf: write progress: %") << -1;
    QTest::newRow("other line") << QByteArray("qpdf: o.pdf: linearizing 50%") << -1;
    QTest::newRow("warning") << QByteArray("WARNING: o.pdf: file is damaged") << -1;
}

void JobStopTest::writeProgressLines()
{
    QFETCH(QByteArray, line);
    QFETCH(int, percent);
    QCOMPARE(writeProgressOf(line), percent);
}

// The plain merge into place with the tool's progress: every percentage once, rising, and
// the result under its name when the run has ended.
void JobStopTest::mergeProgressComesInOrderAsTheToolWrites()
{
    const QString outfile = m_dir->filePath(QStringLiteral("merge20240131235905.pdf"));
    m_fake->setOutput(QByteArray(1000, 'm'));
    m_fake->setWriteStepMs(1);
    QVector<int> percents;
    bool placedBeforeTheEnd = false;
    const JobResult result = mergeIntoPlace(
        PdfTool(FakeToolControl::path()), {{QStringLiteral("/in/a.pdf"), QStringLiteral("1-z")}},
        outfile, [&](int percent) {
            percents << percent;
            placedBeforeTheEnd = placedBeforeTheEnd || QFileInfo::exists(outfile);
        });
    QVERIFY(result.succeeded);
    QCOMPARE(percents, (QVector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    QVERIFY(!placedBeforeTheEnd);
    QVERIFY(QFileInfo::exists(outfile));
    QVERIFY(m_fake->loggedRuns().value(0).contains(QStringLiteral("--progress")));
}

QTEST_GUILESS_MAIN(JobStopTest)
#include "tst_job_stop.moc"
