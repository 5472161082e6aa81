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
#include "pdf/job_stop.h"
#include "pdf/job_summary.h"
#include "pdf/merge_ahead.h"
#include "pdf/merge_job.h"
#include "pdf/merge_outline_step.h"
#include "pdf/output_files.h"
#include "pdf/pdf_tool.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProgressBar>
#include <QProgressDialog>

namespace {

// The bar reaches its end only when the merged file is in place under its name; the
// tool's own 100 comes before the file is renamed.
const int progressAtEnd = 100;
const int mostWhileWriting = 99;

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
    startMergeRunAhead();
    // The files may have been deleted, replaced or protected since they were added.
    FileCheckBatch* checks = startFileChecks(paths, tr("Merge"));
    checks->setOutlineReadFor(readsOutline);
    setRowButtonsActive(false);
    connect(checks, &FileCheckBatch::checked, this, &MergeFlow::mergeChecked);
    connect(checks, &FileCheckBatch::finished, this, &MergeFlow::mergeChecksFinished);
    checks->start();
}

// The merge run of the rows as listed starts beside their checks, under the job's stop
// switch; the job takes it over when the checks leave the plan as it was.
void MergeFlow::startMergeRunAhead()
{
    m_jobStop = std::make_shared<JobStop>();
    const MergeList listed = shownMergeList(m_rows);
    if (!listed.isEmpty())
        m_mergeAhead = MergeRunAhead::start(m_tool, listed, m_mergeStart.outputFolder, m_jobStop);
}

// No job follows the checks: the run started beside them ends, and its folder goes.
void MergeFlow::dropMergeRunAhead()
{
    if (m_jobStop && !m_jobRunning) {
        m_jobStop->stop();
        m_jobStop.reset();
    }
    m_mergeAhead.reset();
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
        dropMergeRunAhead();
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
        dropMergeRunAhead();
        leaveBusyStateAfterChecks();
        Dialogs::current().warning(m_context.window, tr("Warning"), nothingMergedText(plan));
        return;
    }
    // Taken after the protection tests, before the tool runs.
    const QString outfile =
        mergeOutputPath(merge.outputFolder, QDateTime::currentDateTime(), plan.sources);
    m_plan = plan;
    m_outcome = JobOutcome();
    showMergeProgress(outfile);
    // Still busy from the checks; the worker's last report leaves the busy state.
    startMergeWorker(plan, outfile);
}

void MergeFlow::showMergeProgress(const QString& outfile)
{
    // The previous merge has ended (the busy state allows one at a time), so its
    // dialog is no longer used by anything.
    if (m_progress)
        m_progress->deleteLater();
    m_outputName = QFileInfo(outfile).fileName();
    m_stageShown = -1;
    m_percentShown = 0;
    // Busy (no values) until the tool tells how far it has written.
    m_progress = new QProgressDialog(QString(), tr("Cancel"), 0, 0, m_context.window);
    m_progress->setWindowTitle(tr("Merge"));
    auto* bar = new QProgressBar(m_progress);
    bar->setStyleSheet(skin::progressBar());
    m_progress->setBar(bar);
    // The dialog's range is its bar's: set once the bar is in place.
    m_progress->setRange(0, 0);
    m_progress->setModal(false);
    showMergeStage(int(MergeStage::Reading), -1);
    // The dialog's button, Escape and its close button all cancel.
    connect(m_progress, &QProgressDialog::canceled, this, [this] { cancelMerge(); });
    m_progress->show();
    emit mergeProgressShown(m_progress);
}

