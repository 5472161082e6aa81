#pragma once

#include "pdf/job_outcome.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

// The voice of one job's worker thread. The worker emits these signals; the window
// connects to them (queued, since they cross threads). A reporter is owned by its
// worker, not by the window: when the window is destroyed first, Qt drops the
// connections and later reports reach nobody.
//
// A job the window has given up (cancelled) is withdrawn: its reports that are still on
// their way arrive all the same (a queued call is not taken back), so every receiver
// that must not hear them connects through heard() and drops them once it is false.
class JobReporter : public QObject
{
    Q_OBJECT
public:
    explicit JobReporter(QObject* parent = nullptr)
        : QObject(parent), m_heard(std::make_shared<std::atomic<bool>>(true))
    {
        // The outcome crosses threads in a queued connection.
        qRegisterMetaType<JobOutcome>();
    }

    // From the window's thread: the job's reports no longer count.
    void withdraw() { m_heard->store(false); }
    // True until withdraw(); shared, so a receiver may hold it longer than the reporter
    // lives.
    std::shared_ptr<const std::atomic<bool>> heard() const { return m_heard; }

    // Connects one of these signals to receiver's function: queued (the worker sends from
    // its own thread), and through heard(), so that the reports of a withdrawn job are
    // dropped. When receiver is destroyed first, Qt drops the connection.
    template <typename Signal, typename Function>
    QMetaObject::Connection hear(Signal signal, QObject* receiver, Function function) const
    {
        return connect(
            this, signal, receiver,
            [heard = heard(), function](auto... values) {
                if (*heard)
                    function(values...);
            },
            Qt::QueuedConnection);
    }

signals:
    // How a merge ended, once, when its tool runs are over: sent before mergeThread.
    void mergeOutcome(const JobOutcome& outcome);
    void mergeThread();
    // Where a merge is: stage as MergeStage (pdf/merge_outline_step.h), and in the
    // writing stage the tool's percentage (-1 when a stage begins).
    void mergeProgress(int stage, int percent);
    void splitThread(int percent);
    // Files of a split finished so far, of all it is to write; sent at the start (0) and
    // after each file, before that file's progress values.
    void splitFilesDone(int done, int total);
    // Sent once per split, when its tool runs are over and before its final progress:
    // the files written, and for files not written the first error and the tool's
    // standard error of that run.
    void splitOutcome(const JobOutcome& outcome);
    void signalBtnIsEnable(bool enable);

private:
    std::shared_ptr<std::atomic<bool>> m_heard;
};
