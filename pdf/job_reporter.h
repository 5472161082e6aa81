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
    void mergeFinished(bool succeeded, const QString& firstError);
    void mergeThread();
    void splitThread(int percent);
    void splitFinished(int failedRuns, const QString& firstError);
    void signalBtnIsEnable(bool enable);
};
