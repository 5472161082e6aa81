#pragma once

#include "pages/unreadable_files.h"
#include "pdf/file_check.h"
#include "pdf/job_outcome.h"
#include "pdf/merge_list_row.h"
#include "pdf/merge_plan.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

class CellControl;
class CellRowindex;
class FileCheckBatch;
class JobReporter;
class JobStop;
class MergeRunAhead;
class PDFMergePage;
class PdfTool;
class QProgressDialog;
class QTableWidget;
class QTimer;
class MergeRowPreview;
class QWidget;
struct PageViewSource;

// What the merge flow works with: the widgets it drives and what it shares with the
// window around it.
struct MergeFlowContext
{
    // The parent of the flow's messages and dialogs.
    QWidget* window = nullptr;
    // The merge page's form, already applied to its area: the list and its four buttons.
    PDFMergePage* page = nullptr;
    // The adapter, with the passwords of the files unlocked in this session; shared with
    // the rest of the window, which outlives the flow.
    PdfTool* tool = nullptr;
    // The help about locked files, shown at the end of an Add that listed one.
    QString protectedWarning;
    // Where Add's file dialog opens.
    QString startFolder;
    // The output folder at the moment a merge starts.
    std::function<QString()> outputFolder;
};

// The merge page's workflow: Add and dropped files (each file checked by one query on
// worker threads, with a progress dialog when the checks take long), the list's rows and
// their one record (rows()), Delete, Up and Down, the passwords of locked rows, and the
// merge: every row tested again, the job started on a worker thread, its outcome told.
//
// The flow keeps the list's state; the table's cells show it and report clicks. The
// working controls' busy state belongs to the window: the flow asks for it through
// busyChanged.
class MergeFlow : public QObject
{
    Q_OBJECT
public:
    using ReporterSource = std::function<std::shared_ptr<JobReporter>()>;

    explicit MergeFlow(const MergeFlowContext& context, QObject* parent = nullptr);
    ~MergeFlow() override;

    // Reporters for merge workers. The window's reporters speak through its signals
    // (mergeThread, signalBtnIsEnable), which come back as mergeEnded and
    // controlsHandedBack; without a source the flow listens to its workers itself.
    void setReporterSource(ReporterSource source) { m_reporterSource = std::move(source); }

    // The list.
    const QVector<MergeListRow>& rows() const { return m_rows; }
    int rowCount() const { return m_rows.size(); }
    QStringList listedPaths() const;
    // The range a merge of the row uses (and the row shows), as if chosen in its
    // page-selection dialog: the row is merged again if it was left out.
    void setRowRange(int row, const QString& rangeText);

    // Where Add's file dialog opens.
    void setStartFolder(const QString& folder) { m_context.startFolder = folder; }
    // Add: the file dialog, then addFiles.
    void add();
    // Lists files as Add does: PDFs only, names that are not valid UTF-8 refused, every
    // file checked by one page-count query on worker threads, the rows appended in the
    // given order. It returns at once; the working controls are busy until the checks
    // have ended. skipped: dropped files that were not PDF files, named in one message at
    // the end.
    void addFiles(const QStringList& paths, const QStringList& skipped = {});
    // Files dropped on the merge page, as Add lists them.
    void addDroppedFiles(const QStringList& paths);
    // Files given on the program's command line or handed over by a second start: listed
    // as dropped files are (folders stand for their PDF files); files that do not exist
    // are named in a message instead of being listed as unreadable.
    void addGivenFiles(const QStringList& paths);
    // The page takes drops while Add is usable.
    bool takesDrops() const;
    // Checks one file in this thread and appends its row. Returns false, listing nothing,
    // when the tool cannot be started.
    bool appendRow(const QString& filePath);

    // Delete is enabled while a row is selected, Up and Down while the current row can
    // move that way; all three are disabled while Add is (the busy state).
    void updateListButtons();
    void deleteSelectedRows();
    void moveCurrentRowUp();
    void moveCurrentRowDown();
    // Moves row from to the neighbouring place to, with its own cells.
    void moveRow(int from, int to);
    // Inserts an empty row at row with a new range cell (a move's first step).
    void createNewRow(int row);

    // True while files are being checked, for an Add or for a merge about to start.
    bool checkingFiles() const;
    // The progress dialog of those checks while it is shown, otherwise null.
    QProgressDialog* fileCheckDialog() const;

    // Merge: tests every row again, then starts the job on a worker thread.
    void merge();
    // The merge worker's tool runs are over: the progress ends and the user is told.
    void mergeEnded();
    // The worker handed back the working controls.
    void controlsHandedBack();
    // True from the start of a merge job (after its checks) until it has ended or was
    // cancelled.
    bool jobRunning() const { return m_jobRunning; }
    // The progress dialog's Cancel (and closing the window): the job's tool runs end at
    // once, the dialog closes and the working controls come back; the job's thread then
    // removes what the job had begun. Nothing more of the job is told. False when no job
    // was running.
    bool cancelMerge();
    // How the latest merge ended.
    const JobOutcome& lastOutcome() const { return m_outcome; }
    // The rows' tips with a picture of the file's first page.
    MergeRowPreview* rowPreview() const { return m_preview; }
    // The message of a cancelled Add: how many of its files were listed and how many not.
    static QString cancelledAddText(int added, int notAdded);

signals:
    // Enter (true) or leave (false) the busy state of the working controls.
    void busyChanged(bool busy);
    // The checks of an Add or of a merge about to start have ended and been acted on.
    void fileChecksFinished();
    // A new merge shows its progress in dialog.
    void mergeProgressShown(QProgressDialog* dialog);
    // Rows were deleted: passwords of files no longer listed may go.
    void rowsRemoved();
    // Add's file dialog was answered with files of folder.
    void fileDialogOpened(const QString& folder);

private:
    QTableWidget* table() const;
    void setUpTable();
    // The row's cells and items show what rows() holds for it.
    void showRow(int row);
    void showRowNumber(int row);
    int rowOfCell(const QWidget* cell, int column) const;
    // A row's file for the page view, with its password when it has one.
    PageViewSource pageViewSource(int row) const;
    // The same for a row's tip: none for a file that cannot be read as it is listed.
    PageViewSource previewSource(int row) const;
    void showToolStartFailure();
    static QString skippedFilesText(const QStringList& paths, bool given);
    static QString missingFilesText(const QStringList& paths);

