#include "pdf/file_check_batch.h"

#include "pdf/job_stop.h"
#include "pdf/outline_queries.h"
#include "pdf/query_budget.h"

#include <QMetaObject>
#include <QThread>
#include <algorithm>

FileCheckBatch::FileCheckBatch(const PdfTool& tool, const QStringList& paths, int parallelQueries,
                               QObject* parent)
    : QObject(parent), m_queryStop(std::make_shared<JobStop>()), m_tool(tool), m_paths(paths),
      m_parallelQueries(std::max(1, parallelQueries)), m_answers(paths.size()),
      m_answered(paths.size(), false)
{
    m_tool.setStop(m_queryStop);
}

FileCheckBatch::~FileCheckBatch()
{
    // The tasks post their answers to this object; once the pool is idle none is left to
    // post, and answers already posted die with the object. The running queries are
    // killed rather than waited for: a slow file would hold up closing the window.
    m_stop = true;
    m_queryStop->stop();
    m_pool.clear();
    m_pool.waitForDone();
}

int FileCheckBatch::machineParallelQueries()
{
    return QueryBudget::machine().parallelQueries();
}

void FileCheckBatch::setOutlineReadFor(const QVector<bool>& readsOutline)
{
    if (!m_started)
        m_readsOutline = readsOutline;
}

void FileCheckBatch::start()
{
    if (m_started)
        return;
    m_started = true;
    if (m_paths.isEmpty()) {
        m_finished = true;
        emit finished();
        return;
    }
    m_pool.setMaxThreadCount(std::min(m_parallelQueries, total()));
    // One task per file; each one ends with exactly one call of taskEnded.
    for (int task = 0; task < total(); ++task)
        m_pool.start([this] { checkNextFile(); });
}

void FileCheckBatch::cancel()
{
    if (!isRunning() || m_stop)
        return;
    m_cancelled = true;
    m_stop = true;
    m_queryStop->stop();
}

// On a pool thread. A task takes the next file of the list rather than a file of its own:
// whichever task a thread takes up first, the files started are the beginning of the list.
void FileCheckBatch::checkNextFile()
{
    int index = -1;
    FileCheck check;
    if (!m_stop) {
        index = m_next++;
        const QString& path = m_paths.at(index);
        check = m_readsOutline.value(index) ? checkFileReadingOutline(m_tool, path)
                                            : checkFile(m_tool, path);
        // A query the stop switch ended says nothing about the file; one that ended
        // before the switch was set is still a good answer, but the files after the
        // first stopped one are not reported, and so neither is it: the reported files
        // stay the beginning of the list.
        if (m_tool.isStopped())
            index = -1;
        else if (!check.toolStarted())
            m_stop = true;
    }
    QMetaObject::invokeMethod(
        this, [this, index, check] { taskEnded(index, check); }, Qt::QueuedConnection);
}

// index is -1 for a task that found the batch stopped and started nothing, or whose query
// the stop switch may have ended.
void FileCheckBatch::taskEnded(int index, const FileCheck& check)
{
    ++m_endedTasks;
    if (index >= 0) {
        m_answers[index] = check;
        m_answered[index] = true;
        ++m_arrived;
        reportInOrder();
        emit progressed(m_arrived, total());
    }
    // After the last task's end every answer has been taken.
    if (m_endedTasks == total() && !m_finished) {
        m_finished = true;
        emit finished();
    }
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
