#pragma once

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
    // firstError: the error of the first failed run; errorOutput: the tool's standard
    // error of that run.
    void splitFinished(int failedRuns, const QString& firstError, const QString& errorOutput);
    void signalBtnIsEnable(bool enable);
};
