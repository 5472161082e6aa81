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
public:
    explicit JobReporter(QObject* parent = nullptr) : QObject(parent)
    {
        // The outcome crosses threads in a queued connection.
        qRegisterMetaType<JobOutcome>();
    }

signals:
    // How a merge ended, once, when its tool runs are over: sent before mergeThread.
    void mergeOutcome(const JobOutcome& outcome);
    void mergeThread();
    void splitThread(int percent);
    // Sent once per split, when its tool runs are over and before its final progress:
    // the files written, and for files not written the first error and the tool's
    // standard error of that run.
    void splitOutcome(const JobOutcome& outcome);
    void signalBtnIsEnable(bool enable);
};
