#include "pdf/merge_job.h"

#include "pdf/job_reporter.h"

#include <QFile>

JobOutcome mergeOutcome(const BookmarkedMerge& merge, const QString& outfile, bool stopped,
                        const QStringList& leftOutFiles)
{
    const JobResult& result = merge.result;
    JobOutcome outcome;
    outcome.cancelled = result.stopped || stopped;
    // The stop came once the file was in place: it goes. It is the job's own new file, put
    // at outfile by a rename that replaces nothing (placeWrittenFile); after a failed merge
    // nothing of the job stands there, and whatever does is left alone.
    if (result.succeeded && outcome.cancelled)
        QFile::remove(outfile);
    outcome.succeeded = result.succeeded && !outcome.cancelled;
    if (outcome.succeeded) {
        outcome.outputFiles << outfile;
        outcome.bookmarkNote = bookmarkNote(merge.bookmarks);
        outcome.bookmarkDetails = bookmarkDetails(merge.bookmarks);
    }
    outcome.leftOutFiles = leftOutFiles;
    outcome.errorLine = outcome.cancelled ? PdfTool::stoppedJob().firstError : result.firstError;
    outcome.errorDetails = result.errorOutput;
    return outcome;
}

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
    emit reporter.mergeOutcome(mergeOutcome(merge, outfile, tool.isStopped(), leftOutFiles));
    emit reporter.mergeThread();
    emit reporter.signalBtnIsEnable(true);
}
