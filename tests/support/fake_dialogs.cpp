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

void FakeDialogs::record(const QString& kind, const QString& title, const QString& text)
{
    messages.append({kind, title, text});
    if (onMessage)
        onMessage(messages.last());
}

void FakeDialogs::information(QWidget*, const QString& title, const QString& text)
{
    record(QStringLiteral("information"), title, text);
}

void FakeDialogs::warning(QWidget*, const QString& title, const QString& text)
{
    record(QStringLiteral("warning"), title, text);
}

void FakeDialogs::about(QWidget*, const QString& title, const QString& text)
{
    record(QStringLiteral("about"), title, text);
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

int FakeDialogs::exec(QDialog* dialog)
{
    return onExec ? onExec(dialog) : int(QDialog::Rejected);
}

bool FakeDialogs::openUrl(const QUrl& url)
{
    openedUrls.append(url);
    return true;
}
