#include "app/command_line.h"
#include "app/info.h"
#include "app/main_window.h"
#include "app/script_run.h"
#include "app/startup.h"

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
    mainWindow = new MainWindow;
    mainWindow->show();
    mainWindow->reportFolderProblems(info::startUpProblems());
    mainWindow->openGivenFiles(line.page, absolutePaths(line.files));
    const int status = app.exec();
    closeDownAfterEventLoop(mainWindow);
    return status;
}
