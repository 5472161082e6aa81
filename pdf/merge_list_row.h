#pragma once

#include "pdf/file_check.h"
#include "pdf/merge_plan.h"

#include <QString>

// One row of the merge list, free of widgets: the merge flow keeps its list as these
// values, the one place a row's state lives. The list's cells show a row; nothing is read
// back from them. A merge copies what it needs of each row (mergeRowOf).
struct MergeListRow
{
    // What is known about opening the file: from its check when it was listed, from the
    // password that opened it, or from a merge that found it locked again.
    enum class Access {
        Readable,
        // Needs a password the adapter does not hold: its lock opens the password dialog.
        Locked,
        // Cannot be read for another reason: DRM, damage, not a PDF, gone.
        Damaged,
    };

    QString path;
    // The size text shown (getAttrs), taken when the file was listed.
    QString sizeText;
    Access access = Access::Readable;
    // The tool's page count text of a readable file; empty otherwise.
    QString pageCountText;
    // allPagesText() until the row's pages are chosen, then wholeFileRange() or a checked
    // page-range expression.
    QString rangeText = allPagesText();
    // Why an earlier merge failed on this file; empty unless the row is left out of merges
    // until its pages are chosen again.
    QString leftOutReason;
    // The tool's reason why a damaged file cannot be read, without its name and the path.
    QString unreadableReason;
};

// The one state a row is in, as the list shows it. A row that cannot be read is locked or
// damaged whatever else is true of it.
enum class ListedState {
    Readable,
    Locked,
    Damaged,
    LeftOut,
    // Readable without a page to give: shown as readable, left out by a merge.
    NoPages,
};
ListedState listedState(const MergeListRow& row);

// The row of a file whose check found it readable, locked or damaged.
MergeListRow listedRow(const QString& path, const FileCheck& check);

// The file cannot be read, for the reason in the tool's error line.
void markDamaged(MergeListRow* row, const QString& toolErrorLine);

// The file opened (with its password): readable with that page count text.
void setReadable(MergeListRow* row, const QString& pageCountText);

// The page count the row shows: the tool's text for a readable file, "0" otherwise.
QString shownPageCount(const MergeListRow& row);
// The upper bound of a typed range: the page count of a readable file, 0 otherwise.
int pageBound(const MergeListRow& row);

// What a merge starting now takes of the row, before the file is tested again.
MergeRow mergeRowOf(const MergeListRow& row);
// What a merge of the rows as the list shows them would take, before they are checked
// again: the rows shown readable, with their ranges (the merge run started at the click).
MergeList shownMergeList(const QVector<MergeListRow>& rows);

// The size text of a file: whole kilobytes, rounded up ("0 KB" for a file that cannot be
// read).
QString fileSizeText(const QString& path);
