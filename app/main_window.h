#pragma once

#include "app/skins.h"
#include "pdf/file_check.h"
#include "pdf/merge_plan.h"
#include "pdf/pdf_tool.h"
#include "ui_main_window.h"

#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <memory>

class CellRowindex;
class FileCheckBatch;
class FileCheckProgress;
class JobReporter;
class CellControl;
class PDFMergePage;
class PDFSplitPage;
class QProgressDialog;
class QTimer;
class SplitFlow;

// The program's only top-level window: the page tabs, the merge and split pages, the
// output-folder bar and the action buttons. The list, job and tool operations are its
// members; the PDF work itself is done by the widget-free PdfTool.
class MainWindow : public QMainWindow, public Ui_MainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Default output folders of the two pages.
    QString mergeDefaultFolder() const;
    QString splitDefaultFolder() const;
    // The protected-file warning shown by the merge list and the split page.
    const QString& protectedWarning() const { return html; }
    bool mergerPageShown() const { return isMergerPage; }
    int listedRowCount() const { return rowCounts; }
    // Folders that could not be created at construction, one sentence each.
    const QStringList& folderProblems() const { return m_folderProblems; }
    // Tells the user, once, about folders that could not be created.
    void reportFolderProblems(const QStringList& startUpProblems);

    // PDF tool adapter.
    // Replaces the adapter the window was built with, for a stand-in tool.
    void setPdfTool(const PdfTool& tool) { m_tool = tool; }
    // The adapter with the passwords of the files unlocked in this session.
    const PdfTool& pdfTool() const { return m_tool; }
    QString process(const QStringList& argv) const;
    bool isEncryption(const QString& pdffile) const;
    QString getPageCount(const QString& pdffile) const;
    void splitPDF(const QString& infile, const QString& outfile, const QString& range) const;
    void showToolStartFailure();

    // Merge list. addFiles lists files as Add does: PDFs only, names that are not valid
    // UTF-8 refused, every file checked by one page-count query on worker threads, the
    // rows appended in the given order. It returns at once; the working controls are busy
    // until the checks have ended.
    // Files dropped on the merge page name the files that were not PDF files as skipped,
    // in one message at the end.
    void addFiles(const QStringList& paths, const QStringList& skipped = {});
    // Checks one file in this thread and appends its row. Returns false, listing nothing,
    // when the tool cannot be started.
    bool appendRow(const QString& filePath);
    QString getAttrs(const QString& filePath) const;
    void createNewRow(int row);

    // Busy state of the seven working controls.
    void enable_btn(bool on_off);

    // True while files are being checked, for an Add or for a merge about to start.
    bool checkingFiles() const { return m_fileChecks != nullptr || m_add.checksEnded; }
    // The progress dialog of those checks while it is shown, otherwise null.
    QProgressDialog* fileCheckDialog() const;

    // Split job.
    static QString getFileName(const QString& filePath);

    QWidget* merge_page = nullptr;
    QWidget* split_page = nullptr;
    PDFMergePage* ui_merge_page = nullptr;
    PDFSplitPage* ui_split_page = nullptr;
    QPushButton* btnMerge = nullptr;
    QPushButton* btnSplit = nullptr;
    QProgressDialog* dlgMergeProgress = nullptr;

signals:
    void mergeThread();
    // The checks of an Add or of a merge about to start have ended and been acted on.
    void fileChecksFinished();
    void splitThread(int percent);
    void signalBtnIsEnable(bool isEnable);

