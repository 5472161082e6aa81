// Checking a batch of files (for an Add, or before a merge) on worker threads: the busy
// state of the working controls while the checks run, and their progress dialog.
#include "app/dialogs.h"
#include "app/file_check_progress.h"
#include "app/main_window.h"
#include "app/skins.h"
#include "pages/pdf_merge_page.h"
#include "pdf/file_check_batch.h"

FileCheckBatch* MainWindow::startFileChecks(const QStringList& paths, const QString& title)
{
    // No merge, split or other Add may start while the rows are not all known.
    enable_btn(false);
    // A child of the window, so that it goes with it; ~MainWindow stops it first.
    m_fileChecks =
        new FileCheckBatch(m_tool, paths, FileCheckBatch::machineParallelQueries(), this);
    new FileCheckProgress(m_fileChecks, title, this);
    return m_fileChecks;
}

void MainWindow::endFileChecks()
{
    // Called from the batch's own finished signal: it is deleted once that has returned.
    m_fileChecks->deleteLater();
    m_fileChecks = nullptr;
}

void MainWindow::leaveBusyStateAfterChecks()
{
    enable_btn(true);
    // The list buttons were locked for the checks only; they follow the rows again.
    skin::setEnabledWithSkin(ui_merge_page->btnDel, skin::del, rowCounts >= 1);
    skin::setEnabledWithSkin(ui_merge_page->btnUp, skin::up, rowCounts >= 2);
    skin::setEnabledWithSkin(ui_merge_page->btnDown, skin::down, rowCounts >= 2);
}

QProgressDialog* MainWindow::fileCheckDialog() const
{
    if (!m_fileChecks)
        return nullptr;
    const auto* progress = m_fileChecks->findChild<FileCheckProgress*>();
    return progress ? progress->dialog() : nullptr;
}

void MainWindow::showToolStartFailure()
{
    Dialogs::current().warning(this, tr("Warning"), toolStartFailureText(m_tool.toolPath()));
}
