/*
 * Turns the merge list's rows into a plan, and the plan into the texts that tell the user about
 * left-out files. Each row's state decides one of two outcomes: its path and range become a merge
 * source, or its path joins one of the left-out groups and the combined leftOut list. Those same
 * groups later become the grouped sentences of leftOutText and nothingMergedText. After a failed
 * run, mergeFaultOf finds which source an error line names by the longest source path at its
 * start, and takes the rest of the line as the reason shown to the user.
 */
#include "pdf/merge_plan.h"

#include "pdf/common.h"
#include "pdf/file_names.h"
#include "pdf/outline_queries.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Looks the text up in the "MergeJob" context, the same one the QT_TRANSLATE_NOOP marks below
// name, so the marked sentences are found at run time.
QString translated(const char* text)
{
    return QCoreApplication::translate("MergeJob", text);
}

// Adds path unless the list names that file already: a file listed twice is told once.
void addOnce(QStringList* paths, const QString& path)
{
    // isSameFile compares the files rather than the strings, so two spellings of one file are told
    // once; each addition scans the whole list.
    for (const QString& listed : qAsConst(*paths))
        if (isSameFile(listed, path))
            return;
    paths->append(path);
}

QString pathLines(const QStringList& paths)
{
    // Native separators are for display only; the plan's lists keep the paths as given.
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
    // Exactly one path picks the singular sentence; two or more pick the plural one.
    return translated(paths.size() == 1 ? one : several) + QLatin1Char('\n') + pathLines(paths);
}

// What follows the path in an error line that names it: details in parentheses, then
// ": " and the reason. The path itself may hold either, so only its end is looked at.
bool startsWithPath(const QString& text, const QString& path)
{
    // An empty path would match every text, so it never matches. With path "/a/x.pdf" and text
    // "/a/x.pdf (2).pdf: bad", the rest " (2).pdf: bad" starts with " (" and this returns true;
    // mergeFaultOf's longest-match rule then prefers "/a/x.pdf (2).pdf" when that is a source too.
    if (path.isEmpty() || !text.startsWith(path))
        return false;
    const QStringRef rest = text.midRef(path.size());
    return rest.startsWith(QLatin1String(": ")) || rest.startsWith(QLatin1String(" ("));
}

// "(object 4 0): reason" or ": reason" after the path: the reason.
QString reasonAfterPath(const QString& rest)
{
    QString reason = rest;
    // Drops each leading parenthesised group in turn: " (object 4 0): Loop" becomes ": Loop", then
    // "Loop". An unclosed "(" stops the loop and stays in the reason.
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
    // A blank or all-white range means the row has no range, so planMerge gives it no source. The
    // default is compared trimmed, but a typed range is returned untrimmed.
    const QString trimmed = rangeText.trimmed();
    if (trimmed.isEmpty())
        return QString();
    // Only the shown default is translated; a typed range reaches the tool as it is.
    return trimmed == allPagesText() ? wholeFileRange() : rangeText;
}

MergeRowState mergeRowState(const MergeRow& row)
{
    // The order of the tests sets precedence: a protected row that also failed earlier counts as
    // Protected. Only a count of 0 is NoPages; an unknown count (-1) still counts as mergeable.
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
    // Clears pageCount to -1 and the outline to null for a protected row, so nothing read before
    // the file became unreadable carries into the merge.
    row->isProtected = check.isProtected();
    // With the file's password when it was unlocked; a password that no longer opens it
    // (a replaced file) leaves it locked.
    row->needsPassword = check.isLocked();
    row->pageCount = row->isProtected ? -1 : check.pageCount();
    row->checkedOutline = row->isProtected ? nullptr : check.outline;
}

bool checkReadsOutline(const MergeRow& row)
{
    // A left-out row, or one that showed no pages (-1 or 0), keeps the page-count query; the bound
    // smallFilePages itself is included.
    return row.leftOutReason.isEmpty() && row.listedPageCount > 0 &&
           row.listedPageCount <= smallFilePages;
}

