// merge_close_driver: the program's own shut-down sequence with a merge still running.
// It builds the window, starts a merge whose writing run takes minutes (fake_qpdf writes
// its output slowly), closes the window and answers "Keep working" (the window and the
// job stay), closes it again and answers "Stop and close", and then does what main does
// after the event loop: deletes the window and waits a short while for the jobs.
//
// Usage: merge_close_driver <work folder> <file with the output the tool writes>
// Exit status 0 when every check held; otherwise 1 and the reasons on standard error.
#include "app/info.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "pages/merge_flow.h"
#include "pdf/background_jobs.h"
#include "support/fake_dialogs.h"
#include "support/fake_tool_control.h"
#include "support/fixture_pdf.h"
#include "support/window_driver.h"
#include "support/window_waits.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QTimer>
#include <cstdio>

namespace {

// Far longer than the test may take: only the stop ends the writing run.
const int writeStepMs = 60000;

DriverChecks check("merge_close_driver");

bool waitFor(const std::function<bool()>& condition)
{
    const QDeadlineTimer deadline(60000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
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
    check(FixturePdf::writeMarkedPdf(input, 3, QStringLiteral("A")), "cannot write the input");
    check(QDir().mkpath(outputFolder), "cannot make the output folder");

    FakeDialogs dialogs;
    FakeToolControl tool(work.path());
    // The real tool makes every run but the one asked for its progress, which writes the
    // merged file with its outline: the stand-in writes it, slowly.
    tool.passOnExcept(FixturePdf::realToolPath(), {QStringLiteral("--progress")});
    tool.setOutput(outputContent);
    tool.setWriteStepMs(writeStepMs);
    info::CMD_QPDF = FakeToolControl::path();

    auto* window = new MainWindow;
    window->show();
    check(window->appendRow(input), "the row was not added");
    window->edtPath->setText(outputFolder);
    window->btnMerge->click();
    check(waitForFileChecks(*window), "the files were not tested again");
    check(BackgroundJobs::instance().runningCount() == 1, "no merge was started");
    check(waitFor([window] {
              return window->dlgMergeProgress &&
                     window->dlgMergeProgress->labelText().startsWith(QLatin1String("Writing"));
          }),
          "the merge did not begin to write");

    // "Keep working": the window stays, so does the job.
    check(!window->close(), "the window closed without asking");
    check(dialogs.messages.size() == 1 &&
              dialogs.messages[0].text == QLatin1String("A merge is running. Stop it and close?"),
          "the close question was not asked");
    check(window->isVisible() && window->mergeFlow()->jobRunning() &&
              BackgroundJobs::instance().runningCount() == 1,
          "keep working did not keep the job");

    // "Stop and close"; the last window closed ends the event loop.
    dialogs.actionAnswers.enqueue(QStringLiteral("Stop and close"));
    QTimer::singleShot(0, window, &QWidget::close);
    const int status = app.exec();
    check(status == 0, "the event loop ended with an error");
    check(!window->mergeFlow()->jobRunning(), "the merge was not stopped");

    closeDownAfterEventLoop(window);
    // The stopped job's thread removes what it had begun; then nothing is left.
    BackgroundJobs::instance().waitForAll();
    // Anything the worker sent to the destroyed window would be delivered here.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    check(FixturePdf::folderEntries(outputFolder).isEmpty(), "the merge left files behind");
    check(dialogs.messages.size() == 2, "a message was shown besides the close questions");
    return check.exitStatus();
}
