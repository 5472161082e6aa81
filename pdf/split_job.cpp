#include "pdf/split_job.h"

#include "pdf/job_folders.h"
#include "pdf/job_outcome.h"
#include "pdf/job_reporter.h"
#include "pdf/pdf_tool.h"
#include "pdf/tool_commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QStringList>

namespace {

const int complete = 100;
// How often a one-pass split looks for files the tool has completed. The tool's end is
// noticed at once; this only sets how soon a finished file is moved and reported. Ten
// times a second keeps the bar moving; looking more often only takes processor time from
// the tool on a busy machine (the benchmark's figure 2 showed it).
const int onePassPollIntervalMs = 100;

// Truncation of (done / total) * 100 in double precision, in that order: the chunk that
// starts at page 29 of 100 reports 28, as 0.29 * 100 is a little below 29.
int percent(long long done, long long total)
{
    return static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 100.0);
}

// A single page is written alone only when every chunk holds one page; otherwise both
// ends are named, also for a last chunk of one page ("5-5").
QString everyNRange(long long first, long long last, int pagesPerFile)
{
    if (pagesPerFile == 1)
        return QString::number(first);
    return QString::number(first) + QLatin1Char('-') + QString::number(last);
}

} // namespace

SplitPlan everyNPlan(int pageCount, int pagesPerFile)
{
    SplitPlan plan;
    if (pagesPerFile < 1 || pageCount < 1)
        return plan;
    // 64-bit steps, so the page after the last chunk cannot overflow for any int input.
    for (long long first = 1; first <= pageCount; first += pagesPerFile) {
        const long long fullLast = first + pagesPerFile - 1;
        const bool isLast = fullLast >= pageCount;
        SplitChunk chunk;
        chunk.range = everyNRange(first, isLast ? pageCount : fullLast, pagesPerFile);
        chunk.progressAfter.append(percent(first, pageCount));
        if (isLast)
            chunk.progressAfter.append(complete);
        plan.append(chunk);
    }
    return plan;
}

SplitPlan specifiedPlan(const QString& pages)
{
    const QStringList items = pages.split(QLatin1Char(','));
    SplitPlan plan;
    for (int i = 0; i < items.size(); ++i)
        plan.append({items.at(i), {percent(i, items.size())}});
    plan.last().progressAfter.append(complete);
    return plan;
}

SplitPlan splitPlan(const SplitJob& job)
{
    return job.everyN ? everyNPlan(job.pageCount, job.pagesPerFile) : specifiedPlan(job.pages);
}

QString splitBaseName(const QString& sourcePath)
{
    int lastSeparator = sourcePath.lastIndexOf(QLatin1Char('/'));
#ifdef Q_OS_WIN
    lastSeparator = qMax(lastSeparator, sourcePath.lastIndexOf(QLatin1Char('\\')));
#endif
    QString baseName = sourcePath.mid(lastSeparator + 1);
    baseName.chop(4);
    return baseName;
}

QString splitOutputPrefix(const QString& outputFolder, const QString& sourcePath)
{
    return outputFolder + QLatin1Char('/') + splitBaseName(sourcePath);
}

QString splitOutputPath(const QString& outputPrefix, const QString& range)
{
    return outputPrefix + QLatin1Char('_') + range + QStringLiteral(".pdf");
}

QStringList splitOutputPaths(const SplitJob& job)
{
    QStringList paths;
    for (const SplitChunk& chunk : splitPlan(job))
        paths << splitOutputPath(job.outputPrefix, chunk.range);
    return paths;
}

QString splitOutputFolder(const QString& outputPrefix)
{
    return outputPrefix.left(outputPrefix.lastIndexOf(QLatin1Char('/')));
}

