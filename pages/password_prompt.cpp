#include "pages/password_prompt.h"

#include "app/dialogs.h"
#include "pages/dlgPassword.h"
#include "pdf/job_stop.h"
#include "pdf/pdf_tool.h"

#include <QIcon>
#include <QThreadPool>
#include <memory>

namespace {

// Runs the dialog's tries, one query each with the typed password only, on a worker of
// its own, so that the window keeps answering (and Cancel can be pressed) while a slow
// file is read. The worker gets copies only and touches no widget: its answer comes back
// as a queued call. Every try has a stop switch of its own, which kills its run at once.
// The tries end before the dialog goes: the destructor stops the running one and waits
// for it, and a queued answer still on its way goes with this object.
class PasswordTries : public QObject
{
public:
    PasswordTries(CDlgPassword* dialog, const PdfTool& tool, const QString& path)
        : m_dialog(dialog), m_tool(tool), m_path(path)
    {
        m_pool.setMaxThreadCount(1);
    }
    ~PasswordTries() override
    {
        stop();
        m_pool.waitForDone();
    }
    PasswordTries(const PasswordTries&) = delete;
    PasswordTries& operator=(const PasswordTries&) = delete;

    void start(const QString& password)
    {
        m_stop = std::make_shared<JobStop>();
        PdfTool tool = m_tool;
        tool.setStop(m_stop);
        const QString path = m_path;
        // The password is shared with the dialog's copy, not copied: the query alone turns
        // it into bytes for the tool's standard input, and wipes them.
        m_pool.start([this, tool, path, password] {
            const QueryResult answer = tool.pageCountQueryWithPassword(path, password);
            // A stopped try has no answer to give: the dialog was cancelled.
            if (answer.stopped)
                return;
            QMetaObject::invokeMethod(
                this, [this, answer] { takeAnswer(answer); }, Qt::QueuedConnection);
        });
    }

    void stop()
    {
        if (m_stop)
            m_stop->stop();
    }

    // The page count text of the try that opened the file.
    const QString& openedPageCount() const { return m_openedPageCount; }

private:
    void takeAnswer(const QueryResult& answer)
    {
        m_stop.reset();
        if (!answer.started) {
            m_dialog->finishTry(false, toolStartFailureText(m_tool.toolPath()));
            return;
        }
        switch (PdfTool::accessOf(answer.text)) {
        case FileAccess::Readable:
            m_openedPageCount = PdfTool::pageCountText(answer.text);
            m_dialog->finishTry(true, QString());
            return;
        case FileAccess::Locked:
            m_dialog->finishTry(false,
                                PasswordPrompt::tr("The password is not correct. Try again."));
            return;
        case FileAccess::Protected:
            break;
        }
        m_dialog->finishTry(false, PasswordPrompt::tr("The file cannot be read: %1")
                                       .arg(PdfTool::pageCountText(answer.text)));
    }

    CDlgPassword* m_dialog;
    const PdfTool& m_tool;
    const QString m_path;
    QThreadPool m_pool;
    std::shared_ptr<JobStop> m_stop;
    QString m_openedPageCount;
};

} // namespace

bool PasswordPrompt::ask(QWidget* parent, PdfTool& tool, const QString& path, QString* pageCount)
{
    CDlgPassword dialog(parent);
    dialog.setWindowIcon(QIcon(QStringLiteral(":/images/lock.png")));
    dialog.setFilePath(path);
    // Made after the dialog, so it goes first: no try outlives the dialog.
    PasswordTries tries(&dialog, tool, path);
    dialog.setPasswordTry([&tries](const QString& password) { tries.start(password); },
                          [&tries] { tries.stop(); });
    if (Dialogs::current().exec(&dialog) != QDialog::Accepted)
        return false;
    tool.passwords().set(path, dialog.password());
    *pageCount = tries.openedPageCount();
    return true;
}
