#pragma once

#include "app/skins.h"
#include "pdf/pdf_tool.h"
#include "ui_main_window.h"

#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <memory>

enum class StartPage;
class JobReporter;
class MergeFlow;
class PDFMergePage;
class PDFSplitPage;
class QProgressDialog;
class SplitFlow;
class WindowKeys;

// The program's only top-level window: the page tabs, the merge and split pages, the
// output-folder bar, the action buttons and the busy state of the working controls. The
// list, job and tool operations are its members; the merge page's work is done by its
// MergeFlow, the PDF work itself by the widget-free PdfTool.
class MainWindow : public QMainWindow, public Ui_MainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Default output folders of the two pages.
    QString mergeDefaultFolder() const;
    QString splitDefaultFolder() const;
    // The output folder each page's jobs write into now, merge page first: its chosen
    // folder, or its default.
    QStringList outputFolders() const;
    // The protected-file warning shown by the merge list and the split page.
    const QString& protectedWarning() const { return html; }
    bool mergerPageShown() const { return isMergerPage; }
    int listedRowCount() const;
    // The merge page's workflow, which keeps the merge list's rows.
    MergeFlow* mergeFlow() const { return m_mergeFlow; }
    SplitFlow* splitFlow() const { return m_splitFlow; }
    // The Tab order, the shortcuts and the focus ring.
    WindowKeys* keys() const { return m_keys; }
    // Folders that could not be created at construction, one sentence each.
    const QStringList& folderProblems() const { return m_folderProblems; }
    // Tells the user, once, about folders that could not be created.
    void reportFolderProblems(const QStringList& startUpProblems);
    // Files given on the command line or handed over by a second start: the merge page
    // lists them as dropped files, the split page takes the first as its source. Without
    // files only the page changes, when one is named.
    void openGivenFiles(StartPage page, const QStringList& files);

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
    // True while a job or the checks of an Add hold the working controls.
    bool workingControlsBusy() const { return m_busy; }

    // True while files are being checked, for an Add or for a merge about to start.
    bool checkingFiles() const;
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
    // While a job runs, asks whether to stop it; "Stop and close" cancels it (its tool runs
    // end at once) and closes, "Keep working" keeps the window.
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Passwords of locked files (main_window_passwords.cpp). askForPassword shows the
    // password dialog for a file until a password opens it (true; the adapter keeps it and
    // *pageCount is the file's page count text) or the user cancels (false).
    bool askForPassword(const QString& path, QString* pageCount);
    // A password is kept while a merge row or the split source names its file.
    void forgetUnusedPasswords();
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
    // Makes the merge page's workflow and wires it to the window.
    void makeMergeFlow();
    void showOutputFolder(const QString& folder);
    // Output folders and the file dialogs' folder remembered from earlier runs.
    void takeRememberedFolders();
    // The folder the page shows in the output-folder bar: remembered or default.
    QString pageOutputFolder(bool mergerPage) const;
    void outputFolderTyped(const QString& folder);
    // Checks the output folder on show before a job writes into it (offering to create a
    // missing one) and remembers it for the next run. False: the job does not start.
    bool outputFolderReadyForJob();
    // Writes the shown page's folder to the settings for the next run.
    void rememberPageFolder();
    // Where Add's and the split source's file dialogs open: the folder opened last.
    QString fileDialogFolder() const;
    void fileDialogOpened(const QString& folder);
    void makeDefaultFolder(const QString& folder);
    // Starts removing from the pages' output folders what runs of a killed program left
    // there (private folders that may hold unlocked pages), off the window's thread
    // (LeftoverRemoval); running programs' folders stay.
    void removeLeftoversOfKilledRuns() const;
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
    QStringList m_folderProblems;
    // The folder the file dialogs opened last, this run or an earlier one.
    QString m_dialogFolder;
    bool m_busy = false;
    // The merge page's workflow; a child of this window, destroyed first.
    MergeFlow* m_mergeFlow = nullptr;
    // The split page's workflow: source, checks, job, progress and outcome.
    SplitFlow* m_splitFlow = nullptr;
    WindowKeys* m_keys = nullptr;
};
