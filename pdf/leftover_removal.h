#pragma once

#include <QMutex>
#include <QStringList>
#include <QThreadPool>
#include <functional>

// The removal, at start-up, of the job folders that killed runs left in the output folders
// (removeLeftoverJobFolders). A killed merge can leave thousands of files: they are removed
// on a thread of this removal's own, so the window shows at once. It is not one of the jobs
// (BackgroundJobs): the window and its users see no job running while it works.
//
// A job started meanwhile in one of these folders removes its leftovers as well (JobFolder);
// the two may work on the same folder at once: each takes only what is surely left over,
// and a name the other took first counts as removed.
class LeftoverRemoval
{
public:
    static LeftoverRemoval& instance();

    // Starts removing the leftovers in each folder, one folder after another.
    void start(const QStringList& folders);
    // Blocks until every removal started so far has ended.
    void waitForDone();
    // The same for at most timeoutMs; false when a removal was still at work then.
    bool waitForDone(int timeoutMs);

    // Run on the removal's thread before it removes anything: lets a test hold the removal
    // while it looks at the window. Empty for none.
    void setBeforeRemovalForTests(std::function<void()> hook);

private:
    LeftoverRemoval();

    // A pool of its own, one thread: waiting for the removal waits for nothing else, and the
    // removal takes no thread that jobs or file checks would wait for.
    QThreadPool m_pool;
    QMutex m_hookLock;
    std::function<void()> m_beforeRemoval;
};
