// Merge job planning: which rows are merged with which range, and the output file's name
// from a given clock, never taking a name that is already in use. The merge into place:
// the tool writes a part file in the job's private folder, which becomes the result only
// after a good run.
#include "pdf/file_replace.h"
#include "pdf/job_folders.h"
#include "pdf/merge_plan.h"
#include "pdf/output_files.h"
#include "support/bad_files.h"
#include "support/fake_tool_control.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>

// Registers the row vector so QTest::addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(QVector<MergeRow>)

namespace {

// A single fixed clock value, so every test can predict the output name exactly; a seconds field
// of 5 appears as "05".
const QDateTime lastSecondOfJanuary(QDate(2024, 1, 31), QTime(23, 59, 5));

// The third field marks a row as protected; mergeJobList drops such rows whatever their range.
MergeRow readable(const QString& path, const QString& rangeText)
{
    return {path, rangeText, false};
}

MergeRow protectedRow(const QString& path, const QString& rangeText)
{
    return {path, rangeText, true};
}

// Flattens sources to "path|range" strings so that a failed QCOMPARE prints them readably.
QStringList describe(const MergeList& sources)
{
    QStringList pairs;
    for (const MergeSource& source : sources)
        pairs << source.path + QLatin1Char('|') + source.range;
    return pairs;
}

// An existence check that reports every path free, so mergeOutputPath works without touching the
// disk and never adds a counter on its own.
bool nothingExists(const QString&)
{
    return false;
}

// Whether the first run has written into the file it was told to write.
bool partFileWritten(const FakeToolControl& fake)
{
    // The last argument of the first logged run is the path the tool was told to write. A size
    // above zero means its output has landed there. This is polled from the test thread while the
    // merge runs on another thread.
    const QList<QStringList> runs = fake.loggedRuns();
    return !runs.isEmpty() && QFileInfo(runs.first().last()).size() > 0;
}

// Opening for writing creates an empty file, which is closed when file goes out of scope. A
// failing QVERIFY2 here marks the test failed but returns only from touch.
void touch(const QString& path)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
}

} // namespace

class MergeJobTest : public QObject
{
    Q_OBJECT
private slots:
    void jobList_data();
    void jobList();
    void outputName_data();
    void outputName();
    void outputPathInFolder();
    void outputPathCountsPastExistingFiles();
    void outputPathNeverNamesAnInput();
    void partPath_data();
    void partPath();
    void mergeIntoPlace_data();
    void mergeIntoPlace();
    void unfinishedRunShowsOnlyThePartFile();
    void nameTakenDuringTheRunIsNotReplaced_data();
    void nameTakenDuringTheRunIsNotReplaced();
    void moveWithoutReplacingLeavesWhatStandsAtTheName_data();
    void moveWithoutReplacingLeavesWhatStandsAtTheName();
    void linkPlantedAtTheNameIsNotWrittenThrough();
};

void MergeJobTest::jobList_data()
{
    QTest::addColumn<QVector<MergeRow>>("rows");
    QTest::addColumn<QStringList>("expected");

    // Eight rows give four sources, in table order. "All Pages", even with blanks around it,
    // becomes "1-z". Empty and blank ranges drop the row. Protected rows drop whatever their
    // range. Other ranges are kept verbatim.
    QTest::newRow("every kind of row, in table order")
        << QVector<MergeRow>{readable("/a.pdf", "All Pages"),   protectedRow("/b.pdf", "All Pages"),
                             readable("/c.pdf", "1-z"),         readable("/d.pdf", ""),
                             readable("/e.pdf", "1,3-5,7"),     readable("/f.pdf", "   "),
                             readable("/g.pdf", " All Pages "), protectedRow("/h.pdf", "2")}
        << QStringList{"/a.pdf|1-z", "/c.pdf|1-z", "/e.pdf|1,3-5,7", "/g.pdf|1-z"};
    QTest::newRow("protected between readable rows")
        << QVector<MergeRow>{readable("/1.pdf", "2-3"), protectedRow("/2.pdf", "1-z"),
                             readable("/3.pdf", "1")}
        << QStringList{"/1.pdf|2-3", "/3.pdf|1"};
    // No de-duplication: a file listed twice is merged twice, in row order.
    QTest::newRow("the same file twice")
        << QVector<MergeRow>{readable("/a.pdf", "2"), readable("/a.pdf", "1")}
        << QStringList{"/a.pdf|2", "/a.pdf|1"};
    QTest::newRow("a path with blanks keeps them")
        << QVector<MergeRow>{readable("/my files/a b.pdf", "All Pages")}
        << QStringList{"/my files/a b.pdf|1-z"};
    // Each of these rows yields an empty job list rather than an error.
    QTest::newRow("only protected rows")
        << QVector<MergeRow>{protectedRow("/a.pdf", "All Pages"), protectedRow("/b.pdf", "1")}
        << QStringList{};
    QTest::newRow("only rows without a range")
        << QVector<MergeRow>{readable("/a.pdf", ""), readable("/b.pdf", "\t ")} << QStringList{};
    QTest::newRow("no rows") << QVector<MergeRow>{} << QStringList{};
}

