/*
 * Stands in for the program's Dialogs for tests. Construction installs this object through
 * Dialogs::install, and destruction installs null. Each message box is appended to messages by
 * record, which then calls onMessage. Boxes with buttons take their answers from the one
 * actionAnswers queue, in call order. File and folder pickers log their arguments and hand out
 * queued answers. exec defers to onExec, and openUrl returns openUrlAnswer.
 */
#include "support/fake_dialogs.h"

#include <QDialog>

FakeDialogs::FakeDialogs()
{
    Dialogs::install(this);
}

FakeDialogs::~FakeDialogs()
{
    Dialogs::install(nullptr);
}

// onMessage receives the stored copy, which is already in messages when it runs.
void FakeDialogs::record(const Message& message)
{
    messages.append(message);
    if (onMessage)
        onMessage(messages.last());
}

void FakeDialogs::information(QWidget*, const QString& title, const QString& text)
{
    record({QStringLiteral("information"), title, text, QString(), QStringList()});
}

int FakeDialogs::informationWithActions(QWidget*, const QString& title, const QString& text,
                                        const QString& details, const QStringList& actions)
{
    record({QStringLiteral("information"), title, text, details, actions});
    return answerFor(actions);
}

void FakeDialogs::warning(QWidget*, const QString& title, const QString& text)
{
    record({QStringLiteral("warning"), title, text, QString(), QStringList()});
}

void FakeDialogs::about(QWidget*, const QString& title, const QString& text)
{
    record({QStringLiteral("about"), title, text, QString(), QStringList()});
}

int FakeDialogs::warningWithDetails(QWidget*, const QString& title, const QString& text,
                                    const QString& details, const QStringList& actions)
{
    record({QStringLiteral("warning"), title, text, details, actions});
    return answerFor(actions);
}

// A queued text that the box does not offer is still used up, and the box answers -1. A box with
// no actions leaves the queue untouched.
int FakeDialogs::answerFor(const QStringList& actions)
{
    if (actions.isEmpty() || actionAnswers.isEmpty())
        return -1;
    return actions.indexOf(actionAnswers.dequeue());
}

int FakeDialogs::question(QWidget*, const QString& title, const QString& text,
                          const QStringList& buttons)
{
    record({QStringLiteral("question"), title, text, QString(), buttons});
    // Unlike answerFor, a missing or unknown answer picks the last button: "Yes", "No" with an
    // empty queue give 1. An empty button list gives -1.
    const int answer = actionAnswers.isEmpty() ? -1 : buttons.indexOf(actionAnswers.dequeue());
    return answer < 0 ? int(buttons.size()) - 1 : answer;
}

bool FakeDialogs::stopJobAndClose(QWidget*, const QString& text)
{
    const QStringList buttons{QStringLiteral("Stop and close"), QStringLiteral("Keep working")};
    record(
        {QStringLiteral("close question"), QStringLiteral("Quirevane"), text, QString(), buttons});
    // Only the exact text "Stop and close" stops the job. Any other queued text is used up, and
    // the answer is to keep working.
    return !actionAnswers.isEmpty() && actionAnswers.dequeue() == buttons.first();
}

QStringList FakeDialogs::getOpenFileNames(QWidget*, const QString& caption, const QString& folder,
                                          const QString& filter)
{
    fileDialogCalls.append({caption, folder, filter});
    return fileAnswers.isEmpty() ? QStringList() : fileAnswers.dequeue();
}

QString FakeDialogs::getExistingDirectory(QWidget*, const QString& caption, const QString& folder)
{
    folderDialogCalls.append({caption, folder, QString()});
    return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
}

// Without onExec, every dialog counts as rejected.
int FakeDialogs::exec(QDialog* dialog)
{
    return onExec ? onExec(dialog) : int(QDialog::Rejected);
}

bool FakeDialogs::openUrl(const QUrl& url)
{
    openedUrls.append(url);
    return openUrlAnswer;
}
