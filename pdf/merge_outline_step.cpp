#include "pdf/merge_outline_step.h"

#include "pdf/common.h"
#include "pdf/job_folders.h"
#include "pdf/job_stop.h"
#include "pdf/merge_ahead.h"
#include "pdf/outline.h"
#include "pdf/outline_queries.h"
#include "pdf/output_files.h"
#include "pdf/tool_commands.h"
#include "pdf/written_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The limits of one query of the bookmark step.
QueryLimits queryLimitsOf(const BookmarkLimits& limits)
{
    QueryLimits bounds;
    bounds.memoryLimitBytes = limits.memoryLimitBytes;
    bounds.timeLimitMs = limits.timeLimitMs;
    return bounds;
}

// The sources' bookmark queries: per distinct file the outline (unless the merge click's
// check read it), the page list only when bookmarks name page objects, a page count only
// when no check gave one and a range runs to the last page. They start before the merge run so
// that they run beside it, on one thread fewer than there are cores (the merge run, the longest
// of all, keeps a core to itself); the job's own thread joins them after the merge run.
class SourceQueries
{
public:
    SourceQueries(const PdfTool& tool, const MergeList& sources, const BookmarkLimits& limits)
        : m_tool(tool), m_sources(sources), m_limits(limits),
          m_parallel(limits.parallelRuns > 0 ? limits.parallelRuns
                                             : QueryBudget::machine().parallelQueries()),
          m_stop(tool.stop())
    {
        for (const MergeSource& source : sources)
            if (!m_paths.contains(source.path))
                m_paths << source.path;
        m_answers.resize(size_t(m_paths.size()));
    }

    ~SourceQueries() { stop(); }

    void start()
    {
        const int threads = qMin(m_paths.size(), qMax(1, m_parallel - 1));
        m_pool.setMaxThreadCount(qMax(1, threads));
        for (int i = 0; i < threads; ++i)
            m_pool.start([this] { queryNext(); });
    }

    // Takes no further source, ends the running queries' tool runs at once and waits for
    // their threads.
    void stop()
    {
        m_stop.stop();
        joinThreads();
    }

    // This thread helps with the sources still waiting, then waits for the others.
    void finish()
    {
        queryNext();
        joinThreads();
    }

    const OutlineAnswer& answerOf(const QString& path) const
    {
        return m_answers[size_t(m_paths.indexOf(path))];
    }

    QStringList unreadable() const
    {
        QStringList paths;
        for (int index = 0; index < m_paths.size(); ++index)
            if (!m_answers[size_t(index)].readable)
                paths << m_paths.at(index);
        return paths;
    }

    // Why each unreadable source's bookmarks could not be read, in plain words, in the
    // order of unreadable().
    QStringList failures() const
    {
        QStringList reasons;
        for (int index = 0; index < m_paths.size(); ++index)
            if (!m_answers[size_t(index)].readable)
                reasons << reasonText(m_paths.at(index), m_answers[size_t(index)]);
        return reasons;
    }

    // How many queries may run at once.
    int parallelRuns() const { return m_parallel; }

private:
    void joinThreads() { m_pool.waitForDone(); }

    QString reasonText(const QString& path, const OutlineAnswer& answer) const
    {
        const QString name = QFileInfo(path).fileName();
        switch (answer.limitHit) {
        case QueryLimitHit::Memory:
            return QCoreApplication::translate(
                       "MergeJob",
                       "%1: reading its bookmarks needed more than the %2 MiB of memory a "
                       "query may take.")
                .arg(name)
                .arg(m_limits.memoryLimitBytes / (1024 * 1024));
        case QueryLimitHit::Time:
            return QCoreApplication::translate(
                       "MergeJob", "%1: reading its bookmarks took longer than %2 seconds.")
                .arg(name)
                .arg(m_limits.timeLimitMs / 1000);
        case QueryLimitHit::None:
            break;
        }
        return QCoreApplication::translate("MergeJob", "%1: its bookmarks could not be read (%2).")
            .arg(name, answer.failure);
    }

    QueryLimits queryLimits() const
    {
        QueryLimits bounds = queryLimitsOf(m_limits);
        bounds.stop = &m_stop;
        return bounds;
    }

    // Takes the next source that nobody queries yet, until none is left.
    void queryNext()
    {
        for (size_t index = m_next++; index < m_answers.size() && !m_stop.isStopped();
             index = m_next++)
            ask(m_paths.at(int(index)), &m_answers[index]);
    }

