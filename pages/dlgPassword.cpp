#include "pages/dlgPassword.h"

#include "pdf/file_passwords.h"

#include <QDir>
#include <QFileInfo>

CDlgPassword::CDlgPassword(QWidget* parent) : QDialog(parent)
{
    ui.setupUi(this);
    connect(ui.btnOK, &QPushButton::clicked, this, &CDlgPassword::slotOK);
    connect(ui.btnCancel, &QPushButton::clicked, this, &CDlgPassword::slotCancel);
    // The typed text is not offered to other programs or kept by an input method.
    ui.editPassword->setAttribute(Qt::WA_InputMethodEnabled, false);
    ui.labChecking->hide();
    ui.editPassword->setFocus();
}

void CDlgPassword::setFilePath(const QString& path)
{
    ui.labFile->setText(tr("File: %1").arg(QFileInfo(path).fileName()));
    ui.labFile->setToolTip(QDir::toNativeSeparators(path));
}

void CDlgPassword::setPasswordTry(TryStart start, TryStop stop)
{
    m_startTry = std::move(start);
    m_stopTry = std::move(stop);
}

void CDlgPassword::slotOK()
{
    // Enter while a try runs does not start another.
    if (m_checking)
        return;
    const QString typed = ui.editPassword->text();
    // The tool takes the password as one line of its argument file.
    if (!FilePasswords::isUsable(typed)) {
        refuse(tr("A password cannot hold a line break. Type it on one line."));
        return;
    }
    if (!m_startTry) {
        acceptPassword(typed);
        return;
    }
    m_trying = typed;
    showChecking(true);
    m_startTry(typed);
}

void CDlgPassword::finishTry(bool opened, const QString& refusal)
{
    if (!m_checking)
        return;
    showChecking(false);
    const QString tried = m_trying;
    m_trying.clear();
    if (opened)
        acceptPassword(tried);
    else
        refuse(refusal);
}

void CDlgPassword::acceptPassword(const QString& password)
{
    m_password = password;
    ui.labMessage->clear();
    accept();
}

void CDlgPassword::slotCancel()
{
    reject();
}

void CDlgPassword::reject()
{
    if (m_checking) {
        if (m_stopTry)
            m_stopTry();
        showChecking(false);
        m_trying.clear();
    }
    ui.editPassword->clear();
    QDialog::reject();
}

void CDlgPassword::refuse(const QString& reason)
{
    ui.labMessage->setText(reason);
    ui.editPassword->selectAll();
    ui.editPassword->setFocus();
}

// While a try runs its password cannot be changed nor another try started; the
// checking text takes the place of the last refusal.
void CDlgPassword::showChecking(bool checking)
{
    m_checking = checking;
    ui.btnOK->setEnabled(!checking);
    ui.editPassword->setReadOnly(checking);
    ui.labMessage->setVisible(!checking);
    ui.labChecking->setVisible(checking);
    if (checking)
        ui.labMessage->clear();
    else
        ui.editPassword->setFocus();
}
