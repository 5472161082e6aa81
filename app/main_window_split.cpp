// The split page's source choice and the split job.
#include "app/dialogs.h"
#include "app/main_window.h"
#include "pages/pdf_split_page.h"
#include "pdf/background_jobs.h"
#include "pdf/common.h"
#include "pdf/dropped_files.h"
#include "pdf/file_check.h"
#include "pdf/file_names.h"
#include "pdf/job_reporter.h"
#include "pdf/split_job.h"

#include <QDir>
#include <QFileInfo>
#include <limits>

namespace {
const int splitComplete = 100;
} // namespace

void MainWindow::slotBtnPdfPathScan()
{
    const QStringList chosen = Dialogs::current().getOpenFileNames(this, tr("Select Files"), home,
                                                                   QStringLiteral("PDF(*.pdf)"));
    if (chosen.isEmpty())
        return;
    // Several files may be chosen; a split has one source.
    chooseSplitSource(chosen.first());
}

void MainWindow::chooseSplitSource(const QString& source)
{
    // Such a name leads to another file or none: refused like a file that cannot be used.
    if (isUndecodableName(source)) {
        Dialogs::current().warning(this, tr("Warning"), undecodableNameText(source));
        ui_split_page->leditPdfPath->clear();
        ui_split_page->labPageCount->clear();
        return;
    }

    // One query gives both the protection test and the page count. A file locked with a
    // password asks for it at once; the try that opens it gives the page count.
    const FileCheck check = checkFile(m_tool, source);
    if (!check.toolStarted()) {
        showToolStartFailure();
        return;
    }
    QString pageCount = check.pageCountText;
    if (!check.isReadable() && (!check.isLocked() || !askForPassword(source, &pageCount))) {
        Dialogs::current().information(this, tr("Warning"), protectedWarning());
        ui_split_page->leditPdfPath->clear();
        ui_split_page->labPageCount->clear();
        forgetUnusedPasswords();
        return;
    }
    ui_split_page->labPageCount->setText(QStringLiteral("Pages(") + pageCount +
                                         QStringLiteral(")"));
    ui_split_page->leditPdfPath->setText(source);
    ui_split_page->labPageCount->show();
    // The previous source's password, unless the merge list still names its file.
    forgetUnusedPasswords();
}

void MainWindow::splitFilesDropped(const QStringList& paths)
{
    QStringList pdfs;
    for (const QString& path : paths)
        if (hasPdfExtension(path) && !QFileInfo(path).isDir())
            pdfs << path;
    if (pdfs.isEmpty()) {
        Dialogs::current().information(
            this, tr("Warning"), tr("No PDF file was dropped; the source PDF file is unchanged."));
        return;
    }
    // A split has one source.
    if (paths.size() > 1)
        Dialogs::current().information(
            this, tr("Warning"),
            tr("Several files were dropped; the first PDF file is used:\n%1")
                .arg(QDir::toNativeSeparators(pdfs.first())));
    chooseSplitSource(pdfs.first());
}

void MainWindow::slotSplit()
{
    const QString source = ui_split_page->leditPdfPath->text();
    const QString outputFolder = edtPath->text();
    if (source.isEmpty()) {
        Dialogs::current().information(this, tr("Warning"), tr("Source PDF File is empty"));
        return;
    }
    if (outputFolder.isEmpty()) {
        Dialogs::current().information(this, tr("Warning"), tr("Output Folder is empty"));
        return;
    }
    int pageCount = 0;
    if (!readSplitPageCount(source, &pageCount))
        return;

    SplitJob job;
    job.pageCount = pageCount;
    job.outputPrefix = splitOutputPrefix(outputFolder, source);
    job.sourcePath = source;
    if (ui_split_page->radioButton->isChecked()) {
        job.everyN = true;
        job.pagesPerFile = ui_split_page->spinBox->value();
        if (!checkEveryN(job.pagesPerFile, pageCount))
            return;
    } else if (ui_split_page->radioButton_2->isChecked()) {
        job.everyN = false;
        job.pages = removeBlanks(ui_split_page->leditPages->text());
        if (!checkSpecifiedPages(job.pages, pageCount))
            return;
    } else {
        return;
    }
    startSplit(job);
}

// The source is counted again: it may have changed since it was chosen. A text that is
// no page count (the file became unreadable) or a count of 0 ends the click silently.
bool MainWindow::readSplitPageCount(const QString& sourcePath, int* pageCount)
{
    const FileCheck check = checkFile(m_tool, sourcePath);
    if (!check.toolStarted()) {
        showToolStartFailure();
        return false;
    }
    // A count too large for an int (read as the largest int) cannot be planned either.
    *pageCount = check.pageCount();
    return check.isReadable() && *pageCount > 0 && *pageCount < std::numeric_limits<int>::max();
}

bool MainWindow::checkEveryN(int pagesPerFile, int pageCount)
{
    if (pagesPerFile <= 0) {
        Dialogs::current().warning(this, tr("Warning"),
                                   QString::number(pagesPerFile) +
                                       tr(": the number of pages per file must be 1 or more"));
        return false;
    }
    if (pagesPerFile > pageCount) {
        Dialogs::current().about(this, tr("Warning"),
                                 tr("Page index out of max range: ") + QString::number(pageCount));
        return false;
    }
    return true;
}

bool MainWindow::checkSpecifiedPages(const QString& pages, int pageCount)
{
    if (!checkInput(pages)) {
        Dialogs::current().warning(this, tr("Warning"), tr("Invalid input"));
        return false;
    }
    if (!checkOutofrange(pageCount, pages)) {
        Dialogs::current().about(this, tr("Warning"),
                                 tr("Page index out of max page range: ") +
                                     QString::number(pageCount));
        ui_split_page->leditPages->clear();
        return false;
    }
    return true;
}

void MainWindow::startSplit(const SplitJob& job)
{
    // Busy from the click on: a second click before the worker's first report must not
    // start a second job writing the same files.
    enable_btn(false);
    // A bar still at 100 from the job before would say this one is done.
    ui_split_page->progressBar->setValue(0);
    ui_split_page->progressBar->show();
    m_splitFailedRuns = 0;
    m_splitFirstError.clear();
    // The worker gets copies only, never this window: the window may be closed and
    // destroyed while the runs go on.
    BackgroundJobs::instance().start(
        [job, tool = m_tool, reporter = newJobReporter()] { threadSplit(job, tool, *reporter); });
}

void MainWindow::slotSplitUpdateProgress(int value)
{
    ui_split_page->progressBar->setValue(value);
    if (value != splitComplete)
        return;
    enable_btn(true);
    reportSplitFailures();
}

// Told once per job, at its first 100: the summary arrived before the final progress.
void MainWindow::reportSplitFailures()
{
    if (m_splitFailedRuns == 0)
        return;
    const int failedRuns = m_splitFailedRuns;
    const QString firstError = m_splitFirstError;
    const QString errorOutput = m_splitErrorOutput;
    m_splitFailedRuns = 0;
    m_splitFirstError.clear();
    m_splitErrorOutput.clear();
    QString text = failedRuns == 1
                       ? tr("1 output file of the split could not be written.")
                       : tr("%1 output files of the split could not be written.").arg(failedRuns);
    if (!firstError.isEmpty())
        text += QLatin1Char('\n') + tr("First error: %1").arg(firstError);
    Dialogs::current().warningWithDetails(this, tr("Warning"), text, errorOutput);
}

QString MainWindow::getFileName(const QString& filePath)
{
    return splitBaseName(filePath);
}