MergePlan planMerge(const QVector<MergeRow>& rows)
{
    MergePlan plan;
    // index counts every row, left-out ones too, so sourceRows holds table rows, not positions
    // among the sources.
    for (int index = 0; index < rows.size(); ++index) {
        const MergeRow& row = rows.at(index);
        switch (mergeRowState(row)) {
        case MergeRowState::Protected:
            // A protected row goes to locked when a password is needed and to unreadable
            // otherwise; either way it is also named in leftOut.
            addOnce(row.needsPassword ? &plan.locked : &plan.unreadable, row.path);
            addOnce(&plan.leftOut, row.path);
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
            // A mergeable row without a range is neither a source nor left out, so no group names
            // it.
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

qint64 mergedPageCount(const MergeList& sources)
{
    qint64 pages = 0;
    // Any source whose range expands to no pages makes the whole answer -1 rather than a partial
    // sum.
    for (const MergeSource& source : sources) {
        const int count = expandPageRange(source.range, source.pageCount).size();
        if (count == 0)
            return -1;
        pages += count;
    }
    return pages;
}

QString leftOutText(const MergePlan& plan)
{
    // The groups keep a fixed order: locked, unreadable, without pages, failed earlier.
    // QT_TRANSLATE_NOOP only marks the sentences; groupText translates the one it picks. Empty
    // groups are dropped below.
    const QStringList groups{
        groupText(plan.locked,
                  QT_TRANSLATE_NOOP("MergeJob", "This file is locked with a password: click the "
                                                "lock in its row and type the password."),
                  QT_TRANSLATE_NOOP("MergeJob", "These files are locked with a password: click "
                                                "the lock in each row and type the password.")),
        groupText(plan.unreadable,
                  QT_TRANSLATE_NOOP("MergeJob",
                                    "This file cannot be read: it is damaged, is not a PDF file, "
                                    "or was moved or deleted. Delete it from the list, or add a "
                                    "readable copy."),
                  QT_TRANSLATE_NOOP("MergeJob",
                                    "These files cannot be read: they are damaged, are not PDF "
                                    "files, or were moved or deleted. Delete them from the list, "
                                    "or add readable copies.")),
        groupText(
            plan.withoutPages,
            QT_TRANSLATE_NOOP("MergeJob", "This file has no pages: delete it from the list."),
            QT_TRANSLATE_NOOP("MergeJob", "These files have no pages: delete them from the list.")),
        groupText(plan.failedEarlier,
                  QT_TRANSLATE_NOOP("MergeJob",
                                    "An earlier merge failed on this file: choose its pages again "
                                    "to try it once more, or delete it from the list."),
                  QT_TRANSLATE_NOOP("MergeJob",
                                    "Earlier merges failed on these files: choose their pages "
                                    "again to try them once more, or delete them from the list.")),
    };
    QStringList told;
    for (const QString& group : groups)
        if (!group.isEmpty())
            told << group;
    return told.join(QLatin1Char('\n'));
}

QString nothingMergedText(const MergePlan& plan)
{
    // Nothing was left out, yet nothing merged: every row lacked a range, or the list was empty.
    if (!plan.leftOutAnything())
        return translated(
            QT_TRANSLATE_NOOP("MergeJob", "Nothing was merged: no listed row has pages to give."));
    return translated(QT_TRANSLATE_NOOP(
               "MergeJob", "Nothing was merged: none of the listed files can be merged now.")) +
           QLatin1Char('\n') + leftOutText(plan);
}

MergeFault mergeFaultOf(const QString& errorLine, const MergeList& sources)
{
    const QLatin1String toolName("qpdf: ");
    // Only a leading "qpdf: " is stripped; the rest of the line is matched as it stands.
    const QString text =
        errorLine.startsWith(toolName) ? errorLine.mid(toolName.size()) : errorLine;
    MergeFault fault;
    // Only a strictly longer match replaces the current one, so among equal names the first source
    // keeps the fault.
    int matchedLength = -1;
    for (int index = 0; index < sources.size(); ++index) {
        const QString& path = sources.at(index).path;
        // The longest path that fits wins: "/a/x.pdf" is also the start of "/a/x.pdf (2).pdf".
        // The tool names a file as it was given it.
        for (const QString& named : {path, fileArgument(path)}) {
            if (named.size() > matchedLength && startsWithPath(text, named)) {
                fault.source = index;
                matchedLength = named.size();
            }
        }
    }
    if (fault.source >= 0) {
        // For "qpdf: /a/x.pdf (object 4 0): Loop detected", the source is that path's index and
        // the reason is "Loop detected". When nothing remains after the path, the whole original
        // line, prefix included, is the reason.
        fault.reason = reasonAfterPath(text.mid(matchedLength));
        if (fault.reason.isEmpty())
            fault.reason = errorLine;
    }
    return fault;
}

QString mergeFaultText(const QString& path, const QString& reason)
{
    const QFileInfo file(path);
    // %1 is the file's name, %2 its folder with native separators, %3 the tool's reason.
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
