#include "figures.h"

#include "child_process.h"
#include "support/fixture_pdf.h"

#include "pdf/background_jobs.h"
#include "pdf/job_reporter.h"
#include "pdf/merge_job.h"
#include "pdf/pdf_tool.h"
#include "pdf/split_job.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <stdexcept>

namespace bench {

namespace {

// Sizes of the figures.
const int queryFixturePages = 12;
const int splitSourcePages = 200;
const int mergeSourceFiles = 100;
const int pagesPerMergeSource = 10;
const int listedRows = 1000;
// Each listed row makes two page-count queries: the protection test, then the count.
const int queriesPerListedRow = 2;

int rounds(const Setup& setup, int full, int quick)
{
    return setup.quick ? quick : full;
}

[[noreturn]] void fail(const QString& what)
{
    throw std::runtime_error(what.toStdString());
}

std::string local(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

QString subFolder(const Setup& setup, const QString& name)
{
    const QString path = QDir(setup.workFolder).filePath(name);
    if (!QDir().mkpath(path))
        fail(QStringLiteral("cannot create %1").arg(path));
    return path;
}

// Empties a folder the runs write into; not part of any measured time.
void clearFolder(const QString& path)
{
    QDir folder(path);
    for (const QString& name : folder.entryList(QDir::Files))
        folder.remove(name);
}

int fileCount(const QString& path)
{
    return QDir(path).entryList(QDir::Files).size();
}

QString writeFixture(const QString& folder, const QString& name, int pages)
{
    const QString path = QDir(folder).filePath(name);
    if (!FixturePdf::writeMarkedPdf(path, pages, QFileInfo(name).completeBaseName()))
        fail(QStringLiteral("cannot write the fixture %1").arg(path));
    return path;
}

ChildRun runOrFail(const std::vector<std::string>& argv, const ChildOptions& options = {})
{
    const ChildRun run = runChild(argv, options);
    if (!run.started || run.exitCode != 0)
        fail(QStringLiteral("%1 failed (exit status %2)")
                 .arg(QString::fromStdString(argv.front()))
                 .arg(run.exitCode));
    return run;
}

// The page count printed by one bare run of the tool, without the line end.
QString barePageCount(const std::string& tool, const std::string& file)
{
    ChildOptions options;
    options.captureOutput = true;
    const ChildRun run = runChild({tool, "--show-npages", file}, options);
    if (!run.started)
        fail(QStringLiteral("cannot start %1").arg(QString::fromStdString(tool)));
    return QString::fromStdString(run.output).trimmed();
}

// A figure whose samples were collected beside another's also got the warm-up round's.
void dropWarmUp(Comparison* samples)
{
    samples->program.erase(samples->program.begin());
    samples->baseline.erase(samples->baseline.begin());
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
    interleave(rounds(setup, 15, 5), program, baseline, &figure.samples);
    figure.note = QStringLiteral("Each sample is the mean of %1 queries.").arg(batch);
    return {figure};
}

QVector<Figure> splitFigure(const Setup& setup)
{
    const QString sources = subFolder(setup, QStringLiteral("split"));
    const QString programOut = subFolder(setup, QStringLiteral("split/program"));
    const QString baselineOut = subFolder(setup, QStringLiteral("split/baseline"));
    const QString source = writeFixture(sources, QStringLiteral("source.pdf"), splitSourcePages);

    SplitJob job;
    job.everyN = true;
    job.pagesPerFile = 1;
    job.pageCount = splitSourcePages;
    job.sourcePath = source;
    job.outputPrefix = splitOutputPrefix(programOut, source);
    const PdfTool tool(setup.qpdf);

    // The split job as the window starts it: a worker thread with its own reporter.
    auto program = [&] {
        clearFolder(programOut);
        int failedRuns = -1;
        const Sample sample = timed([&] {
            BackgroundJobs::instance().start([job, tool, &failedRuns] {
                JobReporter reporter;
                QObject::connect(
                    &reporter, &JobReporter::splitFinished,
                    [&failedRuns](int failed, const QString&) { failedRuns = failed; });
                threadSplit(job, tool, reporter);
            });
            BackgroundJobs::instance().waitForAll();
        });
        if (failedRuns != 0 || fileCount(programOut) != splitSourcePages)
            fail(QStringLiteral("the split job failed (%1 failed runs)").arg(failedRuns));
        return sample;
    };
    // The same command lines, one after the other, from a shell loop.
    const std::string loop =
        "i=1; while [ \"$i\" -le \"$3\" ]; do "
        "\"$0\" --empty --pages \"$1\" \"$i\" -- \"$2/source_$i.pdf\" || exit 1; "
        "i=$((i + 1)); done";
    const std::vector<std::string> shellRun = {"/bin/sh",
                                               "-c",
                                               loop,
                                               local(setup.qpdf),
                                               local(source),
                                               local(baselineOut),
                                               std::to_string(splitSourcePages)};
    auto baseline = [&] {
        clearFolder(baselineOut);
        const Sample sample = timed([&] { runOrFail(shellRun); });
        if (fileCount(baselineOut) != splitSourcePages)
            fail(QStringLiteral("the shell loop wrote %1 files").arg(fileCount(baselineOut)));
        return sample;
    };

    Figure figure;
    figure.number = QStringLiteral("2");
    figure.title = QStringLiteral("Split of a %1-page file, every page").arg(splitSourcePages);
    figure.programSide = QStringLiteral("`threadSplit` on a worker thread");
    figure.baselineSide = QStringLiteral("%1 qpdf runs in a `sh` loop").arg(splitSourcePages);
    figure.unit = QStringLiteral("ms");
    figure.target = 1.05;
    interleave(rounds(setup, 5, 3), program, baseline, &figure.samples, WarmUp::No);
    return {figure};
}

QVector<Figure> mergeFigure(const Setup& setup)
{
    const QString sources = subFolder(setup, QStringLiteral("merge"));
    const QString programOut = subFolder(setup, QStringLiteral("merge/program"));
    const QString baselineOut = subFolder(setup, QStringLiteral("merge/baseline"));
    QVector<MergeRow> rows;
    std::vector<std::string> command = {local(setup.qpdf), "--empty", "--pages"};
    for (int i = 1; i <= mergeSourceFiles; ++i) {
        const QString name = QString::asprintf("part%03d.pdf", i);
        const QString path = writeFixture(sources, name, pagesPerMergeSource);
        rows.append({path, QStringLiteral("All Pages"), false});
        command.insert(command.end(), {local(path), "1-z"});
    }
    const QString baselineOutput = QDir(baselineOut).filePath(QStringLiteral("merged.pdf"));
    command.insert(command.end(), {"--", local(baselineOutput)});
    const PdfTool tool(setup.qpdf);

    // From the table's rows to the finished file, as the merge job does it.
    auto program = [&] {
        clearFolder(programOut);
        bool succeeded = false;
        const Sample sample = timed([&] {
            const MergeList list = mergeJobList(rows);
            const QString output = mergeOutputPath(programOut, QDateTime::currentDateTime(), list);
            // The merge run alone: the bookmark step has a figure of its own (6).
            BackgroundJobs::instance().start([tool, list, output, &succeeded] {
                succeeded = mergeIntoPlace(tool, list, output).succeeded;
            });
            BackgroundJobs::instance().waitForAll();
        });
        if (!succeeded)
            fail(QStringLiteral("the merge job failed"));
        return sample;
    };
    auto baseline = [&] {
        clearFolder(baselineOut);
        const Sample sample = timed([&] { runOrFail(command); });
        if (!QFileInfo(baselineOutput).isFile())
            fail(QStringLiteral("the bare merge wrote no file"));
        return sample;
    };

    Figure figure;
    figure.number = QStringLiteral("3");
    figure.title = QStringLiteral("Merge of %1 files of %2 pages")
                       .arg(mergeSourceFiles)
                       .arg(pagesPerMergeSource);
    figure.programSide = QStringLiteral("`mergeJobList` + `mergeIntoPlace` on a worker thread");
    figure.baselineSide = QStringLiteral("the one qpdf command by posix_spawn + wait4");
    figure.unit = QStringLiteral("ms");
    figure.target = 1.05;
    interleave(rounds(setup, 15, 5), program, baseline, &figure.samples);
    return {figure};
}

QVector<Figure> startUpFigures(const Setup& setup)
{
    ChildOptions options;
    options.environment = {"QT_QPA_PLATFORM=offscreen",
                           "HOME=" + local(subFolder(setup, QStringLiteral("home")))};
    Figure time;
    Figure memory;
    auto sampleOf = [&](const QString& program, std::vector<Sample>* peaks) {
        const ChildRun run = runOrFail({local(program)}, options);
        peaks->push_back({double(run.peakRssKb)});
        return Sample{run.wallMs, run.cpuMs};
    };
    interleave(
        rounds(setup, 15, 5),
        [&] { return sampleOf(setup.firstFrameWindow, &memory.samples.program); },
        [&] { return sampleOf(setup.firstFrameEmpty, &memory.samples.baseline); }, &time.samples);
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
    // Every row names a real file, as getAttrs reads its size; the stand-in never opens it.
    const QString model = writeFixture(folder, QStringLiteral("row0001.pdf"), 12);
    for (int i = 2; i <= listedRows; ++i)
        QFile::copy(model, QDir(folder).filePath(QString::asprintf("row%04d.pdf", i)));
    const QString answer = QDir(folder).filePath(QStringLiteral("answer.txt"));
    QFile answerFile(answer);
    if (!answerFile.open(QIODevice::WriteOnly) || answerFile.write("12\n") != 3)
        fail(QStringLiteral("cannot write %1").arg(answer));
    answerFile.close();

    // The stand-in prints the answer file on every run, the program's and the baseline's.
    ChildOptions options;
    options.captureOutput = true;
    options.environment = {"QT_QPA_PLATFORM=offscreen",
                           "HOME=" + local(subFolder(setup, QStringLiteral("home"))),
                           "FAKE_QPDF_STDOUT_FILE=" + local(answer)};
    // The program prints the wall and CPU milliseconds of the listing and the rows listed.
    auto listRows = [&](int count, std::vector<Sample>* peaks) {
        const ChildRun run = runOrFail({local(setup.mergeListRows), local(setup.fakeTool),
                                        local(folder), std::to_string(count)},
                                       options);
        const QStringList printed =
            QString::fromStdString(run.output).trimmed().split(QLatin1Char(' '));
        if (printed.size() != 4 || printed.at(3).toInt() != count)
            fail(QStringLiteral("the merge list printed \"%1\" for %2 rows")
                     .arg(QString::fromStdString(run.output).trimmed())
                     .arg(count));
        peaks->push_back({double(run.peakRssKb)});
        return Sample{printed.at(0).toDouble(), printed.at(1).toDouble(), printed.at(2).toDouble()};
    };
    ChildOptions bareOptions;
    bareOptions.captureOutput = true;
    bareOptions.environment = {"FAKE_QPDF_STDOUT_FILE=" + local(answer)};
    const std::string bareTool = local(setup.fakeTool);
    const std::string bareFile = local(model);
    auto bareQueries = [&] {
        return timed([&] {
            for (int i = 0; i < listedRows * queriesPerListedRow; ++i)
                if (runChild({bareTool, "--show-npages", bareFile}, bareOptions).output != "12\n")
                    fail(QStringLiteral("the stand-in tool did not answer"));
        });
    };

    Figure time;
    Figure memory;
    interleave(
        rounds(setup, 3, 1), [&] { return listRows(listedRows, &memory.samples.program); },
        [&] {
            listRows(0, &memory.samples.baseline);
            return bareQueries();
        },
        &time.samples, WarmUp::No);

    time.number = QStringLiteral("5a");
    time.title = QStringLiteral("Listing %L1 rows in the merge list").arg(listedRows);
    time.programSide = QStringLiteral("`OnAdd` with %L1 paths, until painted").arg(listedRows);
    time.baselineSide =
        QStringLiteral("%L1 bare runs of the stand-in tool").arg(listedRows * queriesPerListedRow);
    time.unit = QStringLiteral("ms");
    time.note = QStringLiteral("%1 ms per row, of which %2 ms are the two bare tool runs.")
                    .arg(time.samples.programMedian() / listedRows, 0, 'f', 2)
                    .arg(time.samples.baselineMedian() / listedRows, 0, 'f', 2);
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

} // namespace bench
