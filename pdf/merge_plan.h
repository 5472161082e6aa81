#pragma once

#include "pdf/file_check.h"
#include "pdf/pdf_tool.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <utility>

// The merge plan, free of widgets: the merge flow keeps its list as MergeRow values, and
// which rows go into a merge, which stay out and what the user is told about them is
// decided here.

// The range text a merge row shows until its pages are chosen: the whole file.
inline QString allPagesText()
{
    return QStringLiteral("All Pages");
}
// The tool's notation for page 1 through the last page.
inline QString wholeFileRange()
{
    return QStringLiteral("1-z");
}
// A row's range as the user sees it: the whole file in words, whichever way it was chosen;
// the tool's notation stays inside the program.
inline QString shownRangeText(const QString& rangeText)
{
    return rangeText == wholeFileRange() ? allPagesText() : rangeText;
}

// One row of the merge list as the merge job sees it.
struct MergeRow
{
    MergeRow() = default;
    MergeRow(QString path, QString rangeText, bool isProtected = false)
        : path(std::move(path)), rangeText(std::move(rangeText)), isProtected(isProtected)
    {
    }

    QString path;
    // The text the row's range field shows: allPagesText(), wholeFileRange() or a checked
    // expression.
    QString rangeText;
    // Found protected (or unreadable) when the merge started.
    bool isProtected = false;
    // The page count found when the merge started; -1 when not known.
    int pageCount = -1;
    // Why an earlier merge failed on this file, which is left out since; empty otherwise.
    QString leftOutReason;
    // Found locked with a password when the merge started (none known, or one that no
    // longer opens it); such a row is protected too.
    bool needsPassword = false;
    // The page count the row showed when the merge started (its check when it was listed,
    // or the password that opened it); -1 when it showed none. It decides which query the
    // merge's check of the file is (checkReadsOutline).
    int listedPageCount = -1;
    // What the merge's check read for the bookmark step (see FileCheck::outline); null
    // when it read the page count alone or the file is protected.
    std::shared_ptr<const OutlineAnswer> checkedOutline;
};

// What a merge makes of a listed row. Each row is in exactly one state; the list shows
// every state but Mergeable in red.
enum class MergeRowState {
    Mergeable, // its pages go into the merge
    Protected, // the tool cannot open it (password, damage, gone)
    LeftOut,   // an earlier merge failed on it; left out until its pages are chosen again
    NoPages,   // readable, but without a page to give: the tool fails on such a file
};
MergeRowState mergeRowState(const MergeRow& row);

// Reads what the row's check found when the merge started: protected (locked or not),
// whether a password is needed, and its page count (-1 when protected).
void setCheckAnswer(MergeRow* row, const FileCheck& check);

// Whether the merge's check of the row is the query that also reads what the bookmark
// step needs (checkFileReadingOutline): for a file that showed at most smallFilePages
// pages. Its outline query then brings the pages too, and costs about what a page-count
// query does; a larger file keeps the page-count query, which stays fast however long it
// is, and its outline is read beside the merge run. The bound is by pages, not size: a
// file of a few hundred kilobytes can list a thousand pages of shared images.
bool checkReadsOutline(const MergeRow& row);

// The range a row contributes, or an empty text when the row has no range.
QString mergeRangeOf(const QString& rangeText);

// What a merge of the listed rows does: which pages go in, and which listed files stay
// out, and why.
struct MergePlan
{
    // The (path, range) pairs of the rows merged, in table order.
    MergeList sources;
    // The table row of each source.
    QVector<int> sourceRows;
    // Files left out, each named once, in table order, by why: locked with a password the
    // program does not hold; not readable (damaged, not a PDF file, moved or deleted);
    // without pages; left out after an earlier merge failed on them.
    QStringList locked;
    QStringList unreadable;
    QStringList withoutPages;
    QStringList failedEarlier;
    // Every file of those groups, each named once, in table order.
    QStringList leftOut;

    bool leftOutAnything() const { return !leftOut.isEmpty(); }
};
MergePlan planMerge(const QVector<MergeRow>& rows);

// The sources of planMerge: rows protected, without pages, left out or without a range
// give none.
MergeList mergeJobList(const QVector<MergeRow>& rows);

// The number of pages the sources give (each range counted in its file's page count);
// -1 when a page count is not known.
qint64 mergedPageCount(const MergeList& sources);

// Tells every file the plan left out, group by group (locked, not readable, without
// pages, failed earlier): for each group a sentence that says why and how to bring the
// files in, then one path a line. Empty when nothing was left out.
QString leftOutText(const MergePlan& plan);

// Why a merge click wrote nothing: no listed row can be merged; every file left out is
// named with how to bring it in.
QString nothingMergedText(const MergePlan& plan);

// The input file a failed merge names in its error line, and why the tool failed on it.
struct MergeFault
{
    // Index into the merge's sources; -1 when the error names none of them.
    int source = -1;
    // The tool's words after the file's name ("Loop detected in /Pages structure").
    QString reason;
};
// The tool starts such an error with the path as it was given (in its command-line form,
// fileArgument), sometimes followed by
// details in parentheses (" (object 4 0)"), then ": " and the reason; qpdf puts its own
// name in front ("qpdf: ").
MergeFault mergeFaultOf(const QString& errorLine, const MergeList& sources);

// Tells which file a merge failed on (its name and its folder), why, and that it is left
// out from now on.
QString mergeFaultText(const QString& path, const QString& reason);
// The reason a left-out row shows as its tooltip.
QString leftOutRowTip(const QString& reason);