public slots:
    void on_btnPDFMerger_clicked();
    void on_btnPDFSplitter_clicked();
    void on_btnOpen_clicked();
    void slotBtnScan();
    void slotBtnAbout();

    void OnAdd();
    void OnDel();
    void OnUp();
    void OnDown();

    void slotMerge();
    void slotMergeTherad();
    void slotBtnIsEnable(bool isEnable);

    void slotBtnPdfPathScan();
    void slotSplit();
    void slotSplitUpdateProgress(int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Passwords of locked files (main_window_passwords.cpp). askForPassword shows the
    // password dialog for a file until a password opens it (true; the adapter keeps it and
    // *pageCount is the file's page count text) or the user cancels (false).
    bool askForPassword(const QString& path, QString* pageCount);
    void unlockRowOf(CellRowindex* rowIndex);
    // Red, with the lock marker, no range; the marker opens the password dialog when
    // needsPassword.
    void markRowUnreadable(int row, bool needsPassword);
    void markRowReadable(int row, const QString& pageCount);
    // Rows found locked at a merge that were not marked so: a replaced file, or one whose
    // password no longer opens it.
    void relockRows(const QVector<MergeRow>& rows);
    // A password is kept while a merge row or the split source names its file.
    void forgetUnusedPasswords();
    // Checks of files on worker threads (main_window_file_checks.cpp): the busy state
    // while they run, a progress dialog when they take long.
    FileCheckBatch* startFileChecks(const QStringList& paths, const QString& title);
    void endFileChecks();
    void leaveBusyStateAfterChecks();
    // Add (main_window_merge_list.cpp).
    void addChecked(int index, const FileCheck& check);
    void addChecksFinished();
    void appendCheckedSlice();
    void finishAdd();
    // Appends the rows at the end of the list, with one insertion for all of them.
    void appendRows(const QVector<CheckedFile>& files);
    void fillRow(int row, const CheckedFile& file);
    void updateListButtons();
    // Drops (main_window_merge_list.cpp), delivered after the drop.
    void mergeFilesDropped(const QStringList& paths);
    static QString skippedFilesText(const QStringList& paths);
    // Merge job steps: every row is tested again before the merge starts.
    void mergeChecked(int index, const FileCheck& check);
    void mergeChecksFinished();
    void showMergeProgress();
    void startMergeWorker(const MergeList& sources, const QString& outfile);
    void reportMergeFault(const MergeFault& fault);
    // Starts a merge as soon as no job holds the working controls.
    void mergeAgainWhenIdle();
    // Merge list rows (main_window_merge_list.cpp). Every row of the file is left out of
    // merges and shown so, until its pages are chosen again.
    void markRowsLeftOut(const QString& path, const QString& reason);
    // Shows a row of the file as merged again (its pages were chosen again).
    void showRowTakenBack(CellControl* control);
    // Selects row (or, should it hold another file now, the first row of path) and
    // scrolls it into view.
    void showMergeRow(int row, const QString& path);
    void extendUI();
    void setBackground();
    void initMergeBtn();
    void initSplitBtn();
    void initSplitPage();
    void initMergePage();
    QPushButton* makeActionButton(const char* objectName, const QString& word,
                                  const skin::ButtonImages& images);
    QWidget* makePageArea(const char* objectName);
    void showPage(bool mergerPage);
    void setUpMergeTable();
    void showOutputFolder(const QString& folder);
    void makeDefaultFolder(const QString& folder);
    // A reporter for a new job's worker, connected to this window's signals.
    std::shared_ptr<JobReporter> newJobReporter();
    // Wires the split page's workflow to the window (main_window_split.cpp).
    void setUpSplitFlow();

    PdfTool m_tool;
    QString home;
    bool isMergerPage = true;
    bool beNewOutPath_merger = false;
    QString strNewOutPath_merger;
    bool beNewOutPath_splitter = false;
    QString strNewOutPath_splitter;
    bool bool_left = false;
    QPoint drag_position;
    QString html;
    int rowCounts = 0;
    bool isWarning = true;
    QStringList m_folderProblems;
    // The file checks under way, owned by this window; null when none run.
    FileCheckBatch* m_fileChecks = nullptr;
    // The Add under way.
    struct AddInProgress
    {
        QStringList undecodable;
        QStringList skipped;
        // Files checked, in list order, whose rows wait to be appended.
        QVector<CheckedFile> checked;
        bool checksEnded = false;
        int notAdded = 0;
        bool toolFailed = false;
    } m_add;
    // Appends the checked rows of an Add a slice at a time, so the window keeps turning.
    QTimer* m_rowAppender = nullptr;
    // The merge whose rows are being tested: the rows as they were at the click and its
    // output folder.
    struct MergeInProgress
    {
        QString outputFolder;
        QVector<MergeRow> rows;
        bool toolFailed = false;
    } m_mergeStart;
    void startMerge(const MergeInProgress& merge);
    // Outcome of the latest merge, delivered just before mergeThread.
    bool m_mergeSucceeded = false;
    QString m_mergeError;
    QString m_mergeErrorOutput;
    // What the latest merge merged and left out.
    MergePlan m_mergePlan;
    // "Merge without it" was chosen before the failed merge handed back the controls.
    bool m_mergeAgainWhenIdle = false;
    // Said after a merge that could not keep all bookmarks; empty otherwise.
    QString m_mergeBookmarkNote;
    // The split page's workflow: source, checks, job, progress and outcome.
    SplitFlow* m_splitFlow = nullptr;
};
