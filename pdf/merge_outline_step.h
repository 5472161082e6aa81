#pragma once

#include "pdf/pdf_tool.h"

#include <QString>
#include <QStringList>
#include <memory>

// The bookmark step of a merge job: after a successful merge run it gives the merged file
// an outline, one closed top-level entry per source file holding that file's own
// bookmarks (planned by pdf/outline.h). Tool runs only: one bounded JSON query per
// distinct source and one of the merged file, in parallel, then one update run into a
// hidden file beside the output, renamed over the merged file only when it succeeded.
// Any failure leaves the plain merged file as it was.

struct BookmarkLimits
{
    // Each query's address-space limit: a damaged outline can make the tool's outline
    // query grow without end.
    qint64 memoryLimitBytes = qint64(512) * 1024 * 1024;
    int timeLimitMs = 60000;
    // Queries running at once; 0 for the number of processor cores.
    int parallelRuns = 0;
};

struct BookmarkOutcome
{
    // The merged file now holds the outline.
    bool kept = false;
    // Sources (paths, in list order, each once) whose own bookmarks could not be read;
    // their top-level entries stand without them.
    QStringList unreadable;
    // Why the step as a whole failed; empty when kept.
    QString failure;
};

// The step in two parts, so that the sources' queries run while the merge run writes:
// startSourceQueries() before the merge run, finish() after it succeeded. Destroyed
// without finish() (the merge failed), it takes no further source and waits for the
// queries that run. tool and sources must outlive it.
class BookmarkStep
{
public:
    BookmarkStep(const PdfTool& tool, const MergeList& sources, const BookmarkLimits& limits = {});
    ~BookmarkStep();
    BookmarkStep(const BookmarkStep&) = delete;
    BookmarkStep& operator=(const BookmarkStep&) = delete;

    void startSourceQueries();
    BookmarkOutcome finish(const QString& mergedPath);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The whole step on a merged file that is already written.
BookmarkOutcome keepBookmarks(const PdfTool& tool, const MergeList& sources,
                              const QString& mergedPath, const BookmarkLimits& limits = {});

// The line the completion message adds, or an empty text when every bookmark was kept.
QString bookmarkNote(const BookmarkOutcome& outcome);
