#include "pdf/bookmark_split.h"

#include "pdf/job_folders.h"
#include "pdf/job_outcome.h"
#include "pdf/job_reporter.h"
#include "pdf/part_names.h"
#include "pdf/pdf_tool.h"
#include "pdf/split_job.h"
#include "pdf/split_outline.h"
#include "pdf/tool_commands.h"
#include "pdf/written_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const int complete = 100;

// A bookmark in the outline's reading order, with its depth (1 for top-level entries)
// and the position of its parent in that order (-1 for a top-level entry).
struct FlatBookmark
{
    const outline::Bookmark* bookmark;
    int depth;
    int parent;
};

void flatten(const QVector<outline::Bookmark>& bookmarks, int depth, int parent,
             std::vector<FlatBookmark>* into)
{
    for (const outline::Bookmark& bookmark : bookmarks) {
        const int index = int(into->size());
        into->push_back({&bookmark, depth, parent});
        flatten(bookmark.kids, depth + 1, index, into);
    }
}

bool hasAncestorAmong(const std::vector<FlatBookmark>& flat, int index, const QVector<int>& among)
{
    for (int parent = flat[size_t(index)].parent; parent >= 0; parent = flat[size_t(parent)].parent)
        if (among.contains(parent))
            return true;
    return false;
}

// The bookmarks under a part's first bookmarks, pointed at the part's pages: one whose
// page lies outside them is left out, and its kept children take its place.
void placeInPart(const QVector<outline::Bookmark>& bookmarks, int firstPage, int lastPage,
                 QVector<outline::PlannedEntry>* into)
{
    for (const outline::Bookmark& bookmark : bookmarks) {
        QVector<outline::PlannedEntry> kids;
        placeInPart(bookmark.kids, firstPage, lastPage, &kids);
        if (bookmark.page < firstPage || bookmark.page > lastPage) {
            *into += kids;
            continue;
        }
        into->append(
            {bookmark.title, bookmark.page - firstPage + 1, bookmark.view, bookmark.open, kids});
    }
}

// The page-range text the tool is given: "5-9", or "5" for one page.
QString pageRangeText(int firstPage, int lastPage)
{
    if (firstPage == lastPage)
        return QString::number(firstPage);
    return QString::number(firstPage) + QLatin1Char('-') + QString::number(lastPage);
}

} // namespace

QString BookmarkPart::range() const
{
    return pageRangeText(firstPage, lastPage);
}

BookmarkSplitPlan planBookmarkSplit(const QVector<outline::Bookmark>& bookmarks, int pageCount,
                                    int level)
{
    BookmarkSplitPlan plan;
    std::vector<FlatBookmark> flat;
    flatten(bookmarks, 1, -1, &flat);
    // The bookmarks that start parts, by page, each page's in outline order.
    QMap<int, QVector<int>> starts;
    for (int index = 0; index < int(flat.size()); ++index) {
        const FlatBookmark& item = flat[size_t(index)];
        if (item.depth > level)
            continue;
        if (item.bookmark->page < 1 || item.bookmark->page > pageCount)
            plan.skipped << item.bookmark->title;
        else
            starts[item.bookmark->page] << index;
    }
    if (starts.isEmpty())
        return plan;
    if (starts.firstKey() > 1) {
        BookmarkPart front;
        front.firstPage = 1;
        front.lastPage = starts.firstKey() - 1;
        plan.parts << front;
    }
    for (auto start = starts.cbegin(); start != starts.cend(); ++start) {
        const auto next = std::next(start);
        BookmarkPart part;
        part.firstPage = start.key();
        part.lastPage = next == starts.cend() ? pageCount : next.key() - 1;
        const QVector<int>& here = start.value();
        int titled = here.first();
        for (int index : here)
            if (flat[size_t(index)].depth > flat[size_t(titled)].depth)
                titled = index;
        part.title = flat[size_t(titled)].bookmark->title;
        // Never null: a null title marks the front matter.
        if (part.title.isNull())
            part.title = QLatin1String("");
        // A bookmark under another one of the same page comes with it.
        for (int index : here) {
            if (hasAncestorAmong(flat, index, here))
                continue;
            placeInPart({*flat[size_t(index)].bookmark}, part.firstPage, part.lastPage,
                        &part.bookmarks);
        }
        plan.parts << part;
    }
    return plan;
}

