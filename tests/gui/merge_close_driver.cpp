// merge_close_driver: the program's own shut-down sequence with a merge still running.
// It builds the window, starts a merge whose tool run takes a while (fake_qpdf sleeps,
// then writes its output), closes the window, and then does what main does after the
// event loop: deletes the window and waits for the running jobs.
//
// Usage: merge_close_driver <work folder> <file with the output the tool writes>
// Exit status 0 when every check held; otherwise 1 and the reasons on standard error.
#include "app/info.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "pdf/background_jobs.h"
#include "support/fake_dialogs.h"
#include "support/fake_tool_control.h"
#include "support/window_driver.h"
#include "support/window_waits.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <cstdio>

namespace {

// Long enough that the window is gone well before the tool ends.
const int toolRunMs = 3000;

DriverChecks check("merge_close_driver");

QStringList mergeOutputs(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("merge*.pdf")}, QDir::Files);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: merge_close_driver <work folder> <output content file>\n");
        return 1;
    }
    const QDir work(QFile::decodeName(argv[1]));
    const QByteArray outputContent = readDriverFile(QFile::decodeName(argv[2]));
    const QString outputFolder = work.filePath(QStringLiteral("out"));
    const QString input = work.filePath(QStringLiteral("input.pdf"));
    QFile(input).open(QIODevice::WriteOnly);
    check(QDir().mkpath(outputFolder), "cannot make the output folder");

    FakeDialogs dialogs;
    FakeToolControl tool(work.path());
    tool.setStdout("3\n");
    info::CMD_QPDF = FakeToolControl::path();

    auto* window = new MainWindow;
    window->show();
    check(window->appendRow(input), "the row was not added");
    window->edtPath->setText(outputFolder);
    // The merge tests the row again: a file of a few pages with the query that reads its
    // bookmarks too and, since the stand-in's answer is no outline, then its page count.
    // Then its merge run, beside which the outline query of the row starts: either may
    // come first, so both runs take their time. The stand-in's answers hold no bookmarks,
    // so the merged document is then written without them by a later run. Every run
    // writes the output to its last argument (for a query, the input, which no later run
    // reads).
    const int jobRun = tool.loggedRuns().size() + 3;
    for (int run : {jobRun, jobRun + 1})
        tool.setSleepMs(toolRunMs, run);
    const int laterRuns = 8;
    for (int run = jobRun; run <= jobRun + laterRuns; ++run)
        tool.setOutput(outputContent, run);
    window->btnMerge->click();
    check(waitForFileChecks(*window), "the files were not tested again");
    check(BackgroundJobs::instance().runningCount() == 1, "no merge was started");

    // The user closes the window; the last window closed ends the event loop.
    QTimer::singleShot(0, window, &QWidget::close);
    const int status = app.exec();
    check(status == 0, "the event loop ended with an error");

    const bool mergeStillRunning = BackgroundJobs::instance().runningCount() == 1;
    const bool outputWrittenTooEarly = !mergeOutputs(outputFolder).isEmpty();
    closeDownAfterEventLoop(window);
    // Anything the worker sent to the destroyed window would be delivered here.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    check(mergeStillRunning && !outputWrittenTooEarly,
          "the merge ended before the window was deleted, so nothing was tested");
    // The bookmark step's queries follow the merge run.
    const QList<QStringList> runs = tool.loggedRuns();
    const auto isMergeRun = [&runs](int run) {
        return runs.size() >= run && runs.at(run - 1).contains(QStringLiteral("--pages"));
    };
    check(isMergeRun(jobRun) || isMergeRun(jobRun + 1), "the tool was not run as expected");
    const QStringList outputs = mergeOutputs(outputFolder);
    check(outputs.size() == 1, "not exactly one merge output");
    if (outputs.size() == 1)
        check(readDriverFile(QDir(outputFolder).filePath(outputs[0])) == outputContent,
              "the merge output is not complete");
    check(dialogs.messages.isEmpty(), "a message was shown after the window was gone");
    return check.exitStatus();
}
