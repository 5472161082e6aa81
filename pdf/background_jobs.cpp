#include "pdf/background_jobs.h"

#include <limits>

BackgroundJobs& BackgroundJobs::instance()
{
    static BackgroundJobs jobs;
    return jobs;
}

BackgroundJobs::BackgroundJobs()
{
    // As many threads as jobs: each one starts at once, as on a thread of its own.
    m_pool.setMaxThreadCount(std::numeric_limits<int>::max());
}

void BackgroundJobs::start(std::function<void()> body)
{
    // Counted from here, not from when a thread takes it up: a caller that has just
    // started a job sees it running.
    ++m_running;
    m_pool.start([this, body = std::move(body)] {
        body();
        --m_running;
    });
}

void BackgroundJobs::startBeside(std::function<void()> body)
{
    m_pool.start(std::move(body));
}

void BackgroundJobs::waitForAll()
{
    m_pool.waitForDone();
}

bool BackgroundJobs::waitForAll(int timeoutMs)
{
    return m_pool.waitForDone(timeoutMs);
}

int BackgroundJobs::runningCount() const
{
    return m_running;
}