QVector<BookmarkPartGroup> groupBookmarkParts(const QVector<BookmarkPart>& parts)
{
    QVector<BookmarkPartGroup> groups;
    if (parts.isEmpty())
        return groups;
    int pages = 0;
    for (const BookmarkPart& part : parts)
        pages += part.pageCount();
    const int groupCount = int(std::ceil(std::sqrt(double(parts.size()))));
    const int groupPagesWanted = std::min(maxGroupPages, (pages + groupCount - 1) / groupCount);
    int groupPages = 0;
    for (int index = 0; index < parts.size(); ++index) {
        const int partPages = parts.at(index).pageCount();
        if (groups.isEmpty() || groupPages + partPages > groupPagesWanted) {
            groups.append({index, index});
            groupPages = partPages;
        } else {
            groups.last().lastPart = index;
            groupPages += partPages;
        }
    }
    return groups;
}

QString partTitle(const BookmarkPart& part)
{
    if (part.isFrontMatter())
        return QCoreApplication::translate("SplitJob", "Front matter");
    return part.title;
}

BookmarkSplitJob bookmarkSplitJob(const SplitOutline& outline, int level, const QString& sourcePath,
                                  const QString& outputFolder)
{
    const BookmarkSplitPlan plan = planBookmarkSplit(outline.bookmarks, outline.pageCount, level);
    BookmarkSplitJob job;
    job.sourcePath = sourcePath;
    job.parts = plan.parts;
    job.skipped = plan.skipped;
    QStringList titles;
    for (const BookmarkPart& part : plan.parts)
        titles << partTitle(part);
    for (const QString& name : partFileNames(outline::entryTitle(sourcePath), titles))
        job.outputPaths << outputFolder + QLatin1Char('/') + name;
    return job;
}

int partsWrittenAtOnce(int asked, const QueryBudget& budget)
{
    return asked > 0 ? asked : budget.parallelQueries();
}

namespace {

// What became of one part.
struct PartResult
{
    bool written = false;
    // Where it was put (a keep-both name when its own was taken).
    QString placedPath;
    bool bookmarksKept = true;
    QString error;
    QString errorDetails;
};

// The pages of a group of parts as a PDF file, taken from the source once by the plain run
// a user would make (qpdf --empty --pages <source> a-b --), and what the parts' outlines
// need of it.
struct GroupPages
{
    // The run wrote the file.
    bool written = false;
    // The file was read as well: parts can be written from it with their outlines.
    bool ready = false;
    // The source page that is the group's page 1.
    int firstPage = 0;
    QString pdfPath;
    outline::MergedFile document;
};

// The part's bookmarks pointed at the group's pages instead of its own.
QVector<outline::PlannedEntry> shiftedEntries(const QVector<outline::PlannedEntry>& entries,
                                              int pagesBefore)
{
    QVector<outline::PlannedEntry> shifted = entries;
    for (outline::PlannedEntry& entry : shifted) {
        entry.mergedPage += pagesBefore;
        entry.kids = shiftedEntries(entry.kids, pagesBefore);
    }
    return shifted;
}

// Writes one part into the private folder, then moves it into place.
class PartWriter
{
public:
    PartWriter(const BookmarkSplitJob& job, const PdfTool& tool, const QString& folder)
        : m_job(job), m_tool(tool), m_folder(folder)
    {
    }

    // True when writing the group's parts from one read of the source costs less than
    // writing each from the source: a part without bookmarks alone is one run from it.
    bool needsGroupPages(const BookmarkPartGroup& group) const
    {
        return group.partCount() > 1 || !m_job.parts.at(group.firstPart).bookmarks.isEmpty();
    }

    // The group's pages into a file of their own, then its three short reads (trailer,
    // catalog, page tree). Not ready when the run or a read fails; its parts are then
    // written without the group's file, or, for a part alone in it, as the file stands.
    GroupPages readGroupPages(int groupIndex, const BookmarkPartGroup& group) const
    {
        GroupPages pages;
        pages.firstPage = m_job.parts.at(group.firstPart).firstPage;
        pages.pdfPath = QDir(m_folder).filePath(QStringLiteral("group-%1.pdf").arg(groupIndex + 1));
        const int lastPage = m_job.parts.at(group.lastPart).lastPage;
        pages.written =
            m_tool
                .jobRun(splitCommand(m_tool.toolPath(), m_tool.passwords(), m_job.sourcePath,
                                     pages.pdfPath, pageRangeText(pages.firstPage, lastPage)),
                        pages.pdfPath)
                .succeeded;
        QString error;
        // One read after the other: the parts' runs already take the runs at once allowed.
        pages.ready = pages.written && !m_tool.isStopped() &&
                      readWrittenFile(m_tool, pages.pdfPath, splitOutlineLimits(), false,
                                      &pages.document, &error) &&
                      pages.document.pageObjects.size() == lastPage - pages.firstPage + 1;
        return pages;
    }

    // The group's file is as large as its parts together: gone once they are written.
    void dropGroupPages(const GroupPages& pages) const
    {
        if (!pages.pdfPath.isEmpty())
            QFile::remove(pages.pdfPath);
    }

