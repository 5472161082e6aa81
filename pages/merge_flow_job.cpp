// The merge flow's merge job: every row tested again, the plan, the progress dialog, the
// worker, and what the user is told when it has ended.
#include "app/dialogs.h"
#include "app/skins.h"
#include "pages/merge_flow.h"
#include "pages/output_locations.h"
#include "pages/pdf_merge_page.h"
#include "pdf/background_jobs.h"
#include "pdf/file_check_batch.h"
#include "pdf/file_names.h"
#include "pdf/job_reporter.h"
#include "pdf/job_summary.h"
#include "pdf/merge_job.h"
#include "pdf/output_files.h"
#include "pdf/pdf_tool.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProgressBar>
#include <QProgressDialog>

namespace {

// The merge progress dialog shows only these two values.
const int progressAtStart = 50;
const int progressAtEnd = 100;

} // namespace

void MergeFlow::merge()
{
    const QString outputFolder = m_context.outputFolder ? m_context.outputFolder() : QString();
    if (outputFolder.isEmpty()) {
        Dialogs::current().information(m_context.window, tr("Warning"),
                                       tr("Output Folder is empty"));
        return;
    }
    if (m_rows.isEmpty()) {
        Dialogs::current().information(m_context.window, tr("Warning"),
                                       tr("There is nothing to merge: the list is empty. Add PDF "
                                          "files with Add, or drop them on the list."));
        return;
    }
    // The checks of an Add hold the working controls, this button too.
    if (checkingFiles())
        return;

    // The job is fixed at the click: ranges changed while the files are tested again do
    // not count.
    m_mergeStart = MergeInProgress();
    m_mergeStart.outputFolder = outputFolder;
    QStringList paths;
    QVector<bool> readsOutline;
    for (const MergeListRow& row : qAsConst(m_rows)) {
        m_mergeStart.rows.append(mergeRowOf(row));
        paths << row.path;
        // A small file's check reads its bookmarks too, for the merge's bookmark step.
        readsOutline << checkReadsOutline(m_mergeStart.rows.constLast());
    }
    // The files may have been deleted, replaced or protected since they were added.
    FileCheckBatch* checks = startFileChecks(paths, tr("Merge"));
    checks->setOutlineReadFor(readsOutline);
    setRowButtonsActive(false);
    connect(checks, &FileCheckBatch::checked, this, &MergeFlow::mergeChecked);
    connect(checks, &FileCheckBatch::finished, this, &MergeFlow::mergeChecksFinished);
    checks->start();
}

void MergeFlow::mergeChecked(int index, const FileCheck& check)
{
    if (!check.toolStarted()) {
        m_mergeStart.toolFailed = true;
        return;
    }
    setCheckAnswer(&m_mergeStart.rows[index], check);
}

