// The merge job and the busy state of the working controls.
#include "app/dialogs.h"
#include "app/main_window.h"
#include "app/skins.h"
#include "pages/pdf_merge_page.h"
#include "pdf/background_jobs.h"
#include "pdf/file_check_batch.h"
#include "pdf/file_names.h"
#include "pdf/job_reporter.h"
#include "pdf/merge_job.h"
#include "pdf/merge_plan.h"
#include "pdf/output_files.h"

#include <QDateTime>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>

namespace {

const int mergeStarted = 50;
const int mergeEnded = 100;

QString rowPath(const QTableWidget* table, int row)
{
    const QTableWidgetItem* item = table->item(row, PathColumn);
    return item ? item->text() : QString();
}

// The row as the table shows it; what the merge makes of it needs the re-test too.
MergeRow listedRow(const QTableWidget* table, int row)
{
    MergeRow listed;
    listed.path = rowPath(table, row);
    if (const auto* control =
            qobject_cast<const CellControl*>(table->cellWidget(row, RangeColumn))) {
        listed.rangeText = control->lineEdit->text();
        listed.protectedWhenListed = control->isProtected();
        listed.leftOutReason = control->leftOutReason();
    }
    return listed;
}

} // namespace

void MainWindow::slotMerge()
{
    if (edtPath->text().isEmpty()) {
        Dialogs::current().information(this, tr("Warning"), tr("Output Folder is empty"));
        return;
    }
    const QTableWidget* table = ui_merge_page->tabwidgetMerge;
    if (table->rowCount() == 0 || checkingFiles())
        return;

    // The job is fixed at the click: ranges changed while the files are tested again do
    // not count.
    m_mergeStart = MergeInProgress();
    m_mergeStart.outputFolder = edtPath->text();
    QStringList paths;
    for (int row = 0; row < table->rowCount(); ++row) {
        m_mergeStart.rows.append(listedRow(table, row));
        paths << m_mergeStart.rows.last().path;
    }
    // The files may have been deleted, replaced or protected since they were added.
    FileCheckBatch* checks = startFileChecks(paths, tr("Merge"));
    connect(checks, &FileCheckBatch::checked, this, &MainWindow::mergeChecked);
    connect(checks, &FileCheckBatch::finished, this, &MainWindow::mergeChecksFinished);
    checks->start();
}

void MainWindow::mergeChecked(int index, const FileCheck& check)
{
    if (!check.toolStarted()) {
        m_mergeStart.toolFailed = true;
        return;
    }
    MergeRow& row = m_mergeStart.rows[index];
    setCheckAnswer(&row, check);
}

void MainWindow::mergeChecksFinished()
{
    const bool complete = !m_fileChecks->wasCancelled() && !m_mergeStart.toolFailed;
    endFileChecks();
    const MergeInProgress merge = m_mergeStart;
    m_mergeStart = MergeInProgress();
    if (complete) {
        startMerge(merge);
    } else {
        // Cancelled, or no file could be tested: nothing is written.
        leaveBusyStateAfterChecks();
        if (merge.toolFailed)
            showToolStartFailure();
    }
    emit fileChecksFinished();
}

void MainWindow::startMerge(const MergeInProgress& merge)
{
    const MergePlan plan = planMerge(merge.rows);
    // Rows found locked again: their lock opens the password dialog again.
    relockRows(merge.rows);
    if (plan.sources.isEmpty()) {
        leaveBusyStateAfterChecks();
        // Rows found protected when they were listed have been told about then.
        if (plan.leftOutAnything())
            Dialogs::current().warning(this, tr("Warning"),
                                       tr("Nothing was merged.") + QLatin1Char('\n') +
                                           leftOutText(plan));
        return;
    }
    // Taken after the protection tests, before the tool runs.
    const QString outfile =
        mergeOutputPath(merge.outputFolder, QDateTime::currentDateTime(), plan.sources);

    m_mergeSucceeded = false;
    m_mergeError.clear();
    m_mergeErrorOutput.clear();
    m_mergePlan = plan;
    m_mergeBookmarkNote.clear();
    showMergeProgress();
    // Still busy from the checks; the worker's last report leaves the busy state.
    startMergeWorker(plan.sources, outfile);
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
    bar->setStyleSheet(skin::progressBar());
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
        // The result lacks the pages of the files left out: that is said too.
        QString text = tr("Merge pdf successfully");
        if (m_mergePlan.leftOutAnything())
            text += QLatin1Char('\n') + leftOutText(m_mergePlan);
        if (!m_mergeBookmarkNote.isEmpty())
            text += QLatin1Char('\n') + m_mergeBookmarkNote;
        Dialogs::current().information(this, tr("Information"), text);
        return;
    }
    const MergeFault fault = mergeFaultOf(m_mergeError, m_mergePlan.sources);
    if (fault.source >= 0) {
        reportMergeFault(fault);
        return;
    }
    QString text = tr("Merge pdf failed.");
    if (!m_mergeError.isEmpty())
        text += QLatin1Char('\n') + m_mergeError;
    Dialogs::current().warningWithDetails(this, tr("Warning"), text, m_mergeErrorOutput);
}

// The merge failed on one of its files: that file is left out from now on, its row is
// shown, and the user may merge the others at once.
void MainWindow::reportMergeFault(const MergeFault& fault)
{
    const QString path = m_mergePlan.sources.at(fault.source).path;
    markRowsLeftOut(path, fault.reason);
    showMergeRow(m_mergePlan.sourceRows.at(fault.source), path);
    QStringList actions;
    for (const MergeSource& source : qAsConst(m_mergePlan.sources)) {
        if (!isSameFile(source.path, path)) {
            actions << tr("Merge without it");
            break;
        }
    }
    const QString text =
        tr("Merge pdf failed.") + QLatin1Char('\n') + mergeFaultText(path, fault.reason);
    const int choice = Dialogs::current().warningWithDetails(this, tr("Warning"), text,
                                                             m_mergeErrorOutput, actions);
    if (choice == 0)
        mergeAgainWhenIdle();
}

void MainWindow::mergeAgainWhenIdle()
{
    // The failed job may not have handed back the working controls yet (its last report
    // can still be on its way); the next merge starts when it has.
    if (btnMerge->isEnabled())
        slotMerge();
    else
        m_mergeAgainWhenIdle = true;
}

void MainWindow::slotBtnIsEnable(bool isEnable)
{
    enable_btn(isEnable);
    if (isEnable && m_mergeAgainWhenIdle) {
        m_mergeAgainWhenIdle = false;
        slotMerge();
    }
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