    PartResult write(int index, const GroupPages& pages, bool alone) const
    {
        const BookmarkPart& part = m_job.parts.at(index);
        const QString name = QStringLiteral("part-%1").arg(index + 1);
        QString pdfPath = QDir(m_folder).filePath(name + QStringLiteral(".pdf"));
        PartResult result;
        JobResult run;
        if (pages.ready) {
            run = writeFromGroup(part, pages, alone, name, pdfPath);
            result.bookmarksKept = part.bookmarks.isEmpty() || run.succeeded;
        } else if (!part.bookmarks.isEmpty()) {
            result.bookmarksKept = false;
        }
        if (!run.succeeded && !m_tool.isStopped()) {
            QFile::remove(pdfPath);
            if (alone && pages.written) {
                // The group's file holds the part's pages as the plain run writes them.
                pdfPath = pages.pdfPath;
                run.succeeded = true;
            } else {
                run = m_tool.jobRun(splitCommand(m_tool.toolPath(), m_tool.passwords(),
                                                 m_job.sourcePath, pdfPath, part.range()),
                                    pdfPath);
            }
        }
        if (!run.succeeded) {
            result.error = QCoreApplication::translate("SplitJob", "pages %1 (%2): %3")
                               .arg(part.range(), partTitle(part), run.firstError);
            result.errorDetails = run.errorOutput;
            return result;
        }
        // Written, but the job was stopped meanwhile: it goes with the private folder.
        if (m_tool.isStopped()) {
            result.error = PdfTool::stoppedJob().firstError;
            return result;
        }
        const QString outfile = m_job.outputPaths.at(index);
        PartFilePlace place;
        place.partPath = pdfPath;
        place.outfile = outfile;
        place.existing = m_job.existing;
        place.failure = [outfile](const QString& reason) {
            return QCoreApplication::translate("SplitJob", "%1 cannot be moved into place: %2")
                .arg(QDir::toNativeSeparators(outfile), reason);
        };
        const JobResult placed = placeWrittenFile(run, place, &result.placedPath);
        result.written = placed.succeeded;
        if (!placed.succeeded)
            result.error = placed.firstError;
        return result;
    }

private:
    // One run from the group's file, its outline added first. A part alone in its group is
    // all of the file: written whole, without the page selection. The run keeps the group
    // file's catalog (the plain run's, with the outline) and every object as it stands.
    JobResult writeFromGroup(const BookmarkPart& part, const GroupPages& pages, bool alone,
                             const QString& name, const QString& pdfPath) const
    {
        QString updatePath;
        if (!part.bookmarks.isEmpty()) {
            updatePath = QDir(m_folder).filePath(name + QStringLiteral("-outline.json"));
            if (!writeUpdate(shiftedEntries(part.bookmarks, part.firstPage - pages.firstPage),
                             pages.document, updatePath)) {
                QFile::remove(updatePath);
                return JobResult();
            }
        }
        const QString range = pageRangeText(part.firstPage - pages.firstPage + 1,
                                            part.lastPage - pages.firstPage + 1);
        const JobResult written = m_tool.jobRun(
            toolCommand(plainArguments(
                alone ? updatePdfArguments(m_tool.toolPath(), pages.pdfPath, updatePath, pdfPath)
                      : updatePdfPagesArguments(m_tool.toolPath(), pages.pdfPath, updatePath, range,
                                                pdfPath))),
            pdfPath);
        if (!updatePath.isEmpty())
            QFile::remove(updatePath);
        return written;
    }

    static bool writeUpdate(const QVector<outline::PlannedEntry>& bookmarks,
                            const outline::MergedFile& document, const QString& updatePath)
    {
        QString failure;
        const QByteArray update = outline::outlineUpdate(bookmarks, document, &failure);
        QFile file(updatePath);
        return !update.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
               file.write(update) == update.size() && file.flush();
    }

    const BookmarkSplitJob& m_job;
    const PdfTool& m_tool;
    const QString m_folder;
};

int percent(int done, int total)
{
    return static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 100.0);
}

QString bookmarksNote(const BookmarkSplitJob& job, const std::vector<PartResult>& results)
{
    QStringList lines;
    if (!job.skipped.isEmpty())
        lines << QCoreApplication::translate(
                     "SplitJob", "These bookmarks lead to no page and start no file: %1")
                     .arg(job.skipped.join(QStringLiteral(", ")));
    QStringList lost;
    for (size_t index = 0; index < results.size(); ++index)
        if (results[index].written && !results[index].bookmarksKept)
            lost << QFileInfo(results[index].placedPath).fileName();
    if (!lost.isEmpty())
        lines << QCoreApplication::translate("SplitJob", "The bookmarks of %1 could not be kept.")
                     .arg(lost.join(QStringLiteral(", ")));
    return lines.join(QLatin1Char('\n'));
}

