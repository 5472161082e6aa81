#pragma once

#include "pdf/page_render.h"

#include <QColor>
#include <QMutex>
#include <QVector>

#include <atomic>

// A page renderer for tests: draws each page as a plain picture of its own colour
// (pageColour), or fails, or behaves as a renderer that is not installed. It logs every
// request in the order the runs began and whether the run saw itself cancelled. A run can
// be held until the test releases it (or it is cancelled), so that a test can scroll while
// runs are going on.
class StandInRenderer : public PageRenderer
{
public:
    enum class Behaviour { Draw, DrawNothing, Missing };

    struct Call
    {
        PageRenderRequest request;
        bool cancelled = false;
        bool ended = false;
    };

    explicit StandInRenderer(Behaviour behaviour = Behaviour::Draw) : m_behaviour(behaviour) {}

    bool render(const PageRenderRequest& request, const Cancelled& cancelled,
                const ImageReady& imageReady, QString* error) override;

    // Runs that begin while holding is on wait for release() or their cancelling.
    void setHolding(bool holding) { m_holding = holding; }
    void release() { m_holding = false; }

    QVector<Call> calls() const;
    // The colour of a page's picture: each page differs from its neighbours.
    static QColor pageColour(int page);
    // The size of every picture, whatever was asked: a page of letter proportions.
    static QSize pictureSize(int longSide);

private:
    Behaviour m_behaviour;
    std::atomic<bool> m_holding{false};
    mutable QMutex m_mutex;
    QVector<Call> m_calls;
};
