#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Runs merge and split jobs on worker threads of their own. The process asks it to wait
// for every running job before it exits, so no output file is left half written.
class BackgroundJobs
{
public:
    static BackgroundJobs& instance();

    void start(std::function<void()> body);
    // Blocks until every job started so far has ended.
    void waitForAll();
    int runningCount() const;

private:
    struct Worker;
    void joinFinished();

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Worker>> m_workers;
};