JobOutcome outcomeOf(const BookmarkSplitJob& job, const std::vector<PartResult>& results,
                     bool stopped)
{
    JobOutcome outcome;
    outcome.cancelled = stopped;
    for (size_t index = 0; index < results.size(); ++index) {
        const PartResult& result = results[index];
        if (result.written) {
            outcome.outputFiles << result.placedPath;
            continue;
        }
        // The details are those of the first file not written, whose reason is the
        // outcome's first error.
        if (outcome.notWritten.isEmpty())
            outcome.errorDetails = result.errorDetails;
        outcome.notWritten.append({job.outputPaths.value(int(index)), result.error});
    }
    outcome.succeeded = outcome.notWritten.isEmpty() && !stopped;
    outcome.bookmarkNote = stopped ? QString() : bookmarksNote(job, results);
    return outcome;
}

// Every part not written, for the same reason.
std::vector<PartResult> allFailed(int parts, const QString& reason)
{
    std::vector<PartResult> results(static_cast<size_t>(parts));
    for (PartResult& result : results)
        result.error = reason;
    return results;
}

std::vector<PartResult> writeParts(const BookmarkSplitJob& job, const PdfTool& tool,
                                   JobReporter& reporter)
{
    const QString outputFolder = QFileInfo(job.outputPaths.first()).path();
    // Removed with everything in it when the job ends, whatever happened.
    const JobFolder work(outputFolder, JobFolderKind::Split);
    if (!work.isValid())
        return allFailed(job.parts.size(), splitFolderFailure(outputFolder, work));
    const PartWriter writer(job, tool, work.path());
    const QVector<BookmarkPartGroup> groups = groupBookmarkParts(job.parts);
    std::vector<GroupPages> groupPages(size_t(groups.size()));
    std::vector<int> partsLeft(size_t(groups.size()));
    std::vector<PartResult> results(size_t(job.parts.size()));
    QMutex progressLock;
    int done = 0;
    int written = 0;
    emit reporter.splitFilesDone(0, job.parts.size());
    // A pool of its own: its size bounds the runs made at once, and the wait is for this
    // job's runs only. A group's parts go before the groups not yet read, so that parts are
    // done from the start and each group's files are gone soon.
    QThreadPool pool;
    pool.setMaxThreadCount(partsWrittenAtOnce(job.parallelParts));
    const int partPriority = 1;
    auto writePart = [&](int groupIndex, int index) {
        const BookmarkPartGroup& group = groups.at(groupIndex);
        // A part that has not begun when the job is stopped is not begun at all.
        if (!tool.isStopped())
            results[size_t(index)] =
                writer.write(index, groupPages[size_t(groupIndex)], group.partCount() == 1);
        bool groupDone = false;
        {
            // Sent under the lock, so the values rise; the last part's 100 is the job's
            // end and goes out after the outcome.
            QMutexLocker locker(&progressLock);
            groupDone = --partsLeft[size_t(groupIndex)] == 0;
            if (results[size_t(index)].written)
                emit reporter.splitFilesDone(++written, job.parts.size());
            if (++done < job.parts.size())
                emit reporter.splitThread(percent(done, job.parts.size()));
        }
        if (groupDone)
            writer.dropGroupPages(groupPages[size_t(groupIndex)]);
    };
    for (int groupIndex = 0; groupIndex < groups.size(); ++groupIndex) {
        const BookmarkPartGroup& group = groups.at(groupIndex);
        partsLeft[size_t(groupIndex)] = group.partCount();
        pool.start([&, groupIndex, group] {
            if (writer.needsGroupPages(group) && !tool.isStopped())
                groupPages[size_t(groupIndex)] = writer.readGroupPages(groupIndex, group);
            // The pool waits for these too: they are queued before this task ends.
            for (int index = group.firstPart; index <= group.lastPart; ++index)
                pool.start([&writePart, groupIndex, index] { writePart(groupIndex, index); },
                           partPriority);
        });
    }
    pool.waitForDone();
    return results;
}

} // namespace

void runBookmarkSplit(const BookmarkSplitJob& job, const PdfTool& tool, JobReporter& reporter)
{
    emit reporter.signalBtnIsEnable(false);
    std::vector<PartResult> results;
    if (!job.parts.isEmpty() && job.outputPaths.size() == job.parts.size())
        results = writeParts(job, tool, reporter);
    emit reporter.splitOutcome(outcomeOf(job, results, tool.isStopped()));
    emit reporter.splitThread(complete);
}
