// The merge flow's Add: chosen and dropped files, their checks on worker threads (with the
// busy state and the progress dialog), and the rows appended as the answers come in.
#include "app/dialogs.h"
#include "app/skins.h"
#include "pages/file_check_progress.h"
#include "pages/merge_flow.h"
#include "pages/pdf_merge_page.h"
#include "pdf/dropped_files.h"
#include "pdf/file_check_batch.h"
#include "pdf/file_names.h"
#include "pdf/pdf_tool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>

namespace {

// Checked rows of an Add are appended at this interval while the checks run, each time
// for at most the slice's time before the event loop turns again.
const int rowAppendIntervalMs = 200;
const int rowAppendSliceMs = 20;
// Rows appended with one insertion, within a slice.
const int rowsPerAppend = 20;

} // namespace

void MergeFlow::add()
{
    const QStringList chosen = Dialogs::current().getOpenFileNames(
        m_context.window, tr("Select Files"), m_context.startFolder, QStringLiteral("PDF(*.pdf)"));
    if (!chosen.isEmpty())
        emit fileDialogOpened(QFileInfo(chosen.first()).absolutePath());
    addFiles(chosen);
}

void MergeFlow::addFiles(const QStringList& paths, const QStringList& skipped)
{
    AddInProgress add;
    add.skipped = skipped;
    startAdd(paths, add);
}

void MergeFlow::addGivenFiles(const QStringList& paths)
{
    // The tool would call a missing file unreadable, and the list would show it as
    // protected; the user is told it is not there instead.
    QStringList present;
    AddInProgress add;
    add.given = true;
    for (const QString& path : paths)
        (QFileInfo::exists(path) ? present : add.missing) << path;
    const DroppedFiles given = expandDroppedPaths(present);
    add.skipped = given.skipped;
    startAdd(given.pdfs, add);
}

void MergeFlow::startAdd(const QStringList& paths, const AddInProgress& add)
{
    // One batch of checks at a time; the busy state keeps the buttons from asking for more.
    if (checkingFiles())
        return;
    m_add = add;
    QStringList toCheck;
    for (const QString& path : paths) {
        if (!hasPdfExtension(path))
            continue;
        // Such a name leads to another file or none; listing it could merge the wrong
        // file.
        if (isUndecodableName(path))
            m_add.undecodable << path;
        else
            toCheck << path;
    }
    if (toCheck.isEmpty()) {
        finishAdd();
        return;
    }
    FileCheckBatch* checks = startFileChecks(toCheck, tr("Add"));
    connect(checks, &FileCheckBatch::checked, this, &MergeFlow::addChecked);
    connect(checks, &FileCheckBatch::finished, this, &MergeFlow::addChecksFinished);
    checks->start();
}

bool MergeFlow::takesDrops() const
{
    return m_context.page->btnAdd->isEnabled();
}

void MergeFlow::addDroppedFiles(const QStringList& paths)
{
    // The page may have closed to drops since the drop (a queued call).
    if (!takesDrops())
        return;
    const DroppedFiles dropped = expandDroppedPaths(paths);
    addFiles(dropped.pdfs, dropped.skipped);
}

QString MergeFlow::skippedFilesText(const QStringList& paths, bool given)
{
    QStringList shown;
    for (const QString& path : paths)
        shown << QDir::toNativeSeparators(path);
    QString text;
    if (given)
        text = paths.size() == 1 ? tr("This file is not a PDF file and was not added:\n%1")
                                 : tr("These files are not PDF files and were not added:\n%1");
    else
        text = paths.size() == 1
                   ? tr("This dropped file is not a PDF file and was not added:\n%1")
                   : tr("These dropped files are not PDF files and were not added:\n%1");
    return text.arg(shown.join(QLatin1Char('\n')));
}

QString MergeFlow::missingFilesText(const QStringList& paths)
{
    QStringList shown;
    for (const QString& path : paths)
        shown << QDir::toNativeSeparators(path);
    const QString text = paths.size() == 1 ? tr("This file does not exist and was not added:\n%1")
                                           : tr("These files do not exist and were not added:\n%1");
    return text.arg(shown.join(QLatin1Char('\n')));
}

FileCheckBatch* MergeFlow::startFileChecks(const QStringList& paths, const QString& title)
{
    // No merge, split or other Add may start while the rows are not all known.
    emit busyChanged(true);
    // A child of the flow, so that it goes with it; ~MergeFlow stops it first.
    m_fileChecks =
        new FileCheckBatch(m_tool, paths, FileCheckBatch::machineParallelQueries(), this);
    new FileCheckProgress(m_fileChecks, title, m_context.window);
    return m_fileChecks;
}

void MergeFlow::endFileChecks()
{
    // Called from the batch's own finished signal: it is deleted once that has returned.
    m_fileChecks->deleteLater();
    m_fileChecks = nullptr;
}

void MergeFlow::leaveBusyStateAfterChecks()
{
    emit busyChanged(false);
    // The list buttons were locked for the checks only; they follow the selection again.
    updateListButtons();
}

bool MergeFlow::checkingFiles() const
{
    return m_fileChecks != nullptr || m_add.checksEnded;
}

QProgressDialog* MergeFlow::fileCheckDialog() const
{
    if (!m_fileChecks)
        return nullptr;
    const auto* progress = m_fileChecks->findChild<FileCheckProgress*>();
    return progress ? progress->dialog() : nullptr;
}

