// The split worker against the fake tool: the exact runs it makes, the files it moves into
// place, and the order of its reports, also when the tool fails part-way or cannot start.
#include "pdf/job_folders.h"
#include "pdf/job_reporter.h"
#include "pdf/pdf_tool.h"
#include "pdf/split_job.h"
#include "support/fake_tool_control.h"
#include "support/fixture_pdf.h"

#include <QtTest>
#include <thread>

namespace {

// Every report of one job, in the order sent: "busy", "progress 20",
// "finished 1 <first error>" (the outcome, also kept in *outcome when asked).
QStringList recordedReports(const SplitJob& job, const PdfTool& tool, JobOutcome* outcome = nullptr)
{
    JobReporter reporter;
    QStringList reports;
    QObject::connect(&reporter, &JobReporter::signalBtnIsEnable, [&](bool enable) {
        reports << (enable ? QStringLiteral("idle") : QStringLiteral("busy"));
    });
    QObject::connect(&reporter, &JobReporter::splitThread,
                     [&](int percent) { reports << QStringLiteral("progress %1").arg(percent); });
    QObject::connect(&reporter, &JobReporter::splitOutcome, [&](const JobOutcome& sent) {
        reports << QStringLiteral("finished %1 %2").arg(sent.failedFiles()).arg(sent.firstError());
        if (outcome)
            *outcome = sent;
    });
    threadSplit(job, tool, reporter);
    return reports;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What the fake tool writes into a split file of pages first to last.
QByteArray standInPages(const QString& range)
{
    const QString last = range.contains('-') ? range.section('-', 1) : range;
    return "stand-in pages " + range.section('-', 0, 0).toUtf8() + '-' + last.toUtf8() + '\n';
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
    void unstartableToolFailsEveryFile_data();
    void unstartableToolFailsEveryFile();
    void completeFilesAreMovedWhileTheToolRuns();
    void existingOutputNames_data();
    void existingOutputNames();
    void outputFolderWithoutRoomForTheToolsFolder();
    void specifiedRunsWriteNothingUnderTheOutputNames();

private:
    QString outputFolder() const { return m_dir->filePath("out"); }
    QString prefix() const { return m_dir->filePath("out/report"); }
    QString source() const { return m_dir->filePath("in/report.pdf"); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeToolControl> m_fake;
};

void SplitWorkerTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath("out"));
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
    // Every-N: the pages the tool finds in the source (it may find fewer than the job was
    // told), the complete files after which it fails (-1: none), one-number names for a
    // last file of one page.
    QTest::addColumn<int>("toolPageCount");
    QTest::addColumn<int>("failAfter");
    QTest::addColumn<bool>("shortLast");
    // Specified: runs (counted from 1) that end with an error.
    QTest::addColumn<QList<int>>("failingRuns");
    // The ranges of the output files that must exist afterwards, and nothing else.
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("reports");

    QTest::newRow("every 2 of 5, all written")
        << true << 5 << 2 << QString() << 5 << -1 << false << QList<int>()
        << QStringList{"1-2", "3-4", "5-5"}
        << QStringList{"busy",        "progress 20",  "progress 60",
                       "finished 0 ", "progress 100", "progress 100"};
    // The tool may name a single page by one number: the file is still the range 5-5.
    QTest::newRow("every 2 of 5, last page named alone")
        << true << 5 << 2 << QString() << 5 << -1 << true << QList<int>()
        << QStringList{"1-2", "3-4", "5-5"}
        << QStringList{"busy",        "progress 20",  "progress 60",
                       "finished 0 ", "progress 100", "progress 100"};
    QTest::newRow("every page of 12, zero-padded names")
        << true << 12 << 1 << QString() << 12 << -1 << false << QList<int>()
        << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}
        << QStringList{"busy",        "progress 8",  "progress 16", "progress 25",  "progress 33",
                       "progress 41", "progress 50", "progress 58", "progress 66",  "progress 75",
                       "progress 83", "progress 91", "finished 0 ", "progress 100", "progress 100"};
    // The file the tool was writing when it failed is half written: it is not moved.
    QTest::newRow("every 5 of 12, the tool fails after one file")
        << true << 12 << 5 << QString() << 12 << 1 << false << QList<int>() << QStringList{"1-5"}
        << QStringList{"busy", "progress 8", "finished 2 qpdf: write failed", "progress 100"};
    QTest::newRow("every page of 4, the tool fails after two files")
        << true << 4 << 1 << QString() << 4 << 2 << false << QList<int>() << QStringList{"1", "2"}
        << QStringList{"busy", "progress 25", "progress 50", "finished 2 qpdf: write failed",
                       "progress 100"};
    QTest::newRow("every page of 3, the tool fails before any file")
        << true << 3 << 1 << QString() << 3 << 0 << false << QList<int>() << QStringList()
        << QStringList{"busy", "finished 3 qpdf: write failed", "progress 100"};
    // The tool ends with success, but the last file is missing.
    QTest::newRow("every page of 3, a file missing after success")
        << true << 3 << 1 << QString() << 2 << -1 << false << QList<int>() << QStringList{"1", "2"}
        << QStringList{"busy", "progress 33", "progress 66",
                       "finished 1 the PDF tool wrote no file for pages 3", "progress 100"};
    QTest::newRow("every 3 of 10, a last file short of pages is not the last range")
        << true << 10 << 3 << QString() << 9 << -1 << false << QList<int>()
        << QStringList{"1-3", "4-6", "7-9"}
        << QStringList{"busy",
                       "progress 10",
                       "progress 40",
                       "progress 70",
                       "finished 1 the PDF tool wrote no file for pages 10-10",
                       "progress 100"};
    QTest::newRow("specified, first of two failures is told")
        << false << 9 << 0 << QStringLiteral("1,3-5,7") << 0 << -1 << false << QList<int>{2, 3}
        << QStringList{"1"}
        << QStringList{"busy",        "progress 0",  "progress 33", "finished 2 qpdf: run 2 failed",
                       "progress 66", "progress 100"};
    QTest::newRow("specified, single item")
        << false << 3 << 0 << QStringLiteral("2") << 0 << -1 << false << QList<int>()
        << QStringList{"2"} << QStringList{"busy", "finished 0 ", "progress 0", "progress 100"};
}

