/*
 * Removes leftover job folders in the background through a process-wide instance with its own
 * one-thread pool; start queues one task over the given folders, and waitForDone waits for every
 * queued task.
 */
#include "pdf/leftover_removal.h"

#include "pdf/job_folders.h"

#include <QMutexLocker>

LeftoverRemoval& LeftoverRemoval::instance()
{
    static LeftoverRemoval removal;
    return removal;
}

LeftoverRemoval::LeftoverRemoval()
{
    // With one thread, the tasks from several start calls run one after another.
    m_pool.setMaxThreadCount(1);
}

void LeftoverRemoval::start(const QStringList& folders)
{
    m_pool.start([this, folders] {
        std::function<void()> hook;
        {
            // The hook is copied under the lock and called outside it, so setting a hook never
            // waits for a running one.
            const QMutexLocker locked(&m_hookLock);
            hook = m_beforeRemoval;
        }
        if (hook)
            hook();
        for (const QString& folder : folders)
            removeLeftoverJobFolders(folder);
    });
}

void LeftoverRemoval::waitForDone()
{
    m_pool.waitForDone();
}

bool LeftoverRemoval::waitForDone(int timeoutMs)
{
    return m_pool.waitForDone(timeoutMs);
}

void LeftoverRemoval::setBeforeRemovalForTests(std::function<void()> hook)
{
    const QMutexLocker locked(&m_hookLock);
    m_beforeRemoval = std::move(hook);
}
