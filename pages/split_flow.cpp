#include "pages/split_flow.h"

#include "app/dialogs.h"
#include "pages/output_locations.h"
#include "pages/page_view_window.h"
#include "pages/pdf_split_page.h"
#include "pdf/background_jobs.h"
#include "pdf/common.h"
#include "pdf/file_check.h"
#include "pdf/job_reporter.h"
#include "pdf/job_stop.h"
#include "pdf/job_summary.h"
#include "pdf/output_files.h"
#include "pdf/pdf_tool.h"
#include "pdf/split_job.h"
#include "pdf/tool_error.h"

#include <QDir>
#include <QFileInfo>
#include <limits>

namespace {
const int splitComplete = 100;
} // namespace

SplitFlow::SplitFlow(PDFSplitPage* page, const PdfTool& tool, QWidget* dialogParent,
                     QObject* parent)
    : QObject(parent), m_page(page), m_tool(tool), m_dialogParent(dialogParent)
{
    connect(m_page->btnShowPages, &QPushButton::clicked, this, &SplitFlow::showPages);
    connect(m_page->btnCancelSplit, &QPushButton::clicked, this, [this] { cancelSplit(); });
    m_page->btnCancelSplit->hide();
    showBookmarkRow();
}

SplitFlow::~SplitFlow()
{
    // A slow read would hold up closing the window; its answer would reach nobody. Both
    // are stopped before either is waited for.
    m_countRead.drop();
    m_outlineRead.drop();
    m_countRead.stopAndWait();
    m_outlineRead.stopAndWait();
}

QString SplitFlow::unreadableSourceText(const QString& path, const QString& reason)
{
    const QString name = QFileInfo(path).fileName();
    return reason.isEmpty()
               ? tr("%1 cannot be split: it is damaged or is not a PDF file.").arg(name)
               : tr("%1 cannot be split: it is damaged or is not a PDF file (%2).")
                     .arg(name, reason);
}

void SplitFlow::showToolStartFailure()
{
    Dialogs::current().warning(m_dialogParent, tr("Warning"),
                               toolStartFailureText(m_tool.toolPath()));
}

void SplitFlow::showPages()
{
    // A second click while its count is read: the first one goes on.
    if (m_click == Click::ShowPages)
        return;
    if (refusedWhileReading(
            tr("%1 is still being read: its pages can be shown once its page count is known.")))
        return;
    const QString source = m_page->leditPdfPath->text();
    if (source.isEmpty()) {
        Dialogs::current().information(m_dialogParent, tr("Warning"),
                                       tr("Source PDF File is empty"));
        return;
    }
    countSourceForClick(Click::ShowPages, QString());
}

void SplitFlow::showPagesWithCount(const QString& source, const FileCheck& check)
{
    PageViewSource view;
    if (!pageCountOf(source, check, &view.pageCount)) {
        // A tool that could not start has been told already.
        if (check.toolStarted())
            Dialogs::current().information(m_dialogParent, tr("Warning"),
                                           m_protectedWarning ? m_protectedWarning() : QString());
        return;
    }
    view.path = source;
    view.tool = PdfTool(m_tool.toolPath());
    const QString password = m_tool.passwords().find(source);
    if (!password.isEmpty())
        view.tool.passwords().set(source, password);
    PageViewWindow window(view, m_dialogParent);
    if (m_page->radioButton_2->isChecked())
        window.setRangeText(m_page->leditPages->text());
    if (Dialogs::current().exec(&window) != QDialog::Accepted)
        return;
    m_page->radioButton_2->setChecked(true);
    m_page->leditPages->setText(window.chosenText());
    m_page->leditPages->setFocus();
}

