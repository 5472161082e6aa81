#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QMessageBox;
class QUrl;
class QWidget;

// Every message box, file dialog, modal dialog run and desktop hand-off of the program
// goes through this seam, so that tests can answer them without a user.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    virtual void information(QWidget* parent, const QString& title, const QString& text);
    // An information box that offers, besides closing it ("Close", also what Escape does), a
    // button for each of actions, and keeps details under "Show Details..." (none when
    // details is empty). Returns the index in actions of the button clicked, or -1 when it
    // was closed.
    virtual int informationWithActions(QWidget* parent, const QString& title, const QString& text,
                                       const QString& details, const QStringList& actions);
    virtual void warning(QWidget* parent, const QString& title, const QString& text);
    virtual void about(QWidget* parent, const QString& title, const QString& text);
    // A warning box that keeps the PDF tool's output under "Show Details..." (none when
    // details is empty) and offers, besides closing it, a button for each of actions.
    // Returns the index in actions of the button clicked, or -1 when it was closed.
    virtual int warningWithDetails(QWidget* parent, const QString& title, const QString& text,
                                   const QString& details, const QStringList& actions = {});
    // A question box with one button for each of buttons, in order; the last one is also
    // what Escape and the window's close button do. Returns the index in buttons of the
    // answer.
    virtual int question(QWidget* parent, const QString& title, const QString& text,
                         const QStringList& buttons);
    // Closing the window while a job runs: the question text with the buttons "Stop and
    // close" and "Keep working" (the default, also what Escape and the box's close button
    // do). True for "Stop and close".
    virtual bool stopJobAndClose(QWidget* parent, const QString& text);
    virtual QStringList getOpenFileNames(QWidget* parent, const QString& caption,
                                         const QString& folder, const QString& filter);
    virtual QString getExistingDirectory(QWidget* parent, const QString& caption,
                                         const QString& folder);
    // Runs a modal dialog and returns its result (QDialog::Accepted or Rejected).
    virtual int exec(QDialog* dialog);
    // Hands a location to the desktop (a file to its default program, a folder to the file
    // manager); false when nothing took it.
    virtual bool openUrl(const QUrl& url);

    // The box question() shows, built but not yet run (also for pictures of it).
    static QMessageBox* makeQuestionBox(QWidget* parent, const QString& title, const QString& text,
                                        const QStringList& buttons);
    // The close question's buttons, in order.
    static QStringList stopJobButtons();

    // The seam in use; the real dialogs unless a test installed its own.
    static Dialogs& current();
    // Installs a replacement (not owned); nullptr restores the real dialogs.
    static void install(Dialogs* replacement);
};
