#include "support/stand_in_renderer.h"

#include <QBuffer>
#include <QImage>
#include <QMutexLocker>
#include <QThread>

QColor StandInRenderer::pageColour(int page)
{
    // The hue steps 47 degrees per page and wraps: page 3 gives 141, page 8 gives 376 % 360 = 16.
    return QColor::fromHsv((page * 47) % 360, 200, 200);
}

QSize StandInRenderer::pictureSize(int longSide)
{
    // Integer division scales the width by 612/792: 792 gives 612 wide, 100 gives 61200 / 792 =
    // 77.
    return QSize(longSide * 612 / 792, longSide);
}

QVector<StandInRenderer::Call> StandInRenderer::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

bool StandInRenderer::render(const PageRenderRequest& request, const Cancelled& cancelled,
                             const ImageReady& imageReady, QString* error)
{
    int callIndex = 0;
    {
        QMutexLocker lock(&m_mutex);
        // The index is taken before the append, so finish updates this call's entry. It stays
        // valid as others are added, because the log only grows.
        callIndex = m_calls.size();
        m_calls << Call{request, false, false};
    }
    const auto finish = [&](bool wasCancelled) {
        QMutexLocker lock(&m_mutex);
        m_calls[callIndex].cancelled = wasCancelled;
        m_calls[callIndex].ended = true;
    };
    // Polls every 2 ms. A cancelled run returns true, not a failure, and is logged as cancelled.
    while (m_holding && !cancelled())
        QThread::msleep(2);
    if (cancelled()) {
        finish(true);
        return true;
    }
    if (m_behaviour == Behaviour::Missing) {
        *error = QStringLiteral("the page renderer stand-in could not be started");
        finish(false);
        return false;
    }
    // DrawNothing skips this block, so it succeeds without calling imageReady.
    if (m_behaviour == Behaviour::Draw) {
        for (int page = request.first; page <= request.last; ++page) {
            QImage image(pictureSize(request.longSide), QImage::Format_RGB32);
            image.fill(pageColour(page));
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            imageReady(page, png);
        }
    }
    finish(false);
    return true;
}
