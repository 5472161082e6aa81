#include "pdf/stream_capture.h"

#include <algorithm>

void StreamCapture::setLimits(qint64 keepBytes, int tailBytes)
{
    m_keepLimit = std::max<qint64>(keepBytes, 0);
    m_tailLimit = std::max(tailBytes, 0);
}

void StreamCapture::append(const char* data, qint64 size)
{
    m_received += size;
    const qint64 room = m_keepLimit - m_accepted;
    if (room > 0) {
        const qint64 kept = std::min(room, size);
        m_held.append(data, int(kept));
        m_accepted += kept;
    }
    keepTail(data, size);
}

QByteArray StreamCapture::tailBeyondKept() const
{
    const QByteArray last = tail();
    const qint64 tailStart = m_received - last.size();
    return last.mid(int(std::max<qint64>(m_accepted - tailStart, 0)));
}

// The tail may grow to twice its limit before its front is cut, so a stream of small
// writes is not copied on every write.
void StreamCapture::keepTail(const char* data, qint64 size)
{
    if (m_tailLimit == 0)
        return;
    if (size >= m_tailLimit) {
        m_tail = QByteArray(data + size - m_tailLimit, m_tailLimit);
        return;
    }
    m_tail.append(data, int(size));
    if (m_tail.size() > 2 * m_tailLimit)
        m_tail.remove(0, m_tail.size() - m_tailLimit);
}