void MergeFlow::showToolStartFailure()
{
    Dialogs::current().warning(m_context.window, tr("Warning"),
                               toolStartFailureText(m_tool.toolPath()));
}

void MergeFlow::addChecked(int index, const FileCheck& check)
{
    // Without a working tool no file can be checked: the batch has stopped, the user is
    // told once, and no file after it is listed.
    if (m_add.toolFailed)
        return;
    if (!check.toolStarted()) {
        m_add.toolFailed = true;
        return;
    }
    m_add.checked.append({m_fileChecks->paths().at(index), check});
    if (!m_rowAppender->isActive())
        m_rowAppender->start(rowAppendIntervalMs);
}

void MergeFlow::addChecksFinished()
{
    if (m_fileChecks->wasCancelled())
        m_add.notAdded = m_fileChecks->total() - m_fileChecks->reportedCount();
    endFileChecks();
    m_add.checksEnded = true;
    // The rows still waiting are appended first.
    m_rowAppender->start(0);
}

// Appending rows makes the table lay out the cell widgets of all its rows again, so the
// rows checked are appended together: seldom enough that the layouts stay few, a slice
// at a time so that the window keeps answering.
void MergeFlow::appendCheckedSlice()
{
    QElapsedTimer slice;
    slice.start();
    while (!m_add.checked.isEmpty() && slice.elapsed() < rowAppendSliceMs) {
        const int count = std::min(rowsPerAppend, m_add.checked.size());
        const int first = m_rows.size();
        appendRows(m_add.checked.mid(0, count));
        m_add.checked.remove(0, count);
        m_add.added += count;
        collectUnreadable(first, &m_add.unreadable);
    }
    if (!m_add.checked.isEmpty()) {
        if (!m_rowAppender->isActive())
            m_rowAppender->start(0);
    } else if (m_add.checksEnded) {
        finishAdd();
    }
}

void MergeFlow::finishAdd()
{
    const AddInProgress add = m_add;
    m_add = AddInProgress();
    if (add.checksEnded)
        leaveBusyStateAfterChecks();
    else
        updateListButtons();
    if (add.toolFailed)
        showToolStartFailure();
    tellUnreadable(add.unreadable);
    if (!add.undecodable.isEmpty())
        Dialogs::current().warning(m_context.window, tr("Warning"),
                                   undecodableNameText(add.undecodable));
    if (!add.missing.isEmpty())
        Dialogs::current().warning(m_context.window, tr("Warning"), missingFilesText(add.missing));
    if (!add.skipped.isEmpty())
        Dialogs::current().information(m_context.window, tr("Warning"),
                                       skippedFilesText(add.skipped, add.given));
    if (add.notAdded > 0)
        Dialogs::current().information(m_context.window, tr("Information"),
                                       cancelledAddText(add.added, add.notAdded));
    emit fileChecksFinished();
}

QString MergeFlow::cancelledAddText(int added, int notAdded)
{
    // Each count in words that agree with it.
    const QString addedPart = added == 0   ? tr("no file was added")
                              : added == 1 ? tr("1 file was added")
                                           : tr("%1 files were added").arg(added);
    const QString notAddedPart = notAdded == 1 ? tr("1 was not") : tr("%1 were not").arg(notAdded);
    return tr("Adding was cancelled: %1, %2.").arg(addedPart, notAddedPart);
}

bool MergeFlow::appendRow(const QString& filePath)
{
    // A file that was never checked is not listed: it is not known to be protected, and
    // listing it as readable would fail the merge later.
    const FileCheck check = checkFile(m_tool, filePath);
    if (!check.toolStarted()) {
        showToolStartFailure();
        return false;
    }
    const int first = m_rows.size();
    appendRows({{filePath, check}});
    UnreadableFiles unreadable;
    collectUnreadable(first, &unreadable);
    tellUnreadable(unreadable);
    return true;
}

void MergeFlow::collectUnreadable(int first, UnreadableFiles* files) const
{
    for (int row = first; row < m_rows.size(); ++row) {
        const MergeListRow& listed = m_rows.at(row);
        // A file listed twice is named once.
        if (listed.access == MergeListRow::Access::Locked && !files->locked.contains(listed.path))
            files->locked << listed.path;
        else if (listed.access == MergeListRow::Access::Damaged &&
                 !files->namesDamaged(listed.path))
            files->damaged.append({listed.path, listed.unreadableReason});
    }
}

void MergeFlow::tellUnreadable(const UnreadableFiles& files)
{
    if (files.isEmpty())
        return;
    Dialogs::current().about(m_context.window, tr("Warning"),
                             unreadableFilesText(files, m_context.protectedWarning));
}

void MergeFlow::appendRows(const QVector<CheckedFile>& files)
{
    const int first = m_rows.size();
    for (const CheckedFile& file : files)
        m_rows.append(listedRow(file.path, file.check));
    // A shown table lays out every cell widget at each insertion; one insertion for all
    // the rows keeps that to once.
    table()->setRowCount(m_rows.size());
    for (int row = first; row < m_rows.size(); ++row)
        fillRow(row);
    // The rows just added are where the user looks next.
    if (m_rows.size() > first)
        table()->scrollToItem(table()->item(m_rows.size() - 1, PathColumn));
}
