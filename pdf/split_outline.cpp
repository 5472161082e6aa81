#include "pdf/split_outline.h"

#include "pdf/tool_commands.h"

#include <QCoreApplication>

int SplitOutline::depth() const
{
    return outlineDepth(bookmarks);
}

int outlineDepth(const QVector<outline::Bookmark>& bookmarks)
{
    int deepest = 0;
    for (const outline::Bookmark& bookmark : bookmarks)
        deepest = qMax(deepest, 1 + outlineDepth(bookmark.kids));
    return deepest;
}

QueryLimits splitOutlineLimits()
{
    QueryLimits limits;
    limits.memoryLimitBytes = qint64(512) * 1024 * 1024;
    limits.timeLimitMs = 60000;
    return limits;
}

SplitOutline readSplitOutline(const PdfTool& tool, const QString& path, const QueryLimits& limits)
{
    SplitOutline result;
    const CapturedOutput answer =
        tool.boundedQuery(outlineQueryCommand(tool.toolPath(), tool.passwords(), path), limits);
    if (!answer.succeeded) {
        result.failure = answer.error;
        return result;
    }
    outline::SourceOutline source;
    QString error;
    if (!outline::parseSourceOutline(answer.output, &source, &error)) {
        result.failure = error;
        return result;
    }
    result.readable = true;
    result.pageCount = source.pageCount;
    result.bookmarks = source.bookmarks;
    result.pdfVersion = source.pdfVersion;
    return result;
}
