#include "pdf/tool_error.h"

#include <QStringList>

namespace {

const QLatin1String warningStart("WARNING:");
const QLatin1String fatalErrorStart("qpdf: ");
const QLatin1String cutMark("[...]");

bool isWarning(const QString& line)
{
    return line.startsWith(warningStart);
}

} // namespace

QString toolErrorLine(const QString& errorStream)
{
    // Split at line feeds only: trimming each line drops the carriage return of "\r\n".
    const QStringList lines = errorStream.split(QLatin1Char('\n'));
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QString trimmed = line->trimmed();
        if (trimmed.startsWith(fatalErrorStart))
            return trimmed;
    }
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !isWarning(trimmed))
            return trimmed;
    }
    return QString();
}

void ToolErrorOutput::append(const QByteArray& bytes)
{
    const int intoHead = qMin(bytes.size(), headBytes - m_head.size());
    m_head += bytes.left(intoHead);
    m_tail += bytes.mid(intoHead);
    if (m_tail.size() > tailBytes) {
        m_tail.remove(0, m_tail.size() - tailBytes);
        m_cut = true;
    }
}

QString ToolErrorOutput::text() const
{
    if (!m_cut)
        return QString::fromUtf8(m_head + m_tail);
    // Whole lines only on both sides of the gap: half a line reads like a wrong message.
    const int headEnd = m_head.lastIndexOf('\n') + 1;
    const int tailStart = m_tail.indexOf('\n') + 1;
    return QString::fromUtf8(m_head.left(headEnd)) + cutMark + QLatin1Char('\n') +
           QString::fromUtf8(m_tail.mid(tailStart));
}