void SplitFlow::split(const QString& outputFolder)
{
    // A second click while its count is read: the first one goes on, and starts one job.
    if (m_click == Click::Split)
        return;
    if (refusedWhileReading(
            tr("%1 is still being read: it can be split once its page count is known.")))
        return;
    const QString source = m_page->leditPdfPath->text();
    if (source.isEmpty()) {
        Dialogs::current().information(m_dialogParent, tr("Warning"),
                                       tr("Source PDF File is empty"));
        return;
    }
    if (outputFolder.isEmpty()) {
        Dialogs::current().information(m_dialogParent, tr("Warning"), tr("Output Folder is empty"));
        return;
    }
    countSourceForClick(Click::Split, outputFolder);
}

void SplitFlow::splitWithCount(const QString& source, const QString& outputFolder,
                               const FileCheck& check)
{
    // A merge or its file checks took the working controls while the count was read: a
    // split now would run beside them and hand the controls back while they go on.
    if (m_windowBusy && m_windowBusy()) {
        Dialogs::current().information(
            m_dialogParent, tr("Warning"),
            tr("%1 was not split: another job started while its page count was read. Click "
               "Split again once that job has ended.")
                .arg(QFileInfo(source).fileName()));
        return;
    }
    int pageCount = 0;
    QString problem;
    if (!pageCountOf(source, check, &pageCount, &problem)) {
        if (!problem.isEmpty())
            Dialogs::current().warning(m_dialogParent, tr("Warning"), problem);
        return;
    }

    SplitJob job;
    job.pageCount = pageCount;
    job.outputPrefix = splitOutputPrefix(outputFolder, source);
    job.sourcePath = source;
    if (m_page->radioButton->isChecked()) {
        job.everyN = true;
        job.pagesPerFile = m_page->spinBox->value();
        if (!checkEveryN(job.pagesPerFile, pageCount))
            return;
    } else if (m_page->radioButton_2->isChecked()) {
        job.everyN = false;
        job.pages = removeBlanks(m_page->leditPages->text());
        if (!checkSpecifiedPages(job.pages, pageCount))
            return;
    } else if (m_page->radioBtnBookmarks->isChecked()) {
        splitAtBookmarks(source, pageCount, outputFolder);
        return;
    } else {
        return;
    }
    if (!decideExistingOutputs(&job))
        return;
    startJob(job);
}

// Nothing at an output name is replaced without the user's answer: one question for all
// of them. False when the user cancelled the split.
bool SplitFlow::decideExistingOutputs(SplitJob* job)
{
    return askAboutExistingOutputs(splitOutputPaths(*job), splitOutputFolder(job->outputPrefix),
                                   &job->existing);
}

bool SplitFlow::askAboutExistingOutputs(const QStringList& outputs, const QString& outputFolder,
                                        ExistingOutputs* existing)
{
    const int taken = existingOutputs(outputs).size();
    if (taken == 0)
        return true;
    const QString folder = QDir::toNativeSeparators(outputFolder);
    const QString text =
        taken == 1 ? tr("1 file of this split already exists in %1.").arg(folder)
                   : tr("%1 files of this split already exist in %2.").arg(taken).arg(folder);
    const QStringList buttons{tr("Replace"), tr("Keep both"), tr("Cancel")};
    switch (Dialogs::current().question(m_dialogParent, tr("Files already exist"), text, buttons)) {
    case 0:
        *existing = ExistingOutputs::Replace;
        return true;
    case 1:
        *existing = ExistingOutputs::KeepBoth;
        return true;
    default:
        return false;
    }
}

bool SplitFlow::pageCountOf(const QString& sourcePath, const FileCheck& check, int* pageCount,
                            QString* problem)
{
    if (!check.toolStarted()) {
        showToolStartFailure();
        return false;
    }
    *pageCount = check.pageCount();
    // A count too large for an int (read as the largest int) cannot be planned either.
    if (check.isReadable() && *pageCount > 0 && *pageCount < std::numeric_limits<int>::max())
        return true;
    if (problem)
        *problem = unusableSourceText(sourcePath, check);
    return false;
}

