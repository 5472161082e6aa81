// Files locked with a password, where the merge page and the split page meet: the
// password dialog both use, and forgetting passwords no longer needed. The passwords
// themselves are held by the tool adapter, which every query and job copies.
#include "app/main_window.h"
#include "pages/merge_flow.h"
#include "pages/password_prompt.h"
#include "pages/split_flow.h"

bool MainWindow::askForPassword(const QString& path, QString* pageCount)
{
    return PasswordPrompt::ask(this, m_tool, path, pageCount);
}

void MainWindow::forgetUnusedPasswords()
{
    // The split page names the source it shows and, while another file is read, the
    // source that stays if that one is refused.
    const QStringList named = m_mergeFlow->listedPaths() + m_splitFlow->namedSources();
    m_tool.passwords().keepOnly(named);
}
