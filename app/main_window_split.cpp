// The split page's source choice and the split job.
#include "app/main_window.h"
#include "pages/pdf_split_page.h"

void MainWindow::slotBtnPdfPathScan() {}

void MainWindow::slotSplit() {}

void MainWindow::slotSplitUpdateProgress(int) {}

QString MainWindow::getFileName(const QString&)
{
    return QString();
}