void MergeFlow::mergeChecksFinished()
{
    const bool complete = !m_fileChecks->wasCancelled() && !m_mergeStart.toolFailed;
    endFileChecks();
    setRowButtonsActive(true);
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

void MergeFlow::setRowButtonsActive(bool active)
{
    m_rowButtonsResting = !active;
    QTableWidget* list = table();
    for (int row = 0; row < list->rowCount(); ++row) {
        if (auto* rowIndex = qobject_cast<CellRowindex*>(list->cellWidget(row, IndexColumn)))
            rowIndex->btnLock->setEnabled(active);
        // Back in use, a row's pages button follows its state again.
        if (active)
            showRow(row);
        else if (auto* control = qobject_cast<CellControl*>(list->cellWidget(row, RangeColumn)))
            control->pushButton->setEnabled(false);
    }
}

void MergeFlow::startMerge(const MergeInProgress& merge)
{
    const MergePlan plan = planMerge(merge.rows);
    // Rows found locked again: their lock opens the password dialog again.
    relockRows(merge.rows);
    if (plan.sources.isEmpty()) {
        leaveBusyStateAfterChecks();
        Dialogs::current().warning(m_context.window, tr("Warning"), nothingMergedText(plan));
        return;
    }
    // Taken after the protection tests, before the tool runs.
    const QString outfile =
        mergeOutputPath(merge.outputFolder, QDateTime::currentDateTime(), plan.sources);
    m_plan = plan;
    m_outcome = JobOutcome();
    showMergeProgress();
    // Still busy from the checks; the worker's last report leaves the busy state.
    startMergeWorker(plan, outfile);
}

void MergeFlow::showMergeProgress()
{
    // The previous merge has ended (the busy state allows one at a time), so its
    // dialog is no longer used by anything.
    if (m_progress)
        m_progress->deleteLater();
    m_progress = new QProgressDialog(QString(), tr("OK"), 0, 100, m_context.window);
    m_progress->setWindowTitle(tr("Merge"));
    auto* bar = new QProgressBar(m_progress);
    bar->setStyleSheet(skin::progressBar());
    m_progress->setBar(bar);
    m_progress->setModal(false);
    m_progress->show();
    m_progress->setValue(progressAtStart);
    emit mergeProgressShown(m_progress);
}

void MergeFlow::startMergeWorker(const MergePlan& plan, const QString& outfile)
{
    std::shared_ptr<JobReporter> reporter = newReporter();
    // Queued: the worker reports from its own thread. The outcome arrives before the
    // job's end (mergeThread). When the flow is destroyed first, Qt drops the connection.
    connect(reporter.get(), &JobReporter::mergeOutcome, this, &MergeFlow::takeOutcome,
            Qt::QueuedConnection);
    m_jobRunning = true;
    // Copies only, never the flow: the window may be closed and destroyed while the tool
    // runs; its reports then reach nobody.
    BackgroundJobs::instance().start(
        [sources = plan.sources, leftOut = plan.leftOut, outfile, tool = m_tool, reporter] {
            runMergeJob(tool, sources, outfile, *reporter, leftOut);
        });
}

std::shared_ptr<JobReporter> MergeFlow::newReporter()
{
    if (m_reporterSource)
        return m_reporterSource();
    // Without a window the flow hears the end of the job and the hand-back of the working
    // controls itself, in the order the worker sends them.
    auto reporter = std::make_shared<JobReporter>();
    connect(reporter.get(), &JobReporter::mergeThread, this, &MergeFlow::mergeEnded,
            Qt::QueuedConnection);
    connect(
        reporter.get(), &JobReporter::signalBtnIsEnable, this,
        [this](bool enable) {
            emit busyChanged(!enable);
            if (enable)
                controlsHandedBack();
        },
        Qt::QueuedConnection);
    // Used and destroyed on the worker's thread; without a thread of its own it never
    // receives events, so it may be destroyed there safely.
    reporter->moveToThread(nullptr);
    return reporter;
}

void MergeFlow::takeOutcome(const JobOutcome& outcome)
{
    m_outcome = outcome;
}

void MergeFlow::mergeEnded()
{
    // At its maximum the dialog resets and closes itself.
    if (m_progress)
        m_progress->setValue(progressAtEnd);
    // Only a merged file in place is a success.
    if (m_outcome.succeeded && !m_outcome.outputFiles.isEmpty()) {
        tellMergeDone();
        return;
    }
    const MergeFault fault = mergeFaultOf(m_outcome.errorLine, m_plan.sources);
    if (fault.source >= 0) {
        reportMergeFault(fault);
        return;
    }
    QString text = tr("Merge pdf failed.");
    if (!m_outcome.errorLine.isEmpty())
        text += QLatin1Char('\n') + m_outcome.errorLine;
    Dialogs::current().warningWithDetails(m_context.window, tr("Warning"), text,
                                          m_outcome.errorDetails);
}

// What was merged, what was left out and why, with the file a click away.
void MergeFlow::tellMergeDone()
{
    const QString output = m_outcome.outputFiles.first();
    const QStringList actions{tr("Open file"), tr("Show in folder")};
    const int choice = Dialogs::current().informationWithActions(
        m_context.window, tr("Information"), mergeDoneText(m_outcome, m_plan),
        m_outcome.bookmarkDetails, actions);
    if (choice == 0)
        openOutputFile(m_context.window, output);
    else if (choice == 1)
        openOutputFolder(m_context.window, QFileInfo(output).path());
}

// The merge failed on one of its files: that file is left out from now on, its row is
// shown, and the user may merge the others at once.
void MergeFlow::reportMergeFault(const MergeFault& fault)
{
    const QString path = m_plan.sources.at(fault.source).path;
    markRowsLeftOut(path, fault.reason);
    showMergeRow(m_plan.sourceRows.at(fault.source), path);
    QStringList actions;
    for (const MergeSource& source : qAsConst(m_plan.sources)) {
        if (!isSameFile(source.path, path)) {
            actions << tr("Merge without it");
            break;
        }
    }
    const QString text =
        tr("Merge pdf failed.") + QLatin1Char('\n') + mergeFaultText(path, fault.reason);
    const int choice = Dialogs::current().warningWithDetails(m_context.window, tr("Warning"), text,
                                                             m_outcome.errorDetails, actions);
    if (choice == 0)
        mergeAgainWhenIdle();
}

void MergeFlow::mergeAgainWhenIdle()
{
    // The failed job may not have handed back the working controls yet (its last report
    // can still be on its way); the next merge starts when it has.
    if (m_jobRunning)
        m_mergeAgainWhenIdle = true;
    else
        merge();
}

void MergeFlow::controlsHandedBack()
{
    m_jobRunning = false;
    if (m_mergeAgainWhenIdle) {
        m_mergeAgainWhenIdle = false;
        merge();
    }
}
