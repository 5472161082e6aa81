#pragma once

#include "pdf/file_check.h"
#include "pdf/pdf_tool.h"

#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <QVector>
#include <atomic>
#include <memory>

class JobStop;

// Checks a list of files with one page-count query each, on worker threads, at most a
// given number of queries at a time, and reports the answers in the order of the list
// whatever order they arrive in. The object lives in the thread that created it (the
// window's) and reports there through its signals; the workers touch nothing else.
//
// Queries are started in list order, so the files that were started always form the
// beginning of the list. A cancel kills the running queries at once (the batch's stop
// switch, which its copy of the adapter obeys) and starts no more: the files whose queries
// had ended before the first one it stopped are reported, the rest is not, since it was
// never checked. A file whose query finds that the tool cannot be started stops the batch
// from taking more files, since every further query would fail alike; the running ones
// are then left to end and are reported.
//
// Destroying the object stops the batch the same way and waits for the killed queries to
// be reaped; none of their answers is reported.
class FileCheckBatch : public QObject
{
    Q_OBJECT
public:
    FileCheckBatch(const PdfTool& tool, const QStringList& paths, int parallelQueries,
                   QObject* parent = nullptr);
    ~FileCheckBatch() override;
    FileCheckBatch(const FileCheckBatch&) = delete;
    FileCheckBatch& operator=(const FileCheckBatch&) = delete;

    // As many queries at a time as the machine's query budget allows: one per core, fewer
    // where memory is small.
    static int machineParallelQueries();

    // Which files' checks also read what the merge's bookmark step needs, one flag per
    // file in list order (checkFileReadingOutline); the others get the page-count query.
    // Before start(); without it every file gets the page-count query.
    void setOutlineReadFor(const QVector<bool>& readsOutline);

    void start();
    // Kills the running queries and starts no further one; see above.
    void cancel();

    const QStringList& paths() const { return m_paths; }
    int total() const { return m_paths.size(); }
    // Answers that have arrived, in any order.
    int arrivedCount() const { return m_arrived; }
    // Answers reported so far: the files from 0 to reportedCount() - 1.
    int reportedCount() const { return m_nextToReport; }
    bool isRunning() const { return m_started && !m_finished; }
    bool isFinished() const { return m_finished; }
    bool wasCancelled() const { return m_cancelled; }

signals:
    // Once per checked file, in list order.
    void checked(int index, const FileCheck& check);
    // Whenever an answer arrives (after the reports it made possible): how many have
    // arrived, in any order, of the total.
    void progressed(int arrived, int total);
    // After the last report: no query is running any more.
    void finished();

private:
    void checkNextFile();
    void taskEnded(int index, const FileCheck& check);
    void reportInOrder();

    // The stop switch of the batch's queries, set by cancel() and by the destructor; the
    // batch's copy of the adapter obeys it.
    const std::shared_ptr<JobStop> m_queryStop;
    PdfTool m_tool;
    const QStringList m_paths;
    const int m_parallelQueries;
    QVector<bool> m_readsOutline;
    // Shared with the tasks: the next file to take, and the flag that stops the taking.
    std::atomic<int> m_next{0};
    std::atomic<bool> m_stop{false};
    // Answers that arrived before those of files earlier in the list.
    QVector<FileCheck> m_answers;
    QVector<bool> m_answered;
    int m_nextToReport = 0;
    int m_arrived = 0;
    int m_endedTasks = 0;
    bool m_started = false;
    bool m_finished = false;
    bool m_cancelled = false;
    // A pool of the batch's own rather than the global one: its size is the batch's
    // number of queries at a time, and the batch, when destroyed, waits for its own
    // queries only. Declared last, so it goes first, while what its tasks use is there.
    QThreadPool m_pool;
};