void MergeJobTest::jobList()
{
    QFETCH(QVector<MergeRow>, rows);
    QFETCH(QStringList, expected);
    QCOMPARE(describe(mergeJobList(rows)), expected);
}

void MergeJobTest::outputName_data()
{
    QTest::addColumn<QDateTime>("localTime");
    QTest::addColumn<QString>("expected");
    // The name is "merge" followed by year, month, day, hour, minute and second, each below ten
    // padded to two digits, on a 24-hour clock.
    QTest::newRow("last second of January")
        << lastSecondOfJanuary << QStringLiteral("merge20240131235905.pdf");
    QTest::newRow("every field below ten has two digits")
        << QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7))
        << QStringLiteral("merge20240304050607.pdf");
    QTest::newRow("afternoon hours count to 23") << QDateTime(QDate(1999, 12, 9), QTime(13, 0, 0))
                                                 << QStringLiteral("merge19991209130000.pdf");
    QTest::newRow("midnight is hour 00") << QDateTime(QDate(2024, 2, 1), QTime(0, 0, 0))
                                         << QStringLiteral("merge20240201000000.pdf");
}

void MergeJobTest::outputName()
{
    QFETCH(QDateTime, localTime);
    QFETCH(QString, expected);
    QCOMPARE(mergeOutputName(localTime), expected);
}

// The folder and the name are joined with a single separator.
void MergeJobTest::outputPathInFolder()
{
    QCOMPARE(mergeOutputPath(QStringLiteral("/home/u/Quirevane/PDFMerger"), lastSecondOfJanuary, {},
                             nothingExists),
             QStringLiteral("/home/u/Quirevane/PDFMerger/merge20240131235905.pdf"));
}

// This overload checks the real disk. The first name has no counter, the next is "-2", then "-3":
// each touch makes the candidate taken, and the counter moves on.
void MergeJobTest::outputPathCountsPastExistingFiles()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString first = folder.filePath(QStringLiteral("merge20240131235905.pdf"));
    const QString second = folder.filePath(QStringLiteral("merge20240131235905-2.pdf"));
    const QString third = folder.filePath(QStringLiteral("merge20240131235905-3.pdf"));

    QCOMPARE(mergeOutputPath(folder.path(), lastSecondOfJanuary, {}), first);
    touch(first);
    QCOMPARE(mergeOutputPath(folder.path(), lastSecondOfJanuary, {}), second);
    touch(second);
    QCOMPARE(mergeOutputPath(folder.path(), lastSecondOfJanuary, {}), third);
    // A free name of another second takes no counter.
    QCOMPARE(mergeOutputPath(folder.path(), lastSecondOfJanuary.addSecs(1), {}),
             folder.filePath(QStringLiteral("merge20240131235906.pdf")));
}

// The first input cleans ("..", "//") to the plain name and the second holds "-2". Although
// nothingExists reports every path free, both names count as taken because they are inputs, so the
// result is "-3".
void MergeJobTest::outputPathNeverNamesAnInput()
{
    const QString folder = QStringLiteral("/data/out");
    // The input is written differently from the output name; it is still the same file.
    const MergeList inputs{
        {QStringLiteral("/data/x/../out//merge20240131235905.pdf"), QStringLiteral("1-z")},
        {QStringLiteral("/data/out/merge20240131235905-2.pdf"), QStringLiteral("1")}};
    QCOMPARE(mergeOutputPath(folder, lastSecondOfJanuary, inputs, nothingExists),
             QStringLiteral("/data/out/merge20240131235905-3.pdf"));
}

