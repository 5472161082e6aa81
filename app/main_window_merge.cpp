// The merge page's operations of the window: one-line forwards to its MergeFlow, which
// does the work; and the busy state of the working controls, which the window keeps for
// both pages.
#include "app/main_window.h"
#include "app/skins.h"
#include "pages/file_drop_target.h"
#include "pages/merge_flow.h"
#include "pages/pdf_merge_page.h"
#include "pdf/merge_list_row.h"
#include "pdf/recent_files.h"

#include <QProgressDialog>

void MainWindow::makeMergeFlow()
{
    MergeFlowContext context;
    context.window = this;
    context.page = ui_merge_page;
    context.tool = &m_tool;
    context.protectedWarning = html;
    context.startFolder = home;
    context.outputFolder = [this] { return edtPath->text(); };
    m_mergeFlow = new MergeFlow(context, this);
    // The merge worker reports through this window's signals; they come back to the flow
    // in slotMergeTherad and slotBtnIsEnable.
    m_mergeFlow->setReporterSource([this] { return newJobReporter(); });
    connect(m_mergeFlow, &MergeFlow::busyChanged, this, [this](bool busy) { enable_btn(!busy); });
    connect(m_mergeFlow, &MergeFlow::fileChecksFinished, this, &MainWindow::fileChecksFinished);
    connect(m_mergeFlow, &MergeFlow::mergeProgressShown, this,
            [this](QProgressDialog* dialog) { dlgMergeProgress = dialog; });
    connect(m_mergeFlow, &MergeFlow::rowsRemoved, this, &MainWindow::forgetUnusedPasswords);
    connect(m_mergeFlow, &MergeFlow::fileDialogOpened, this, &MainWindow::fileDialogOpened);

    // A drop adds files as Add does, so it is refused while Add is (the busy state).
    // Queued: the drop has ended before any message box comes up.
    auto* drops = new FileDropTarget(merge_page);
    drops->takeFileDragsFromChildren();
    drops->setOpenToDrops([flow = m_mergeFlow] { return flow->takesDrops(); });
    connect(drops, &FileDropTarget::filesDropped, m_mergeFlow, &MergeFlow::addDroppedFiles,
            Qt::QueuedConnection);
}

void MainWindow::OnAdd()
{
    m_mergeFlow->setStartFolder(fileDialogFolder());
    m_mergeFlow->add();
}

void MainWindow::addFiles(const QStringList& paths, const QStringList& skipped)
{
    m_mergeFlow->addFiles(paths, skipped);
}

bool MainWindow::appendRow(const QString& filePath)
{
    return m_mergeFlow->appendRow(filePath);
}

QString MainWindow::getAttrs(const QString& filePath) const
{
    return fileSizeText(filePath);
}

void MainWindow::OnDel()
{
    m_mergeFlow->deleteSelectedRows();
}

void MainWindow::OnUp()
{
    m_mergeFlow->moveCurrentRowUp();
}

void MainWindow::OnDown()
{
    m_mergeFlow->moveCurrentRowDown();
}

void MainWindow::createNewRow(int row)
{
    m_mergeFlow->createNewRow(row);
}

int MainWindow::listedRowCount() const
{
    return m_mergeFlow->rowCount();
}

bool MainWindow::checkingFiles() const
{
    return m_mergeFlow->checkingFiles();
}

QProgressDialog* MainWindow::fileCheckDialog() const
{
    return m_mergeFlow->fileCheckDialog();
}

void MainWindow::slotMerge()
{
    // An empty list is the flow's to tell; a folder is asked about only for a merge.
    if (m_mergeFlow->rowCount() > 0 && !outputFolderReadyForJob())
        return;
    m_mergeFlow->merge();
}

void MainWindow::slotMergeTherad()
{
    m_mergeFlow->mergeEnded();
    // File choosers show the merged file under "Recent".
    addRecentFiles(recentFilesListPath(), m_mergeFlow->lastOutcome().outputFiles);
}

void MainWindow::slotBtnIsEnable(bool isEnable)
{
    enable_btn(isEnable);
    if (isEnable)
        m_mergeFlow->controlsHandedBack();
}

void MainWindow::enable_btn(bool on_off)
{
    m_busy = !on_off;
    QPushButton* const working[] = {btnMerge,
                                    btnSplit,
                                    btnScan,
                                    ui_merge_page->btnAdd,
                                    ui_merge_page->btnDel,
                                    ui_merge_page->btnUp,
                                    ui_merge_page->btnDown};
    for (QPushButton* button : working)
        button->setEnabled(on_off);
    // The output folder cannot be changed while a job may still take it.
    edtPath->setReadOnly(!on_off);
    // The browse button is locked with the others but keeps its face.
    const auto skinOf = [on_off](const skin::ButtonImages& images) {
        return on_off ? skin::threeState(images) : skin::disabled(images);
    };
    btnMerge->setStyleSheet(skinOf(skin::merge));
    btnSplit->setStyleSheet(skinOf(skin::split));
    ui_merge_page->btnAdd->setStyleSheet(skinOf(skin::add));
    // Delete, Up and Down come back only where they would do something: the merge list
    // decides from its selection.
    m_mergeFlow->updateListButtons();
}