namespace {

QString chunkNotMoved(const QString& range, const QString& reason)
{
    return QCoreApplication::translate("SplitJob",
                                       "the file for pages %1 cannot be moved into place: %2")
        .arg(range, reason);
}

// Where the file for a chunk's pages goes once the tool has written it at partPath.
PartFilePlace chunkPlace(const SplitJob& job, const QString& range, const QString& partPath)
{
    return {partPath, splitOutputPath(job.outputPrefix, range), job.existing,
            [range](const QString& reason) { return chunkNotMoved(range, reason); }};
}

// The first and last page of a file the tool named after the output pattern: the
// zero-padded page range in place of "%d", one number for a single page ("07") or both
// ends ("05-08", also "09-09"). False for any other name.
bool toolFilePages(const QString& name, long long* first, long long* last)
{
    const QString pattern = splitPagesOutputPattern();
    const int marker = pattern.indexOf(QStringLiteral("%d"));
    const QString before = pattern.left(marker);
    const QString after = pattern.mid(marker + 2);
    if (!name.startsWith(before) || !name.endsWith(after) ||
        name.size() <= before.size() + after.size())
        return false;
    const QStringList numbers =
        name.mid(before.size(), name.size() - before.size() - after.size()).split('-');
    if (numbers.size() > 2)
        return false;
    bool ok = true;
    for (const QString& number : numbers) {
        for (const QChar c : number)
            ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        ok = ok && !number.isEmpty();
    }
    if (!ok)
        return false;
    *first = numbers.first().toLongLong(&ok);
    if (!ok)
        return false;
    *last = numbers.last().toLongLong(&ok);
    return ok;
}

// Moves the files of a one-pass split from the tool's folder to their output names as
// the tool completes them, in the order of the chunks, and reports each one's progress.
// A file counts as complete once the tool has begun a later one (it writes them one
// after the other), or when the run ended with success.
class OnePassPlacement
{
public:
    OnePassPlacement(const SplitJob& job, const SplitPlan& plan, QString toolFolder,
                     const PdfTool& tool, JobReporter& reporter)
        : m_job(job), m_plan(plan), m_toolFolder(std::move(toolFolder)), m_tool(tool),
          m_reporter(reporter)
    {
        emit m_reporter.splitFilesDone(0, m_plan.size());
    }

    // While the tool runs.
    void placeCompleted()
    {
        const QMap<int, QString> files = toolFiles();
        if (!files.isEmpty())
            placeUpTo(files.lastKey(), files, false);
    }

    // After the run. Everything not in place then is counted as not written.
    void finish(const JobResult& run)
    {
        // Stopped: what is in place stays, nothing more is moved; the rest goes with the
        // private folder, each file named as not written.
        if (run.stopped || m_tool.isStopped()) {
            m_outcome.cancelled = true;
            for (; m_next < m_plan.size(); ++m_next)
                countNotWritten(PdfTool::stoppedJob().firstError);
            reportEnd();
            return;
        }
        const QMap<int, QString> files = toolFiles();
        if (run.succeeded) {
            placeUpTo(m_plan.size(), files, true);
        } else if (!files.isEmpty()) {
            // The tool stopped while writing its last file, or right after it.
            placeUpTo(files.lastKey(), files, true);
        }
        for (; m_next < m_plan.size(); ++m_next)
            countNotWritten(run.succeeded ? missingFileReason(m_next) : run.firstError);
        // All files came from this one run: its report is the details of any failure.
        if (!m_outcome.notWritten.isEmpty())
            m_outcome.errorDetails = run.errorOutput;
        reportEnd();
    }

    // The tool could not be run at all.
    void fail(const QString& reason)
    {
        for (; m_next < m_plan.size(); ++m_next)
            countNotWritten(reason);
        reportEnd();
    }

private:
    int lastChunk() const { return m_plan.size() - 1; }
    long long firstPage(int chunk) const
    {
        return 1 + static_cast<long long>(chunk) * m_job.pagesPerFile;
    }
    long long lastPage(int chunk) const
    {
        return qMin<long long>(firstPage(chunk) + m_job.pagesPerFile - 1, m_job.pageCount);
    }

