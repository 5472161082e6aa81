#include "pdf/merge_job.h"

#include "pdf/job_reporter.h"
#include "pdf/merge_outline_step.h"

void runMergeJob(const PdfTool& tool, const MergeList& sources, const QString& outfile,
                 JobReporter& reporter, const QStringList& leftOutFiles,
                 const std::shared_ptr<MergeRunAhead>& ahead)
{
    const BookmarkedMerge merge = mergeKeepingBookmarks(
        tool, sources, outfile, BookmarkLimits(),
        [&reporter](MergeStage stage, int percent) {
            emit reporter.mergeProgress(int(stage), percent);
        },
        ahead.get());
    const JobResult& result = merge.result;
    JobOutcome outcome;
    outcome.succeeded = result.succeeded;
    outcome.cancelled = result.stopped || tool.isStopped();
    if (result.succeeded) {
        outcome.outputFiles << outfile;
        outcome.bookmarkNote = bookmarkNote(merge.bookmarks);
        outcome.bookmarkDetails = bookmarkDetails(merge.bookmarks);
    }
    outcome.leftOutFiles = leftOutFiles;
    outcome.errorLine = result.firstError;
    outcome.errorDetails = result.errorOutput;
    emit reporter.mergeOutcome(outcome);
    emit reporter.mergeThread();
    emit reporter.signalBtnIsEnable(true);
}