    // Checks of files on worker threads: the busy state while they run, a progress
    // dialog when they take long.
    FileCheckBatch* startFileChecks(const QStringList& paths, const QString& title);
    void endFileChecks();
    void startMergeRunAhead();
    void dropMergeRunAhead();
    void leaveBusyStateAfterChecks();

    // Add.
    struct AddInProgress;
    void startAdd(const QStringList& paths, const AddInProgress& add);
    void addChecked(int index, const FileCheck& check);
    void addChecksFinished();
    void appendCheckedSlice();
    void finishAdd();
    // Appends the rows at the end of the list, with one insertion for all of them.
    void appendRows(const QVector<CheckedFile>& files);
    // Adds the files of rows first.. that cannot be read to *files.
    void collectUnreadable(int first, UnreadableFiles* files) const;
    void tellUnreadable(const UnreadableFiles& files);
    void fillRow(int row);

    // Passwords and the rows' states.
    void unlockRowOf(CellRowindex* rowIndex);
    void pagesChosen(CellControl* control, const QString& pages);
    // Rows found locked at a merge that were not shown so: a replaced file, or one whose
    // password no longer opens it.
    void relockRows(const QVector<MergeRow>& rows);
    // Every row of the file is left out of merges and shown so, until its pages are
    // chosen again.
    void markRowsLeftOut(const QString& path, const QString& reason);
    // Selects row (or, should it hold another file now, the first row of path) and
    // scrolls it into view.
    void showMergeRow(int row, const QString& path);

    // The merge job.
    struct MergeInProgress
    {
        QString outputFolder;
        // The rows as they were at the click, with what their re-test found.
        QVector<MergeRow> rows;
        bool toolFailed = false;
    };
    // The rows' own buttons (lock and pages) rest while a merge's checks run: a password
    // typed or pages chosen then would miss the job, whose rows are fixed at the click.
    void setRowButtonsActive(bool active);
    void mergeChecked(int index, const FileCheck& check);
    void mergeChecksFinished();
    void startMerge(const MergeInProgress& merge);
    void showMergeProgress(const QString& outfile);
    // A report of the worker: the stage it is in, and in the writing stage the tool's
    // percentage.
    void showMergeStage(int stage, int percent);
    void startMergeWorker(const MergePlan& plan, const QString& outfile);
    std::shared_ptr<JobReporter> newReporter();
    void takeOutcome(const JobOutcome& outcome);
    void tellMergeDone();
    void reportMergeFault(const MergeFault& fault);
    // Starts a merge as soon as the job before has handed back the working controls.
    void mergeAgainWhenIdle();

    MergeFlowContext m_context;
    PdfTool& m_tool;
    ReporterSource m_reporterSource;
    // The list: one record per row, in table order.
    QVector<MergeListRow> m_rows;
    // The file checks under way, owned by the flow; null when none run.
    FileCheckBatch* m_fileChecks = nullptr;
    // The Add under way.
    struct AddInProgress
    {
        // Given on the command line rather than dropped or chosen.
        bool given = false;
        QStringList missing;
        QStringList undecodable;
        QStringList skipped;
        // Files checked, in list order, whose rows wait to be appended.
        QVector<CheckedFile> checked;
        bool checksEnded = false;
        // Files listed so far, and files left unchecked by a cancel.
        int added = 0;
        int notAdded = 0;
        bool toolFailed = false;
        // Files listed that cannot be read, named in one message at the end.
        UnreadableFiles unreadable;
    } m_add;
    // Appends the checked rows of an Add a slice at a time, so the window keeps turning.
    QTimer* m_rowAppender = nullptr;
    MergeInProgress m_mergeStart;
    // What the latest merge merged and left out, and how it ended.
    MergePlan m_plan;
    JobOutcome m_outcome;
    QPointer<QProgressDialog> m_progress;
    // The running job's output name (shown while it is written), its stop switch and its
    // reporter (withdrawn when it is cancelled).
    QString m_outputName;
    std::shared_ptr<JobStop> m_jobStop;
    // The merge run started at the merge click, until the job takes it (or none follows).
    std::shared_ptr<MergeRunAhead> m_mergeAhead;
    std::shared_ptr<JobReporter> m_jobReporter;
    // The farthest stage shown and the highest percentage: the bar never moves back.
    int m_stageShown = -1;
    int m_percentShown = 0;
    // A merge job holds the working controls.
    bool m_jobRunning = false;
    // A merge's checks run: the rows' buttons rest.
    bool m_rowButtonsResting = false;
    // "Merge without it" was chosen before the failed merge handed back the controls.
    bool m_mergeAgainWhenIdle = false;
    // The rows' tips with the first page of their file.
    MergeRowPreview* m_preview = nullptr;
};
