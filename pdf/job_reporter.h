#pragma once

#include "pdf/job_outcome.h"

#include <QObject>
#include <QString>

// The voice of one job's worker thread. The worker emits these signals; the window
// connects to them (queued, since they cross threads). A reporter is owned by its
// worker, not by the window: when the window is destroyed first, Qt drops the
// connections and later reports reach nobody.
class JobReporter : public QObject
{
    Q_OBJECT
signals:
    // Sent before mergeFinished when a merge succeeded but its bookmarks were not all
    // kept: the line the completion message adds.
    void mergeBookmarkNote(const QString& line);
    // errorOutput: the tool's standard error of the run (JobResult::errorOutput), for details.
    void mergeFinished(bool succeeded, const QString& firstError, const QString& errorOutput);
    void mergeThread();
    void splitThread(int percent);
    // Sent once per split, when its tool runs are over and before its final progress:
    // the files written, and for files not written the first error and the tool's
    // standard error of that run.
    void splitOutcome(const JobOutcome& outcome);
    void signalBtnIsEnable(bool enable);
};
