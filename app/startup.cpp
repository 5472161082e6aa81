#include "app/startup.h"

#include "app/fonts.h"
#include "app/info.h"
#include "app/main_window.h"
#include "app/product.h"
#include "pdf/background_jobs.h"
#include "pdf/tool_process.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

void useHighDensityImages()
{
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
}

void prepareProcess()
{
    ToolProcess::ignoreBrokenPipes();
    info::platformSetUp();
    useHighDensityImages();
    removerObj = new Remover;
    Q_INIT_RESOURCE(rc_main_window_rc);
}

void prepareApplication()
{
    installFontFallback();
    // Lets the desktop match the window to the installed entry and show its icon.
    QGuiApplication::setDesktopFileName(QLatin1String(product::desktopId));
}

bool closeDownAfterEventLoop(MainWindow*& window)
{
    delete window;
    window = nullptr;
    // The tool runs of a stopped job end at once; removing its files may take seconds
    // (a large merge's private folder holds thousands), more than a closing program may.
    const int stoppedJobWaitMs = 500;
    return BackgroundJobs::instance().waitForAll(stoppedJobWaitMs);
}

void endWithoutWaiting(int status)
{
    std::fflush(nullptr);
    std::_Exit(status);
}