    // The files in the tool's folder that belong to a chunk, by the pages their names
    // give, keyed by the chunk's index.
    QMap<int, QString> toolFiles() const
    {
        QMap<int, QString> files;
        const QStringList names =
            QDir(m_toolFolder).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
        for (const QString& name : names) {
            long long first = 0;
            long long last = 0;
            if (!toolFilePages(name, &first, &last) || first < 1 ||
                (first - 1) % m_job.pagesPerFile != 0)
                continue;
            const long long chunk = (first - 1) / m_job.pagesPerFile;
            if (chunk < m_plan.size() && last == lastPage(int(chunk)))
                files.insert(int(chunk), name);
        }
        return files;
    }

    // Decides the chunks before end in order: moves each one's file, or counts it as not
    // written.
    void placeUpTo(int end, const QMap<int, QString>& files, bool runEnded)
    {
        for (; m_next < end; ++m_next) {
            // A file finished after the job was stopped is not put in place.
            if (m_tool.isStopped())
                return;
            const QString name = files.value(m_next);
            // While the tool adds files, a listing of the folder may miss one (readdir
            // need not show entries added meanwhile): only after the run is a file
            // missing from the listing really missing.
            if (name.isEmpty() && !runEnded)
                return;
            if (name.isEmpty()) {
                countNotWritten(missingFileReason(m_next));
                continue;
            }
            const QString from = QDir(m_toolFolder).filePath(name);
            const QString range = m_plan.at(m_next).range;
            if (QFileInfo(from).size() == 0) {
                countNotWritten(QCoreApplication::translate(
                                    "SplitJob", "the PDF tool wrote an empty file for pages %1")
                                    .arg(range));
                continue;
            }
            const QString to = splitOutputPath(m_job.outputPrefix, range);
            QString placed;
            QString error;
            if (!placeOutputFile(from, to, m_job.existing, &placed, &error)) {
                countNotWritten(chunkNotMoved(range, error));
                continue;
            }
            m_outcome.outputFiles << placed;
            emit m_reporter.splitFilesDone(m_outcome.outputFiles.size(), m_plan.size());
            if (m_next == lastChunk())
                m_lastPlaced = true;
            else
                reportProgress(m_plan.at(m_next).progressAfter);
        }
    }

    QString missingFileReason(int chunk) const
    {
        return QCoreApplication::translate("SplitJob", "the PDF tool wrote no file for pages %1")
            .arg(m_plan.at(chunk).range);
    }

    // The file of chunk m_next is not written.
    void countNotWritten(const QString& reason)
    {
        m_outcome.notWritten.append(
            {splitOutputPath(m_job.outputPrefix, m_plan.at(m_next).range), reason});
    }

    void reportProgress(const QVector<int>& values)
    {
        for (int value : values)
            emit m_reporter.splitThread(value);
    }

    // The outcome goes out before the final progress, so the window has it at hand when
    // the job ends at 100. The last file's own value is sent only when it was written.
    void reportEnd()
    {
        m_outcome.succeeded = m_outcome.notWritten.isEmpty() && !m_outcome.cancelled;
        emit m_reporter.splitOutcome(m_outcome);
        if (m_lastPlaced)
            reportProgress(m_plan.at(lastChunk()).progressAfter);
        else
            emit m_reporter.splitThread(complete);
    }

