// The program's side of the merge-list figure: the main window lists `count` files
// through the Add button's slot, with a stand-in tool that answers every page-count
// query at once, so the time and memory measured are the program's own. Prints the
// wall time, CPU time (with the tool's runs) and the program's own CPU time from the
// click to the painted list, in milliseconds, and the number of rows listed.
//
// Usage: bench_merge_list <stand-in tool> <folder with row0001.pdf ...> <count>
#include "first_frame.h"
#include "measure.h"

#include "app/info.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "support/fake_dialogs.h"

#include <QDir>
#include <cstdio>

namespace {

QStringList rowFiles(const QString& folder, int count)
{
    QStringList paths;
    for (int i = 1; i <= count; ++i)
        paths << QDir(folder).filePath(QString::asprintf("row%04d.pdf", i));
    return paths;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <stand-in tool> <folder> <count>\n", argv[0]);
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
    const bench::Sample listing = bench::timed([&window] {
        window.OnAdd();
        // The rows count as listed once the table has been laid out and painted.
        QCoreApplication::sendPostedEvents();
        window.repaint();
    });
    std::printf("%.3f %.3f %.3f %d\n", listing.value, listing.cpuMs, listing.ownCpuMs,
                window.listedRowCount());
    return 0;
}
