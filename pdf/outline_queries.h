#pragma once

#include "pdf/file_check.h"
#include "pdf/outline.h"
#include "pdf/pdf_tool.h"

#include <QString>

// The tool runs that read what a source's bookmarks need, shared by the merge's bookmark
// step and the split at bookmarks: its outline with every target resolved to a page, its
// page count and its PDF version. Only what is needed is asked for, and every answer is
// read as it comes (pdf/outline.h), so that neither a large document nor a large answer
// costs the program memory.

struct OutlineAnswer
{
    // The outline could be read; its bookmarks may still be none.
    bool readable = false;
    // Why it could not be read; empty when it was.
    QString failure;
    // The bound that stopped the query that failed, if one did.
    QueryLimitHit limitHit = QueryLimitHit::None;
    outline::SourceOutline outline;
    // The page count; -1 when not known (see readSourceOutline).
    int pageCount = -1;
};

// A file of at most this many pages (as its check found) is asked for its pages in the
// outline query itself: one run instead of two or three, and the answer stays small
// however many images its pages list (a thousand each would still be some megabytes,
// read one page at a time). A tool start costs about as much as such a query.
constexpr int smallFilePages = 32;

// The outline query, and the page list only when bookmarks name page objects (named
// destinations); the page count comes with the page list, or else, when wantPageCount,
// from a page-count query. knownPageCount, the count the file's check found (-1 when
// none), makes a small file's outline query bring its pages. Each run within limits.
OutlineAnswer readSourceOutline(const PdfTool& tool, const QString& path, const QueryLimits& limits,
                                bool wantPageCount, int knownPageCount = -1);

// The merge click's check of a small file (see checkReadsOutline in pdf/merge_plan.h):
// the outline query with the pages, whose answer gives the page count and, in the
// check's outline, all that the bookmark step needs, so that one run does the work of
// the page-count query and of the outline query. Within the tool's query limits. When
// that run fails for any reason, the file gets the page-count query as every other
// check, so that what the check tells (readable, locked, damaged and why) never depends
// on which query it was; the bookmark step then asks on its own.
FileCheck checkFileReadingOutline(const PdfTool& tool, const QString& path);

// The page count from a page-count query; -1 when it fails.
int queryPageCount(const PdfTool& tool, const QString& path, const QueryLimits& limits);
