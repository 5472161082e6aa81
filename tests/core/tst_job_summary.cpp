// The one message at the end of a job: what a merge took in and left out, what a split
// wrote and did not, in the words the user reads.
#include "pdf/job_summary.h"

#include <QtTest>

namespace {

// "path|range|page count" for each source.
MergeList sourcesOf(const QStringList& sources)
{
    MergeList list;
    for (const QString& source : sources) {
        const QStringList parts = source.split(QLatin1Char('|'));
        // The row "a page count not known" relies on the -1 reaching the plan as is; toInt gives 0
        // for text that is not a number.
        list.append({parts[0], parts[1], parts[2].toInt()});
    }
    return list;
}

// "path|reason" for each file not written.
QVector<JobOutcome::UnwrittenFile> unwritten(const QStringList& files)
{
    QVector<JobOutcome::UnwrittenFile> list;
    for (const QString& file : files) {
        // Only the first bar splits the entry, so any bar inside the reason stays part of it; the
        // path is "/out/report_3-4.pdf" and the reason is everything after the bar.
        const int bar = file.indexOf(QLatin1Char('|'));
        list.append({file.left(bar), file.mid(bar + 1)});
    }
    return list;
}

// Builds count entries whose reason repeats each file's own path after the tool's prefix, so the
// raw reasons all differ. The summary must still group them as one reason once prefix and path are
// stripped. arg replaces both %1 markers with the prefix, then %2 with i; for i = 2 the path is
// "/out/report_2.pdf".
QStringList numberedFiles(const QString& prefix, int count)
{
    QStringList files;
    for (int i = 1; i <= count; ++i)
        files << QStringLiteral("%1_%2.pdf|qpdf: %1_%2.pdf: No space left on device")
                     .arg(prefix)
                     .arg(i);
    return files;
}

} // namespace

// QtTest runs each private slot as a test; a slot named X_data feeds the rows that X reads with
// QFETCH.
class JobSummaryTest : public QObject
{
    Q_OBJECT
private slots:
    void mergeDone_data();
    void mergeDone();
    void splitDone_data();
    void splitDone();
    void splitDetailsNameEveryFileThenTheToolsReport();
};

void JobSummaryTest::mergeDone_data()
{
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("locked");
    QTest::addColumn<QStringList>("withoutPages");
    QTest::addColumn<QString>("bookmarkNote");
    QTest::addColumn<QString>("text");

    const QString done = QStringLiteral("/out/merge20260131235905.pdf");
    QTest::newRow("one file of one page")
        << QStringList{"/in/a.pdf|1-z|1"} << QStringList{} << QStringList{} << QString()
        << "Merged 1 file (1 page) into merge20260131235905.pdf in /out.";
    // The page total is summed over the ranges: "1,3-5,7" picks 1+3+1 = 5 pages, "1-z" of 3 pages
    // gives 3, and "z" gives the last page only, 1, so 9 in all. The same path listed twice counts
    // as two of the 3 files.
    QTest::newRow("chosen pages of several files")
        << QStringList{"/in/a.pdf|1,3-5,7|12", "/in/b.pdf|1-z|3", "/in/a.pdf|z|12"} << QStringList{}
        << QStringList{} << QString()
        << "Merged 3 files (9 pages) into merge20260131235905.pdf in /out.";
    // One unknown count (-1) drops the "(n pages)" part for the whole job, but the files are still
    // counted: 2.
    QTest::newRow("a page count not known")
        << QStringList{"/in/a.pdf|1-z|-1", "/in/b.pdf|2|3"} << QStringList{} << QStringList{}
        << QString() << "Merged 2 files into merge20260131235905.pdf in /out.";
    // The left-out count adds both lists, 2 locked + 1 without pages = 3. Locked files come first
    // with their instruction and every path, then files without pages, and the bookmark note comes
    // last. Each group's wording follows its own size: "These files are" for two, "This file has"
    // for one.
    QTest::newRow("files left out, every one named, then the bookmarks")
        << QStringList{"/in/a.pdf|1-z|2"} << QStringList{"/in/l1.pdf", "/in/l2.pdf"}
        << QStringList{"/in/z.pdf"} << "The bookmarks of a.pdf could not be kept."
        << "Merged 1 file (2 pages) into merge20260131235905.pdf in /out.\n"
           "3 listed files were left out.\n"
           "These files are locked with a password: click the lock in each row and type the "
           "password.\n/in/l1.pdf\n/in/l2.pdf\n"
           "This file has no pages: delete it from the list.\n/in/z.pdf\n"
           "The bookmarks of a.pdf could not be kept.";
    // With one file left out, the count line turns singular as well: "1 listed file was left out".
    QTest::newRow("one file left out")
        << QStringList{"/in/a.pdf|2-3|4"} << QStringList{} << QStringList{"/in/z.pdf"} << QString()
        << "Merged 1 file (2 pages) into "
           "merge20260131235905.pdf in /out.\n"
           "1 listed file was left out.\n"
           "This file has no pages: delete it from the list.\n"
           "/in/z.pdf";
}

