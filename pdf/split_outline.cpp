#include "pdf/split_outline.h"

#include "pdf/outline_queries.h"
#include "pdf/query_budget.h"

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
    // The share of the machine's query budget, as for every other query: real manuals stay
    // far below it, a looping outline soon reaches it.
    limits.memoryLimitBytes = QueryBudget::machine().perQueryBytes();
    limits.timeLimitMs = 60000;
    return limits;
}

SplitOutline readSplitOutline(const PdfTool& tool, const QString& path, const QueryLimits& limits)
{
    SplitOutline result;
    const OutlineAnswer answer = readSourceOutline(tool, path, limits, true);
    if (!answer.readable) {
        result.failure = answer.failure;
        return result;
    }
    result.readable = true;
    result.pageCount = answer.pageCount;
    result.bookmarks = answer.outline.bookmarks;
    return result;
}
