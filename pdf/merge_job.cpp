#include "pdf/merge_job.h"

#include "pdf/job_reporter.h"
#include "pdf/merge_outline_step.h"

void runMergeJob(const PdfTool& tool, const MergeList& sources, const QString& outfile,
                 JobReporter& reporter)
{
    const BookmarkedMerge merge = mergeKeepingBookmarks(tool, sources, outfile);
    const JobResult& result = merge.result;
    if (result.succeeded) {
        const QString note = bookmarkNote(merge.bookmarks);
        if (!note.isEmpty())
            emit reporter.mergeBookmarkNote(note);
    }
    emit reporter.mergeFinished(result.succeeded, result.firstError, result.errorOutput);
    emit reporter.mergeThread();
    emit reporter.signalBtnIsEnable(true);
}
