#include "app/dialogs.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <memory>

namespace {
Dialogs realDialogs;
Dialogs* installed = nullptr;

// A box with a button for each action and a Close button, the default and what Escape
// does; the details under "Show Details..." when there are any. Returns the index in
// actions of the button clicked, or -1.
int execWithActions(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                    const QString& text, const QString& details, const QStringList& actions,
                    QMessageBox::StandardButton closeButton)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    QList<QAbstractButton*> actionButtons;
    for (const QString& action : actions)
        actionButtons << box.addButton(action, QMessageBox::AcceptRole);
    QPushButton* close = box.addButton(closeButton);
    box.setDefaultButton(close);
    box.setEscapeButton(close);
    if (!details.isEmpty())
        box.setDetailedText(details);
    box.exec();
    return actionButtons.indexOf(box.clickedButton());
}

// A box with one OK button, the default and what Escape does.
void execWithOk(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

void Dialogs::information(QWidget* parent, const QString& title, const QString& text)
{
    execWithOk(QMessageBox::Information, parent, title, text);
}

int Dialogs::informationWithActions(QWidget* parent, const QString& title, const QString& text,
                                    const QString& details, const QStringList& actions)
{
    return execWithActions(QMessageBox::Information, parent, title, text, details, actions,
                           QMessageBox::Close);
}

void Dialogs::warning(QWidget* parent, const QString& title, const QString& text)
{
    execWithOk(QMessageBox::Warning, parent, title, text);
}

int Dialogs::warningWithDetails(QWidget* parent, const QString& title, const QString& text,
                                const QString& details, const QStringList& actions)
{
    // Without actions the box looks like any other warning: one "OK".
    return execWithActions(QMessageBox::Warning, parent, title, text, details, actions,
                           actions.isEmpty() ? QMessageBox::Ok : QMessageBox::Close);
}

QMessageBox* Dialogs::makeQuestionBox(QWidget* parent, const QString& title, const QString& text,
                                      const QStringList& buttons)
{
    auto* box = new QMessageBox(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QList<QAbstractButton*> added;
    for (int i = 0; i < buttons.size(); ++i)
        added << box->addButton(buttons.at(i), i == buttons.size() - 1 ? QMessageBox::RejectRole
                                                                       : QMessageBox::AcceptRole);
    if (!added.isEmpty()) {
        box->setEscapeButton(added.last());
        box->setDefaultButton(static_cast<QPushButton*>(added.last()));
    }
    return box;
}

int Dialogs::question(QWidget* parent, const QString& title, const QString& text,
                      const QStringList& buttons)
{
    std::unique_ptr<QMessageBox> box(makeQuestionBox(parent, title, text, buttons));
    box->exec();
    // The buttons are told apart by their texts: the box orders them by their roles.
    const int clicked =
        buttons.indexOf(box->clickedButton() ? box->clickedButton()->text() : QString());
    return clicked < 0 ? int(buttons.size()) - 1 : clicked;
}

QStringList Dialogs::stopJobButtons()
{
    return {QObject::tr("Stop and close"), QObject::tr("Keep working")};
}

bool Dialogs::stopJobAndClose(QWidget* parent, const QString& text)
{
    return question(parent, QStringLiteral("Quirevane"), text, stopJobButtons()) == 0;
}

void Dialogs::about(QWidget* parent, const QString& title, const QString& text)
{
    // As the toolkit's own about box: the program's icon beside the text, one OK button.
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    const QIcon icon = box.windowIcon();
    box.setIconPixmap(icon.pixmap(icon.actualSize(QSize(64, 64))));
    box.exec();
}

QStringList Dialogs::getOpenFileNames(QWidget* parent, const QString& caption,
                                      const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
}

QString Dialogs::getExistingDirectory(QWidget* parent, const QString& caption,
                                      const QString& folder)
{
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}

int Dialogs::exec(QDialog* dialog)
{
    return dialog->exec();
}

bool Dialogs::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

Dialogs& Dialogs::current()
{
    return installed ? *installed : realDialogs;
}

void Dialogs::install(Dialogs* replacement)
{
    installed = replacement;
}
