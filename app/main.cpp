#include "app/command_line.h"
#include "app/info.h"
#include "app/main_window.h"
#include "app/script_run.h"
#include "app/startup.h"
#include "app/window_launch.h"

#include <QApplication>

// The one main window, alive from start-up until the event loop has ended.
MainWindow* mainWindow = nullptr;

int main(int argc, char** argv)
{
    // Decided before any application object exists: a window's needs a display.
    if (runsWithoutWindow(argumentsBeforeApplication(argc, argv)))
        return runWithoutWindow(argc, argv);
    prepareProcess();
    QApplication app(argc, argv);
    prepareApplication();
    // Read once the application object has taken the toolkit's own options out.
    const CommandLine line = parseCommandLine(givenArguments());
    if (line.mode != ProgramMode::Window)
        return answerWithoutWindow(line);
    // A window of this user's that is open already takes the files instead.
    const WindowRequest request{line.page, absolutePaths(line.files)};
    WindowServer server;
    int handedOverStatus = 0;
    if (handedToOpenWindow(server, request, &handedOverStatus))
        return handedOverStatus;
    mainWindow = new MainWindow;
    serveWindow(server, *mainWindow);
    mainWindow->show();
    mainWindow->reportFolderProblems(info::startUpProblems());
    mainWindow->openGivenFiles(request.page, request.files);
    const int status = app.exec();
    if (!closeDownAfterEventLoop(mainWindow))
        endWithoutWaiting(status);
    return status;
}
