#pragma once

#include "pages/background_read.h"
#include "pdf/job_outcome.h"
#include "pdf/output_files.h"
#include "pdf/split_outline.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class JobReporter;
class JobStop;
class PDFSplitPage;
class PdfTool;
class QWidget;
struct BookmarkSplitJob;
struct FileCheck;
struct SplitJob;

// The split page's workflow: choosing the source (open button or drop, a locked file's
// password), the checks of a split click, the split job's start, its progress on the page
// and the message about files it could not write. It works on the page's widgets. The
// window builds the page, holds the output folder and the busy state of the working
// controls, and wires them to this flow.
class SplitFlow : public QObject
{
    Q_OBJECT
public:
    // Asks for the password of a locked file until one opens it (true; the adapter keeps it
    // and *pageCount is the file's page count text) or the user gives up (false).
    using PasswordPrompt = std::function<bool(const QString& path, QString* pageCount)>;
    // A reporter for a new job's worker, its progress and busy-state signals already
    // connected to whoever shows them.
    using ReporterSource = std::function<std::shared_ptr<JobReporter>()>;

    // page: the split page's form, built into its area. tool: the adapter that every
    // query and job copies, with the passwords of the files unlocked so far; it outlives
    // the flow. Messages are shown over dialogParent.
    SplitFlow(PDFSplitPage* page, const PdfTool& tool, QWidget* dialogParent,
              QObject* parent = nullptr);
    // Stops and waits for a running read of the source's page count or bookmarks.
    ~SplitFlow() override;

    // Where the open button's file dialog starts.
    void setStartFolder(const QString& folder) { m_startFolder = folder; }
    // Without a prompt a locked source is refused as protected.
    void setPasswordPrompt(PasswordPrompt prompt) { m_askForPassword = std::move(prompt); }
    // The text shown when a source cannot be used: protected, or locked and not opened.
    void setProtectedWarning(std::function<QString()> text)
    {
        m_protectedWarning = std::move(text);
    }
    // Without a source the flow makes its own reporters, whose progress comes to
    // showProgress and whose busy state to busyChanged.
    void setReporterSource(ReporterSource source) { m_reporterSource = std::move(source); }
    // Whether the window's working controls are locked by another job (a merge, or its
    // file checks). A split click whose count comes back then starts nothing.
    void setWindowBusyTest(std::function<bool()> busy) { m_windowBusy = std::move(busy); }

    // The open button: a file dialog; the first file chosen becomes the source.
    void chooseSourceByDialog();
    // One query tells the page count, or that the file is locked or cannot be used. It
    // runs in the background: the page shows the file as being read until its answer has
    // come, and a file chosen meanwhile ends it (its answer is then dropped).
    void chooseSource(const QString& path);
    // A file given on the program's command line or handed over by a second start: taken
    // as a dropped file is (a PDF file, not a folder).
    void openGivenFile(const QString& path);
    // Files dropped on the page: the first PDF file among them becomes the source.
    void filesDropped(const QStringList& paths);

    // "Show pages…": the source's pages in the page window; the pages chosen there become
    // the "Specified pages" of the split. The source is counted again first, in the
    // background as when it was chosen; the window opens once the count has come.
    void showPages();

    // The split click: counts the source again in the background (it may have changed
    // since it was chosen), then checks the inputs of the mode chosen against that count
    // and starts the job, which writes into outputFolder. While the count is read the page
    // shows the source as being read; another Split click then does nothing, and a new
    // source or closing the window kills the count and drops the click.
    void split(const QString& outputFolder);
    // A progress value of the running job, in percent. The first 100 ends the job.
    void showProgress(int percent);
    // Files of the running job finished so far: "k of n files" with the bar.
    void showFilesDone(int done, int total);
    // True from the split click that started a job until its first 100 or its Cancel.
    bool jobRunning() const { return m_jobRunning; }
    // The Cancel beside the bar (and closing the window): the job's tool runs end at once,
    // the working controls come back, the files finished before stay and the job's thread
    // removes what it had begun. One message then says how many files were kept and
    // where, unless the window is closing. False when no job was running.
    enum class CancelTold { WithMessage, Silently };
    bool cancelSplit(CancelTold told = CancelTold::WithMessage);

    // The checks of a click's inputs against the source's page count. Each refusal tells
    // the user why.
    bool checkEveryN(int pagesPerFile, int pageCount);
    bool checkSpecifiedPages(const QString& pages, int pageCount);

    // True from choosing a source until its page count has come and the file was taken or
    // refused, and from a Split or "Show pages…" click until the source's count again has
    // come. Split and "Show pages…" wait for it.
    bool isReadingSource() const { return !m_countPath.isEmpty(); }
    // True while the count of a Split or "Show pages…" click is read.
    bool isCheckingClick() const { return m_click != Click::None; }
    // The files the page names: the source shown, and while another one is read, the
    // source before it, which stays if the new one is refused.
    QStringList namedSources() const;

