#include "pdf/background_jobs.h"

#include <atomic>

struct BackgroundJobs::Worker
{
    std::thread thread;
    std::atomic<bool> done{false};
};

BackgroundJobs& BackgroundJobs::instance()
{
    static BackgroundJobs jobs;
    return jobs;
}

void BackgroundJobs::start(std::function<void()> body)
{
    joinFinished();
    auto worker = std::make_shared<Worker>();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_workers.push_back(worker);
    // The worker holds only its own flag, never the registry, so it can end on its own.
    Worker* raw = worker.get();
    worker->thread = std::thread([raw, body = std::move(body)] {
        body();
        raw->done = true;
    });
}

void BackgroundJobs::waitForAll()
{
    std::vector<std::shared_ptr<Worker>> workers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        workers.swap(m_workers);
    }
    for (auto& worker : workers)
        if (worker->thread.joinable())
            worker->thread.join();
}

int BackgroundJobs::runningCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int running = 0;
    for (const auto& worker : m_workers)
        running += worker->done ? 0 : 1;
    return running;
}

void BackgroundJobs::joinFinished()
{
    std::vector<std::shared_ptr<Worker>> finished;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            if ((*it)->done) {
                finished.push_back(*it);
                it = m_workers.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& worker : finished)
        worker->thread.join();
}
