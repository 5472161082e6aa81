#include "app/startup.h"

#include "app/fonts.h"
#include "app/info.h"
#include "app/main_window.h"
#include "app/product.h"
#include "pdf/background_jobs.h"
#include "pdf/tool_process.h"

#include <QGuiApplication>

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

void closeDownAfterEventLoop(MainWindow*& window)
{
    delete window;
    window = nullptr;
    BackgroundJobs::instance().waitForAll();
}
