// The split page's operations of the window: forwards to the page's workflow, and the
// wiring of that workflow to the window's tool, output folder, busy state and signals.
#include "app/main_window.h"
#include "pages/pdf_split_page.h"
#include "pages/split_flow.h"
#include "pdf/recent_files.h"
#include "pdf/split_job.h"

void MainWindow::setUpSplitFlow()
{
    m_splitFlow = new SplitFlow(ui_split_page, m_tool, this, this);
    m_splitFlow->setStartFolder(home);
    m_splitFlow->setPasswordPrompt([this](const QString& path, QString* pageCount) {
        return askForPassword(path, pageCount);
    });
    m_splitFlow->setProtectedWarning([this] { return protectedWarning(); });
    // The job's worker reports through this window's signals, which come back to the
    // flow through slotSplitUpdateProgress and to the controls through slotBtnIsEnable.
    m_splitFlow->setReporterSource([this] { return newJobReporter(); });
    m_splitFlow->setWindowBusyTest([this] { return workingControlsBusy(); });
    connect(m_splitFlow, &SplitFlow::busyChanged, this, [this](bool busy) { enable_btn(!busy); });
    // The previous source's password, unless the merge list still names its file.
    connect(m_splitFlow, &SplitFlow::sourceChanged, this, [this] { forgetUnusedPasswords(); });
    connect(m_splitFlow, &SplitFlow::fileDialogOpened, this, &MainWindow::fileDialogOpened);
    // File choosers show the files written under "Recent".
    connect(m_splitFlow, &SplitFlow::splitEnded, this, [](const JobOutcome& outcome) {
        addRecentFiles(recentFilesListPath(), outcome.outputFiles);
    });
}

void MainWindow::slotBtnPdfPathScan()
{
    m_splitFlow->setStartFolder(fileDialogFolder());
    m_splitFlow->chooseSourceByDialog();
}

void MainWindow::slotSplit()
{
    // Without a source, or while it is being read, the flow tells what is missing; a
    // folder is asked about only for a split that can start.
    if (!ui_split_page->leditPdfPath->text().isEmpty() && !m_splitFlow->isReadingSource() &&
        !outputFolderReadyForJob())
        return;
    m_splitFlow->split(edtPath->text());
}

void MainWindow::slotSplitUpdateProgress(int value)
{
    m_splitFlow->showProgress(value);
}

QString MainWindow::getFileName(const QString& filePath)
{
    return splitBaseName(filePath);
}