// Why a source chosen earlier cannot be split now: it is gone, locked, damaged, or has no
// page to give.
QString SplitFlow::unusableSourceText(const QString& path, const FileCheck& check)
{
    const QFileInfo file(path);
    const QString name = file.fileName();
    if (!file.exists())
        return tr("%1 cannot be split: it is no longer in %2. Choose it again where it is now.")
            .arg(name, QDir::toNativeSeparators(file.path()));
    if (check.isLocked())
        return tr("%1 cannot be split: it is locked with a password. Choose it again and type "
                  "its password.")
            .arg(name);
    if (!check.isReadable()) {
        const QString line = check.errorLine.isEmpty() ? check.pageCountText : check.errorLine;
        return unreadableSourceText(path, check.damagedReason.isEmpty()
                                              ? toolReasonAbout(path, line)
                                              : check.damagedReason);
    }
    if (check.pageCount() == 0)
        return tr("%1 cannot be split: it has no pages.").arg(name);
    return tr("%1 cannot be split: its page count %2 is too large.")
        .arg(name, check.pageCountText.trimmed());
}

bool SplitFlow::checkEveryN(int pagesPerFile, int pageCount)
{
    return acceptOrTell(everyNPagesProblem(pagesPerFile, pageCount, sourceFileName()));
}

// The typed text stays in the field to be mended.
bool SplitFlow::checkSpecifiedPages(const QString& pages, int pageCount)
{
    return acceptOrTell(pageRangeProblem(pages, pageCount, sourceFileName()));
}

bool SplitFlow::acceptOrTell(const QString& problem)
{
    if (problem.isEmpty())
        return true;
    Dialogs::current().warning(m_dialogParent, tr("Warning"), problem);
    return false;
}

QString SplitFlow::sourceFileName() const
{
    return QFileInfo(m_page->leditPdfPath->text()).fileName();
}

void SplitFlow::startJob(const SplitJob& job)
{
    const std::shared_ptr<JobReporter> reporter =
        prepareJob(job.sourcePath, splitOutputFolder(job.outputPrefix), splitPlan(job).size());
    // The worker gets copies only, never this flow: the window and its flow may be
    // destroyed while the runs go on; Qt then drops the connections.
    BackgroundJobs::instance().start(
        [job, tool = jobTool(), reporter] { threadSplit(job, tool, *reporter); });
}

std::shared_ptr<JobReporter> SplitFlow::prepareJob(const QString& sourcePath,
                                                   const QString& outputFolder, int files)
{
    // Busy from the click on: a second click before the worker's first report must not
    // start a second job writing the same files.
    emit busyChanged(true);
    m_jobRunning = true;
    const quint64 job = ++m_job;
    // The page's fields may change while the job runs: the message names the job's own.
    m_jobSource = sourcePath;
    m_jobFolder = outputFolder;
    m_jobStop = std::make_shared<JobStop>();
    // A bar still at 100 from the job before would say this one is done.
    m_page->progressBar->setValue(0);
    showFilesDone(0, files);
    m_page->progressBar->show();
    m_page->btnCancelSplit->show();
    m_outcome.reset();
    const std::shared_ptr<JobReporter> reporter =
        m_reporterSource ? m_reporterSource() : newReporter();
    m_jobReporter = reporter;
    const auto heard = reporter->heard();
    // Queued: the worker sends it from its own thread. It is sent before the final
    // progress, which reaches this flow no sooner, so it is at hand when the job ends. A
    // cancelled job's outcome still comes: it says which files were kept.
    qRegisterMetaType<JobOutcome>();
    connect(
        reporter.get(), &JobReporter::splitOutcome, this,
        [this, heard, job](const JobOutcome& outcome) {
            if (job == m_cancelledJob)
                tellCancelled(outcome);
            else if (*heard)
                m_outcome = outcome;
        },
        Qt::QueuedConnection);
    reporter->hear(&JobReporter::splitFilesDone, this,
                   [this](int done, int total) { showFilesDone(done, total); });
    return reporter;
}

