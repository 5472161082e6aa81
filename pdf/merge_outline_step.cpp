#include "pdf/merge_outline_step.h"

#include "pdf/common.h"
#include "pdf/merge_plan.h"
#include "pdf/outline.h"
#include "pdf/output_files.h"
#include "pdf/tool_commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <vector>

namespace {

// Runs the tasks on up to `parallel` threads at once; returns when all have ended. A pool
// of its own rather than the global one: its size bounds the tool runs at once, and the
// wait is for these tasks only.
void runInParallel(const std::vector<std::function<void()>>& tasks, int parallel)
{
    QThreadPool pool;
    pool.setMaxThreadCount(qMax(1, parallel));
    for (const std::function<void()>& task : tasks)
        pool.start(task);
    pool.waitForDone();
}

QueryLimits queryLimits(const BookmarkLimits& limits)
{
    QueryLimits bounds;
    bounds.memoryLimitBytes = limits.memoryLimitBytes;
    bounds.timeLimitMs = limits.timeLimitMs;
    return bounds;
}

// What the queries found about one distinct source file.
struct SourceAnswer
{
    bool readable = false;
    outline::SourceOutline outline;
    // The page count from a plain page-count query, when the outline query failed.
    int fallbackPageCount = -1;
};

// The sources' bookmark queries: one per distinct file, started before the merge run so
// that they run beside it, on one thread fewer than there are cores (the merge run, the
// longest of all, keeps a core to itself); the job's own thread joins them after the
// merge run.
class SourceQueries
{
public:
    SourceQueries(const PdfTool& tool, const MergeList& sources, const BookmarkLimits& limits)
        : m_tool(tool), m_sources(sources), m_limits(limits),
          m_parallel(limits.parallelRuns > 0 ? limits.parallelRuns
                                             : QueryBudget::machine().parallelQueries())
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

    // Takes no further source and waits for the queries that run.
    void stop()
    {
        m_stop = true;
        joinThreads();
    }

    // This thread helps with the sources still waiting, then waits for the others; a
    // source whose outline could not be read is then asked what the plan still needs.
    void finish()
    {
        queryNext();
        joinThreads();
        askUnreadable();
    }

    const SourceAnswer& answerOf(const QString& path) const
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

    // The latest PDF version of the sources: the merged file declares it, as the plain
    // merge run's file does.
    QString latestPdfVersion() const
    {
        QString latest;
        for (const SourceAnswer& answer : m_answers)
            latest = outline::laterPdfVersion(latest, answer.outline.pdfVersion);
        return latest;
    }

private:
    void joinThreads() { m_pool.waitForDone(); }

    // Takes the next source that nobody queries yet, until none is left.
    void queryNext()
    {
        for (size_t index = m_next++; index < m_answers.size() && !m_stop; index = m_next++) {
            const CapturedOutput answer = m_tool.boundedQuery(
                outlineQueryCommand(m_tool.toolPath(), m_tool.passwords(), m_paths.at(int(index))),
                queryLimits(m_limits));
            QString error;
            SourceAnswer& result = m_answers[index];
            result.readable = answer.succeeded &&
                              outline::parseSourceOutline(answer.output, &result.outline, &error);
        }
    }

