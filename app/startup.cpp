#include "app/startup.h"

#include "app/focus_ring.h"
#include "app/fonts.h"
#include "app/info.h"
#include "app/main_window.h"
#include "app/product.h"
#include "pdf/background_jobs.h"
#include "pdf/leftover_removal.h"
#include "pdf/tool_process.h"

#include <QDeadlineTimer>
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
    FocusRing::giveEveryWindowOne();
    // Lets the desktop match the window to the installed entry and show its icon.
    QGuiApplication::setDesktopFileName(QLatin1String(product::desktopId));
}

bool closeDownAfterEventLoop(MainWindow*& window)
{
    delete window;
    window = nullptr;
    // The tool runs of a stopped job end at once; removing its files may take seconds
    // (a large merge's private folder holds thousands), more than a closing program may.
    // The start-up's removal of killed runs' leftovers shares the same short wait.
    const int stoppedJobWaitMs = 500;
    const QDeadlineTimer deadline(stoppedJobWaitMs);
    const bool jobsEnded = BackgroundJobs::instance().waitForAll(int(deadline.remainingTime()));
    return LeftoverRemoval::instance().waitForDone(int(deadline.remainingTime())) && jobsEnded;
}

void endWithoutWaiting(int status)
{
    std::fflush(nullptr);
    std::_Exit(status);
}