void SplitWorkerTest::runsAndReports()
{
    QFETCH(bool, everyN);
    QFETCH(int, pageCount);
    QFETCH(int, pagesPerFile);
    QFETCH(QString, pages);
    QFETCH(int, toolPageCount);
    QFETCH(int, failAfter);
    QFETCH(bool, shortLast);
    QFETCH(QList<int>, failingRuns);
    QFETCH(QStringList, written);
    QFETCH(QStringList, reports);

    for (int run : failingRuns) {
        m_fake->setExitStatus(2, run);
        m_fake->setStderr(QStringLiteral("qpdf: run %1 failed\nsecond line\n").arg(run).toUtf8(),
                          run);
    }
    m_fake->setSplitPageCount(toolPageCount);
    m_fake->setSplitShortLast(shortLast);
    if (failAfter >= 0) {
        m_fake->setSplitFailAfter(failAfter);
        m_fake->setStderr("\nqpdf: write failed\nmore\n");
    }
    const SplitJob job{everyN, pagesPerFile, pages, pageCount, prefix(), source()};
    const PdfTool tool(FakeToolControl::path());

    JobOutcome outcome;
    QCOMPARE(recordedReports(job, tool, &outcome), reports);
    // The outcome names the files written, in the order of their chunks.
    QStringList writtenPaths;
    for (const QString& range : written)
        writtenPaths << splitOutputPath(prefix(), range);
    QCOMPARE(outcome.outputFiles, writtenPaths);
    QCOMPARE(outcome.succeeded, reports.contains(QStringLiteral("finished 0 ")));
    // Every file not written is named, in the order planned, with its reason; the first
    // reason is the one quoted on its own.
    QStringList notWrittenPaths;
    for (const SplitChunk& chunk : splitPlan(job))
        if (!written.contains(chunk.range))
            notWrittenPaths << splitOutputPath(prefix(), chunk.range);
    QStringList named;
    for (const JobOutcome::UnwrittenFile& file : qAsConst(outcome.notWritten)) {
        named << file.path;
        QVERIFY2(!file.reason.isEmpty(), qPrintable(file.path));
    }
    QCOMPARE(named, notWrittenPaths);

    QList<QStringList> expectedRuns;
    QList<QStringList> runs = m_fake->loggedRuns();
    if (everyN) {
        expectedRuns << QStringList{FakeToolControl::path(), source(),
                                    QStringLiteral("--split-pages=%1").arg(pagesPerFile),
                                    splitPagesOutputPattern()};
    } else {
        // Each run writes into the job's private folder in the output folder, never at the
        // output name itself.
        QString privateFolder;
        for (int i = 0; i < runs.size(); ++i) {
            const QFileInfo written(runs[i].takeLast());
            QCOMPARE(written.fileName(), QStringLiteral("part-%1.pdf").arg(i + 1));
            QVERIFY2(isJobFolderName(written.dir().dirName()), qPrintable(written.filePath()));
            QCOMPARE(written.dir().absolutePath(),
                     QDir(outputFolder()).filePath(written.dir().dirName()));
            if (i == 0)
                privateFolder = written.path();
            QCOMPARE(written.path(), privateFolder);
        }
        for (const QString& range : pages.split(','))
            expectedRuns << QStringList{
                FakeToolControl::path(), "--empty", "--pages", source(), range, "--"};
    }
    QCOMPARE(runs, expectedRuns);

    // The written files and nothing else: no file of a failed run, no temporary folder.
    QStringList names;
    for (const QString& range : written)
        names << "report_" + range + ".pdf";
    names.sort();
    QCOMPARE(FixturePdf::folderEntries(outputFolder()), names);
    for (const QString& range : written)
        QCOMPARE(readFile(splitOutputPath(prefix(), range)),
                 everyN ? standInPages(range) : QByteArray("%PDF-1.4 stand-in\n"));
}

