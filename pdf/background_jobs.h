#pragma once

#include <QThreadPool>
#include <atomic>
#include <functional>

// Runs merge and split jobs on worker threads, each job at once: a job never waits for
// another. The process asks it to wait for every running job before it exits, so no
// output file is left half written.
class BackgroundJobs
{
public:
    static BackgroundJobs& instance();

    void start(std::function<void()> body);
    // Work that serves a job without being one (a run started ahead of its job, the removal
    // of what a stopped run left): on the same threads, so that the process waits for it as
    // for the jobs, but not counted among them.
    void startBeside(std::function<void()> body);
    // Blocks until every job started so far has ended.
    void waitForAll();
    // The same for at most timeoutMs; false when a job was still running then.
    bool waitForAll(int timeoutMs);
    // Jobs started and not yet ended (work started beside them not counted).
    int runningCount() const;

private:
    BackgroundJobs();

    // A pool of its own rather than the global one: waiting for all jobs must wait for
    // jobs only, not for other work that shares the global pool; and no job may queue
    // behind that work or behind another job, as it would in a pool sized by the cores.
    QThreadPool m_pool;
    std::atomic<int> m_running{0};
};