    // The source's bookmarks as last read; readable() is false while none are known.
    const SplitOutline& sourceOutline() const { return m_outline; }
    bool isReadingOutline() const { return m_outlineReading; }

signals:
    // The page count of the file chosen last has come and the file was taken or refused
    // (after any password prompt and message).
    void sourceRead();
    // The source's bookmarks have been read (or could not be): the bookmark row shows
    // whether it can be used and why not.
    void outlineKnown();
    // The working controls are to be locked (true) or handed back (false).
    void busyChanged(bool busy);
    // The source shown changed or was cleared: a password of a file no longer named is
    // no longer needed.
    void sourceChanged();
    // A job has ended with this outcome, after anything it had to tell was told.
    void splitEnded(const JobOutcome& outcome);
    // The open button's file dialog was answered with a file of folder.
    void fileDialogOpened(const QString& folder);

private:
    // Choosing the source (split_flow_source.cpp).
    void showSourceBeingRead(const QString& path);
    void countSourceInBackground(const QString& path);
    void takeSourceCount(quint64 generation, const FileCheck& check);
    void acceptSource(const QString& path, const QString& pageCount);
    // Stops a read under way and shows the source chosen before it again.
    void stopReadingSource();
    // The read has ended: the page shows the source it held before.
    void endReadingSource(bool keepEarlier);
    // True (after telling why) while the source is being read.
    bool refusedWhileReading(const QString& text);
    void clearSource();
    void refuseSource(const QString& why);
    static QString unreadableSourceText(const QString& path, const QString& reason);
    // True for no problem; otherwise tells it and answers false.
    bool acceptOrTell(const QString& problem);
    QString sourceFileName() const;
    void showToolStartFailure();
    // The click's own count of the source (split_flow_source.cpp).
    enum class Click { None, Split, ShowPages };
    void countSourceForClick(Click click, const QString& outputFolder);
    void takeClickCount(const FileCheck& check);
    // The click's course once its count has come.
    void splitWithCount(const QString& source, const QString& outputFolder, const FileCheck& check);
    void showPagesWithCount(const QString& source, const FileCheck& check);
    // The source is counted again at each click: it may have changed since it was chosen.
    // False when it cannot be split, with why in *problem (when given; empty when the tool
    // could not be started, which has been told).
    bool pageCountOf(const QString& sourcePath, const FileCheck& check, int* pageCount,
                     QString* problem = nullptr);
    static QString unusableSourceText(const QString& path, const FileCheck& check);
    bool decideExistingOutputs(SplitJob* job);
    void startJob(const SplitJob& job);
    // Enters the busy state, keeps the job's source and output folder for its end message,
    // shows the bar at 0 with "0 of n files" and the Cancel; the reporter of the job to
    // start. The job's adapter is jobTool().
    std::shared_ptr<JobReporter> prepareJob(const QString& sourcePath, const QString& outputFolder,
                                            int files);
    std::shared_ptr<JobReporter> newReporter();
    // The adapter the running job works with: the page's, with the job's stop switch.
    PdfTool jobTool() const;
    void endJob();
    void tellSplitDone(const JobOutcome& outcome);
    void tellCancelled(const JobOutcome& outcome);

    // Split at bookmarks (split_flow_bookmarks.cpp).
    void readOutline(const QString& path);
    void takeOutline(const SplitOutline& outline);
    void forgetOutline();
    void showBookmarkRow();
    void splitAtBookmarks(const QString& source, int pageCount, const QString& outputFolder);
    bool previewAccepted(const BookmarkSplitJob& job, int level);
    // One question for all output names already taken; false when the user cancelled.
    bool askAboutExistingOutputs(const QStringList& outputs, const QString& folder,
                                 ExistingOutputs* existing);
    void startBookmarkJob(const BookmarkSplitJob& job);

    PDFSplitPage* m_page;
    const PdfTool& m_tool;
    QWidget* m_dialogParent;
    QString m_startFolder;
    PasswordPrompt m_askForPassword;
    std::function<QString()> m_protectedWarning;
    ReporterSource m_reporterSource;
    // The outcome of the running job, sent by its worker just before the final progress;
    // taken when the job ends at its first 100, so it is told once.
    std::optional<JobOutcome> m_outcome;
    // The running job: its number (each job has its own), its source and output folder,
    // its stop switch and its reporter.
    bool m_jobRunning = false;
    quint64 m_job = 0;
    QString m_jobSource;
    QString m_jobFolder;
    std::shared_ptr<JobStop> m_jobStop;
    std::shared_ptr<JobReporter> m_jobReporter;
    // The job cancelled last, whose outcome says which files were kept.
    quint64 m_cancelledJob = 0;
    bool m_tellCancelled = true;
    QString m_cancelledFolder;
    // The source's bookmarks, read once in the background when it is chosen. A read is
    // known by its generation: the answer of a source no longer shown is dropped.
    SplitOutline m_outline;
    QString m_outlinePath;
    bool m_outlineReading = false;
    // Stopped when its answer is no longer wanted (a later source, or the flow going): it
    // kills the read's tool runs at once, so that neither a new source nor closing the
    // window waits for a slow file.
    BackgroundRead m_outlineRead;
    // The file whose page count is being read in the background (empty when none), and
    // what the page showed before it: the source that stays when the file is refused. A
    // read is stopped and its answer dropped as the bookmark read's.
    QString m_countPath;
    QString m_earlierPath;
    QString m_earlierCount;
    bool m_earlierCountHidden = true;
    BackgroundRead m_countRead;
    // The click whose count is being read (None while a chosen file is read, or nothing),
    // and the output folder its split is to write into.
    Click m_click = Click::None;
    QString m_clickFolder;
    std::function<bool()> m_windowBusy;
};