    void ask(const QString& path, OutlineAnswer* answer) const
    {
        const int checked = checkedPageCount(path);
        const std::shared_ptr<const OutlineAnswer> checkedOutline = checkedOutlineOf(path);
        OutlineAnswer& read = *answer;
        if (checkedOutline && checked >= 0)
            read = *checkedOutline;
        else
            read = readSourceOutline(m_tool, path, queryLimits(),
                                     checked < 0 && rangeNeedsCount(path), checked);
        if (checked >= 0)
            read.pageCount = checked;
        // Without its outline a source still takes its place; where its range runs to
        // its last page, that page's number is needed all the same.
        if (read.pageCount < 0 && !m_stop.isStopped() && rangeNeedsCount(path))
            read.pageCount = queryPageCount(m_tool, path, queryLimits());
    }

    // What the merge's check read of the file for this step, when it read it for every
    // entry of the file.
    std::shared_ptr<const OutlineAnswer> checkedOutlineOf(const QString& path) const
    {
        std::shared_ptr<const OutlineAnswer> outline;
        for (const MergeSource& source : m_sources) {
            if (source.path != path)
                continue;
            if (!source.checkedOutline)
                return nullptr;
            outline = source.checkedOutline;
        }
        return outline;
    }

    // The count the merge's check found, when every entry of the file carries the same.
    int checkedPageCount(const QString& path) const
    {
        int count = -1;
        for (const MergeSource& source : m_sources) {
            if (source.path != path)
                continue;
            if (source.pageCount < 0 || (count >= 0 && count != source.pageCount))
                return -1;
            count = source.pageCount;
        }
        return count;
    }

    bool rangeNeedsCount(const QString& path) const
    {
        for (const MergeSource& source : m_sources)
            if (source.path == path && source.range.contains(QLatin1Char('z')))
                return true;
        return false;
    }

    const PdfTool& m_tool;
    const MergeList& m_sources;
    const BookmarkLimits m_limits;
    const int m_parallel;
    QStringList m_paths;
    // A pool of its own: its size keeps a core free for the merge run, and the wait is for
    // these queries only.
    QThreadPool m_pool;
    std::atomic<size_t> m_next{0};
    // Ends the queries when the merge no longer needs them; set with the job's own switch,
    // which the adapter carries.
    JobStop m_stop;
    // Written by the query threads, one element each: a std::vector never shares its data.
    std::vector<OutlineAnswer> m_answers;
};

// Each source's pages and bookmarks as the outline places them; false when the plan does
// not describe exactly the merged document.
bool placeSources(const SourceQueries& queries, const MergeList& sources,
                  const outline::MergedFile& merged, QVector<outline::PlacedSource>* placed,
                  QString* failure)
{
    int mergedPages = 0;
    for (const MergeSource& source : sources) {
        const OutlineAnswer& answer = queries.answerOf(source.path);
        // Without a known count, a range that does not run to the last page is read
        // with its own highest number as the bound: the merge run took every page it
        // names. (The merged document's page count is no bound: a range such as 11-16
        // alone makes a merged file of 6 pages.)
        int pageCount = answer.pageCount;
        if (pageCount < 0)
            pageCount = highestPageNumber(source.range);
        outline::PlacedSource entry;
        entry.title = outline::entryTitle(source.path);
        entry.pages = expandPageRange(source.range, pageCount);
        if (entry.pages.isEmpty()) {
            *failure = QStringLiteral("the pages of %1 are not known").arg(source.path);
            return false;
        }
        if (answer.readable)
            entry.bookmarks = answer.outline.bookmarks;
        mergedPages += entry.pages.size();
        placed->append(entry);
    }
    if (mergedPages != merged.pageObjects.size()) {
        *failure = QStringLiteral("the merged document has %1 pages, the sources gave %2")
                       .arg(merged.pageObjects.size())
                       .arg(mergedPages);
        return false;
    }
    return true;
}

// Writes the tool's JSON update that adds the outline to the merged document.
bool writeOutlineUpdate(const QVector<outline::PlacedSource>& placed,
                        const outline::MergedFile& merged, const QString& updatePath,
                        QString* failure)
{
    const QByteArray update = outline::outlineUpdate(outline::planOutline(placed), merged, failure);
    if (update.isEmpty())
        return false;
    QFile file(updatePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        file.write(update) != update.size() || !file.flush()) {
        *failure = QStringLiteral("the outline update could not be written: ") + file.errorString();
        return false;
    }
    return true;
}

// The tool's percentages as the writing stage's progress.
WriteProgress writingProgress(const MergeProgress& progress)
{
    if (!progress)
        return {};
    return [progress](int percent) { progress(MergeStage::Writing, percent); };
}

// A stopped job makes no further run: no second attempt, no plain merge after it.
BookmarkedMerge stoppedMerge(JobResult result)
{
    if (!result.stopped)
        result = PdfTool::stoppedJob();
    result.succeeded = false;
    return {result, {}};
}

} // namespace

