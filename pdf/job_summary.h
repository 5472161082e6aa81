#pragma once

#include "pdf/job_outcome.h"
#include "pdf/merge_plan.h"

#include <QString>

// What the user is told when a job has ended, free of widgets: the texts of the one
// message at the end of a merge or a split, built from the job's outcome.

// After a merge that wrote its file: the file's name and folder, how many files and pages
// went in, every listed file left out grouped by why (leftOutText), and the bookmark note.
// plan is the merge's plan.
QString mergeDoneText(const JobOutcome& outcome, const MergePlan& plan);

// After a split of sourcePath into outputFolder: "Split <name> into N files in <folder>."
// (or that no file could be written), each file not written named with the tool's reason,
// and the bookmark note of a split at bookmarks.
QString splitDoneText(const QString& sourcePath, const QString& outputFolder,
                      const JobOutcome& outcome);
// The details of that message: every file not written with its whole reason, then the
// tool's report of the first failed run; empty when every file was written.
QString splitDoneDetails(const QString& sourcePath, const JobOutcome& outcome);

// The tool's reason why the file at path was not written, in plain words: without the
// tool's name and without the file's path or the source's path in front.
QString plainReasonAbout(const QString& path, const QString& sourcePath, const QString& reason);