void JobSummaryTest::mergeDone()
{
    QFETCH(QStringList, sources);
    QFETCH(QStringList, locked);
    QFETCH(QStringList, withoutPages);
    QFETCH(QString, bookmarkNote);
    QFETCH(QString, text);
    MergePlan plan;
    plan.sources = sourcesOf(sources);
    plan.locked = locked;
    plan.withoutPages = withoutPages;
    // leftOut is the locked files followed by those without pages, matching how the expected texts
    // count the files left out.
    plan.leftOut = locked + withoutPages;
    JobOutcome outcome;
    outcome.succeeded = true;
    // The summary splits this path into the file name and its folder: "merge…pdf in /out".
    outcome.outputFiles << QStringLiteral("/out/merge20260131235905.pdf");
    outcome.bookmarkNote = bookmarkNote;
    QCOMPARE(mergeDoneText(outcome, plan), text);
}

void JobSummaryTest::splitDone_data()
{
    QTest::addColumn<int>("written");
    QTest::addColumn<QStringList>("notWritten");
    QTest::addColumn<QString>("bookmarkNote");
    QTest::addColumn<QString>("text");

    QTest::newRow("every file written")
        << 3 << QStringList{} << QString() << "Split report.pdf into 3 files in /out.";
    QTest::newRow("one file written")
        << 1 << QStringList{} << QString() << "Split report.pdf into 1 file in /out.";
    // After the tool's prefix and the file's path are stripped from each reason, both reasons read
    // alike. They therefore share one line, and only file names (not full paths) are listed,
    // joined by ", ".
    QTest::newRow("two not written for one reason, told without the tool's name and path")
        << 1
        << QStringList{"/out/report_3-4.pdf|qpdf: /out/report_3-4.pdf: No space left on device",
                       "/out/report_5-5.pdf|qpdf: /out/report_5-5.pdf: No space left on device"}
        << QString()
        << "Split report.pdf into 1 file in /out.\n2 files were not written:\n"
           "report_3-4.pdf, report_5-5.pdf: No space left on device";
    // Equal reasons are grouped even when they are not next to each other. Groups appear in the
    // order of their first file: the dash reason (first entry) comes before the page 9 reason, and
    // report_1-2-4.pdf joins the first group.
    QTest::newRow("reasons apart, in the order they came")
        << 2
        << QStringList{"/out/report_1-2-3.pdf|qpdf: error at * in numeric range 1-2*-3: "
                       "unexpected dash",
                       "/out/report_9.pdf|qpdf: /src/report.pdf: page 9 is out of range",
                       "/out/report_1-2-4.pdf|qpdf: error at * in numeric range 1-2*-3: "
                       "unexpected dash"}
        << QString()
        << "Split report.pdf into 2 files in /out.\n3 files were not written:\n"
           "report_1-2-3.pdf, report_1-2-4.pdf: error at * in numeric range 1-2*-3: unexpected "
           "dash\nreport_9.pdf: page 9 is out of range";
    // With nothing written, the opening sentence says the file was not split. A reason without the
    // tool's prefix is shown unchanged.
    QTest::newRow("nothing written")
        << 0
        << QStringList{"/out/report_1.pdf|the split's temporary folder cannot be made in /out",
                       "/out/report_2.pdf|the split's temporary folder cannot be made in /out"}
        << QString()
        << "report.pdf was not split: no file could be written in /out.\n"
           "2 files were not written:\n"
           "report_1.pdf, report_2.pdf: the split's temporary folder cannot be made in /out";
    // Thirteen files share one reason: ten names are listed, then "and 3 more" for the rest (13 -
    // 10).
    QTest::newRow("many for one reason: the first ten and how many more")
        << 0 << numberedFiles("/out/report", 13) << QString()
        << "report.pdf was not split: no file could be written in /out.\n"
           "13 files were not written:\n"
           "report_1.pdf, report_2.pdf, report_3.pdf, report_4.pdf, report_5.pdf, report_6.pdf, "
           "report_7.pdf, report_8.pdf, report_9.pdf, report_10.pdf and 3 more: No space left on "
           "device";
    QTest::newRow("the bookmarks a split at bookmarks could not use")
        << 4 << QStringList{} << "These bookmarks lead to no page and start no file: Index"
        << "Split report.pdf into 4 files in /out.\n"
           "These bookmarks lead to no page and start no file: Index";
}

