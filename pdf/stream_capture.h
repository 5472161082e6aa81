#pragma once

#include <QByteArray>

#include <algorithm>

// What a run keeps of one output stream: the child runner (ToolProcess) holds one for
// each of a child's streams and is the one place that bounds them. The stream's first
// keepBytes pass into held(), from where the reader takes them; later bytes are counted
// and thrown away. Apart from that, the last tailBytes of the stream are kept, however
// long it grows. The stream may arrive in pieces of any size.
class StreamCapture
{
public:
    void setLimits(qint64 keepBytes, int tailBytes);

    void append(const char* data, qint64 size);
    void append(const QByteArray& bytes) { append(bytes.constData(), bytes.size()); }

    QByteArray& held() { return m_held; }
    // Nothing more will pass into held().
    bool isFull() const { return m_accepted >= m_keepLimit; }
    bool overflowed() const { return m_received > m_keepLimit; }
    qint64 received() const { return m_received; }
    // The last bytes of the stream; they overlap what passed into held() when the stream
    // was short.
    QByteArray tail() const { return m_tail.right(m_tailLimit); }
    // The part of tail() that did not pass into held(): what passed into held(), then
    // this, is the stream without a byte twice, with dropped() bytes missing in between.
    QByteArray tailBeyondKept() const;
    qint64 dropped() const { return std::max<qint64>(m_received - m_accepted - m_tailLimit, 0); }

private:
    void keepTail(const char* data, qint64 size);

    QByteArray m_held;
    QByteArray m_tail;
    qint64 m_keepLimit = 0;
    int m_tailLimit = 0;
    qint64 m_accepted = 0;
    qint64 m_received = 0;
};
