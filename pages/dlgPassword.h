#pragma once

#include "ui_dlgPassword.h"

#include <QDialog>
#include <QString>
#include <functional>

// Asks for the password of one file locked with a password. OK tries the typed password
// (one query of the tool, through the check the caller sets); a wrong one is said so in
// the dialog, which stays open for another try. The dialog ends Accepted only with a
// password that opened the file.
class CDlgPassword : public QDialog
{
    Q_OBJECT
public:
    // True when password opens the file; otherwise *refusal says why not.
    using PasswordCheck = std::function<bool(const QString& password, QString* refusal)>;

    explicit CDlgPassword(QWidget* parent = nullptr);

    // Shows the file's name (its full path as a tool tip).
    void setFilePath(const QString& path);
    void setPasswordCheck(PasswordCheck check) { m_check = std::move(check); }
    // The password that opened the file, once the dialog was accepted.
    QString password() const { return m_password; }

    Ui_dlgPassword ui;

public slots:
    void slotOK();
    void slotCancel();

private:
    void refuse(const QString& reason);

    PasswordCheck m_check;
    QString m_password;
};