void SplitWorkerTest::unstartableToolFailsEveryFile_data()
{
    QTest::addColumn<bool>("everyN");
    // Progress sent before and after the summary.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    // One run for all files: no file was written, so only the final 100 is sent.
    QTest::newRow("every page") << true << QStringList() << QStringList{"progress 100"};
    // One run per file: each run's values are sent after it.
    QTest::newRow("specified") << false << QStringList{"progress 0"}
                               << QStringList{"progress 50", "progress 100"};
}

void SplitWorkerTest::unstartableToolFailsEveryFile()
{
    QFETCH(bool, everyN);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    const QString missingTool = m_dir->filePath("no-such-tool");
    const SplitJob job{everyN, 1, QStringLiteral("1,2"), 2, prefix(), source()};
    const QStringList reports = recordedReports(job, PdfTool(missingTool));

    QCOMPARE(reports, QStringList{"busy"} + before +
                          QStringList{"finished 2 " + toolStartFailureText(missingTool)} + after);
    QCOMPARE(FixturePdf::folderEntries(outputFolder()), QStringList());
}

// The stand-in waits after each file until the one before it has been moved away: the
// split can only succeed when the job moves each complete file while the run goes on.
void SplitWorkerTest::completeFilesAreMovedWhileTheToolRuns()
{
    m_fake->setSplitPageCount(4);
    m_fake->setSplitAwaitMoves(true);
    const SplitJob job{true, 1, QString(), 4, prefix(), source()};

    QCOMPARE(recordedReports(job, PdfTool(FakeToolControl::path())),
             (QStringList{"busy", "progress 25", "progress 50", "progress 75", "finished 0 ",
                          "progress 100", "progress 100"}));
    QCOMPARE(FixturePdf::folderEntries(outputFolder()),
             (QStringList{"report_1.pdf", "report_2.pdf", "report_3.pdf", "report_4.pdf"}));
}

void SplitWorkerTest::existingOutputNames_data()
{
    QTest::addColumn<int>("failAfter");
    QTest::newRow("the run succeeds") << -1;
    QTest::newRow("the run fails after the first file") << 1;
}

