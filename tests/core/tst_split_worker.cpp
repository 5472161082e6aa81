// The split worker against the fake tool: the exact runs it makes, one after the other,
// and the order of its reports, also when some runs fail or the tool cannot start.
#include "pdf/job_reporter.h"
#include "pdf/pdf_tool.h"
#include "pdf/split_job.h"
#include "support/fake_tool_control.h"

#include <QtTest>

namespace {

// Every report of one job, in the order sent: "busy", "progress 20",
// "finished 1 <first error>".
QStringList recordedReports(const SplitJob& job, const PdfTool& tool)
{
    JobReporter reporter;
    QStringList reports;
    QObject::connect(&reporter, &JobReporter::signalBtnIsEnable, [&](bool enable) {
        reports << (enable ? QStringLiteral("idle") : QStringLiteral("busy"));
    });
    QObject::connect(&reporter, &JobReporter::splitThread,
                     [&](int percent) { reports << QStringLiteral("progress %1").arg(percent); });
    QObject::connect(
        &reporter, &JobReporter::splitFinished, [&](int failedRuns, const QString& firstError) {
            reports << QStringLiteral("finished %1 %2").arg(failedRuns).arg(firstError);
        });
    threadSplit(job, tool, reporter);
    return reports;
}

} // namespace

class SplitWorkerTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void runsAndReports_data();
    void runsAndReports();
    void unstartableToolFailsEveryRun();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeToolControl> m_fake;
};

void SplitWorkerTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_fake = std::make_unique<FakeToolControl>(m_dir->path());
    m_fake->setOutput("%PDF-1.4 stand-in\n");
}

void SplitWorkerTest::cleanup()
{
    m_fake.reset();
    m_dir.reset();
}

void SplitWorkerTest::runsAndReports_data()
{
    QTest::addColumn<bool>("everyN");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<int>("pagesPerFile");
    QTest::addColumn<QString>("pages");
    // Runs (counted from 1) that end with an error.
    QTest::addColumn<QList<int>>("failingRuns");
    QTest::addColumn<QStringList>("ranges");
    QTest::addColumn<QStringList>("reports");

    QTest::newRow("every 2 of 5, all written")
        << true << 5 << 2 << QString() << QList<int>() << QStringList{"1-2", "3-4", "5-5"}
        << QStringList{"busy",        "progress 20",  "progress 60",
                       "finished 0 ", "progress 100", "progress 100"};
    QTest::newRow("every 5 of 12, second run fails, the job goes on")
        << true << 12 << 5 << QString() << QList<int>{2} << QStringList{"1-5", "6-10", "11-12"}
        << QStringList{"busy",        "progress 8",  "progress 50", "finished 1 qpdf: run 2 failed",
                       "progress 91", "progress 100"};
    QTest::newRow("specified, first of two failures is told")
        << false << 9 << 0 << QStringLiteral("1,3-5,7") << QList<int>{2, 3}
        << QStringList{"1", "3-5", "7"}
        << QStringList{"busy",        "progress 0",  "progress 33", "finished 2 qpdf: run 2 failed",
                       "progress 66", "progress 100"};
    QTest::newRow("specified, single item")
        << false << 3 << 0 << QStringLiteral("2") << QList<int>() << QStringList{"2"}
        << QStringList{"busy", "finished 0 ", "progress 0", "progress 100"};
}

void SplitWorkerTest::runsAndReports()
{
    QFETCH(bool, everyN);
    QFETCH(int, pageCount);
    QFETCH(int, pagesPerFile);
    QFETCH(QString, pages);
    QFETCH(QList<int>, failingRuns);
    QFETCH(QStringList, ranges);
    QFETCH(QStringList, reports);

    for (int run : failingRuns) {
        m_fake->setExitStatus(2, run);
        m_fake->setStderr(QStringLiteral("qpdf: run %1 failed\nsecond line\n").arg(run).toUtf8(),
                          run);
    }
    const QString source = m_dir->filePath("in/report.pdf");
    const QString prefix = m_dir->filePath("report");
    const SplitJob job{everyN, pagesPerFile, pages, pageCount, prefix, source};
    const PdfTool tool(FakeToolControl::path());

    QCOMPARE(recordedReports(job, tool), reports);

    QList<QStringList> expectedRuns;
    for (const QString& range : ranges)
        expectedRuns << QStringList{
            FakeToolControl::path(),      "--empty", "--pages", source, range, "--",
            prefix + "_" + range + ".pdf"};
    QCOMPARE(m_fake->loggedRuns(), expectedRuns);
}

void SplitWorkerTest::unstartableToolFailsEveryRun()
{
    const SplitJob job{true, 1, QString(), 2, m_dir->filePath("report"), m_dir->filePath("a.pdf")};
    const QStringList reports = recordedReports(job, PdfTool(m_dir->filePath("no-such-tool")));

    // Both runs fail with the reason the system gave; the job still ends at 100.
    QCOMPARE(reports.size(), 5);
    QCOMPARE(reports.mid(0, 2), (QStringList{"busy", "progress 50"}));
    QVERIFY2(reports.at(2).startsWith("finished 2 ") && reports.at(2).size() > 11,
             qPrintable(reports.at(2)));
    QCOMPARE(reports.mid(3), (QStringList{"progress 100", "progress 100"}));
}

QTEST_GUILESS_MAIN(SplitWorkerTest)
#include "tst_split_worker.moc"
