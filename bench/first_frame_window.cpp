// The program's side of the start-up figure: the start-up sequence of app/main.cpp up to
// the main window's first frame, then the same ending (window gone, jobs waited for).
#include "first_frame.h"

#include "app/fonts.h"
#include "app/info.h"
#include "app/main_window.h"
#include "app/product.h"
#include "pdf/background_jobs.h"

int main(int argc, char** argv)
{
    info::platformSetUp();
    removerObj = new Remover;
    Q_INIT_RESOURCE(rc_main_window_rc);

    QApplication app(argc, argv);
    installFontFallback();
    QGuiApplication::setDesktopFileName(QLatin1String(product::desktopId));
    auto* window = new MainWindow;
    FirstFrameWatch watch(window);
    window->show();
    window->reportFolderProblems(info::startUpProblems());
    const int status = app.exec();

    delete window;
    BackgroundJobs::instance().waitForAll();
    return watch.seen() ? status : 2;
}
