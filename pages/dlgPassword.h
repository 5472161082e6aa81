#pragma once

#include "ui_dlgPassword.h"

#include <QDialog>
#include <QString>
#include <functional>

// Asks for the password of one file locked with a password. OK starts a try of the typed
// password (one query of the tool, through the try the caller sets), which runs while the
// dialog stays responsive and says it is checking; the answer comes back through
// finishTry. A wrong one is said so in the dialog, which stays open for another try.
// Cancel, Escape or closing the dialog stops a running try at once. The dialog ends
// Accepted only with a password that opened the file.
class CDlgPassword : public QDialog
{
    Q_OBJECT
public:
    // Starts a try of password; its answer is handed to finishTry later, on the dialog's
    // thread.
    using TryStart = std::function<void(const QString& password)>;
    // Stops the running try: its answer will not come.
    using TryStop = std::function<void()>;

    explicit CDlgPassword(QWidget* parent = nullptr);

    // Shows the file's name (its full path as a tool tip).
    void setFilePath(const QString& path);
    void setPasswordTry(TryStart start, TryStop stop);
    // The answer of the running try: opened, or why not. Ignored when no try runs.
    void finishTry(bool opened, const QString& refusal);
    // A try runs and its answer has not come yet.
    bool isChecking() const { return m_checking; }
    // The password that opened the file, once the dialog was accepted.
    QString password() const { return m_password; }

    Ui_dlgPassword ui;

public slots:
    void slotOK();
    void slotCancel();
    // Cancel, Escape and closing the dialog all end here.
    void reject() override;

private:
    void acceptPassword(const QString& password);
    void refuse(const QString& reason);
    void showChecking(bool checking);

    TryStart m_startTry;
    TryStop m_stopTry;
    bool m_checking = false;
    // The password of the running try.
    QString m_trying;
    QString m_password;
};
