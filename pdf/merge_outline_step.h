#pragma once

#include "pdf/pdf_tool.h"
#include "pdf/query_budget.h"

#include <QString>
#include <QStringList>
#include <functional>

class MergeRunAhead;

// The merge job that keeps bookmarks: the merged file gets an outline, one closed
// top-level entry per source file holding that file's own bookmarks (planned by
// pdf/outline.h). Tool runs only: per distinct source a bounded outline query, read as it
// comes, and the page list only where bookmarks name page objects; in parallel with each
// other and with the merge run. A source whose entries carry what the merge click's check
// read (MergeSource::checkedOutline) is asked nothing of it again.

struct BookmarkLimits
{
    // Each query's address-space limit: a damaged outline can make the tool's outline
    // query grow without end. The share of the machine's query budget: real manuals stay
    // far below it, a looping outline soon reaches it.
    qint64 memoryLimitBytes = QueryBudget::machine().perQueryBytes();
    int timeLimitMs = 60000;
    // Queries running at once; 0 for as many as the query budget allows.
    int parallelRuns = 0;
};

struct BookmarkOutcome
{
    // The merged file now holds the outline.
    bool kept = false;
    // Sources (paths, in list order, each once) whose own bookmarks could not be read;
    // their top-level entries stand without them.
    QStringList unreadable;
    // Why each of them could not be read, in plain words with the file's name ("a.pdf:
    // reading its bookmarks took longer than 60 seconds."), in the same order.
    QStringList reasons;
    // Why the step as a whole failed; empty when kept.
    QString failure;
};

// What a merge that keeps bookmarks did.
struct BookmarkedMerge
{
    // The merge: the result of the run that wrote the merged file, or of the failed run.
    JobResult result;
    // Meaningful only when the merge succeeded.
    BookmarkOutcome bookmarks;
};

// Where a merge is, for its progress: reading the sources (the merge run, which prints
// nothing), preparing the bookmarks (the outline queries' last answers and the outline),
// writing the merged file (with the tool's percentages).
enum class MergeStage { Reading, Bookmarks, Writing };
// Called on the job's thread: each stage as it begins (percent -1), and in the writing
// stage each percentage the tool prints. A run made again after a failure starts its
// percentages again.
using MergeProgress = std::function<void(MergeStage stage, int percent)>;

// A merge job's runs. The sources' bookmark queries start at once, beside the merge run.
// The merge run is the plain merge run (qpdf --empty --pages ...), which writes the merged
// file into a private folder beside outfile (pdf/job_folders.h). Three short runs read its
// trailer, catalog and page tree; from them and the sources' answers comes the outline, and
// one more run adds it to that file (its new objects and the catalog's /Outlines, every
// other object and the file's version as the merge run wrote them) into a part file in the
// same folder, moved to outfile. When the outline cannot be made or added, the merge run's
// file is moved to outfile as it stands. A failed merge run ends the running queries at once
// and fails the merge. The merged file is never lost to the bookmarks, and a failed merge is
// never told as a success. Without a private folder the merge fails with the reason. The
// private folder goes on every path.
// When the adapter's stop switch is set (PdfTool::setStop), the running runs end at once,
// no run starts after them, and the merge ends as stopped (JobResult::stopped) with no
// file written, its part file and private folder removed on this thread.
// With ahead (pdf/merge_ahead.h), its run is the merge run when it is the same run; the job
// abandons it otherwise.
BookmarkedMerge mergeKeepingBookmarks(const PdfTool& tool, const MergeList& sources,
                                      const QString& outfile, const BookmarkLimits& limits = {},
                                      const MergeProgress& progress = {},
                                      MergeRunAhead* ahead = nullptr);

// The line the completion message adds, or an empty text when every bookmark was kept.
QString bookmarkNote(const BookmarkOutcome& outcome);
// Why bookmarks were not kept, one line for each file and for the outline as a whole, for
// the completion message's details; empty when every bookmark was kept.
QString bookmarkDetails(const BookmarkOutcome& outcome);
