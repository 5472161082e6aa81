#pragma once

#include "pdf/job_outcome.h"
#include "pdf/merge_outline_step.h"
#include "pdf/pdf_tool.h"

#include <QString>
#include <QStringList>

#include <memory>

class JobReporter;
class MergeRunAhead;

// The merge run itself, on a worker thread: the plan is made beforehand
// (pdf/merge_plan.h), the output name chosen (pdf/output_files.h).

// The body of a merge worker: the merge into place, keeping the sources' bookmarks
// (pdf/merge_outline_step.h); then the reports, in this order: mergeOutcome(outcome),
// mergeThread(), signalBtnIsEnable(true). leftOutFiles, the listed files the plan left
// out, travel in the outcome. Before them, mergeProgress as the merge goes. A job whose
// adapter's stop switch was set ends with an outcome marked cancelled and no file
// (mergeOutcome), in the window and in a script alike. With ahead, the merge run started
// at the click is taken over when it is this job's.
void runMergeJob(const PdfTool& tool, const MergeList& sources, const QString& outfile,
                 JobReporter& reporter, const QStringList& leftOutFiles = {},
                 const std::shared_ptr<MergeRunAhead>& ahead = nullptr);

// How the merge into outfile ended, as its outcome; stopped: the job's stop switch was set
// by the time the merge was over. A merge the user stopped leaves nothing: when the stop
// came only after its file was in place, that file (the job's own new one) is removed.
JobOutcome mergeOutcome(const BookmarkedMerge& merge, const QString& outfile, bool stopped,
                        const QStringList& leftOutFiles = {});