// A file at an output name is replaced, but only by a complete new file; a symbolic link
// there is replaced by the file itself, and the file it pointed to is left alone.
void SplitWorkerTest::existingOutputNames()
{
    QFETCH(int, failAfter);
    const QString elsewhere = m_dir->filePath("elsewhere.pdf");
    QVERIFY(writeFile(elsewhere, "somebody else's file\n"));
    QVERIFY(writeFile(splitOutputPath(prefix(), "1-2"), "old first\n"));
    QVERIFY(writeFile(splitOutputPath(prefix(), "3-4"), "old second\n"));
    QVERIFY(QFile::link(elsewhere, splitOutputPath(prefix(), "5-5")));
    m_fake->setSplitPageCount(5);
    if (failAfter >= 0)
        m_fake->setSplitFailAfter(failAfter);

    // The user answered Replace to the question about the names already taken.
    SplitJob job{true, 2, QString(), 5, prefix(), source()};
    job.existing = ExistingOutputs::Replace;
    recordedReports(job, PdfTool(FakeToolControl::path()));

    QCOMPARE(readFile(splitOutputPath(prefix(), "1-2")), standInPages("1-2"));
    const QFileInfo last(splitOutputPath(prefix(), "5-5"));
    if (failAfter < 0) {
        QCOMPARE(readFile(splitOutputPath(prefix(), "3-4")), standInPages("3-4"));
        QVERIFY(!last.isSymLink());
        QCOMPARE(readFile(last.filePath()), standInPages("5-5"));
    } else {
        QCOMPARE(readFile(splitOutputPath(prefix(), "3-4")), QByteArray("old second\n"));
        QVERIFY(last.isSymLink());
    }
    QCOMPARE(readFile(elsewhere), QByteArray("somebody else's file\n"));
    QCOMPARE(FixturePdf::folderEntries(outputFolder()),
             (QStringList{"report_1-2.pdf", "report_3-4.pdf", "report_5-5.pdf"}));
}

// The tool's private folder goes into the output folder; when it cannot be made, no file
// is written and the reason names the folder.
void SplitWorkerTest::outputFolderWithoutRoomForTheToolsFolder()
{
    const QString missingFolder = m_dir->filePath("removed");
    const SplitJob job{true, 1, QString(), 2, missingFolder + "/report", source()};
    const QStringList reports = recordedReports(job, PdfTool(FakeToolControl::path()));

    QCOMPARE(reports.size(), 3);
    QCOMPARE(reports.first(), QStringLiteral("busy"));
    QVERIFY2(reports.at(1).startsWith("finished 2 ") &&
                 reports.at(1).contains(QDir::toNativeSeparators(missingFolder)),
             qPrintable(reports.at(1)));
    QCOMPARE(reports.last(), QStringLiteral("progress 100"));
    QCOMPARE(m_fake->loggedRuns(), QList<QStringList>());
    QVERIFY(!QFileInfo::exists(missingFolder));
}

// In the specified mode too, a run writes into the job's private folder: while it runs the
// output folder shows nothing else, so a killed run leaves nothing under a result's name, and
// a link planted at an output name meanwhile is neither written through nor replaced.
void SplitWorkerTest::specifiedRunsWriteNothingUnderTheOutputNames()
{
    m_fake->setSleepAfterOutputMs(1500, 1);
    const QString victim = m_dir->filePath("victim.pdf");
    const SplitJob job{false, 0, QStringLiteral("1,2"), 3, prefix(), source()};
    QStringList reports;
    std::thread worker([&] { reports = recordedReports(job, PdfTool(FakeToolControl::path())); });
    // Checks come after the join: a failed check must not leave the thread running.
    const bool written = QTest::qWaitFor(
        [&] {
            const QList<QStringList> runs = m_fake->loggedRuns();
            return !runs.isEmpty() && QFileInfo(runs.first().last()).size() > 0;
        },
        10000);
    const QStringList shown = FixturePdf::folderEntries(outputFolder());
    const bool planted = QFile::link(victim, splitOutputPath(prefix(), "1"));
    worker.join();
    QVERIFY(written);
    QCOMPARE(shown.size(), 1);
    QVERIFY2(isJobFolderName(shown.first()), qPrintable(shown.first()));
    QVERIFY(planted);
    QCOMPARE(reports,
             (QStringList{"busy", "progress 0", "finished 0 ", "progress 50", "progress 100"}));
    QVERIFY(!QFileInfo::exists(victim));
    QVERIFY(QFileInfo(splitOutputPath(prefix(), "1")).isSymLink());
    QCOMPARE(FixturePdf::folderEntries(outputFolder()),
             (QStringList{"report_1 (2).pdf", "report_1.pdf", "report_2.pdf"}));
    QCOMPARE(readFile(m_dir->filePath("out/report_1 (2).pdf")), QByteArray("%PDF-1.4 stand-in\n"));
}

QTEST_GUILESS_MAIN(SplitWorkerTest)
#include "tst_split_worker.moc"