PdfTool SplitFlow::jobTool() const
{
    PdfTool tool = m_tool;
    tool.setStop(m_jobStop);
    return tool;
}

std::shared_ptr<JobReporter> SplitFlow::newReporter()
{
    auto reporter = std::make_shared<JobReporter>();
    reporter->hear(&JobReporter::splitThread, this, [this](int percent) { showProgress(percent); });
    reporter->hear(&JobReporter::signalBtnIsEnable, this,
                   [this](bool enable) { emit busyChanged(!enable); });
    // Used and destroyed on the worker's thread; without a thread of its own it never
    // receives events, so that is safe.
    reporter->moveToThread(nullptr);
    return reporter;
}

void SplitFlow::showFilesDone(int done, int total)
{
    m_page->progressBar->setFormat(total == 1 ? tr("%1 of 1 file").arg(done)
                                              : tr("%1 of %2 files").arg(done).arg(total));
}

void SplitFlow::showProgress(int percent)
{
    m_page->progressBar->setValue(percent);
    if (percent != splitComplete)
        return;
    endJob();
    emit busyChanged(false);
    // Every-N splits may send 100 twice; the outcome is taken by the first.
    if (!m_outcome)
        return;
    const JobOutcome outcome = *m_outcome;
    m_outcome.reset();
    tellSplitDone(outcome);
    emit splitEnded(outcome);
}

void SplitFlow::endJob()
{
    m_jobRunning = false;
    m_jobStop.reset();
    m_jobReporter.reset();
    m_page->btnCancelSplit->hide();
}

bool SplitFlow::cancelSplit(CancelTold told)
{
    if (!m_jobRunning)
        return false;
    // First the reports, then the runs: nothing the job still sends moves the bar.
    m_jobReporter->withdraw();
    m_jobStop->stop();
    m_cancelledJob = m_job;
    m_cancelledFolder = m_jobFolder;
    m_tellCancelled = told == CancelTold::WithMessage;
    m_outcome.reset();
    endJob();
    emit busyChanged(false);
    return true;
}

void SplitFlow::tellCancelled(const JobOutcome& outcome)
{
    m_cancelledJob = 0;
    emit splitEnded(outcome);
    if (!m_tellCancelled)
        return;
    const int kept = outcome.outputFiles.size();
    const QString folder = QDir::toNativeSeparators(m_cancelledFolder);
    QString text;
    if (kept == 0)
        text = tr("The split was cancelled. No file was finished before that, so none was "
                  "kept.");
    else if (kept == 1)
        text = tr("The split was cancelled. The 1 file finished before that was kept in %1.")
                   .arg(folder);
    else
        text = tr("The split was cancelled. The %1 files finished before that were kept in %2.")
                   .arg(kept)
                   .arg(folder);
    Dialogs::current().information(m_dialogParent, tr("Information"), text);
}

// One message: how many files were written and where, which were not and why, and the
// bookmarks a split at bookmarks could not use; the folder a click away.
void SplitFlow::tellSplitDone(const JobOutcome& outcome)
{
    const QString text = splitDoneText(m_jobSource, m_jobFolder, outcome);
    const QString details = splitDoneDetails(m_jobSource, outcome);
    // Nothing to show in a folder the split wrote nothing into.
    const QStringList actions =
        outcome.outputFiles.isEmpty() ? QStringList() : QStringList{tr("Open folder")};
    const int choice = outcome.notWritten.isEmpty()
                           ? Dialogs::current().informationWithActions(
                                 m_dialogParent, tr("Information"), text, details, actions)
                           : Dialogs::current().warningWithDetails(m_dialogParent, tr("Warning"),
                                                                   text, details, actions);
    if (choice == 0)
        openOutputFolder(m_dialogParent, m_jobFolder);
}
