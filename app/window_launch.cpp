/*
 * Settles at start whether this process hands its files to the user's open window or becomes that
 * window, and how the open window answers later starts. handedToOpenWindow tries the hand-over
 * before it listens. serveWindow decides which requests are taken and shows the result.
 * bringForward raises the window.
 */
#include "app/window_launch.h"

#include "app/dialogs.h"
#include "app/main_window.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

namespace {

class Words
{
    // Gives tr the context WindowLaunch for this file's texts.
    Q_DECLARE_TR_FUNCTIONS(WindowLaunch)
};

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QString refusedFilesText(const QStringList& files)
{
    QStringList shown;
    for (const QString& path : files)
        shown << QDir::toNativeSeparators(path);
    return Words::tr("A job is running, so these files were not opened:\n%1\n\nOpen them again "
                     "once it has ended.")
        .arg(shown.join(QLatin1Char('\n')));
}

} // namespace

bool handedToOpenWindow(WindowServer& server, const WindowRequest& request, int* exitStatus)
{
    const QString name = windowSocketName();
    // Twice: another start may begin to listen between this one's look and its own try.
    for (int attempt = 0; attempt < 2; ++attempt) {
        switch (handOverToOpenWindow(name, request)) {
        case HandOver::Taken:
            *exitStatus = ExitSuccess;
            return true;
        case HandOver::RefusedWhileBusy:
            std::fputs(qPrintable(Words::tr("quirevane: the open window is busy with a job and "
                                            "did not open the files.\n")),
                       stderr);
            *exitStatus = ExitBadUsage;
            return true;
        case HandOver::NoWindow:
            break;
        }
        // If listening fails, another start may have just begun to listen, so the loop hands over
        // once more. After the second failure the window opens without a socket.
        if (server.listen(name))
            return false;
    }
    // No socket could be made: this window opens alone, as before there was one.
    return false;
}

void serveWindow(WindowServer& server, MainWindow& window)
{
    // Changing the page is possible while a job runs; files would start checks and rows.
    server.setTakes([&window](const WindowRequest& request) {
        // A request with no files, only a page, is taken even while a job keeps the window busy.
        return request.files.isEmpty() || !window.workingControlsBusy();
    });
    QObject::connect(&server, &WindowServer::requested, &window,
                     [&window](const WindowRequest& request, bool taken) {
                         bringForward(&window);
                         if (taken)
                             window.openGivenFiles(request.page, request.files);
                         else
                             Dialogs::current().warning(&window, MainWindow::tr("Warning"),
                                                        refusedFilesText(request.files));
                     });
}

void bringForward(QWidget* window)
{
    // Clears only the minimised flag, so a maximised window stays maximised.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    // Elsewhere activateWindow gives the window the focus.
    if (onWayland())
        QApplication::alert(window);
    else
        window->activateWindow();
}
