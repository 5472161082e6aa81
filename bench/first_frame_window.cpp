// The program's side of the start-up figure: the start-up sequence of app/main.cpp up to
// the main window's first frame, then the same ending (window gone, jobs waited for).
#include "first_frame.h"

#include "app/info.h"
#include "app/main_window.h"
#include "app/startup.h"

int main(int argc, char** argv)
{
    prepareProcess();
    QApplication app(argc, argv);
    prepareApplication();
    auto* window = new MainWindow;
    FirstFrameWatch watch(window);
    window->show();
    window->reportFolderProblems(info::startUpProblems());
    const int status = app.exec();

    const bool seen = watch.seen();
    closeDownAfterEventLoop(window);
    return seen ? status : 2;
}
