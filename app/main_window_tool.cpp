// The window's PDF tool operations: thin forwards to the widget-free adapter, plus the
// message shown when the tool cannot be started at all.
#include "app/dialogs.h"
#include "app/main_window.h"

QString MainWindow::process(const QStringList& argv) const
{
    return m_tool.process(argv);
}

bool MainWindow::isEncryption(const QString& pdffile) const
{
    return m_tool.isEncryption(pdffile);
}

QString MainWindow::getPageCount(const QString& pdffile) const
{
    return m_tool.getPageCount(pdffile);
}

void MainWindow::splitPDF(const QString& infile, const QString& outfile, const QString& range) const
{
    m_tool.splitPDF(infile, outfile, range);
}

void MainWindow::showToolStartFailure()
{
    Dialogs::current().warning(this, tr("Warning"), toolStartFailureText(m_tool.toolPath()));
}
