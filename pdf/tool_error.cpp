#include "pdf/tool_error.h"

#include "pdf/tool_commands.h"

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

QString toolErrorText(const QByteArray& head, const QByteArray& tail, bool cut)
{
    if (!cut)
        return QString::fromUtf8(head + tail);
    // Whole lines only on both sides of the gap: half a line reads like a wrong message.
    const int headEnd = head.lastIndexOf('\n') + 1;
    const int tailStart = tail.indexOf('\n') + 1;
    return QString::fromUtf8(head.left(headEnd)) + cutMark + QLatin1Char('\n') +
           QString::fromUtf8(tail.mid(tailStart));
}

QString toolReasonAbout(const QString& path, const QString& errorLine)
{
    QString reason = errorLine.trimmed();
    const QString toolPrefix = QStringLiteral("qpdf: ");
    if (reason.startsWith(toolPrefix))
        reason.remove(0, toolPrefix.size());
    if (path.isEmpty())
        return reason;
    // The tool names a file as it was given it.
    for (const QString& named : {path, fileArgument(path)}) {
        const QString pathPrefix = named + QStringLiteral(": ");
        if (reason.startsWith(pathPrefix))
            return reason.remove(0, pathPrefix.size());
    }
    return reason;
}
