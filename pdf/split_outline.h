#pragma once

#include "pdf/outline.h"
#include "pdf/pdf_tool.h"

#include <QString>
#include <QVector>

// The outline (bookmarks) of one split source, every target resolved to a page of the
// source: page positions the tool worked out, destination arrays, named destinations and
// GoTo actions, read as the merge's bookmark step reads them (pdf/outline.h). Read once,
// when the source is chosen; the split at bookmarks plans its parts from it.
struct SplitOutline
{
    // The outline could be read; bookmarks may still be empty (a source without any).
    bool readable = false;
    // Why it could not be read, in plain words; empty when it was.
    QString failure;
    int pageCount = 0;
    QVector<outline::Bookmark> bookmarks;

    // Levels of the outline: 1 when it has top-level entries only, 0 without any.
    int depth() const;
};

// Bounds of the outline query: a damaged outline (a list that runs in a circle) makes the
// tool's answer grow without end; a source too large for them is refused, never split
// wrongly. The memory bound is the query's share of the machine's budget
// (pdf/query_budget.h).
QueryLimits splitOutlineLimits();

// One bounded query of the source with the adapter's password for it. Unreadable, with the
// reason, when the tool fails, hits a limit, or answers with something else than an
// outline and pages.
SplitOutline readSplitOutline(const PdfTool& tool, const QString& path,
                              const QueryLimits& limits = splitOutlineLimits());

// Levels of a list of bookmarks and their children.
int outlineDepth(const QVector<outline::Bookmark>& bookmarks);
