#include "pages/password_prompt.h"

#include "app/dialogs.h"
#include "pages/dlgPassword.h"
#include "pdf/pdf_tool.h"

#include <QIcon>

bool PasswordPrompt::ask(QWidget* parent, PdfTool& tool, const QString& path, QString* pageCount)
{
    CDlgPassword dialog(parent);
    dialog.setWindowIcon(QIcon(QStringLiteral(":/images/lock.png")));
    dialog.setFilePath(path);
    QString openedPageCount;
    // One query per try, with the typed password only; nothing is kept before it opens
    // the file.
    dialog.setPasswordCheck(
        [&tool, &path, &openedPageCount](const QString& password, QString* refusal) {
            const QueryResult answer = tool.pageCountQueryWithPassword(path, password);
            if (!answer.started) {
                *refusal = toolStartFailureText(tool.toolPath());
                return false;
            }
            switch (PdfTool::accessOf(answer.text)) {
            case FileAccess::Readable:
                openedPageCount = PdfTool::pageCountText(answer.text);
                return true;
            case FileAccess::Locked:
                *refusal = tr("The password is not correct. Try again.");
                return false;
            case FileAccess::Protected:
                break;
            }
            *refusal = tr("The file cannot be read: %1").arg(PdfTool::pageCountText(answer.text));
            return false;
        });
    if (Dialogs::current().exec(&dialog) != QDialog::Accepted)
        return false;
    tool.passwords().set(path, dialog.password());
    *pageCount = openedPageCount;
    return true;
}