    // A source without a readable outline still has its top-level entry; where its range
    // runs to its last page, its page count comes from a plain page-count query. Its PDF
    // version comes from a query that does not read the outline.
    void askUnreadable()
    {
        std::vector<std::function<void()>> tasks;
        for (int index = 0; index < m_paths.size(); ++index) {
            if (m_answers[size_t(index)].readable)
                continue;
            SourceAnswer* answer = &m_answers[size_t(index)];
            const QString path = m_paths.at(index);
            tasks.emplace_back([this, answer, path] {
                const CapturedOutput version = m_tool.boundedQuery(
                    pdfVersionQueryCommand(m_tool.toolPath(), m_tool.passwords(), path),
                    queryLimits(m_limits));
                if (version.succeeded)
                    answer->outline.pdfVersion = outline::pdfVersionOf(version.output);
            });
            if (!rangeNeedsCount(path))
                continue;
            tasks.emplace_back([this, answer, path] {
                const CapturedOutput count = m_tool.boundedQuery(
                    pageCountCommand(m_tool.toolPath(), m_tool.passwords(), path),
                    queryLimits(m_limits));
                const QString text = PdfTool::pageCountText(QString::fromUtf8(count.output));
                if (count.succeeded && PdfTool::isPageCount(text))
                    answer->fallbackPageCount = text.toInt();
            });
        }
        runInParallel(tasks, m_parallel);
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
    std::atomic<bool> m_stop{false};
    // Written by the query threads, one element each: a std::vector never shares its data.
    std::vector<SourceAnswer> m_answers;
};

// Each source's pages and bookmarks as the outline places them; false when the plan does
// not describe exactly the merged document.
bool placeSources(const SourceQueries& queries, const MergeList& sources,
                  const outline::MergedFile& merged, QVector<outline::PlacedSource>* placed,
                  QString* failure)
{
    int mergedPages = 0;
    for (const MergeSource& source : sources) {
        const SourceAnswer& answer = queries.answerOf(source.path);
        // Without a known count, a range that does not run to the last page is read
        // with the merged document's page count as its bound: no source gave more.
        int pageCount = answer.readable ? answer.outline.pageCount : answer.fallbackPageCount;
        if (pageCount < 0 && !source.range.contains(QLatin1Char('z')))
            pageCount = merged.pageObjects.size();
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

bool readMergedDocument(const QString& jsonPath, outline::MergedFile* merged, QString* failure)
{
    QFile json(jsonPath);
    if (!json.open(QIODevice::ReadOnly)) {
        *failure = QStringLiteral("the merged document could not be read: ") + json.errorString();
        return false;
    }
    return outline::readMergedDocument(json, merged, failure);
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

// Reads the merged document (while the last source queries run), waits for the sources'
// answers and writes the tool's update that adds the outline; false, with the reason,
// when the outline cannot be made.
bool prepareOutline(const QString& jsonPath, SourceQueries& queries, const MergeList& sources,
                    const QString& updatePath, QString* failure)
{
    outline::MergedFile merged;
    const bool documentRead = readMergedDocument(jsonPath, &merged, failure);
    queries.finish();
    QVector<outline::PlacedSource> placed;
    return documentRead && placeSources(queries, sources, merged, &placed, failure) &&
           writeOutlineUpdate(placed, merged, updatePath, failure);
}

// The merge as it is made without bookmarks, when the way with them failed for a reason
// that is not the sources'.
BookmarkedMerge plainMerge(const PdfTool& tool, const MergeList& sources, const QString& outfile,
                           const QString& failure)
{
    BookmarkedMerge merge;
    merge.result = mergeIntoPlace(tool, sources, outfile);
    merge.bookmarks.failure = failure;
    return merge;
}

} // namespace

BookmarkedMerge mergeKeepingBookmarks(const PdfTool& tool, const MergeList& sources,
                                      const QString& outfile, const BookmarkLimits& limits)
{
    SourceQueries queries(tool, sources, limits);
    queries.start();
    // Private to this user (QTemporaryDir makes it readable by the owner only), on the
    // output's file system, removed with everything in it when the job ends.
    QTemporaryDir work(QFileInfo(outfile).absolutePath() +
                       QStringLiteral("/.quirevane-merge-XXXXXX"));
    if (!work.isValid()) {
        queries.stop();
        return plainMerge(tool, sources, outfile,
                          QStringLiteral("no private folder: ") + work.errorString());
    }
    const QString jsonPath = work.filePath(QStringLiteral("merged.json"));
    const JobResult mergeRun =
        tool.jobRun(mergeToJsonCommand(tool.toolPath(), tool.passwords(), sources, jsonPath,
                                       work.filePath(QStringLiteral("stream"))),
                    jsonPath);
    if (!mergeRun.succeeded) {
        queries.stop();
        // A source the tool cannot merge fails the merge; the run says which one.
        if (!mergeRun.started || mergeFaultOf(mergeRun.firstError, sources).source >= 0)
            return {mergeRun, {}};
        return plainMerge(tool, sources, outfile,
                          QStringLiteral("the merge run failed: ") + mergeRun.firstError);
    }

    BookmarkedMerge merge;
    QString failure;
    const QString updatePath = work.filePath(QStringLiteral("outline.json"));
    const bool outlineReady = prepareOutline(jsonPath, queries, sources, updatePath, &failure);
    merge.bookmarks.unreadable = queries.unreadable();
    const QString version = queries.latestPdfVersion();
    const auto writePdf = [&](const QString& update) {
        return writeIntoPlace(
            tool,
            [&](const QString& partPath) {
                return jsonToPdfCommand(tool.toolPath(), jsonPath, update, version, partPath);
            },
            outfile);
    };
    if (outlineReady) {
        merge.result = writePdf(updatePath);
        merge.bookmarks.kept = merge.result.succeeded;
        if (merge.result.succeeded)
            return merge;
        failure = merge.result.firstError;
    }
    // The same document without the outline.
    merge.bookmarks.failure = failure;
    merge.result = writePdf(QString());
    if (merge.result.succeeded)
        return merge;
    return plainMerge(tool, sources, outfile, failure);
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
