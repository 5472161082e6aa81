#pragma once

#include "pdf/job_stop.h"
#include "pdf/pdf_tool.h"

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>

// A query of a page's source made in the background, whose answer counts only while it is
// the latest: a new read, or drop(), stops the read under way at once (its tool runs are
// killed through its own stop switch) and its answer is never taken. The read gets copies
// only and touches no widget; its answer comes back to the receiver's thread as a queued
// call. Each read is known by its generation, which a taker that opens a nested event loop
// (a password prompt) asks again with isLatest().
class BackgroundRead
{
public:
    BackgroundRead()
    {
        m_pool.setMaxThreadCount(1);
        // Its thread ends once the read is done, and with it what the thread held open.
        m_pool.setExpiryTimeout(0);
    }
    // The owner stops the read and waits for it before anything the answer reports to
    // goes (stopAndWait); a slow read would hold up closing the window.
    ~BackgroundRead() { stopAndWait(); }
    BackgroundRead(const BackgroundRead&) = delete;
    BackgroundRead& operator=(const BackgroundRead&) = delete;

    // Starts read with tool, whose runs obey this read's stop; take(generation, answer)
    // runs on receiver's thread unless a later read or drop() came first.
    template <typename Answer>
    void start(QObject* receiver, PdfTool tool, std::function<Answer(const PdfTool&)> read,
               std::function<void(quint64, const Answer&)> take)
    {
        drop();
        const quint64 generation = m_generation;
        m_stop = std::make_shared<JobStop>();
        tool.setStop(m_stop);
        m_pool.start([this, receiver, tool, read, take, generation] {
            const Answer answer = read(tool);
            QMetaObject::invokeMethod(
                receiver,
                [this, take, generation, answer] {
                    if (isLatest(generation))
                        take(generation, answer);
                },
                Qt::QueuedConnection);
        });
    }

    // The read under way is of no use any more: stopped, its answer dropped.
    void drop()
    {
        if (m_stop)
            m_stop->stop();
        m_stop.reset();
        ++m_generation;
    }

    bool isLatest(quint64 generation) const { return generation == m_generation; }

    void stopAndWait()
    {
        if (m_stop)
            m_stop->stop();
        m_pool.waitForDone();
    }

private:
    quint64 m_generation = 0;
    std::shared_ptr<JobStop> m_stop;
    QThreadPool m_pool;
};