// The part file sits in the job's folder and is named after the output file plus ".part". When
// that is taken, ".2.part" and then ".3.part" are tried.
void MergeJobTest::partPath_data()
{
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("expected");
    // The folder is passed to mergePartPath without the trailing slash; the expected paths still
    // carry exactly one separator.
    const QString folder = QStringLiteral("/out/.quirevane-merge-Ab3dEf/");
    QTest::newRow("free") << QStringList{}
                          << folder + QStringLiteral("merge20240131235905.pdf.part");
    QTest::newRow("left by an earlier run of the job")
        << QStringList{folder + "merge20240131235905.pdf.part"}
        << folder + QStringLiteral("merge20240131235905.pdf.2.part");
    QTest::newRow("two taken") << QStringList{folder + "merge20240131235905.pdf.part",
                                              folder + "merge20240131235905.pdf.2.part"}
                               << folder + QStringLiteral("merge20240131235905.pdf.3.part");
}

void MergeJobTest::partPath()
{
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);
    // Only the paths listed in the row count as existing.
    const auto exists = [&taken](const QString& path) { return taken.contains(path); };
    QCOMPARE(mergePartPath(QStringLiteral("/out/.quirevane-merge-Ab3dEf"),
                           QStringLiteral("/out/merge20240131235905.pdf"), exists),
             expected);
}

// Exit status 3 (warnings) still counts as success, while 2 does not. A crash fails even with
// status 0, and status 0 without output fails too.
void MergeJobTest::mergeIntoPlace_data()
{
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<bool>("crash");
    QTest::addColumn<bool>("writesOutput");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("good run") << 0 << false << true << true;
    QTest::newRow("success with warnings") << 3 << false << true << true;
    QTest::newRow("fails after writing") << 2 << false << true << false;
    QTest::newRow("killed after writing") << 0 << true << true << false;
    QTest::newRow("claims success, writes nothing") << 0 << false << false << false;
}

// Whatever the run does, the folder ends with the result under its name or with nothing.
void MergeJobTest::mergeIntoPlace()
{
    QFETCH(int, exitStatus);
    QFETCH(bool, crash);
    QFETCH(bool, writesOutput);
    QFETCH(bool, succeeds);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("out")));
    const QString outfile = work.filePath(QStringLiteral("out/merge20240131235905.pdf"));
    FakeToolControl fake(work.path());
    const QByteArray merged("%PDF-1.4 merged");
    if (writesOutput)
        fake.setOutput(merged);
    fake.setExitStatus(exitStatus);
    fake.setCrash(crash);

    // The leading :: reaches the free function, which the slot of the same name hides inside the
    // class.
    const JobResult result =
        ::mergeIntoPlace(PdfTool(FakeToolControl::path()),
                         {{QStringLiteral("/in/a.pdf"), QStringLiteral("1-z")}}, outfile);

    QCOMPARE(result.succeeded, succeeds);
    // The tool was told to write the part file, not the result's name.
    const QList<QStringList> runs = fake.loggedRuns();
    QCOMPARE(runs.size(), 1);
    // The last argument of the run is the part file's path.
    const QFileInfo partFile(runs[0].last());
    QCOMPARE(partFile.fileName(), QStringLiteral("merge20240131235905.pdf.part"));
    // The part file's folder must be a job folder sitting directly in the output folder.
    QVERIFY2(isJobFolderName(partFile.dir().dirName()), qPrintable(runs[0].last()));
    QCOMPARE(partFile.dir().absolutePath(),
             QDir(work.filePath(QStringLiteral("out"))).filePath(partFile.dir().dirName()));
    // The private folder went with the part file.
    const QStringList left =
        QDir(work.filePath(QStringLiteral("out")))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Success leaves only the result under its name, with the job folder gone. Failure leaves
    // nothing at all, and firstError must say why.
    if (succeeds) {
        QCOMPARE(left, QStringList{QStringLiteral("merge20240131235905.pdf")});
        QFile output(outfile);
        QVERIFY(output.open(QIODevice::ReadOnly));
        QCOMPARE(output.readAll(), merged);
    } else {
        QCOMPARE(left, QStringList{});
        QVERIFY(!result.firstError.isEmpty());
    }
}

