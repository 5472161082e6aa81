// The program's side of the merge-list figure: the main window lists `count` files
// through the Add button's slot with the tool it is given, and the event loop runs until
// the checks have ended and the list is painted. A timer that should fire every few
// milliseconds records the longest time the event loop went without a turn. Prints the
// wall time, CPU time (with the tool's runs) and the program's own CPU time from the
// click to the painted list, in milliseconds, the number of rows listed and the longest
// gap between two turns of the event loop, in milliseconds.
//
// Usage: bench_merge_list <tool> <folder with row0001.pdf ...> <count>
#include "first_frame.h"
#include "measure.h"

#include "app/info.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "support/fake_dialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

// The pulse of the gap watch: short beside the 100 ms the window may go without a turn.
const int pulseMs = 5;

QStringList rowFiles(const QString& folder, int count)
{
    QStringList paths;
    for (int i = 1; i <= count; ++i)
        paths << QDir(folder).filePath(QString::asprintf("row%04d.pdf", i));
    return paths;
}

// Records the longest time between two timeouts of a short timer: the longest time the
// event loop was kept from turning.
class GapWatch
{
public:
    GapWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(pulseMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double gap = double(m_sinceLast.nsecsElapsed()) / 1e6;
            m_longestMs = std::max(m_longestMs, gap);
            m_sinceLast.restart();
        });
    }
    void start()
    {
        m_sinceLast.start();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    double longestMs() const { return m_longestMs; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    double m_longestMs = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <tool> <folder> <count>\n", argv[0]);
        return 2;
    }
    prepareProcess();
    QApplication app(argc, argv);
    prepareApplication();
    info::CMD_QPDF = QString::fromLocal8Bit(argv[1]);
    const QStringList paths = rowFiles(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));

    FakeDialogs dialogs;
    MainWindow window;
    FirstFrameWatch watch(&window);
    window.show();
    if (app.exec() != 0 || !watch.seen())
        return 2;

    dialogs.fileAnswers.enqueue(paths);
    GapWatch gaps;
    QEventLoop checking;
    QObject::connect(&window, &MainWindow::fileChecksFinished, &checking, &QEventLoop::quit);
    const bench::Sample listing = bench::timed([&] {
        gaps.start();
        window.OnAdd();
        if (window.checkingFiles())
            checking.exec();
        gaps.stop();
        // The rows count as listed once the table has been laid out and painted.
        QCoreApplication::sendPostedEvents();
        window.repaint();
    });
    std::printf("%.3f %.3f %.3f %d %.3f\n", listing.value, listing.cpuMs, listing.ownCpuMs,
                window.listedRowCount(), gaps.longestMs());
    return 0;
}
