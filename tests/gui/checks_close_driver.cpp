// checks_close_driver: the program's own shut-down sequence while files are being checked
// on worker threads, for an Add or for a merge about to start. It builds the window,
// starts the checks with a stand-in tool that holds its runs, closes the window once some
// runs are going on, and then does what main does after the event loop: deletes the window
// and waits for the running jobs. The held runs must be killed, not waited for: they are
// released only after a long while, and one that ends by itself counts as waited for.
//
// Usage: checks_close_driver <work folder> add|merge
// Exit status 0 when every check held; otherwise 1 and the reasons on standard error.
#include "app/info.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "pdf/background_jobs.h"
#include "support/fake_dialogs.h"
#include "support/fake_tool_control.h"
#include "support/window_driver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sys/wait.h>
#include <thread>

namespace {

const int files = 24;
// Long enough that the window goes while queries run.
const int queryMs = 300;
// The held runs are let go after this, should the close still be waiting for them.
const int releaseAfterMs = 20000;

DriverChecks check("checks_close_driver");

QStringList makeFiles(const QDir& work)
{
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        const QString path = work.filePath(QStringLiteral("input%1.pdf").arg(i + 1));
        QFile(path).open(QIODevice::WriteOnly);
        paths << path;
    }
    return paths;
}

bool noChildLeft()
{
    return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString mode = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (mode != QLatin1String("add") && mode != QLatin1String("merge")) {
        std::fprintf(stderr, "usage: checks_close_driver <work folder> add|merge\n");
        return 1;
    }
    const QDir work(QFile::decodeName(argv[1]));
    const QString outputFolder = work.filePath(QStringLiteral("out"));
    check(QDir().mkpath(outputFolder), "cannot make the output folder");
    const QStringList paths = makeFiles(work);

    FakeDialogs dialogs;
    FakeToolControl tool(work.path());
    tool.setStdout("3\n");
    info::CMD_QPDF = FakeToolControl::path();

    auto* window = new MainWindow;
    window->show();
    window->edtPath->setText(outputFolder);
    if (mode == QLatin1String("merge")) {
        for (const QString& path : paths)
            window->appendRow(path);
        check(window->listedRowCount() == files, "the rows were not listed");
    }
    const int runsBefore = tool.loggedRuns().size();
    tool.holdRuns();
    tool.watchRunsAtOnce();
    // Lets the held runs go after a long while, or at once when told to.
    std::mutex releaseMutex;
    std::condition_variable releaseNow;
    bool released = false;
    std::thread releaser([&] {
        std::unique_lock<std::mutex> lock(releaseMutex);
        releaseNow.wait_for(lock, std::chrono::milliseconds(releaseAfterMs),
                            [&] { return released; });
        tool.releaseRuns();
    });
    if (mode == QLatin1String("add")) {
        dialogs.fileAnswers.enqueue(paths);
        window->OnAdd();
    } else {
        window->btnMerge->click();
    }
    check(window->checkingFiles(), "no checks were started");

    // The user closes the window once a few runs are going on; the last window closed ends
    // the event loop.
    QTimer closeWhenRunning;
    QObject::connect(&closeWhenRunning, &QTimer::timeout, window, [&] {
        if (tool.runsMarked() > 0) {
            closeWhenRunning.stop();
            window->close();
        }
    });
    closeWhenRunning.start(20);
    const int status = app.exec();
    check(status == 0, "the event loop ended with an error");
    const bool stillChecking = window->checkingFiles();

    closeDownAfterEventLoop(window);
    const int marked = tool.runsMarked();
    const int killed = tool.runsKilled();
    const int stillGoing = tool.runsStillGoing();
    {
        const std::lock_guard<std::mutex> lock(releaseMutex);
        released = true;
    }
    releaseNow.notify_one();
    releaser.join();
    // Anything the checks sent to the destroyed window would be delivered here.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    check(marked > 0, "no held run was going on at the close");
    check(killed == marked, "the close waited for a held run instead of killing it");
    check(stillGoing == 0, "a held run was still going on after the close");

    check(stillChecking, "the checks ended before the window was closed, so nothing was tested");
    const int runs = tool.loggedRuns().size() - runsBefore;
    check(runs > 0 && runs < files, "the checks did not stop with the window");
    check(noChildLeft(), "a tool run was left running or unreaped");
    check(BackgroundJobs::instance().runningCount() == 0, "a job was started");
    check(QDir(outputFolder).isEmpty(), "something was written");
    check(dialogs.messages.isEmpty(), "a message was shown");
    // Nothing starts after the process has let the window go.
    QThread::msleep(queryMs * 2);
    check(tool.loggedRuns().size() - runsBefore == runs, "a tool run started after the close");
    return check.exitStatus();
}
