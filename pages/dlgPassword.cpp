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
    ui.editPassword->setFocus();
}

void CDlgPassword::setFilePath(const QString& path)
{
    ui.labFile->setText(tr("File: %1").arg(QFileInfo(path).fileName()));
    ui.labFile->setToolTip(QDir::toNativeSeparators(path));
}

void CDlgPassword::slotOK()
{
    const QString typed = ui.editPassword->text();
    // The tool takes the password as one line of its argument file.
    if (!FilePasswords::isUsable(typed)) {
        refuse(tr("A password cannot hold a line break. Type it on one line."));
        return;
    }
    QString refusal;
    if (m_check && !m_check(typed, &refusal)) {
        refuse(refusal);
        return;
    }
    m_password = typed;
    ui.labMessage->clear();
    accept();
}

void CDlgPassword::slotCancel()
{
    ui.editPassword->clear();
    reject();
}

void CDlgPassword::refuse(const QString& reason)
{
    ui.labMessage->setText(reason);
    ui.editPassword->selectAll();
    ui.editPassword->setFocus();
}
