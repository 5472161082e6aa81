/*
 * Builds the benchmark's figures, each comparing the program's own code with bare runs of the tool
 * started through runChild. The shared helpers come first. Each figure writes its fixtures into
 * the work folder and defines a program lambda and a baseline lambda, each returning a Sample. It
 * hands both to interleave with a round count. Output folders are cleared before each timed
 * region. Jobs started on BackgroundJobs are waited for with waitForAll inside the timed code, so
 * a figure's time includes the worker thread's work. fail throws, so any wrong result ends the
 * run.
 */
#include "figures.h"

#include "child_process.h"
#include "figure_helpers.h"
#include "support/fixture_pdf.h"

#include "pdf/background_jobs.h"
#include "pdf/bookmark_split.h"
#include "pdf/file_check.h"
#include "pdf/file_check_batch.h"
#include "pdf/job_reporter.h"
#include "pdf/job_stop.h"
#include "pdf/merge_ahead.h"
#include "pdf/merge_job.h"
#include "pdf/merge_list_row.h"
#include "pdf/merge_outline_step.h"
#include "pdf/merge_plan.h"
#include "pdf/output_files.h"
#include "pdf/pdf_tool.h"
#include "pdf/split_job.h"
#include "pdf/split_outline.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLocale>
#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

namespace bench {

// For example, rounds(setup, 15, 5) gives 5 in a quick run and 15 otherwise.
int rounds(const Setup& setup, int full, int quick)
{
    return setup.quick ? quick : full;
}

void fail(const QString& what)
{
    // Throwing unwinds out of the figure and any lambda it is in; it must not be reached from a
    // plain std::thread, where an escaping exception calls std::terminate.
    throw std::runtime_error(what.toStdString());
}

std::string local(const QString& text)
{
    // QFile::encodeName gives the local 8-bit file-name encoding that open and posix_spawn take.
    return QFile::encodeName(text).toStdString();
}

QString subFolder(const Setup& setup, const QString& name)
{
    const QString path = QDir(setup.workFolder).filePath(name);
    // mkpath also creates missing parent folders and succeeds when the folder already exists, so
    // figures may ask for the same folder again.
    if (!QDir().mkpath(path))
        fail(QStringLiteral("cannot create %1").arg(path));
    return path;
}

ChildRun runOrFail(const std::vector<std::string>& argv, const ChildOptions& options)
{
    const ChildRun run = runChild(argv, options);
    // A child that never started keeps exitCode -1, the same value as one ended by a signal; the
    // message shows -1 for both.
    if (!run.started || run.exitCode != 0)
        fail(QStringLiteral("%1 failed (exit status %2)")
                 .arg(QString::fromStdString(argv.front()))
                 .arg(run.exitCode));
    return run;
}

ChildOptions windowProgramOptions(const Setup& setup)
{
    ChildOptions options;
    options.captureOutput = true;
    // Qt's offscreen platform lets the window programs run without a display; HOME is pointed at
    // the work folder's "home" so anything written under it stays inside the benchmark's folder.
    options.environment = {"QT_QPA_PLATFORM=offscreen",
                           "HOME=" + local(subFolder(setup, QStringLiteral("home")))};
    return options;
}

QStringList printedFields(const ChildRun& run, int count, const QString& what)
{
    const QString printed = QString::fromStdString(run.output).trimmed();
    // trimmed drops the line end before the split: "12.5 30.1 28.0 1000 40\n" gives 5 fields. Two
    // spaces in a row would give an empty field and so a wrong count.
    const QStringList fields = printed.split(QLatin1Char(' '));
    if (fields.size() != count)
        fail(QStringLiteral("%1 printed \"%2\"").arg(what, printed));
    return fields;
}

QString targetWord(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("**missed**");
}

namespace {

// Sizes of the figures.
const int queryFixturePages = 12;
// Split: a short and a long source split every page, the long one also every 7 pages;
// the former way (one run per file) only on the short one: on the long one it takes
// about 8 minutes a round.
const int shortSplitPages = 300;
// With 2,000 pages split every 7, the split writes 286 files (see splitFileCount).
const int longSplitPages = 2000;
const int longSplitChunk = 7;
// 100 files of 10 pages make a merged output of 1,000 pages.
const int mergeSourceFiles = 100;
const int pagesPerMergeSource = 10;
// The rows are 1,000 copies of one 10-page file (see mergeListFigures).
const int listedRows = 1000;
const int pagesPerListedFile = 10;
// The longest the window's event loop may go without a turn while the rows are checked.
const double longestGapTargetMs = 100;
// Typeset documents: their pages, and chapters, sections and subsections per document.
const int typesetPages[] = {420, 560, 700};
// 15 chapters of 6 sections of 3 subsections give 15 × (1 + 6 × (1 + 3)) = 375 bookmarks per
// document, the count bookmarkFigures prints.
const int typesetChapters = 15;
const int typesetSections = 6;
const int typesetSubsections = 3;
const int typesetTextBytesPerPage = 3000;
// Embedded fonts per document (40 KB each), and object streams, as typesetters write them.
const int typesetFonts = 8;
// The small files: two chapters of two sections of two subsections each.
const int outlinedSmallFiles = 100;
// With the 2-2-2 outline each small file has 2 × (1 + 2 × (1 + 2)) = 14 bookmarks, the figure's
// "14 bookmarks per file".
const int outlinedSmallPages = 10;
// Split at bookmarks: a long manual of 30 chapters, split at its chapters; the bare runs
// are made two at a time.
const int manualPages = 1600;
// With 4 sections of 2 subsections per chapter, the manual has 30 × (1 + 4 × 3) = 390 bookmarks.
const int manualChapters = 30;
// The number of threads timeBareParts starts, each running bare commands one after the other.
const int bareRunsAtOnce = 2;

// Empties a folder the runs write into; not part of any measured time.
void clearFolder(const QString& path)
{
    QDir folder(path);
    // Only plain files are removed; subfolders stay.
    for (const QString& name : folder.entryList(QDir::Files))
        folder.remove(name);
}

int fileCount(const QString& path)
{
    // Used after each run to check how many files it wrote.
    return QDir(path).entryList(QDir::Files).size();
}

QString writeFixture(const QString& folder, const QString& name, int pages)
{
    const QString path = QDir(folder).filePath(name);
    // The marked text given to the fixture is the name without its extension, such as "part001"
    // for part001.pdf.
    if (!FixturePdf::writeMarkedPdf(path, pages, QFileInfo(name).completeBaseName()))
        fail(QStringLiteral("cannot write the fixture %1").arg(path));
    return path;
}

// The page count printed by one bare run of the tool, without the line end.
QString barePageCount(const std::string& tool, const std::string& file)
{
    ChildOptions options;
    options.captureOutput = true;
    // Only a failed start fails here; a nonzero exit shows as a wrong page count at the caller.
    const ChildRun run = runChild({tool, "--show-npages", file}, options);
    if (!run.started)
        fail(QStringLiteral("cannot start %1").arg(QString::fromStdString(tool)));
    return QString::fromStdString(run.output).trimmed();
}

// A figure whose samples were collected beside another's also got the warm-up round's.
void dropWarmUp(Comparison* samples)
{
    // Both sides must hold at least one sample, since erase at begin on an empty vector is
    // undefined.
    samples->program.erase(samples->program.begin());
    samples->baseline.erase(samples->baseline.begin());
}

// An outline such as a typesetter writes: chapters, sections, subsections spread evenly
// over the pages, every entry a GoTo action to a named destination.
QVector<FixturePdf::Bookmark> typesetOutline(int pages, int chapters, int sections, int subsections)
{
    using Bookmark = FixturePdf::Bookmark;
    // pageOf spreads the leaves from page 1 towards the last page. With 420 pages and 270 leaves,
    // leaf 135 goes to 1 + 135 × 419 / 270 = 210. A chapter or section takes the page of its first
    // leaf, because leaf advances only per subsection.
    const int leaves = chapters * sections * subsections;
    int leaf = 0;
    const auto pageOf = [&](int index) { return 1 + (index * (pages - 1)) / leaves; };
    QVector<Bookmark> outline;
    for (int c = 1; c <= chapters; ++c) {
        Bookmark chapter{QStringLiteral("Chapter %1").arg(c),
                         pageOf(leaf),
                         Bookmark::Target::GoToNamed,
                         c == 1,
                         {}};
        for (int s = 1; s <= sections; ++s) {
            Bookmark section{QStringLiteral("%1.%2 Section").arg(c).arg(s),
                             pageOf(leaf),
                             Bookmark::Target::GoToNamed,
                             false,
                             {}};
            // leaf is advanced here and nowhere else, so the numbering runs across chapters and
            // sections in outline order.
            for (int u = 1; u <= subsections; ++u, ++leaf)
                section.kids.append({QStringLiteral("%1.%2.%3 Über").arg(c).arg(s).arg(u),
                                     pageOf(leaf),
                                     Bookmark::Target::GoToNamed,
                                     true,
                                     {}});
            chapter.kids.append(section);
        }
        outline.append(chapter);
    }
    return outline;
}

// The rows of a merge of whole files, and the one bare tool command that merges them into
// baselineOutput: the two sides of a merge figure.
struct MergeSides
{
    QVector<MergeRow> rows;
    std::vector<std::string> command;
    QString baselineOutput;
};

// The command has the form `--empty --pages f1 1-z f2 1-z … -- merged.pdf`; in qpdf's page ranges
// "1-z" means from page 1 to the last page. Each file also gets an "All Pages" row, so both sides
// merge the same pages in the same order.
MergeSides mergeSides(const Setup& setup, const QStringList& files, const QString& baselineOut)
{
    MergeSides sides;
    sides.command = {local(setup.qpdf), "--empty", "--pages"};
    for (const QString& path : files) {
        sides.rows.append({path, QStringLiteral("All Pages"), false});
        sides.command.insert(sides.command.end(), {local(path), "1-z"});
    }
    sides.baselineOutput = QDir(baselineOut).filePath(QStringLiteral("merged.pdf"));
    sides.command.insert(sides.command.end(), {"--", local(sides.baselineOutput)});
    return sides;
}

// One round of the baseline side: the bare merge into an empty folder.
Sample timeBareMerge(const MergeSides& sides, const QString& baselineOut)
{
    // Emptied outside the timed code, so a file left by the last round cannot hide a merge that
    // wrote nothing.
    clearFolder(baselineOut);
    const Sample sample = timed([&] { runOrFail(sides.command); });
    if (!QFileInfo(sides.baselineOutput).isFile())
        fail(QStringLiteral("the bare merge wrote no file"));
    return sample;
}

QString writeOutlinedFixture(const QString& folder, const QString& name, int pages,
                             const FixturePdf::Extras& extras)
{
    const QString path = QDir(folder).filePath(name);
    if (!FixturePdf::writeMarkedPdf(path, pages, QFileInfo(name).completeBaseName(), extras))
        fail(QStringLiteral("cannot write the fixture %1").arg(path));
    return path;
}

// The rows as Add lists them, each with its check: what the merge list holds before the
// click.
QVector<MergeListRow> listRowsAsAddDoes(const PdfTool& tool, const QStringList& files)
{
    QVector<MergeListRow> listed;
    // Each file is checked one after the other and outside any timing: the listing is what the
    // merge list held before the click.
    for (const QString& path : files)
        listed << listedRow(path, checkFile(tool, path));
    return listed;
}

// The merge click's checks: one query per listed file (the page-count query, or for a
// small file the one that also reads its bookmarks), on as many threads as the merge
// page's batch takes, each answer read into its row as the click does.
QVector<MergeRow> checkRowsAsTheClickDoes(const PdfTool& tool, const QVector<MergeListRow>& listed)
{
    QVector<MergeRow> rows;
    QStringList paths;
    QVector<bool> readsOutline;
    // rows, paths and readsOutline are filled in step, so the index the batch reports in checked
    // addresses the matching row.
    for (const MergeListRow& row : listed) {
        rows << mergeRowOf(row);
        paths << row.path;
        readsOutline << checkReadsOutline(rows.constLast());
    }
    FileCheckBatch batch(tool, paths, FileCheckBatch::machineParallelQueries());
    batch.setOutlineReadFor(readsOutline);
    QEventLoop loop;
    // The answers are written into rows through the captured reference, and the lambda is
    // connected before start so no answer is missed.
    QObject::connect(&batch, &FileCheckBatch::checked, [&rows](int index, const FileCheck& check) {
        setCheckAnswer(&rows[index], check);
    });
    QObject::connect(&batch, &FileCheckBatch::finished, &loop, &QEventLoop::quit);
    batch.start();
    // When the batch is already done after start, finished was emitted before the loop ran; exec
    // would then wait for a quit that has already passed.
    if (batch.isRunning())
        loop.exec();
    return rows;
}

// One side-by-side figure: the merge with its bookmark step from the merge click (the
// files' checks, the plan, the job), against the bare merge.
Figure bookmarkFigure(const Setup& setup, const QString& folderName, const QStringList& files,
                      int rounds)
{
    // Each side has its own output folder, so neither clearFolder touches the other's files.
    const QString programOut = subFolder(setup, folderName + QStringLiteral("/program"));
    const QString baselineOut = subFolder(setup, folderName + QStringLiteral("/baseline"));
    const MergeSides sides = mergeSides(setup, files, baselineOut);
    const PdfTool tool(setup.qpdf);
    // Listed before the click: not part of the figure.
    const QVector<MergeListRow> listed = listRowsAsAddDoes(tool, files);

    auto program = [&] {
        clearFolder(programOut);
        bool succeeded = false;
        QString note = QStringLiteral("no report");
        const Sample sample = timed([&] {
            // As the click: the merge run of the rows as listed starts beside their checks.
            auto stop = std::make_shared<JobStop>();
            PdfTool jobTool = tool;
            jobTool.setStop(stop);
            std::shared_ptr<MergeRunAhead> ahead =
                MergeRunAhead::start(tool, shownMergeList(listed), programOut, stop);
            const QVector<MergeRow> rows = checkRowsAsTheClickDoes(tool, listed);
            const MergeList list = mergeJobList(rows);
            const QString output = mergeOutputPath(programOut, QDateTime::currentDateTime(), list);
            // list, output and ahead are copied into the job. succeeded and note are captured by
            // reference; they stay valid because waitForAll returns before the timed lambda ends.
            BackgroundJobs::instance().start([jobTool, list, output, ahead, &succeeded, &note] {
                JobReporter reporter;
                // Cleared when the job starts, so "no report" remains only when the job never ran;
                // an empty note with succeeded false means the outcome never arrived.
                note.clear();
                QObject::connect(&reporter, &JobReporter::mergeOutcome,
                                 [&succeeded, &note](const JobOutcome& outcome) {
                                     succeeded = outcome.succeeded;
                                     note = outcome.bookmarkNote;
                                 });
                runMergeJob(jobTool, list, output, reporter, {}, ahead);
            });
            // Drops the timed code's own reference; the job keeps the copy it captured.
            ahead.reset();
            BackgroundJobs::instance().waitForAll();
        });
        // Any bookmark note counts as a failure, even when the merge itself succeeded.
        if (!succeeded || !note.isEmpty())
            fail(QStringLiteral("the merge with bookmarks failed: %1").arg(note));
        return sample;
    };
    auto baseline = [&] { return timeBareMerge(sides, baselineOut); };

    Figure figure;
    figure.programSide = QStringLiteral(
        "from the merge click: the files' checks, then `runMergeJob` (merge, then bookmarks) on "
        "a worker thread");
    figure.baselineSide = QStringLiteral("the bare `--empty --pages` merge by posix_spawn + wait4");
    figure.unit = QStringLiteral("ms");
    // The program side's time covers the checks, the plan and the job, while the listing stays
    // outside it.
    interleave(rounds, program, baseline, &figure.samples);
    return figure;
}

} // namespace

QVector<Figure> queryFigure(const Setup& setup)
{
    const QString folder = subFolder(setup, QStringLiteral("query"));
    const QString file = writeFixture(folder, QStringLiteral("query.pdf"), queryFixturePages);
    const std::string fileName = local(file);
    const std::string bareTool = local(setup.qpdf);
    const QString expected = QString::number(queryFixturePages);
    const PdfTool tool(setup.qpdf);
    // One sample is the mean of a batch of queries: a single query is too short to time
    // on a busy machine.
    const int batch = rounds(setup, 20, 10);

    auto perQuery = [batch](Sample sample) {
        // All three fields are divided, so CPU times are per query like the wall time.
        return Sample{sample.value / batch, sample.cpuMs / batch, sample.ownCpuMs / batch};
    };
    auto program = [&] {
        return perQuery(timed([&] {
            for (int i = 0; i < batch; ++i)
                if (tool.getPageCount(file) != expected)
                    fail(QStringLiteral("the adapter's page count of %1 is wrong").arg(file));
        }));
    };
    auto baseline = [&] {
        return perQuery(timed([&] {
            for (int i = 0; i < batch; ++i)
                if (barePageCount(bareTool, fileName) != expected)
                    fail(QStringLiteral("the bare page count of %1 is wrong").arg(file));
        }));
    };

    Figure figure;
    figure.number = QStringLiteral("1");
    figure.title = QStringLiteral("Page-count query (%1-page file)").arg(queryFixturePages);
    figure.programSide = QStringLiteral("`PdfTool::getPageCount`");
    figure.baselineSide = QStringLiteral("`qpdf --show-npages` by posix_spawn + pipe + wait4");
    figure.unit = QStringLiteral("ms");
    figure.target = 1.10;
    // Each of the 15 rounds (5 in a quick run) times a full batch on each side.
    interleave(rounds(setup, 15, 5), program, baseline, &figure.samples);
    figure.note = QStringLiteral("Each sample is the mean of %1 queries.").arg(batch);
    return {figure};
}

namespace {

// 2,000 rather than 2000, whatever the machine's locale.
QString withThousands(int number)
{
    // The English locale groups with a comma: 2000 gives "2,000".
    return QLocale(QLocale::English).toString(number);
}

// The number of files a split of pageCount pages into chunks of pagesPerFile writes.
int splitFileCount(int pageCount, int pagesPerFile)
{
    // A division rounded up: 2,000 pages every 7 gives (2000 + 6) / 7 = 286 files, and 300 pages
    // every page gives 300.
    return (pageCount + pagesPerFile - 1) / pagesPerFile;
}

// The split job as the window starts it: threadSplit on a worker thread with its own
// reporter. The output folder is emptied before, not within, the measured time.
Sample timedSplitJob(const SplitJob& job, const PdfTool& tool, const QString& outputFolder,
                     int expectedFiles)
{
    clearFolder(outputFolder);
    // Stays -1 when no splitOutcome arrives, which fails the check below.
    int failedFiles = -1;
    const Sample sample = timed([&] {
        // job and tool are copied into the worker's lambda. failedFiles is captured by reference
        // and is read only after waitForAll.
        BackgroundJobs::instance().start([job, tool, &failedFiles] {
            JobReporter reporter;
            QObject::connect(
                &reporter, &JobReporter::splitOutcome,
                [&failedFiles](const JobOutcome& outcome) { failedFiles = outcome.failedFiles(); });
            threadSplit(job, tool, reporter);
        });
        BackgroundJobs::instance().waitForAll();
    });
    // Both must hold: no failed file and exactly the expected number in the folder.
    if (failedFiles != 0 || fileCount(outputFolder) != expectedFiles)
        fail(QStringLiteral("the split job failed (%1 files not written, %2 in the folder)")
                 .arg(failedFiles)
                 .arg(fileCount(outputFolder)));
    return sample;
}

// One bare run of the tool that writes every file of the split, into a folder of its own.
Sample timedBareSplit(const Setup& setup, const QString& source, int pagesPerFile,
                      const QString& outputFolder, int expectedFiles)
{
    clearFolder(outputFolder);
    // The tool writes every part in one run and fills in the %d of page-%d.pdf for each file.
    const std::vector<std::string> argv = {
        local(setup.qpdf), local(source), "--split-pages=" + std::to_string(pagesPerFile),
        local(QDir(outputFolder).filePath(QStringLiteral("page-%d.pdf")))};
    const Sample sample = timed([&] { runOrFail(argv); });
    if (fileCount(outputFolder) != expectedFiles)
        fail(QStringLiteral("the bare split wrote %1 files").arg(fileCount(outputFolder)));
    return sample;
}

struct SplitCase
{
    QString number;
    QString source;
    int pageCount;
    int pagesPerFile;
    // True: the former way, one run per file (the specified-pages mode with one item per
    // page does exactly that); false: the every-N mode.
    bool oneRunPerFile;
};

Figure splitCaseFigure(const Setup& setup, const SplitCase& split, int roundCount)
{
    const QString programOut = subFolder(setup, QStringLiteral("split/program"));
    const QString baselineOut = subFolder(setup, QStringLiteral("split/baseline"));
    SplitJob job;
    job.pageCount = split.pageCount;
    job.sourcePath = split.source;
    job.outputPrefix = splitOutputPrefix(programOut, split.source);
    job.everyN = !split.oneRunPerFile;
    job.pagesPerFile = split.pagesPerFile;
    // The former way lists every page on its own, "1,2,…,300", in the specified-pages mode with
    // everyN false.
    if (split.oneRunPerFile) {
        QStringList pages;
        for (int page = 1; page <= split.pageCount; ++page)
            pages << QString::number(page);
        job.pages = pages.join(QLatin1Char(','));
    }
    // Both sides are checked against this count after each round.
    const int files = splitFileCount(split.pageCount, split.pagesPerFile);
    const PdfTool tool(setup.qpdf);

    Figure figure;
    figure.number = split.number;
    figure.title = split.pagesPerFile == 1
                       ? QStringLiteral("Split of a %1-page file, every page")
                             .arg(withThousands(split.pageCount))
                       : QStringLiteral("Split of a %1-page file, every %2 pages")
                             .arg(withThousands(split.pageCount))
                             .arg(split.pagesPerFile);
    if (split.oneRunPerFile)
        figure.title += QStringLiteral(", one run per file (the former way)");
    // For the former way the program's side description gives the number of tool runs, one per
    // output file.
    figure.programSide = split.oneRunPerFile
                             ? QStringLiteral("`threadSplit`, %1 runs of `qpdf --pages`").arg(files)
                             : QStringLiteral("`threadSplit` on a worker thread");
    figure.baselineSide = QStringLiteral("one `qpdf --split-pages=%1` by posix_spawn + wait4")
                              .arg(split.pagesPerFile);
    figure.unit = QStringLiteral("ms");
    figure.target = split.oneRunPerFile ? 0 : 1.25;
    interleave(
        roundCount, [&] { return timedSplitJob(job, tool, programOut, files); },
        [&] { return timedBareSplit(setup, split.source, split.pagesPerFile, baselineOut, files); },
        &figure.samples, split.oneRunPerFile ? WarmUp::No : WarmUp::Yes);
    if (split.oneRunPerFile)
        figure.note = QStringLiteral("Kept for the record: the split made one tool run per output "
                                     "file before it made one run for all. On the %1-page file "
                                     "that way takes about 8 minutes a round and is not measured.")
                          .arg(withThousands(longSplitPages));
    return figure;
}

} // namespace

QVector<Figure> splitFigure(const Setup& setup)
{
    const QString sources = subFolder(setup, QStringLiteral("split"));
    // Both sources are written once and shared by the cases; every case reuses split/program and
    // split/baseline, which are cleared each round.
    const QString shortSource = writeFixture(sources, QStringLiteral("short.pdf"), shortSplitPages);
    const QString longSource = writeFixture(sources, QStringLiteral("long.pdf"), longSplitPages);
    const int onePassRounds = rounds(setup, 9, 3);
    return {
        splitCaseFigure(setup, {QStringLiteral("2a"), shortSource, shortSplitPages, 1, false},
                        onePassRounds),
        splitCaseFigure(setup, {QStringLiteral("2b"), longSource, longSplitPages, 1, false},
                        onePassRounds),
        splitCaseFigure(setup,
                        {QStringLiteral("2c"), longSource, longSplitPages, longSplitChunk, false},
                        onePassRounds),
        splitCaseFigure(setup, {QStringLiteral("2d"), shortSource, shortSplitPages, 1, true},
                        rounds(setup, 3, 1)),
    };
}

QVector<Figure> mergeFigure(const Setup& setup)
{
    const QString sources = subFolder(setup, QStringLiteral("merge"));
    const QString programOut = subFolder(setup, QStringLiteral("merge/program"));
    const QString baselineOut = subFolder(setup, QStringLiteral("merge/baseline"));
    QStringList files;
    for (int i = 1; i <= mergeSourceFiles; ++i)
        files << writeFixture(sources, QString::asprintf("part%03d.pdf", i), pagesPerMergeSource);
    const MergeSides sides = mergeSides(setup, files, baselineOut);
    // Refers to sides.rows, which stays valid as long as sides does.
    const QVector<MergeRow>& rows = sides.rows;
    const PdfTool tool(setup.qpdf);

    // From the table's rows to the finished file, as the merge job does it.
    auto program = [&] {
        clearFolder(programOut);
        bool succeeded = false;
        const Sample sample = timed([&] {
            // Building the job list and the output path is inside the timed code, as the merge job
            // does it.
            const MergeList list = mergeJobList(rows);
            const QString output = mergeOutputPath(programOut, QDateTime::currentDateTime(), list);
            // The merge run alone: the bookmark step has a figure of its own (6). Its
            // write progress is read as the job reads it, for the progress dialog.
            BackgroundJobs::instance().start([tool, list, output, &succeeded] {
                // Tracks the highest percentage the write progress reported. Success needs both
                // the merge's own result and progress that reached 100.
                int highest = 0;
                succeeded =
                    mergeIntoPlace(tool, list, output,
                                   [&highest](int percent) { highest = qMax(highest, percent); })
                        .succeeded &&
                    highest == 100;
            });
            BackgroundJobs::instance().waitForAll();
        });
        if (!succeeded)
            fail(QStringLiteral("the merge job failed"));
        return sample;
    };
    auto baseline = [&] { return timeBareMerge(sides, baselineOut); };

    Figure figure;
    figure.number = QStringLiteral("3");
    figure.title = QStringLiteral("Merge of %1 files of %2 pages")
                       .arg(mergeSourceFiles)
                       .arg(pagesPerMergeSource);
    figure.programSide = QStringLiteral(
        "`mergeJobList` + `mergeIntoPlace` (reading the tool's write progress) on a worker thread");
    figure.baselineSide = QStringLiteral("the one qpdf command by posix_spawn + wait4");
    figure.unit = QStringLiteral("ms");
    figure.target = 1.05;
    interleave(rounds(setup, 15, 5), program, baseline, &figure.samples);
    return {figure};
}

QVector<Figure> startUpFigures(const Setup& setup)
{
    ChildOptions options = windowProgramOptions(setup);
    // Only the time and the peak memory of the run are used, so the window program's output is not
    // captured; the offscreen platform and home folder stay.
    options.captureOutput = false;
    Figure time;
    Figure memory;
    // Each run serves two figures: its peak resident size goes into the memory figure's samples,
    // and its wall and CPU times are returned for the time figure.
    auto sampleOf = [&](const QString& program, std::vector<Sample>* peaks) {
        const ChildRun run = runOrFail({local(program)}, options);
        peaks->push_back({double(run.peakRssKb)});
        return Sample{run.wallMs, run.cpuMs};
    };
    interleave(
        rounds(setup, 15, 5),
        [&] { return sampleOf(setup.firstFrameWindow, &memory.samples.program); },
        [&] { return sampleOf(setup.firstFrameEmpty, &memory.samples.baseline); }, &time.samples);
    // Only the time figure's samples go through interleave; the memory samples were pushed by
    // every run, the warm-up round's included.
    dropWarmUp(&memory.samples);

    time.number = QStringLiteral("4a");
    time.title = QStringLiteral("Start-up to the first frame (offscreen)");
    time.programSide = QStringLiteral("main window (start-up sequence of `main`)");
    time.baselineSide = QStringLiteral("empty 800 × 500 `QWidget`");
    time.unit = QStringLiteral("ms");
    time.note = QStringLiteral("Wall time of the whole process, from spawn to exit.");
    memory.number = QStringLiteral("4b");
    memory.title = QStringLiteral("Peak memory at the first frame");
    memory.programSide = time.programSide;
    memory.baselineSide = time.baselineSide;
    memory.unit = QStringLiteral("MB");
    memory.note = QStringLiteral("Peak resident set size of the process (wait4).");
    return {time, memory};
}

QVector<Figure> mergeListFigures(const Setup& setup)
{
    const QString folder = subFolder(setup, QStringLiteral("rows"));
    // One fixture is written and copied 999 times, giving row0001.pdf … row1000.pdf.
    const QString model = writeFixture(folder, QStringLiteral("row0001.pdf"), pagesPerListedFile);
    for (int i = 2; i <= listedRows; ++i)
        QFile::copy(model, QDir(folder).filePath(QString::asprintf("row%04d.pdf", i)));

    const ChildOptions options = windowProgramOptions(setup);
    std::vector<double> longestGaps;
    // The program prints the wall and CPU milliseconds of the listing, the rows listed and
    // the longest gap between two turns of its event loop.
    auto listRows = [&](int count, std::vector<Sample>* peaks) {
        // The helper gets the tool's path, the folder and how many rows to list.
        const ChildRun run = runOrFail(
            {local(setup.mergeListRows), local(setup.qpdf), local(folder), std::to_string(count)},
            options);
        const QString what = QStringLiteral("the merge list of %1 rows").arg(count);
        const QStringList printed = printedFields(run, 5, what);
        // Field 3 must equal the number asked for, or the listing did not list every row.
        if (printed.at(3).toInt() != count)
            fail(QStringLiteral("%1 listed %2").arg(what, printed.at(3)));
        peaks->push_back({double(run.peakRssKb)});
        // A run listing no row has no event-loop gap worth keeping, so only the program side's
        // runs add to longestGaps.
        if (count > 0)
            longestGaps.push_back(printed.at(4).toDouble());
        // Wall, CPU and the program's own CPU milliseconds of the listing, as printed by the
        // helper.
        return Sample{printed.at(0).toDouble(), printed.at(1).toDouble(), printed.at(2).toDouble()};
    };
    const std::string bareTool = local(setup.qpdf);
    const std::string bareFile = local(model);
    const QString expected = QString::number(pagesPerListedFile);
    // 1,000 bare queries of the same model file, one after the other.
    auto bareQueries = [&] {
        return timed([&] {
            for (int i = 0; i < listedRows; ++i)
                if (barePageCount(bareTool, bareFile) != expected)
                    fail(QStringLiteral("the bare page count of %1 is wrong").arg(model));
        });
    };

    Figure time;
    Figure memory;
    interleave(
        rounds(setup, 3, 1), [&] { return listRows(listedRows, &memory.samples.program); },
        [&] {
            // The zero-row run gives only the baseline peak memory; its time is not part of the
            // returned sample, which is the bare queries' alone.
            listRows(0, &memory.samples.baseline);
            return bareQueries();
        },
        &time.samples, WarmUp::No);

    // The longest gap over every program round; the program side always lists 1,000 rows, so each
    // of its runs adds one value.
    const double longestGap = *std::max_element(longestGaps.begin(), longestGaps.end());
    time.number = QStringLiteral("5a");
    time.title = QStringLiteral("Listing %L1 files of %2 pages in the merge list")
                     .arg(listedRows)
                     .arg(pagesPerListedFile);
    time.programSide =
        QStringLiteral("`OnAdd` with %L1 paths, queries on worker threads, until painted")
            .arg(listedRows);
    time.baselineSide =
        QStringLiteral("%L1 bare `qpdf --show-npages` runs one after the other").arg(listedRows);
    time.unit = QStringLiteral("ms");
    time.target = 0.85;
    time.note = QStringLiteral("%1 ms per row, %2 ms per bare query. Longest time the "
                               "window's event loop went without a turn: %3 ms (target ≤ %4 "
                               "ms: %5).")
                    .arg(time.samples.programMedian() / listedRows, 0, 'f', 2)
                    .arg(time.samples.baselineMedian() / listedRows, 0, 'f', 2)
                    .arg(longestGap, 0, 'f', 0)
                    .arg(longestGapTargetMs, 0, 'f', 0)
                    .arg(targetWord(longestGap <= longestGapTargetMs));
    memory.number = QStringLiteral("5b");
    memory.title = QStringLiteral("Peak memory with %L1 rows listed").arg(listedRows);
    memory.programSide = QStringLiteral("window with %L1 rows").arg(listedRows);
    memory.baselineSide = QStringLiteral("the same program listing no row");
    memory.unit = QStringLiteral("MB");
    memory.note =
        QStringLiteral("%1 KB per row.")
            .arg((memory.samples.programMedian() - memory.samples.baselineMedian()) / listedRows, 0,
                 'f', 1);
    return {time, memory};
}

QVector<Figure> bookmarkFigures(const Setup& setup)
{
    const QString typesetFolder = subFolder(setup, QStringLiteral("bookmarks/typeset"));
    QStringList typeset;
    int bookmarks = 0;
    for (int pages : typesetPages) {
        FixturePdf::Extras extras;
        extras.outline =
            typesetOutline(pages, typesetChapters, typesetSections, typesetSubsections);
        extras.textBytesPerPage = typesetTextBytesPerPage;
        extras.embeddedFonts = typesetFonts;
        extras.objectStreams = true;
        typeset << writeOutlinedFixture(
            typesetFolder, QStringLiteral("manual%1.pdf").arg(typeset.size() + 1), pages, extras);
    }
    // 375, the same count typesetOutline builds for these constants.
    bookmarks = typesetChapters * (1 + typesetSections * (1 + typesetSubsections));
    Figure large = bookmarkFigure(setup, QStringLiteral("bookmarks/typeset-out"), typeset,
                                  rounds(setup, 7, 3));
    large.number = QStringLiteral("6a");
    large.title = QStringLiteral("Merge with bookmarks: 3 typeset documents (%1, %2, %3 pages)")
                      .arg(typesetPages[0])
                      .arg(typesetPages[1])
                      .arg(typesetPages[2]);
    large.target = 2.2;
    large.note = QStringLiteral("%1 bookmarks per document, each a GoTo action to a named "
                                "destination; pages with %2 bytes of text each, %3 embedded "
                                "fonts, object streams.")
                     .arg(bookmarks)
                     .arg(typesetTextBytesPerPage)
                     .arg(typesetFonts);

    const QString smallFolder = subFolder(setup, QStringLiteral("bookmarks/small"));
    QStringList small;
    FixturePdf::Extras extras;
    // One outline is built and given to all 100 small files.
    extras.outline = typesetOutline(outlinedSmallPages, 2, 2, 2);
    for (int i = 1; i <= outlinedSmallFiles; ++i)
        small << writeOutlinedFixture(smallFolder, QString::asprintf("part%03d.pdf", i),
                                      outlinedSmallPages, extras);
    Figure many =
        bookmarkFigure(setup, QStringLiteral("bookmarks/small-out"), small, rounds(setup, 9, 3));
    many.number = QStringLiteral("6b");
    many.title = QStringLiteral("Merge with bookmarks: %1 files of %2 pages, 3-level outlines")
                     .arg(outlinedSmallFiles)
                     .arg(outlinedSmallPages);
    many.target = 3.5;
    many.note = QStringLiteral("14 bookmarks per file.");
    return {large, many};
}

namespace {

// The variable the program's tool runs get (see pdf/pdf_tool.cpp), so that the bare runs
// start in the same environment.
std::vector<std::string> toolEnvironment()
{
#if defined(__GLIBC__)
    const QByteArray given = qgetenv("GLIBC_TUNABLES");
    // The hugetlb tunable is appended to any given tunables with ":": "a=1" gives
    // "a=1:glibc.malloc.hugetlb=1", and an empty one gives the tunable alone. When it is already
    // present nothing is returned, and the inherited value is kept. Builds without glibc add
    // nothing.
    if (!given.contains("glibc.malloc.hugetlb"))
        return {"GLIBC_TUNABLES=" + given.toStdString() + (given.isEmpty() ? "" : ":") +
                "glibc.malloc.hugetlb=1"};
#endif
    return {};
}

// The bare runs of one round: `qpdf --empty --pages <source> a-b -- <out>` for every part,
// `parallel` at a time.
Sample timeBareParts(const std::vector<std::vector<std::string>>& commands, int parallel)
{
    ChildOptions options;
    options.environment = toolEnvironment();
    // A shared queue: each thread takes the next index until the list runs out, so with 30
    // commands and 2 threads each runs about 15.
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    const Sample sample = timed([&] {
        std::vector<std::thread> threads;
        for (int i = 0; i < parallel; ++i)
            threads.emplace_back([&] {
                for (size_t index = next++; index < commands.size(); index = next++) {
                    const ChildRun run = runChild(commands[index], options);
                    // A failure is only recorded here and reported after the join, since fail
                    // throws and an exception escaping a std::thread calls std::terminate.
                    if (!run.started || run.exitCode != 0)
                        failed = true;
                }
            });
        for (std::thread& thread : threads)
            thread.join();
    });
    // Checked after the timed region, so a failed round still ends the benchmark.
    if (failed)
        fail(QStringLiteral("a bare run of the split at bookmarks failed"));
    return sample;
}

} // namespace

QVector<Figure> bookmarkSplitFigures(const Setup& setup)
{
    const QString folder = subFolder(setup, QStringLiteral("split-bookmarks"));
    FixturePdf::Extras extras;
    extras.outline = typesetOutline(manualPages, manualChapters, 4, 2);
    extras.textBytesPerPage = typesetTextBytesPerPage;
    extras.embeddedFonts = typesetFonts;
    extras.objectStreams = true;
    const QString source =
        writeOutlinedFixture(folder, QStringLiteral("manual.pdf"), manualPages, extras);
    const PdfTool tool(setup.qpdf);
    // Read once when the source is chosen, before the click: not part of the figure.
    const SplitOutline outline = readSplitOutline(tool, source);
    // A page count that differs from the fixture's means the outline read the wrong file or
    // failed.
    if (!outline.readable || outline.pageCount != manualPages)
        fail(QStringLiteral("the manual's outline could not be read: %1").arg(outline.failure));

    const QString programOut = subFolder(setup, QStringLiteral("split-bookmarks/program"));
    const QString baselineOut = subFolder(setup, QStringLiteral("split-bookmarks/baseline"));
    // This plan is used only for its part ranges and output paths in baselineOut; the program side
    // builds its own plan per round.
    const BookmarkSplitJob plan = bookmarkSplitJob(outline, 1, source, baselineOut);
    // Splitting at the chapters must give one part per chapter, 30.
    if (plan.parts.size() != manualChapters)
        fail(QStringLiteral("the manual gave %1 parts").arg(plan.parts.size()));
    std::vector<std::vector<std::string>> bare;
    // One bare command per part, writing to the plan's output path for that part.
    for (int index = 0; index < plan.parts.size(); ++index)
        bare.push_back({local(setup.qpdf), "--empty", "--pages", local(source),
                        plan.parts.at(index).range().toStdString(), "--",
                        local(plan.outputPaths.at(index))});

    // The program's side with a number of parts at a time (0: the machine's cores).
    auto programWith = [&](int parallelParts) {
        // parallelParts is copied into the returned lambda, and everything else is taken by
        // reference; the outer lambda is called twice, with 0 and with 2.
        return [&, parallelParts] {
            clearFolder(programOut);
            JobOutcome outcome;
            const Sample sample = timed([&] {
                // Planning the job is inside the timed code, as the click does it.
                BookmarkSplitJob job = bookmarkSplitJob(outline, 1, source, programOut);
                job.parallelParts = parallelParts;
                BackgroundJobs::instance().start([tool, job, &outcome] {
                    JobReporter reporter;
                    QObject::connect(&reporter, &JobReporter::splitOutcome,
                                     [&outcome](const JobOutcome& sent) { outcome = sent; });
                    runBookmarkSplit(job, tool, reporter);
                });
                BackgroundJobs::instance().waitForAll();
            });
            // The split must succeed, write one file per chapter and leave no bookmark note.
            if (!outcome.succeeded || outcome.outputFiles.size() != manualChapters ||
                !outcome.bookmarkNote.isEmpty())
                fail(QStringLiteral("the split at bookmarks failed: %1 %2")
                         .arg(outcome.firstError(), outcome.bookmarkNote));
            return sample;
        };
    };
    auto baseline = [&] {
        clearFolder(baselineOut);
        const Sample sample = timeBareParts(bare, bareRunsAtOnce);
        if (fileCount(baselineOut) != manualChapters)
            fail(QStringLiteral("the bare runs wrote %1 files").arg(fileCount(baselineOut)));
        return sample;
    };

    Figure cores;
    cores.number = QStringLiteral("7a");
    cores.title = QStringLiteral("Split at bookmarks: a %1-page manual into its %2 chapters")
                      .arg(manualPages)
                      .arg(manualChapters);
    cores.programSide =
        QStringLiteral("`runBookmarkSplit` on a worker thread, each chapter with "
                       "its bookmarks, as many runs at a time as the machine takes");
    cores.baselineSide =
        QStringLiteral("%1 bare `qpdf --empty --pages <source> a-b -- <out>` runs, %2 at a time")
            .arg(manualChapters)
            .arg(bareRunsAtOnce);
    cores.unit = QStringLiteral("ms");
    cores.target = 1.3;
    cores.note = QStringLiteral("%1 bookmarks; %2 runs at a time on the program's side (one per "
                                "core, fewer where memory is small); the outline read when the "
                                "source is chosen is not counted.")
                     .arg(manualChapters * (1 + 4 * (1 + 2)))
                     .arg(partsWrittenAtOnce(0));
    interleave(rounds(setup, 5, 2), programWith(0), baseline, &cores.samples, WarmUp::No);

    // With more than two cores the program's side above writes more parts at once than the
    // baseline; this one compares the tool work alone, as a machine of two cores sees it.
    Figure pairs = cores;
    pairs.number = QStringLiteral("7b");
    pairs.title = QStringLiteral("Split at bookmarks: the same, %1 parts at a time on both sides")
                      .arg(bareRunsAtOnce);
    pairs.programSide =
        QStringLiteral("`runBookmarkSplit` as in 7a, %1 parts at a time").arg(bareRunsAtOnce);
    pairs.note = QStringLiteral("%1 runs at a time on both sides.").arg(bareRunsAtOnce);
    pairs.samples = Comparison();
    // The baseline lambda is the same as in 7a, so only the program side's parts at a time change
    // between the two figures.
    interleave(rounds(setup, 5, 2), programWith(bareRunsAtOnce), baseline, &pairs.samples,
               WarmUp::No);
    return {cores, pairs};
}

} // namespace bench