void JobSummaryTest::splitDone()
{
    QFETCH(int, written);
    QFETCH(QStringList, notWritten);
    QFETCH(QString, bookmarkNote);
    QFETCH(QString, text);
    JobOutcome outcome;
    // Only the number of output files shows in the summary; the names built here are not checked.
    for (int i = 1; i <= written; ++i)
        outcome.outputFiles << QStringLiteral("/out/report_%1.pdf").arg(i);
    outcome.notWritten = unwritten(notWritten);
    // A split counts as succeeded only when no file failed, so every row with failures, including
    // "nothing written", has succeeded false.
    outcome.succeeded = outcome.notWritten.isEmpty();
    outcome.bookmarkNote = bookmarkNote;
    QCOMPARE(splitDoneText(QStringLiteral("/src/report.pdf"), QStringLiteral("/out"), outcome),
             text);
    // Details exist exactly when some file was not written.
    QCOMPARE(splitDoneDetails(QStringLiteral("/src/report.pdf"), outcome).isEmpty(),
             notWritten.isEmpty());
}

// The details list every failed file with its full path, with no cap at ten, then a blank line,
// then the tool's raw output.
void JobSummaryTest::splitDetailsNameEveryFileThenTheToolsReport()
{
    JobOutcome outcome;
    outcome.notWritten = unwritten(numberedFiles("/out/report", 12));
    outcome.errorDetails = QStringLiteral("qpdf: /out/report_1.pdf: No space left on device\n");
    const QStringList lines =
        splitDoneDetails(QStringLiteral("/src/report.pdf"), outcome).split(QLatin1Char('\n'));
    // 12 file lines, 1 blank line, then 2 more: errorDetails ends in '\n', so split leaves the raw
    // line followed by an empty string.
    QCOMPARE(lines.size(), 12 + 1 + 2);
    QCOMPARE(lines.first(), QStringLiteral("/out/report_1.pdf: No space left on device"));
    // Index 11 is the twelfth file; the summary would have stopped listing at ten.
    QCOMPARE(lines.at(11), QStringLiteral("/out/report_12.pdf: No space left on device"));
    QCOMPARE(lines.at(12), QString());
    QCOMPARE(lines.at(13), QStringLiteral("qpdf: /out/report_1.pdf: No space left on device"));
}

// The test runs with a core application and no GUI.
QTEST_GUILESS_MAIN(JobSummaryTest)
#include "tst_job_summary.moc"
