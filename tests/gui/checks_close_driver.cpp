// checks_close_driver: the program's own shut-down sequence while files are being checked
// on worker threads, for an Add or for a merge about to start. It builds the window,
// starts the checks with a stand-in tool that answers slowly, closes the window once some
// answers are in, and then does what main does after the event loop: deletes the window
// and waits for the running jobs.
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
#include <cstdio>
#include <sys/wait.h>

namespace {

const int files = 24;
// Long enough that the window goes while queries run.
const int queryMs = 300;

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
    tool.setSleepMs(queryMs);
    if (mode == QLatin1String("add")) {
        dialogs.fileAnswers.enqueue(paths);
        window->OnAdd();
    } else {
        window->btnMerge->click();
    }
    check(window->checkingFiles(), "no checks were started");

    // The user closes the window once a few answers are in; the last window closed ends
    // the event loop.
    QTimer::singleShot(queryMs * 2, window, &QWidget::close);
    const int status = app.exec();
    check(status == 0, "the event loop ended with an error");
    const bool stillChecking = window->checkingFiles();

    closeDownAfterEventLoop(window);
    // Anything the checks sent to the destroyed window would be delivered here.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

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