// What a killed session leaves is what the disk holds while the tool runs: after the
// tool has written, the output folder shows only the job's private folder, with the part
// file inside; nothing named ".part" and no file under the result's name.
void MergeJobTest::unfinishedRunShowsOnlyThePartFile()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("out")));
    const QString out = work.filePath(QStringLiteral("out"));
    const QString outfile = QDir(out).filePath(QStringLiteral("merge20240131235905.pdf"));
    FakeToolControl fake(work.path());
    fake.setOutput("%PDF-1.4 merged");
    // The tool sleeps 1500 ms after writing, so the listing below is taken while the run is still
    // going.
    fake.setSleepAfterOutputMs(1500);

    JobResult result;
    std::thread worker([&] {
        result = ::mergeIntoPlace(PdfTool(FakeToolControl::path()),
                                  {{QStringLiteral("/in/a.pdf"), QStringLiteral("1-z")}}, outfile);
    });
    // Checks come after the join: a failed check must not leave the thread running.
    const bool written = QTest::qWaitFor([&] { return partFileWritten(fake); }, 10000);
    // Listed before the join, while the tool sleeps with its output written.
    const QStringList shown =
        QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    worker.join();
    QVERIFY(written);
    const QFileInfo partFile(fake.loggedRuns()[0].last());
    QVERIFY2(isJobFolderName(partFile.dir().dirName()), qPrintable(partFile.filePath()));
    QCOMPARE(partFile.dir().absolutePath(), QDir(out).filePath(partFile.dir().dirName()));
    // The output folder shows the job folder alone: no part file beside it and no result name yet.
    QCOMPARE(shown, QStringList{partFile.dir().dirName()});
    QVERIFY(result.succeeded);
    QVERIFY(QFileInfo::exists(outfile));
    // After the successful move, both the part file and its private folder are removed.
    QVERIFY(!QFileInfo::exists(partFile.filePath()));
    QVERIFY(!QFileInfo::exists(partFile.path()));
}

void MergeJobTest::nameTakenDuringTheRunIsNotReplaced_data()
{
    QTest::addColumn<QString>("taker");
    QTest::newRow("another program's file") << "file";
    QTest::newRow("a link planted to a file elsewhere") << "link";
    QTest::newRow("a link planted to where no file is") << "dangling link";
}

// Another program that takes the name while the tool runs keeps its file; a link planted
// there (leading where the merged, perhaps unlocked, document must not go) is neither
// written through nor replaced.
void MergeJobTest::nameTakenDuringTheRunIsNotReplaced()
{
    QFETCH(QString, taker);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("out")));
    const QString out = work.filePath(QStringLiteral("out"));
    const QString outfile = QDir(out).filePath(QStringLiteral("merge20240131235905.pdf"));
    const QString victim = work.filePath(QStringLiteral("victim.pdf"));
    // Only the "link" case creates the target, so a "dangling link" points at a path where nothing
    // exists.
    if (taker == QLatin1String("link"))
        QVERIFY(BadFiles::writeBytes(victim, "someone else's"));
    FakeToolControl fake(work.path());
    fake.setOutput("%PDF-1.4 merged");
    fake.setSleepAfterOutputMs(1500);

    JobResult result;
    std::thread worker([&] {
        result = ::mergeIntoPlace(PdfTool(FakeToolControl::path()),
                                  {{QStringLiteral("/in/a.pdf"), QStringLiteral("1-z")}}, outfile);
    });
    const bool written = QTest::qWaitFor([&] { return partFileWritten(fake); }, 10000);
    // The name is taken after the part file is written and during the tool's sleep, so it is free
    // when the job starts but occupied before the move.
    const bool taken = taker == QLatin1String("file")
                           ? BadFiles::writeBytes(outfile, "someone else's")
                           : QFile::link(victim, outfile);
    worker.join();
    QVERIFY(written);
    QVERIFY(taken);
    QVERIFY(!result.succeeded);
    // The error names the output path in the platform's own separators.
    QVERIFY2(result.firstError.contains(QDir::toNativeSeparators(outfile)),
             qPrintable(result.firstError));
    // Whatever was planted stays as it was: a link is still a link and is not replaced by a file.
    QCOMPARE(QFileInfo(outfile).isSymLink(), taker != QLatin1String("file"));
    if (taker == QLatin1String("dangling link")) {
        // The dangling target still does not exist, so nothing was written through the link.
        QVERIFY(!QFileInfo::exists(victim));
    } else {
        QFile other(taker == QLatin1String("file") ? outfile : victim);
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), QByteArray("someone else's"));
    }
    // Only what was planted stands in the output folder.
    QCOMPARE(
        QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("merge20240131235905.pdf")});
}

