#include "pdf/merge_outline_step.h"

#include "pdf/file_replace.h"
#include "pdf/outline.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <QThread>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

// The tool writes a new file's catalog as object 1; another number costs one more query.
const int usualRootObject = 1;

// Runs the tasks on up to `parallel` threads at once; returns when all have ended.
void runInParallel(const std::vector<std::function<void()>>& tasks, int parallel)
{
    const int threads = qMin(int(tasks.size()), qMax(1, parallel));
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t index = next++; index < tasks.size(); index = next++)
            tasks[index]();
    };
    std::vector<std::thread> workers;
    for (int i = 1; i < threads; ++i)
        workers.emplace_back(work);
    work();
    for (std::thread& worker : workers)
        worker.join();
}

QueryLimits queryLimits(const BookmarkLimits& limits)
{
    QueryLimits bounds;
    bounds.memoryLimitBytes = limits.memoryLimitBytes;
    bounds.timeLimitMs = limits.timeLimitMs;
    return bounds;
}

// A hidden name beside the merged file for the bookmarked copy, not yet in use.
QString outlinePartPath(const QString& mergedPath)
{
    const QFileInfo merged(mergedPath);
    const QString base = merged.path() + QStringLiteral("/.") + merged.fileName();
    QString candidate = base + QStringLiteral(".outline.part");
    for (int counter = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink();
         ++counter)
        candidate =
            base + QStringLiteral(".outline.") + QString::number(counter) + QStringLiteral(".part");
    return candidate;
}

// What the queries found about one distinct source file.
struct SourceAnswer
{
    bool readable = false;
    outline::SourceOutline outline;
    // The page count from a plain page-count query, when the outline query failed.
    int fallbackPageCount = -1;
};

} // namespace

struct BookmarkStep::Private
{
    Private(const PdfTool& tool, const MergeList& sources, const BookmarkLimits& limits)
        : m_tool(tool), m_sources(sources), m_limits(limits),
          m_parallel(limits.parallelRuns > 0 ? limits.parallelRuns : QThread::idealThreadCount())
    {
        for (const MergeSource& source : sources)
            if (!m_paths.contains(source.path))
                m_paths << source.path;
        m_answers.resize(size_t(m_paths.size()));
    }

    ~Private() { stopQueries(); }

    // One thread fewer than there are cores: the merge run, and later the merged file's
    // query, take the remaining one.
    void startSourceQueries()
    {
        const int threads = qMin(m_paths.size(), qMax(1, m_parallel - 1));
        for (int i = 0; i < threads; ++i)
            m_queryThreads.emplace_back([this] { querySources(); });
    }

    // Takes no further source and waits for the queries that run.
    void stopQueries()
    {
        m_stop = true;
        for (std::thread& thread : m_queryThreads)
            thread.join();
        m_queryThreads.clear();
    }

    BookmarkOutcome finish(const QString& mergedPath)
    {
        m_mergedPath = mergedPath;
        queryMergedFile();
        // This thread helps with the sources still waiting, then waits for the others.
        querySources();
        for (std::thread& thread : m_queryThreads)
            thread.join();
        m_queryThreads.clear();
        countUnreadablePages();

        BookmarkOutcome outcome;
        for (int index = 0; index < m_paths.size(); ++index)
            if (!m_answers[size_t(index)].readable)
                outcome.unreadable << m_paths.at(index);
        QString failure = m_mergedError;
        outcome.kept = m_mergedRead && readCatalog(&failure) && writeOutline(&failure);
        if (!outcome.kept)
            outcome.failure =
                failure.isEmpty() ? QStringLiteral("the merged file could not be read") : failure;
        return outcome;
    }

private:
    void queryMergedFile()
    {
        const CapturedOutput answer = m_tool.boundedQuery(
            m_tool.mergedFileQueryCommand(m_mergedPath, usualRootObject), queryLimits(m_limits));
        m_mergedError = answer.error;
        m_mergedRead =
            answer.succeeded && outline::parseMergedFile(answer.output, &m_merged, &m_mergedError);
    }

    // Takes the next source that nobody queries yet, until none is left.
    void querySources()
    {
        for (size_t index = m_nextSource++; index < m_answers.size() && !m_stop;
             index = m_nextSource++) {
            const CapturedOutput answer = m_tool.boundedQuery(
                m_tool.outlineQueryCommand(m_paths.at(int(index))), queryLimits(m_limits));
            QString error;
            SourceAnswer& result = m_answers[index];
            result.readable = answer.succeeded &&
                              outline::parseSourceOutline(answer.output, &result.outline, &error);
        }
    }

