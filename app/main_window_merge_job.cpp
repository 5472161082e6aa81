// The merge job and the busy state of the working controls.
#include "app/dialogs.h"
#include "app/main_window.h"
#include "app/skins.h"
#include "pages/pdf_merge_page.h"
#include "pdf/background_jobs.h"
#include "pdf/job_reporter.h"
#include "pdf/merge_job.h"

#include <QDateTime>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>

namespace {

const int mergeStarted = 50;
const int mergeEnded = 100;

const char* const progressBarStyle =
    "QProgressBar { border: 1px solid #98cdf1; text-align: center; width: 100px; height: "
    "20px; } QProgressBar::chunk { background-color: rgb(0, 153, 255); width: 10px; margin: "
    "0.5px; }";

QString rowPath(const QTableWidget* table, int row)
{
    const QTableWidgetItem* item = table->item(row, PathColumn);
    return item ? item->text() : QString();
}

QString rowRangeText(const QTableWidget* table, int row)
{
    const auto* control = qobject_cast<const CellControl*>(table->cellWidget(row, RangeColumn));
    return control ? control->lineEdit->text() : QString();
}

// Rows that were readable when listed but not now. The user was told about rows found
// protected when they were listed; about these nobody has told them yet.
QStringList unreadableSinceListed(const QTableWidget* table, const QVector<MergeRow>& rows)
{
    QStringList paths;
    for (int row = 0; row < rows.size(); ++row) {
        const auto* control = qobject_cast<const CellControl*>(table->cellWidget(row, RangeColumn));
        if (rows.at(row).isProtected && control && !control->isProtected())
            paths << rows.at(row).path;
    }
    return paths;
}

} // namespace

void MainWindow::slotMerge()
{
    if (edtPath->text().isEmpty()) {
        Dialogs::current().information(this, tr("Warning"), tr("Output Folder is empty"));
        return;
    }
    const QString outputFolder = edtPath->text();
    if (ui_merge_page->tabwidgetMerge->rowCount() == 0)
        return;

    QVector<MergeRow> rows;
    if (!readMergeRows(&rows))
        return;
    const QStringList leftOut = unreadableSinceListed(ui_merge_page->tabwidgetMerge, rows);
    const MergeList sources = mergeJobList(rows);
    if (sources.isEmpty()) {
        if (!leftOut.isEmpty())
            Dialogs::current().warning(this, tr("Warning"),
                                       tr("Nothing was merged.") + QLatin1Char('\n') +
                                           leftOutText(leftOut));
        return;
    }
    // Taken after the protection tests, before the tool runs.
    const QString outfile = mergeOutputPath(outputFolder, QDateTime::currentDateTime(), sources);

    m_mergeSucceeded = false;
    m_mergeError.clear();
    m_mergeErrorOutput.clear();
    m_mergeLeftOut = leftOut;
    m_mergeBookmarkNote.clear();
    showMergeProgress();
    enable_btn(false);
    startMergeWorker(sources, outfile);
}

bool MainWindow::readMergeRows(QVector<MergeRow>* rows)
{
    const QTableWidget* table = ui_merge_page->tabwidgetMerge;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QString path = rowPath(table, row);
        // The file may have been deleted, replaced or protected since it was added.
        const QueryResult protectionTest = m_tool.pageCountQuery(path);
        if (reportToolStartFailure(protectionTest))
            return false;
        const bool isProtected = !PdfTool::isPageCount(PdfTool::pageCountText(protectionTest.text));
        rows->append({path, rowRangeText(table, row), isProtected});
    }
    return true;
}

void MainWindow::showMergeProgress()
{
    // The previous merge has ended (the busy state allows one at a time), so its
    // dialog is no longer used by anything.
    if (dlgMergeProgress)
        dlgMergeProgress->deleteLater();
    dlgMergeProgress = new QProgressDialog(QString(), tr("OK"), 0, 100, this);
    dlgMergeProgress->setWindowTitle(tr("Merge"));
    auto* bar = new QProgressBar(dlgMergeProgress);
    bar->setStyleSheet(QLatin1String(progressBarStyle));
    dlgMergeProgress->setBar(bar);
    dlgMergeProgress->setModal(false);
    dlgMergeProgress->show();
    dlgMergeProgress->setValue(mergeStarted);
}

void MainWindow::startMergeWorker(const MergeList& sources, const QString& outfile)
{
    // Copies only, never this window: the window may be closed and destroyed while the
    // tool runs; its reports then reach nobody.
    BackgroundJobs::instance().start(
        [sources, outfile, tool = m_tool, reporter = newJobReporter()] {
            runMergeJob(tool, sources, outfile, *reporter);
        });
}

void MainWindow::slotMergeTherad()
{
    // At its maximum the dialog resets and closes itself.
    if (dlgMergeProgress)
        dlgMergeProgress->setValue(mergeEnded);
    if (m_mergeSucceeded) {
        // The result lacks the pages of files that could not be read: that is said too.
        QString text = tr("Merge pdf successfully");
        if (!m_mergeLeftOut.isEmpty())
            text += QLatin1Char('\n') + leftOutText(m_mergeLeftOut);
        if (!m_mergeBookmarkNote.isEmpty())
            text += QLatin1Char('\n') + m_mergeBookmarkNote;
        Dialogs::current().information(this, tr("Information"), text);
        return;
    }
    QString text = tr("Merge pdf failed.");
    if (!m_mergeError.isEmpty())
        text += QLatin1Char('\n') + m_mergeError;
    Dialogs::current().warningWithDetails(this, tr("Warning"), text, m_mergeErrorOutput);
}

void MainWindow::slotBtnIsEnable(bool isEnable)
{
    enable_btn(isEnable);
}

void MainWindow::enable_btn(bool on_off)
{
    QPushButton* const working[] = {btnMerge,
                                    btnSplit,
                                    btnScan,
                                    ui_merge_page->btnAdd,
                                    ui_merge_page->btnDel,
                                    ui_merge_page->btnUp,
                                    ui_merge_page->btnDown};
    for (QPushButton* button : working)
        button->setEnabled(on_off);
    // The browse button is locked with the others but keeps its face.
    const auto skinOf = [on_off](const skin::ButtonImages& images) {
        return on_off ? skin::threeState(images) : skin::disabled(images);
    };
    btnMerge->setStyleSheet(skinOf(skin::merge));
    btnSplit->setStyleSheet(skinOf(skin::split));
    ui_merge_page->btnAdd->setStyleSheet(skinOf(skin::add));
    ui_merge_page->btnDel->setStyleSheet(skinOf(skin::del));
    ui_merge_page->btnUp->setStyleSheet(skinOf(skin::up));
    ui_merge_page->btnDown->setStyleSheet(skinOf(skin::down));
}
