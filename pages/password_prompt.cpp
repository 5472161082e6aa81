#include "pages/password_prompt.h"

#include "app/dialogs.h"
#include "pages/background_read.h"
#include "pages/dlgPassword.h"
#include "pdf/pdf_tool.h"

#include <QIcon>

namespace {

// Runs the dialog's tries, one query each with the typed password only, in the background
// (BackgroundRead), so that the window keeps answering (and Cancel can be pressed) while a
// slow file is read. A stopped try's answer is dropped. The tries end before the dialog
// goes: the read is stopped and waited for when this object goes, and a queued answer
// still on its way goes with it.
class PasswordTries : public QObject
{
public:
    PasswordTries(CDlgPassword* dialog, const PdfTool& tool, const QString& path)
        : m_dialog(dialog), m_tool(tool), m_path(path)
    {
    }

    void start(const QString& password)
    {
        // The password is shared with the dialog's copy, not copied: the query alone turns
        // it into bytes for the tool's standard input, and wipes them.
        m_read.start<QueryResult>(
            this, m_tool,
            [path = m_path, password](const PdfTool& tool) {
                return tool.pageCountQueryWithPassword(path, password);
            },
            [this](quint64, const QueryResult& answer) { takeAnswer(answer); });
    }

    void stop() { m_read.drop(); }

    // The page count text of the try that opened the file.
    const QString& openedPageCount() const { return m_openedPageCount; }

private:
    void takeAnswer(const QueryResult& answer)
    {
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
    QString m_openedPageCount;
    BackgroundRead m_read;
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
