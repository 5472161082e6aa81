/*
 * Turns a file check into a merge list row, and derives from a row the state and page count the
 * list shows and the MergeRow a merge takes.
 */
#include "pdf/merge_list_row.h"

#include "pdf/tool_error.h"

#include <QFile>

ListedState listedState(const MergeListRow& row)
{
    // Access is decided first: a locked or damaged row never shows as LeftOut or NoPages.
    switch (row.access) {
    case MergeListRow::Access::Locked:
        return ListedState::Locked;
    case MergeListRow::Access::Damaged:
        return ListedState::Damaged;
    case MergeListRow::Access::Readable:
        break;
    }
    if (!row.leftOutReason.isEmpty())
        return ListedState::LeftOut;
    return pageBound(row) == 0 ? ListedState::NoPages : ListedState::Readable;
}

MergeListRow listedRow(const QString& path, const FileCheck& check)
{
    MergeListRow row;
    row.path = path;
    row.sizeText = fileSizeText(path);
    if (check.isReadable())
        setReadable(&row, check.pageCountText);
    else if (check.isLocked())
        row.access = MergeListRow::Access::Locked;
    else
        markDamaged(&row, check.errorLine.isEmpty() ? check.pageCountText : check.errorLine);
    // Bounds the query reached say more than the tool's last words.
    if (!check.damagedReason.isEmpty())
        row.unreadableReason = check.damagedReason;
    return row;
}

void markDamaged(MergeListRow* row, const QString& toolErrorLine)
{
    row->access = MergeListRow::Access::Damaged;
    row->unreadableReason = toolReasonAbout(row->path, toolErrorLine);
}

void setReadable(MergeListRow* row, const QString& pageCountText)
{
    row->access = MergeListRow::Access::Readable;
    row->pageCountText = pageCountText;
    // Cleared so that a file opened after being damaged keeps no old reason.
    row->unreadableReason.clear();
}

QString shownPageCount(const MergeListRow& row)
{
    return row.access == MergeListRow::Access::Readable ? row.pageCountText : QStringLiteral("0");
}

int pageBound(const MergeListRow& row)
{
    if (row.access != MergeListRow::Access::Readable)
        return 0;
    // Read as a check reads it: a count too large for an int is still a count.
    FileCheck readable;
    readable.state = FileCheck::State::Readable;
    readable.pageCountText = row.pageCountText;
    return readable.pageCount();
}

MergeRow mergeRowOf(const MergeListRow& row)
{
    MergeRow merged(row.path, row.rangeText);
    merged.leftOutReason = row.leftOutReason;
    // listedPageCount is set only for a readable row with a count; otherwise it keeps MergeRow's
    // default.
    if (row.access == MergeListRow::Access::Readable && !row.pageCountText.isEmpty())
        merged.listedPageCount = pageBound(row);
    return merged;
}

MergeList shownMergeList(const QVector<MergeListRow>& rows)
{
    QVector<MergeRow> shown;
    for (const MergeListRow& row : rows) {
        shown << mergeRowOf(row);
        // Every row that is not readable is marked protected before mergeJobList sees it.
        shown.last().isProtected = row.access != MergeListRow::Access::Readable;
    }
    return mergeJobList(shown);
}

QString fileSizeText(const QString& path)
{
    // Whole kilobytes, rounded up; 64-bit so that very large files do not overflow.
    const qint64 bytes = QFile(path).size();
    // Rounding up: 1 byte gives "1 KB", 1024 bytes give "1 KB", 1025 bytes give "2 KB".
    return QString::number((bytes + 1023) / 1024) + QStringLiteral(" KB");
}
