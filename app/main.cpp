#include "app/fonts.h"
#include "app/info.h"
#include "app/main_window.h"
#include "app/product.h"
#include "pdf/background_jobs.h"

#include <QApplication>

// The one main window, alive from start-up until the event loop has ended.
MainWindow* mainWindow = nullptr;

int main(int argc, char** argv)
{
    // The set-up must come before the application object: Qt takes the high-DPI
    // attribute only then.
    info::platformSetUp();
    removerObj = new Remover;
    Q_INIT_RESOURCE(rc_main_window_rc);

    QApplication app(argc, argv);
    installFontFallback();
    // Lets the desktop match the window to the installed entry and show its icon.
    QGuiApplication::setDesktopFileName(QLatin1String(product::desktopId));
    mainWindow = new MainWindow;
    mainWindow->show();
    mainWindow->reportFolderProblems(info::startUpProblems());
    const int status = app.exec();

    // The window goes first, so that a job still running reports to nobody; then the
    // process waits until that job's tool runs have written their files.
    delete mainWindow;
    mainWindow = nullptr;
    BackgroundJobs::instance().waitForAll();
    return status;
}