void MergeJobTest::moveWithoutReplacingLeavesWhatStandsAtTheName_data()
{
    QTest::addColumn<QString>("standing");
    QTest::newRow("nothing") << "nothing";
    QTest::newRow("a file") << "file";
    QTest::newRow("a link that leads nowhere") << "dangling link";
    QTest::newRow("a link to a file") << "link";
}

void MergeJobTest::moveWithoutReplacingLeavesWhatStandsAtTheName()
{
    QFETCH(QString, standing);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString from = work.filePath(QStringLiteral(".part"));
    const QString to = work.filePath(QStringLiteral("merged.pdf"));
    const QString linked = work.filePath(QStringLiteral("victim.pdf"));
    QVERIFY(BadFiles::writeBytes(from, "new"));
    if (standing == QLatin1String("file"))
        QVERIFY(BadFiles::writeBytes(to, "old"));
    if (standing == QLatin1String("link"))
        QVERIFY(BadFiles::writeBytes(linked, "old"));
    if (standing.endsWith(QLatin1String("link")))
        QVERIFY(QFile::link(linked, to));

    QString error;
    const bool moved = moveWithoutReplacing(from, to, &error);

    // The move succeeds only when nothing stands at the name. Even a link that leads nowhere
    // counts as occupying it.
    QCOMPARE(moved, standing == QLatin1String("nothing"));
    // An error text is set exactly when the move fails.
    QCOMPARE(error.isEmpty(), moved);
    // On failure the source stays, so the new content is not lost.
    QCOMPARE(QFileInfo::exists(from), !moved);
    QCOMPARE(QFileInfo(to).isSymLink(), standing.endsWith(QLatin1String("link")));
    // Nothing was written through a link.
    QCOMPARE(QFileInfo::exists(linked), standing == QLatin1String("link"));
    QFile target(to);
    // A link that leads nowhere cannot be opened, so its content is not checked.
    if (standing != QLatin1String("dangling link")) {
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), QByteArray(moved ? "new" : "old"));
    }
}

// A link planted at the output name (leading where the merged, perhaps unlocked, document
// must not go) is neither written through nor replaced: the merge fails and says so.
void MergeJobTest::linkPlantedAtTheNameIsNotWrittenThrough()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("elsewhere")));
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("out")));
    const QString outfile = work.filePath(QStringLiteral("out/merge20240131235905.pdf"));
    const QString victim = work.filePath(QStringLiteral("elsewhere/victim.pdf"));
    // The link exists before the job starts and points into another folder where no file is yet.
    QVERIFY(QFile::link(victim, outfile));
    FakeToolControl fake(work.path());
    fake.setOutput("%PDF-1.4 merged");

    const JobResult result =
        ::mergeIntoPlace(PdfTool(FakeToolControl::path()),
                         {{QStringLiteral("/in/a.pdf"), QStringLiteral("1-z")}}, outfile);

    QVERIFY(!result.succeeded);
    QVERIFY2(result.firstError.contains(QDir::toNativeSeparators(outfile)),
             qPrintable(result.firstError));
    // The link's target was not created, so the merge did not write through the link.
    QVERIFY(!QFileInfo::exists(victim));
    QVERIFY(QFileInfo(outfile).isSymLink());
    // The link still points where it was planted.
    QCOMPARE(QFileInfo(outfile).symLinkTarget(), victim);
    // Only the planted link stands in the output folder: no part file and no result.
    QCOMPARE(QDir(work.filePath(QStringLiteral("out")))
                 .entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("merge20240131235905.pdf")});
}

// The test runs with a core application and no GUI.
QTEST_GUILESS_MAIN(MergeJobTest)
#include "tst_merge_job.moc"
