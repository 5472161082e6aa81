#pragma once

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
// adapter's stop switch was set ends with an outcome marked cancelled and no file.
// With ahead, the merge run started at the click is taken over when it is this job's.
void runMergeJob(const PdfTool& tool, const MergeList& sources, const QString& outfile,
                 JobReporter& reporter, const QStringList& leftOutFiles = {},
                 const std::shared_ptr<MergeRunAhead>& ahead = nullptr);