BookmarkedMerge mergeKeepingBookmarks(const PdfTool& tool, const MergeList& sources,
                                      const QString& outfile, const BookmarkLimits& limits,
                                      const MergeProgress& progress, MergeRunAhead* ahead)
{
    const auto tell = [&progress](MergeStage stage) {
        if (progress)
            progress(stage, -1);
    };
    tell(MergeStage::Reading);
    SourceQueries queries(tool, sources, limits);
    queries.start();
    // Private to this user, on the output's file system, removed with everything in it
    // when the job ends (also when it was stopped: on the job's thread, never the
    // window's); a killed run's is removed by a later one.
    // The plain merge run, as the user would make it, into the private folder: the
    // merged file holds what it holds, and the outline only adds to it. Started at the
    // click when the run there is this one.
    MergeRunAhead::Run plain;
    if (!ahead || !ahead->takeOver(tool, sources, outfile, &plain)) {
        if (tool.isStopped()) {
            queries.stop();
            return stoppedMerge(JobResult());
        }
        plain.folder =
            std::make_unique<JobFolder>(QFileInfo(outfile).absolutePath(), JobFolderKind::Merge);
        if (!plain.folder->isValid()) {
            queries.stop();
            return {privateFolderFailure(outfile, *plain.folder), {}};
        }
        plain.mergedPath = plain.folder->filePath(QStringLiteral("plain-merge.pdf"));
        plain.result =
            tool.jobRun(mergeCommand(tool.toolPath(), tool.passwords(), sources, plain.mergedPath),
                        plain.mergedPath);
    }
    const JobFolder& work = *plain.folder;
    const QString& mergedPath = plain.mergedPath;
    const JobResult& mergeRun = plain.result;
    if (tool.isStopped()) {
        queries.stop();
        return stoppedMerge(mergeRun);
    }
    if (!mergeRun.succeeded) {
        queries.stop();
        return {mergeRun, {}};
    }

    // The merged file is read once the last source queries are done: its three queries
    // then go side by side within the query budget, where it allows three at once.
    tell(MergeStage::Bookmarks);
    queries.finish();
    outline::MergedFile merged;
    QString failure;
    const bool fileRead =
        !tool.isStopped() && readWrittenFile(tool, mergedPath, queryLimitsOf(limits),
                                             queries.parallelRuns() >= 3, &merged, &failure);
    if (tool.isStopped())
        return stoppedMerge(JobResult());

    BookmarkedMerge merge;
    QVector<outline::PlacedSource> placed;
    const QString updatePath = QDir(work.path()).filePath(QStringLiteral("outline.json"));
    const bool outlineReady = fileRead &&
                              placeSources(queries, sources, merged, &placed, &failure) &&
                              writeOutlineUpdate(placed, merged, updatePath, &failure);
    merge.bookmarks.unreadable = queries.unreadable();
    merge.bookmarks.reasons = queries.failures();
    if (outlineReady) {
        // Only the outline's objects and the catalog change; the file's version, the
        // catalog's other entries and every other object stay as the merge run wrote them.
        merge.result = writeIntoPlace(
            tool,
            [&](const QString& partPath) {
                return toolCommand(plainArguments(
                    updatePdfArguments(tool.toolPath(), mergedPath, updatePath, partPath)));
            },
            outfile, work.path(), writingProgress(progress));
        merge.bookmarks.kept = merge.result.succeeded;
        if (merge.result.succeeded)
            return merge;
        if (tool.isStopped())
            return stoppedMerge(merge.result);
        failure = merge.result.firstError;
    }
    if (tool.isStopped())
        return stoppedMerge(JobResult());
    // The merged file without the outline, as it stands.
    tell(MergeStage::Writing);
    merge.bookmarks.failure = failure;
    merge.result = placeWrittenFile(mergeRun, mergedPath, outfile);
    return merge;
}

QString bookmarkDetails(const BookmarkOutcome& outcome)
{
    QStringList lines = outcome.reasons;
    if (!outcome.kept && !outcome.failure.isEmpty())
        lines.prepend(QCoreApplication::translate("MergeJob", "The outline could not be added: %1.")
                          .arg(outcome.failure));
    return lines.join(QLatin1Char('\n'));
}

QString bookmarkNote(const BookmarkOutcome& outcome)
{
    if (!outcome.kept)
        return QCoreApplication::translate("MergeJob", "The bookmarks could not be kept.");
    if (outcome.unreadable.isEmpty())
        return QString();
    QStringList names;
    for (const QString& path : outcome.unreadable)
        names << QFileInfo(path).fileName();
    return QCoreApplication::translate("MergeJob", "The bookmarks of %1 could not be kept.")
        .arg(names.join(QStringLiteral(", ")));
}
