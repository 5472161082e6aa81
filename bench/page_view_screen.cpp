// The program's side of the page-window figure: the page window of a file opens with the
// program's renderer, and the event loop runs until every page in view is drawn; then the
// grid is scrolled to its end the way a wheel would, a step every frame, until the last
// page is drawn. A timer that should fire every few milliseconds records the longest time
// the event loop went without a turn while scrolling. Prints the milliseconds from opening
// to the first screen drawn, the pages on it, the picture size in pixels, the longest gap
// in milliseconds, the milliseconds from the end of the scroll to the last page drawn, and
// the processor time the scroll cost (from its start to the last page drawn): that of the
// window's thread, and that of the renderer's runs. Those two do not depend on how busy
// the machine is, the gap does.
//
// Usage: bench_page_view <tool> <file> <page count> [password]
#include "app/startup.h"
#include "pages/page_thumbnails.h"
#include "pages/page_view_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <time.h>

namespace {

const int pulseMs = 5;
const int frameMs = 16;
const int giveUpMs = 120000;

using PictureState = PageThumbnailModel::PictureState;

double threadCpuMs()
{
    timespec spent{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return double(spent.tv_sec) * 1e3 + double(spent.tv_nsec) / 1e6;
}

// The runner waits for every run it starts, also for those it ends early.
double endedChildrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& time) {
        return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Runs the event loop until condition holds; false when the pages failed or time ran out.
bool runUntil(const std::function<int()>& condition)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int state = condition();
        if (state != 0)
            return state > 0;
        if (waited.elapsed() > giveUpMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, pulseMs);
        QThread::msleep(1);
    }
}

// 1 when every page is drawn, -1 when one failed, 0 while some are still waiting.
int drawnState(const PageThumbnailModel& model, const QVector<int>& pages)
{
    int result = 1;
    for (int page : pages) {
        const auto state =
            PictureState(model.index(page - 1).data(PageThumbnailModel::StateRole).toInt());
        if (state == PictureState::Failed)
            return -1;
        if (state == PictureState::Waiting)
            result = 0;
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s <tool> <file> <page count> [password]\n", argv[0]);
        return 2;
    }
    prepareProcess();
    QApplication app(argc, argv);
    prepareApplication();
    PageViewSource source;
    source.path = QString::fromLocal8Bit(argv[2]);
    source.pageCount = std::atoi(argv[3]);
    source.tool = PdfTool(QString::fromLocal8Bit(argv[1]));
    if (argc == 5)
        source.tool.passwords().set(source.path, QString::fromLocal8Bit(argv[4]));

    QElapsedTimer clock;
    clock.start();
    PageViewWindow window(source);
    window.resize(780, 560);
    window.show();
    // The grid is laid out once the window is shown: until then no page is in view.
    const auto firstScreenDrawn = [&] {
        const QVector<int> inView = window.grid()->pagesToDraw().inView;
        return inView.isEmpty() ? 0 : drawnState(*window.model(), inView);
    };
    if (!runUntil(firstScreenDrawn)) {
        std::fprintf(stderr, "the first screen was not drawn\n");
        return 1;
    }
    const double firstScreenMs = double(clock.nsecsElapsed()) / 1e6;
    const int pagesInView = window.grid()->pagesToDraw().inView.size();

    // The scroll: three lines of the wheel a frame, as a quick hand gives.
    double longestGapMs = 0;
    QElapsedTimer sinceLast;
    QTimer pulse;
    pulse.setTimerType(Qt::PreciseTimer);
    pulse.setInterval(pulseMs);
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        longestGapMs = std::max(longestGapMs, double(sinceLast.nsecsElapsed()) / 1e6);
        sinceLast.restart();
    });
    QScrollBar* bar = window.grid()->verticalScrollBar();
    QTimer wheel;
    wheel.setInterval(frameMs);
    QObject::connect(&wheel, &QTimer::timeout,
                     [&] { bar->setValue(bar->value() + 3 * bar->singleStep()); });
    const double windowCpuBefore = threadCpuMs();
    const double rendererCpuBefore = endedChildrenCpuMs();
    sinceLast.start();
    pulse.start();
    wheel.start();
    runUntil([&] { return bar->value() >= bar->maximum() ? 1 : 0; });
    wheel.stop();
    QElapsedTimer lastPage;
    lastPage.start();
    const bool lastDrawn =
        runUntil([&] { return drawnState(*window.model(), {source.pageCount}); });
    pulse.stop();
    const double windowCpuMs = threadCpuMs() - windowCpuBefore;
    const double rendererCpuMs = endedChildrenCpuMs() - rendererCpuBefore;
    if (!lastDrawn) {
        std::fprintf(stderr, "the last page was not drawn\n");
        return 1;
    }
    std::printf("%.3f %d %d %.3f %.3f %.1f %.1f\n", firstScreenMs, pagesInView,
                window.model()->pictureSize(), longestGapMs, double(lastPage.nsecsElapsed()) / 1e6,
                windowCpuMs, rendererCpuMs);
    return 0;
}