void MergeFlow::showMergeStage(int stage, int percent)
{
    if (!m_progress)
        return;
    // Stages and percentages only move forward: a run made again after a failure starts
    // its percentages again, and the bar holds where it was.
    if (stage > m_stageShown) {
        m_stageShown = stage;
        switch (MergeStage(stage)) {
        case MergeStage::Reading: {
            const int files = m_plan.sources.size();
            m_progress->setLabelText(files == 1 ? tr("Reading 1 file\u2026")
                                                : tr("Reading %1 files\u2026").arg(files));
            break;
        }
        case MergeStage::Bookmarks:
            m_progress->setLabelText(tr("Preparing bookmarks\u2026"));
            break;
        case MergeStage::Writing:
            break;
        }
    }
    if (MergeStage(stage) != MergeStage::Writing || percent < 0)
        return;
    // The writing stage shows itself with the tool's first percentage.
    if (m_progress->maximum() == 0) {
        m_progress->setLabelText(tr("Writing %1\u2026").arg(m_outputName));
        m_progress->setRange(0, progressAtEnd);
    }
    const int shown = qBound(m_percentShown, percent, mostWhileWriting);
    m_percentShown = shown;
    if (m_progress->value() != shown)
        m_progress->setValue(shown);
}

void MergeFlow::startMergeWorker(const MergePlan& plan, const QString& outfile)
{
    std::shared_ptr<JobReporter> reporter = newReporter();
    // Queued: the worker reports from its own thread. The outcome arrives before the
    // job's end (mergeThread). When the flow is destroyed first, Qt drops the connection;
    // after a Cancel the reports still on their way are dropped here.
    const auto heard = reporter->heard();
    connect(
        reporter.get(), &JobReporter::mergeOutcome, this,
        [this, heard](const JobOutcome& outcome) {
            if (*heard)
                takeOutcome(outcome);
        },
        Qt::QueuedConnection);
    connect(
        reporter.get(), &JobReporter::mergeProgress, this,
        [this, heard](int stage, int percent) {
            if (*heard)
                showMergeStage(stage, percent);
        },
        Qt::QueuedConnection);
    m_jobRunning = true;
    m_jobReporter = reporter;
    // The switch made at the click, which the run started there obeys too.
    if (!m_jobStop)
        m_jobStop = std::make_shared<JobStop>();
    // The job's own adapter: every run it makes obeys the job's stop switch.
    PdfTool tool = m_tool;
    tool.setStop(m_jobStop);
    // Copies only, never the flow: the window may be closed and destroyed while the tool
    // runs; its reports then reach nobody.
    // The job holds the run started at the click from now on; it takes it or drops it.
    std::shared_ptr<MergeRunAhead> ahead = std::move(m_mergeAhead);
    BackgroundJobs::instance().start(
        [sources = plan.sources, leftOut = plan.leftOut, outfile, tool, reporter, ahead] {
            runMergeJob(tool, sources, outfile, *reporter, leftOut, ahead);
        });
}

bool MergeFlow::cancelMerge()
{
    if (!m_jobRunning)
        return false;
    m_jobRunning = false;
    m_mergeAgainWhenIdle = false;
    // First the reports, then the runs: nothing the job still sends counts.
    m_jobReporter->withdraw();
    m_jobStop->stop();
    m_jobReporter.reset();
    m_jobStop.reset();
    if (m_progress)
        m_progress->hide();
    emit busyChanged(false);
    return true;
}

std::shared_ptr<JobReporter> MergeFlow::newReporter()
{
    if (m_reporterSource)
        return m_reporterSource();
    // Without a window the flow hears the end of the job and the hand-back of the working
    // controls itself, in the order the worker sends them.
    auto reporter = std::make_shared<JobReporter>();
    const auto heard = reporter->heard();
    connect(
        reporter.get(), &JobReporter::mergeThread, this,
        [this, heard] {
            if (*heard)
                mergeEnded();
        },
        Qt::QueuedConnection);
    connect(
        reporter.get(), &JobReporter::signalBtnIsEnable, this,
        [this, heard](bool enable) {
            if (!*heard)
                return;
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
    // Only a merged file in place is a success: then, at its maximum, the dialog resets
    // and closes itself. A merge that wrote nothing never shows its end.
    const bool placed = m_outcome.succeeded && !m_outcome.outputFiles.isEmpty();
    if (m_progress) {
        if (placed) {
            m_progress->setRange(0, progressAtEnd);
            m_progress->setValue(progressAtEnd);
        }
        m_progress->hide();
    }
    if (placed) {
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
    m_jobReporter.reset();
    m_jobStop.reset();
    if (m_mergeAgainWhenIdle) {
        m_mergeAgainWhenIdle = false;
        merge();
    }
}