    const SplitJob& m_job;
    const SplitPlan m_plan;
    const QString m_toolFolder;
    const PdfTool& m_tool;
    JobReporter& m_reporter;
    int m_next = 0;
    // The files placed so far and those not written, with the first reason.
    JobOutcome m_outcome;
    bool m_lastPlaced = false;
};

void splitEveryNInOnePass(const SplitJob& job, const SplitPlan& plan, const PdfTool& tool,
                          JobReporter& reporter)
{
    const QString outputFolder = splitOutputFolder(job.outputPrefix);
    // Removed with everything in it when the job ends, whatever happened.
    const JobFolder toolFolder(outputFolder, JobFolderKind::Split);
    OnePassPlacement placement(job, plan, toolFolder.path(), tool, reporter);
    if (!toolFolder.isValid()) {
        placement.fail(splitFolderFailure(outputFolder, toolFolder));
        return;
    }
    const JobResult run = tool.splitPagesRun(
        job.sourcePath, job.pagesPerFile, toolFolder.path(),
        [&placement] { placement.placeCompleted(); }, onePassPollIntervalMs);
    placement.finish(run);
}

// One chunk's run into the job's private folder, its file then moved to the output name:
// nothing of an unfinished run stands under a result's name, and a link planted at the name
// is never written through.
JobResult splitChunkIntoPlace(const SplitJob& job, const PdfTool& tool, const JobFolder& work,
                              int index, const QString& range, QString* placed)
{
    JobResult result;
    if (!work.isValid()) {
        result.firstError = splitFolderFailure(splitOutputFolder(job.outputPrefix), work);
        return result;
    }
    const QString partPath = work.filePath(QStringLiteral("part-%1.pdf").arg(index + 1));
    return runIntoPlace(
        tool,
        [&](const QString& path) {
            return splitCommand(tool.toolPath(), tool.passwords(), job.sourcePath, path, range);
        },
        chunkPlace(job, range, partPath), placed);
}

void splitOneRunPerChunk(const SplitJob& job, const SplitPlan& plan, const PdfTool& tool,
                         JobReporter& reporter)
{
    // Removed with everything in it when the job ends, whatever happened.
    const JobFolder work(splitOutputFolder(job.outputPrefix), JobFolderKind::Split);
    JobOutcome outcome;
    // Stopped: the files written so far stay, no further run starts; the run that was
    // killed removed what it had begun. The chunks from the stopped one on are named as
    // not written.
    const auto endCancelled = [&](int stoppedChunk) {
        outcome.cancelled = true;
        for (int i = stoppedChunk; i < plan.size(); ++i)
            outcome.notWritten.append({splitOutputPath(job.outputPrefix, plan.at(i).range),
                                       PdfTool::stoppedJob().firstError});
        emit reporter.splitOutcome(outcome);
        emit reporter.splitThread(complete);
    };
    emit reporter.splitFilesDone(0, plan.size());
    for (int i = 0; i < plan.size(); ++i) {
        if (tool.isStopped())
            return endCancelled(i);
        const SplitChunk& chunk = plan.at(i);
        QString placed;
        const JobResult result = splitChunkIntoPlace(job, tool, work, i, chunk.range, &placed);
        if (result.succeeded) {
            outcome.outputFiles << placed;
            emit reporter.splitFilesDone(outcome.outputFiles.size(), plan.size());
        } else if (result.stopped) {
            return endCancelled(i);
        } else {
            // The outcome quotes the first failure; its details are that run's report.
            if (outcome.notWritten.isEmpty())
                outcome.errorDetails = result.errorOutput;
            outcome.notWritten.append(
                {splitOutputPath(job.outputPrefix, chunk.range), result.firstError});
        }
        // The outcome goes out before the final progress, so the window has it at hand
        // when the job ends at 100.
        if (i == plan.size() - 1) {
            outcome.succeeded = outcome.notWritten.isEmpty();
            emit reporter.splitOutcome(outcome);
        }
        for (int value : chunk.progressAfter)
            emit reporter.splitThread(value);
    }
}

} // namespace

void threadSplit(const SplitJob& job, const PdfTool& tool, JobReporter& reporter)
{
    emit reporter.signalBtnIsEnable(false);
    // The window starts only jobs with at least one chunk; should one slip through, it
    // still ends at 100 so that the working controls come back.
    const SplitPlan plan = splitPlan(job);
    if (plan.isEmpty()) {
        JobOutcome nothingToWrite;
        nothingToWrite.succeeded = true;
        emit reporter.splitOutcome(nothingToWrite);
        emit reporter.splitThread(complete);
        return;
    }
    if (job.everyN)
        splitEveryNInOnePass(job, plan, tool, reporter);
    else
        splitOneRunPerChunk(job, plan, tool, reporter);
}
