// The merge run started at the merge click, beside the files' checks: the job takes it over
// only when it is the job's own run, makes its own otherwise, and nothing of a run it does
// not take is left behind; a stop ends a held run at once.
#include "pdf/background_jobs.h"
#include "pdf/job_stop.h"
#include "pdf/merge_ahead.h"
#include "pdf/merge_outline_step.h"
#include "support/fake_tool_control.h"
#include "support/fixture_pdf.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>

namespace {

const int waitMs = 60000;

int mergeRunsIn(const QList<QStringList>& runs)
{
    int count = 0;
    for (const QStringList& run : runs)
        count += run.contains(QStringLiteral("--empty")) ? 1 : 0;
    return count;
}

FixturePdf::Extras withBookmarks(const QString& title)
{
    FixturePdf::Extras extras;
    FixturePdf::Bookmark first;
    first.title = title;
    first.page = 2;
    extras.outline = {first};
    return extras;
}

} // namespace

class MergeAheadTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void jobTakesTheRunOnlyWhenItIsItsOwn_data();
    void jobTakesTheRunOnlyWhenItIsItsOwn();
    void failedRunIsMadeAgainByTheJob();
    void droppedRunIsKilledAndLeavesNothing();
    void jobStoppedWhileWaitingForTheRunEndsAtOnce();

private:
    QString path(const QString& name) const { return QDir(m_dir->path()).filePath(name); }
    QString outputFolder() const { return path(QStringLiteral("out")); }
    PdfTool fakeTool() const { return PdfTool(FakeToolControl::path()); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_a;
    QString m_b;
};

void MergeAheadTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(outputFolder()));
    QVERIFY(QDir().mkpath(path(QStringLiteral("elsewhere"))));
    m_a = path(QStringLiteral("a.pdf"));
    m_b = path(QStringLiteral("b.pdf"));
    QVERIFY(FixturePdf::writeMarkedPdf(m_a, 3, QStringLiteral("A"),
                                       withBookmarks(QStringLiteral("A two"))));
    QVERIFY(FixturePdf::writeMarkedPdf(m_b, 2, QStringLiteral("B"),
                                       withBookmarks(QStringLiteral("B two"))));
}

void MergeAheadTest::cleanup()
{
    BackgroundJobs::instance().waitForAll();
    m_dir.reset();
}

void MergeAheadTest::jobTakesTheRunOnlyWhenItIsItsOwn_data()
{
    QTest::addColumn<bool>("sameRun");
    QTest::addColumn<QString>("jobRange");
    QTest::addColumn<bool>("bothFiles");
    QTest::addColumn<bool>("sameFolder");
    QTest::addColumn<QStringList>("markers");

    const QStringList all = FixturePdf::markers(QStringLiteral("A"), 1, 3) +
                            FixturePdf::markers(QStringLiteral("B"), 1, 2);
    QTest::newRow("the checks leave the plan as listed") << true << "1-z" << true << true << all;
    QTest::newRow("a file left out by its check")
        << false << "1-z" << false << true << FixturePdf::markers(QStringLiteral("A"), 1, 3);
    QTest::newRow("another range") << false << "2-3" << true << true
                                   << (FixturePdf::markers(QStringLiteral("A"), 2, 3) +
                                       FixturePdf::markers(QStringLiteral("B"), 1, 2));
    QTest::newRow("another output folder") << false << "1-z" << true << false << all;
}

void MergeAheadTest::jobTakesTheRunOnlyWhenItIsItsOwn()
{
    QFETCH(bool, sameRun);
    QFETCH(QString, jobRange);
    QFETCH(bool, bothFiles);
    QFETCH(bool, sameFolder);
    QFETCH(QStringList, markers);

    // The stand-in hands every run to the real tool and logs it.
    FakeToolControl fake(m_dir->path());
    fake.passOnExcept(FixturePdf::realToolPath(), {QStringLiteral("--answered-by-the-stand-in")});
    const PdfTool tool = fakeTool();
    const MergeList listed{{m_a, QStringLiteral("1-z")}, {m_b, QStringLiteral("1-z")}};
    auto stop = std::make_shared<JobStop>();
    std::shared_ptr<MergeRunAhead> ahead = MergeRunAhead::start(tool, listed, outputFolder(), stop);

    MergeList planned{{m_a, jobRange}};
    if (bothFiles)
        planned.append({m_b, QStringLiteral("1-z")});
    const QString folder = sameFolder ? outputFolder() : path(QStringLiteral("elsewhere"));
    const QString outfile = QDir(folder).filePath(QStringLiteral("merged.pdf"));
    PdfTool jobTool = tool;
    jobTool.setStop(stop);
    const BookmarkedMerge merge =
        mergeKeepingBookmarks(jobTool, planned, outfile, {}, {}, ahead.get());
    ahead.reset();

    QVERIFY2(merge.result.succeeded, qPrintable(merge.result.firstError));
    QVERIFY(merge.bookmarks.kept);
    QCOMPARE(FixturePdf::readPageMarkers(outfile), markers);
    // Taken over: one merge run in all. Otherwise the job made its own, into its folder,
    // after the run started ahead (stopped, perhaps before it could start).
    const QList<QStringList> runs = fake.loggedRuns();
    if (sameRun) {
        QCOMPARE(mergeRunsIn(runs), 1);
    } else {
        QVERIFY(mergeRunsIn(runs) == 1 || mergeRunsIn(runs) == 2);
        QStringList lastMerge;
        for (const QStringList& run : runs)
            if (run.contains(QStringLiteral("--empty")))
                lastMerge = run;
        QVERIFY2(lastMerge.last().startsWith(folder + QLatin1Char('/')),
                 qPrintable(lastMerge.join(QLatin1Char(' '))));
        QCOMPARE(lastMerge.contains(m_b), bothFiles);
        QCOMPARE(lastMerge.contains(jobRange), true);
    }
    // The job's folder, and the folder of a run it did not take, are gone when it ends.
    QCOMPARE(FixturePdf::folderEntries(folder), QStringList{QStringLiteral("merged.pdf")});
    if (!sameFolder)
        QCOMPARE(FixturePdf::folderEntries(outputFolder()), QStringList());
}

