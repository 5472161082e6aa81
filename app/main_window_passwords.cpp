// Files locked with a password, where the merge page and the split page meet: the
// password dialog both use, and forgetting passwords no longer needed. The passwords
// themselves are held by the tool adapter, which every query and job copies.
#include "app/main_window.h"
#include "pages/merge_flow.h"
#include "pages/password_prompt.h"
#include "pages/pdf_split_page.h"

bool MainWindow::askForPassword(const QString& path, QString* pageCount)
{
    return PasswordPrompt::ask(this, m_tool, path, pageCount);
}

void MainWindow::forgetUnusedPasswords()
{
    QStringList named = m_mergeFlow->listedPaths();
    if (!ui_split_page->leditPdfPath->text().isEmpty())
        named << ui_split_page->leditPdfPath->text();
    m_tool.passwords().keepOnly(named);
}
