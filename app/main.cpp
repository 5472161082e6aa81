#include "app/info.h"
#include "app/main_window.h"
#include "app/startup.h"

#include <QApplication>

// The one main window, alive from start-up until the event loop has ended.
MainWindow* mainWindow = nullptr;

int main(int argc, char** argv)
{
    prepareProcess();
    QApplication app(argc, argv);
    prepareApplication();
    mainWindow = new MainWindow;
    mainWindow->show();
    mainWindow->reportFolderProblems(info::startUpProblems());
    const int status = app.exec();
    closeDownAfterEventLoop(mainWindow);
    return status;
}
