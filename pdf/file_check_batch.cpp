#include "pdf/file_check_batch.h"

#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <atomic>

// What the workers share with the batch: the work to do and the flag that stops it.
struct FileCheckBatch::Shared
{
    Shared(const PdfTool& tool, const QStringList& paths) : tool(tool), paths(paths) {}

    const PdfTool tool;
    const QStringList paths;
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
};

FileCheckBatch::FileCheckBatch(const PdfTool& tool, const QStringList& paths, int parallelQueries,
                               QObject* parent)
    : QObject(parent), m_paths(paths), m_parallelQueries(std::max(1, parallelQueries)),
      m_shared(std::make_shared<Shared>(tool, paths)), m_answers(paths.size()),
      m_answered(paths.size(), false)
{
}

FileCheckBatch::~FileCheckBatch()
{
    // The workers post their answers to this object; once they have been joined none is
    // left to post, and answers already posted die with the object.
    m_shared->stop = true;
    joinWorkers();
}

int FileCheckBatch::machineParallelQueries()
{
    return std::max(1, QThread::idealThreadCount());
}

void FileCheckBatch::start()
{
    if (m_started)
        return;
    m_started = true;
    const int workers = std::min(m_parallelQueries, int(m_paths.size()));
    if (workers == 0) {
        m_finished = true;
        emit finished();
        return;
    }
    m_runningWorkers = workers;
    for (int i = 0; i < workers; ++i) {
        m_workers.emplace_back([shared = m_shared, batch = this] {
            for (;;) {
                if (shared->stop)
                    break;
                const int index = shared->next++;
                if (index >= shared->paths.size())
                    break;
                const FileCheck check = checkFile(shared->tool, shared->paths.at(index));
                if (!check.toolStarted())
                    shared->stop = true;
                QMetaObject::invokeMethod(
                    batch, [batch, index, check] { batch->takeAnswer(index, check); },
                    Qt::QueuedConnection);
            }
            QMetaObject::invokeMethod(
                batch, [batch] { batch->workerEnded(); }, Qt::QueuedConnection);
        });
    }
}

void FileCheckBatch::cancel()
{
    if (!isRunning() || m_shared->stop)
        return;
    m_cancelled = true;
    m_shared->stop = true;
}

void FileCheckBatch::takeAnswer(int index, const FileCheck& check)
{
    m_answers[index] = check;
    m_answered[index] = true;
    ++m_arrived;
    reportInOrder();
    emit progressed(m_arrived, total());
}

void FileCheckBatch::reportInOrder()
{
    // A receiver may run an event loop of its own (a message box) while a report is being
    // delivered; the next answer then reports itself, and this loop finds nothing left.
    while (m_nextToReport < total() && m_answered.at(m_nextToReport)) {
        const int index = m_nextToReport++;
        const FileCheck check = m_answers.at(index);
        m_answers[index] = FileCheck();
        emit checked(index, check);
    }
}

void FileCheckBatch::workerEnded()
{
    // Each worker posts its answers before its end, and posted calls arrive in order, so
    // after the last end every answer has been taken.
    if (--m_runningWorkers > 0)
        return;
    joinWorkers();
    m_finished = true;
    emit finished();
}

void FileCheckBatch::joinWorkers()
{
    for (std::thread& worker : m_workers)
        if (worker.joinable())
            worker.join();
    m_workers.clear();
}