// A run that failed may have failed on the moment; the job tells what its own run does now.
void MergeAheadTest::failedRunIsMadeAgainByTheJob()
{
    const QString plainMerge = path(QStringLiteral("plain.pdf"));
    QVERIFY(FixturePdf::runRealTool({QStringLiteral("--empty"), QStringLiteral("--pages"), m_a,
                                     QStringLiteral("1-z"), m_b, QStringLiteral("1-z"),
                                     QStringLiteral("--"), plainMerge}));
    QFile plain(plainMerge);
    QVERIFY(plain.open(QIODevice::ReadOnly));
    const QByteArray plainBytes = plain.readAll();

    // The merge runs are the stand-in's: the first (the one started ahead) fails, the next
    // writes what the plain merge writes. Every other run goes to the real tool.
    FakeToolControl fake(m_dir->path());
    fake.passOnExcept(FixturePdf::realToolPath(), {QStringLiteral("--empty")});
    fake.setOutput(plainBytes);
    fake.setExitStatus(2, 1);
    fake.setStderr("qpdf: a.pdf: read error\n", 1);
    const PdfTool tool = fakeTool();
    const MergeList sources{{m_a, QStringLiteral("1-z")}, {m_b, QStringLiteral("1-z")}};
    std::shared_ptr<MergeRunAhead> ahead =
        MergeRunAhead::start(tool, sources, outputFolder(), std::make_shared<JobStop>());
    QVERIFY(QTest::qWaitFor([&] { return mergeRunsIn(fake.loggedRuns()) == 1; }, waitMs));

    const QString outfile = QDir(outputFolder()).filePath(QStringLiteral("merged.pdf"));
    const BookmarkedMerge merge =
        mergeKeepingBookmarks(tool, sources, outfile, {}, {}, ahead.get());
    QVERIFY2(merge.result.succeeded, qPrintable(merge.result.firstError));
    QVERIFY(merge.bookmarks.kept);
    QCOMPARE(mergeRunsIn(fake.loggedRuns()), 2);
    QCOMPARE(FixturePdf::readPageMarkers(outfile),
             FixturePdf::markers(QStringLiteral("A"), 1, 3) +
                 FixturePdf::markers(QStringLiteral("B"), 1, 2));
    QCOMPARE(FixturePdf::folderEntries(outputFolder()), QStringList{QStringLiteral("merged.pdf")});
}

// The checks were cancelled, or found nothing to merge: the held run is killed, not waited
// for, and its private folder goes.
void MergeAheadTest::droppedRunIsKilledAndLeavesNothing()
{
    FakeToolControl fake(m_dir->path());
    fake.watchRunsAtOnce();
    fake.holdRuns();
    std::shared_ptr<MergeRunAhead> ahead = MergeRunAhead::start(
        fakeTool(), {{m_a, QStringLiteral("1-z")}}, outputFolder(), std::make_shared<JobStop>());
    QVERIFY(QTest::qWaitFor([&] { return fake.runsMarked() == 1; }, waitMs));
    QCOMPARE(FixturePdf::folderEntries(outputFolder()).size(), 1);

    ahead.reset();
    // Held for minutes: only a kill ends the run this soon.
    QVERIFY(QTest::qWaitFor([&] { return fake.runsStillGoing() == 0; }, waitMs));
    QVERIFY(QTest::qWaitFor([&] { return FixturePdf::folderEntries(outputFolder()).isEmpty(); },
                            waitMs));
    QCOMPARE(fake.runsKilled(), 1);
    fake.releaseRuns();
}

// Cancel while the job waits for the run started at the click: the job's switch ends that
// run too, and the job ends as stopped with nothing written.
void MergeAheadTest::jobStoppedWhileWaitingForTheRunEndsAtOnce()
{
    FakeToolControl fake(m_dir->path());
    fake.watchRunsAtOnce();
    fake.holdRuns();
    auto stop = std::make_shared<JobStop>();
    PdfTool tool = fakeTool();
    const MergeList sources{{m_a, QStringLiteral("1-z")}};
    std::shared_ptr<MergeRunAhead> ahead =
        MergeRunAhead::start(tool, sources, outputFolder(), stop);
    QVERIFY(QTest::qWaitFor([&] { return fake.runsMarked() == 1; }, waitMs));

    tool.setStop(stop);
    const QString outfile = QDir(outputFolder()).filePath(QStringLiteral("merged.pdf"));
    BookmarkedMerge merge;
    std::atomic<bool> ended{false};
    std::thread job([&] {
        merge = mergeKeepingBookmarks(tool, sources, outfile, {}, {}, ahead.get());
        ended = true;
    });
    stop->stop();
    const bool endedInTime = QTest::qWaitFor([&] { return ended.load(); }, waitMs);
    if (!endedInTime)
        fake.releaseRuns();
    job.join();
    QVERIFY(endedInTime);
    QVERIFY(merge.result.stopped);
    QVERIFY(!merge.result.succeeded);
    QCOMPARE(mergeRunsIn(fake.loggedRuns()), 1);
    QCOMPARE(fake.runsStillGoing(), 0);
    QCOMPARE(FixturePdf::folderEntries(outputFolder()), QStringList());
    fake.releaseRuns();
}

QTEST_MAIN(MergeAheadTest)
#include "tst_merge_ahead.moc"
