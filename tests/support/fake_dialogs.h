#pragma once

#include "app/dialogs.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

// Answers the program's dialogs for a test and records every message box shown.
// Installed on construction, removed on destruction.
class FakeDialogs : public Dialogs
{
public:
    struct Message
    {
        // "information", "warning", "about", "question" or "close question"
        QString kind;
        QString title;
        QString text;
        // Only for warningWithDetails and informationWithActions:
        // the details, and the action buttons offered; for a question its buttons.
        QString details;
        QStringList actions;
    };

    FakeDialogs();
    ~FakeDialogs() override;

    void information(QWidget* parent, const QString& title, const QString& text) override;
    // Recorded as an "information"; answered from actionAnswers.
    int informationWithActions(QWidget* parent, const QString& title, const QString& text,
                               const QString& details, const QStringList& actions) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void about(QWidget* parent, const QString& title, const QString& text) override;
    // Recorded as a "warning"; answered from actionAnswers.
    int warningWithDetails(QWidget* parent, const QString& title, const QString& text,
                           const QString& details, const QStringList& actions) override;
    // Recorded as a "question"; answered from actionAnswers, else with its last button.
    int question(QWidget* parent, const QString& title, const QString& text,
                 const QStringList& buttons) override;
    // Recorded as a "close question" with its two buttons; answered from actionAnswers,
    // else with "Keep working".
    bool stopJobAndClose(QWidget* parent, const QString& text) override;
    QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter) override;
    QString getExistingDirectory(QWidget* parent, const QString& caption,
                                 const QString& folder) override;
    int exec(QDialog* dialog) override;
    // Recorded in openedUrls; answers openUrlAnswer.
    bool openUrl(const QUrl& url) override;

    // Answers, taken in order; an empty queue answers as a cancelled dialog.
    QQueue<QStringList> fileAnswers;
    QQueue<QString> folderAnswers;
    // The button to click in the next boxes that offer actions, by its text, taken in
    // order; an empty queue, or a text the box does not offer, closes the box.
    QQueue<QString> actionAnswers;
    // Called for each modal dialog run; returns the dialog's result.
    std::function<int(QDialog*)> onExec;
    // Called after a message box has been recorded (for example to inspect the window).
    std::function<void(const Message&)> onMessage;

    QList<Message> messages;
    struct FileDialogCall
    {
        QString caption, folder, filter;
    };
    QList<FileDialogCall> fileDialogCalls;
    QList<FileDialogCall> folderDialogCalls;
    QList<QUrl> openedUrls;
    // False: the desktop took none of the locations handed to it.
    bool openUrlAnswer = true;

private:
    void record(const Message& message);
    // The index in actions of the next answer; -1 (closed) without one.
    int answerFor(const QStringList& actions);
};
