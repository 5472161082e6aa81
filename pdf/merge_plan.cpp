#include "pdf/merge_plan.h"

#include "pdf/file_names.h"
#include "pdf/outline_queries.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString translated(const char* text)
{
    return QCoreApplication::translate("MergeJob", text);
}

// Adds path unless the list names that file already: a file listed twice is told once.
void addOnce(QStringList* paths, const QString& path)
{
    for (const QString& listed : qAsConst(*paths))
        if (isSameFile(listed, path))
            return;
    paths->append(path);
}

QString pathLines(const QStringList& paths)
{
    QStringList shown;
    for (const QString& path : paths)
        shown << QDir::toNativeSeparators(path);
    return shown.join(QLatin1Char('\n'));
}

// The sentence, then one path a line; nothing for no paths.
QString groupText(const QStringList& paths, const char* one, const char* several)
{
    if (paths.isEmpty())
        return QString();
    return translated(paths.size() == 1 ? one : several) + QLatin1Char('\n') + pathLines(paths);
}

// What follows the path in an error line that names it: details in parentheses, then
// ": " and the reason. The path itself may hold either, so only its end is looked at.
bool startsWithPath(const QString& text, const QString& path)
{
    if (path.isEmpty() || !text.startsWith(path))
        return false;
    const QStringRef rest = text.midRef(path.size());
    return rest.startsWith(QLatin1String(": ")) || rest.startsWith(QLatin1String(" ("));
}

// "(object 4 0): reason" or ": reason" after the path: the reason.
QString reasonAfterPath(const QString& rest)
{
    QString reason = rest;
    while (reason.startsWith(QLatin1String(" ("))) {
        const int close = reason.indexOf(QLatin1Char(')'));
        if (close < 0)
            break;
        reason = reason.mid(close + 1);
    }
    if (reason.startsWith(QLatin1Char(':')))
        reason = reason.mid(1);
    return reason.trimmed();
}

} // namespace

QString mergeRangeOf(const QString& rangeText)
{
    const QString trimmed = rangeText.trimmed();
    if (trimmed.isEmpty())
        return QString();
    // Only the shown default is translated; a typed range reaches the tool as it is.
    return trimmed == allPagesText() ? wholeFileRange() : rangeText;
}

MergeRowState mergeRowState(const MergeRow& row)
{
    if (row.isProtected)
        return MergeRowState::Protected;
    if (!row.leftOutReason.isEmpty())
        return MergeRowState::LeftOut;
    if (row.pageCount == 0)
        return MergeRowState::NoPages;
    return MergeRowState::Mergeable;
}

void setCheckAnswer(MergeRow* row, const FileCheck& check)
{
    row->isProtected = check.isProtected();
    // With the file's password when it was unlocked; a password that no longer opens it
    // (a replaced file) leaves it locked.
    row->needsPassword = check.isLocked();
    row->pageCount = row->isProtected ? -1 : check.pageCount();
    row->checkedOutline = row->isProtected ? nullptr : check.outline;
}

bool checkReadsOutline(const MergeRow& row)
{
    return !row.protectedWhenListed && row.leftOutReason.isEmpty() && row.listedPageCount > 0 &&
           row.listedPageCount <= smallFilePages;
}

MergePlan planMerge(const QVector<MergeRow>& rows)
{
    MergePlan plan;
    for (int index = 0; index < rows.size(); ++index) {
        const MergeRow& row = rows.at(index);
        switch (mergeRowState(row)) {
        case MergeRowState::Protected:
            // The user was told about rows found protected when they were listed.
            if (!row.protectedWhenListed) {
                addOnce(&plan.unreadable, row.path);
                addOnce(&plan.leftOut, row.path);
            }
            break;
        case MergeRowState::LeftOut:
            addOnce(&plan.failedEarlier, row.path);
            addOnce(&plan.leftOut, row.path);
            break;
        case MergeRowState::NoPages:
            addOnce(&plan.withoutPages, row.path);
            addOnce(&plan.leftOut, row.path);
            break;
        case MergeRowState::Mergeable: {
            const QString range = mergeRangeOf(row.rangeText);
            if (range.isEmpty())
                break;
            plan.sources.append({row.path, range, row.pageCount, row.checkedOutline});
            plan.sourceRows.append(index);
            break;
        }
        }
    }
    return plan;
}

MergeList mergeJobList(const QVector<MergeRow>& rows)
{
    return planMerge(rows).sources;
}

QString leftOutText(const QStringList& paths)
{
    return groupText(
        paths,
        QT_TRANSLATE_NOOP("MergeJob", "This listed file can no longer be read and was left out:"),
        QT_TRANSLATE_NOOP("MergeJob", "These listed files can no longer be read and "
                                      "were left out:"));
}

QString leftOutText(const MergePlan& plan)
{
    const QStringList groups{
        leftOutText(plan.unreadable),
        groupText(
            plan.withoutPages,
            QT_TRANSLATE_NOOP("MergeJob", "This listed file has no pages and was left out:"),
            QT_TRANSLATE_NOOP("MergeJob", "These listed files have no pages and were left out:")),
        groupText(plan.failedEarlier,
                  QT_TRANSLATE_NOOP("MergeJob", "This listed file was left out because an earlier "
                                                "merge failed on it:"),
                  QT_TRANSLATE_NOOP("MergeJob", "These listed files were left out because earlier "
                                                "merges failed on them:")),
    };
    QStringList told;
    for (const QString& group : groups)
        if (!group.isEmpty())
            told << group;
    return told.join(QLatin1Char('\n'));
}

MergeFault mergeFaultOf(const QString& errorLine, const MergeList& sources)
{
    const QLatin1String toolName("qpdf: ");
    const QString text =
        errorLine.startsWith(toolName) ? errorLine.mid(toolName.size()) : errorLine;
    MergeFault fault;
    int matchedLength = -1;
    for (int index = 0; index < sources.size(); ++index) {
        const QString& path = sources.at(index).path;
        // The longest path that fits wins: "/a/x.pdf" is also the start of "/a/x.pdf (2).pdf".
        if (path.size() > matchedLength && startsWithPath(text, path)) {
            fault.source = index;
            matchedLength = path.size();
        }
    }
    if (fault.source >= 0) {
        fault.reason = reasonAfterPath(text.mid(matchedLength));
        if (fault.reason.isEmpty())
            fault.reason = errorLine;
    }
    return fault;
}

QString mergeFaultText(const QString& path, const QString& reason)
{
    const QFileInfo file(path);
    return QCoreApplication::translate(
               "MergeJob", "The file \"%1\" in the folder %2 could not be merged:\n%3\n"
                           "It is left out of merges from now on, until its pages are chosen again "
                           "or it is deleted from the list.")
        .arg(file.fileName(), QDir::toNativeSeparators(file.path()), reason);
}

QString leftOutRowTip(const QString& reason)
{
    return QCoreApplication::translate(
               "MergeJob", "Left out of merges: an earlier merge failed on this file.\n%1")
        .arg(reason);
}
