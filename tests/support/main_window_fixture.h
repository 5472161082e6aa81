#pragma once

#include "app/main_window.h"
#include "support/fake_dialogs.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// The main window as the window tests open it: a temporary folder whose "home" folder is
// the program's home (with the "Quirevane" folder there), the fake dialogs in place of
// message boxes, the real tool, and the window shown. A test class derives from it
// besides QObject, opens the window in init() and closes it in cleanup().
class MainWindowFixture
{
protected:
    // False, with a warning that says why, when the folder or the window cannot be made.
    bool openWindow();
    // Closes the window, waits for its background jobs and the start-up's removal of
    // leftovers, then removes the dialogs and the folder.
    void closeWindow();

    // Writes a marked PDF file of pages pages at relative in the folder (its folders
    // made, its base name the mark) and gives its path.
    QString pdf(const QString& relative, int pages);
    // The file names of the merge list's rows, in order.
    QStringList listedNames() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_window;
};