    // A source without a readable outline still has its top-level entry; where its range
    // runs to its last page, its page count comes from a plain page-count query.
    void countUnreadablePages()
    {
        std::vector<std::function<void()>> tasks;
        for (int index = 0; index < m_paths.size(); ++index) {
            if (m_answers[size_t(index)].readable || !rangeNeedsCount(m_paths.at(index)))
                continue;
            tasks.emplace_back([this, index] {
                const CapturedOutput answer = m_tool.boundedQuery(
                    m_tool.pageCountCommand(m_paths.at(index)), queryLimits(m_limits));
                const QString count = PdfTool::pageCountText(QString::fromUtf8(answer.output));
                if (answer.succeeded && PdfTool::isPageCount(count))
                    m_answers[size_t(index)].fallbackPageCount = count.toInt();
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

    bool readCatalog(QString* failure)
    {
        if (m_merged.hasRootValue)
            return true;
        // "12 0 R" is asked for as "12,0".
        const QStringList parts = m_merged.rootObject.split(QLatin1Char(' '));
        const CapturedOutput answer = m_tool.boundedQuery(
            m_tool.objectQueryCommand(m_mergedPath,
                                      parts.value(0) + QLatin1Char(',') + parts.value(1)),
            queryLimits(m_limits));
        *failure = answer.error;
        return answer.succeeded && outline::parseRootValue(answer.output, &m_merged, failure);
    }

    bool placeSources(QVector<outline::PlacedSource>* placed, QString* failure) const
    {
        int mergedPages = 0;
        for (const MergeSource& source : m_sources) {
            const SourceAnswer& answer = m_answers[size_t(m_paths.indexOf(source.path))];
            // Without a known count, a range that does not run to the last page is read
            // with the merged file's page count as its bound: no source gave more.
            int pageCount = answer.readable ? answer.outline.pageCount : answer.fallbackPageCount;
            if (pageCount < 0 && !source.range.contains(QLatin1Char('z')))
                pageCount = m_merged.pageObjects.size();
            outline::PlacedSource entry;
            entry.title = outline::entryTitle(source.path);
            entry.pages = outline::pagesOfRange(source.range, pageCount);
            if (entry.pages.isEmpty()) {
                *failure = QStringLiteral("the pages of %1 are not known").arg(source.path);
                return false;
            }
            if (answer.readable)
                entry.bookmarks = answer.outline.bookmarks;
            mergedPages += entry.pages.size();
            placed->append(entry);
        }
        // The plan must describe exactly the file that was written.
        if (mergedPages != m_merged.pageObjects.size()) {
            *failure = QStringLiteral("the merged file has %1 pages, the sources gave %2")
                           .arg(m_merged.pageObjects.size())
                           .arg(mergedPages);
            return false;
        }
        return true;
    }

    bool writeOutline(QString* failure)
    {
        QVector<outline::PlacedSource> placed;
        if (!placeSources(&placed, failure))
            return false;
        const QByteArray update =
            outline::outlineUpdate(outline::planOutline(placed), m_merged, failure);
        if (update.isEmpty())
            return false;
        // Private to this user (QTemporaryFile creates it readable by the owner only) and
        // removed when the step ends.
        QTemporaryFile updateFile(
            QDir::temp().filePath(QStringLiteral("quirevane-outline-XXXXXX.json")));
        if (!updateFile.open() || updateFile.write(update) != update.size() ||
            !updateFile.flush()) {
            *failure = QStringLiteral("the outline update could not be written: ") +
                       updateFile.errorString();
            return false;
        }
        const QString partPath = outlinePartPath(m_mergedPath);
        // The run removes its output when it fails.
        const JobResult result = m_tool.jobRun(
            m_tool.updateCommand(m_mergedPath, updateFile.fileName(), partPath), partPath);
        if (!result.succeeded) {
            *failure = result.firstError;
            return false;
        }
        if (!replaceFile(partPath, m_mergedPath)) {
            QFile::remove(partPath);
            *failure = QStringLiteral("the bookmarked file could not replace the merged file");
            return false;
        }
        return true;
    }

    const PdfTool& m_tool;
    const MergeList& m_sources;
    const BookmarkLimits m_limits;
    const int m_parallel;
    QString m_mergedPath;
    QStringList m_paths;
    std::vector<std::thread> m_queryThreads;
    std::atomic<size_t> m_nextSource{0};
    std::atomic<bool> m_stop{false};
    // Written by the query threads, one element each: a std::vector never shares its data.
    std::vector<SourceAnswer> m_answers;
    outline::MergedFile m_merged;
    bool m_mergedRead = false;
    QString m_mergedError;
};

BookmarkStep::BookmarkStep(const PdfTool& tool, const MergeList& sources,
                           const BookmarkLimits& limits)
    : d(new Private(tool, sources, limits))
{
}

BookmarkStep::~BookmarkStep() = default;

void BookmarkStep::startSourceQueries()
{
    d->startSourceQueries();
}

BookmarkOutcome BookmarkStep::finish(const QString& mergedPath)
{
    return d->finish(mergedPath);
}

BookmarkOutcome keepBookmarks(const PdfTool& tool, const MergeList& sources,
                              const QString& mergedPath, const BookmarkLimits& limits)
{
    if (sources.isEmpty())
        return {false, {}, QStringLiteral("no sources")};
    BookmarkStep step(tool, sources, limits);
    step.startSourceQueries();
    return step.finish(mergedPath);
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
