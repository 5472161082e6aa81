// split_close_driver: the program's own shut-down sequence with a one-pass split still
// running. It builds the window, starts a split every page that the stand-in holds after
// its third file (the first two are then in place), closes the window and answers "Keep
// working" (the window and the job stay), closes it again and answers "Stop and close",
// and then does what main does after the event loop: deletes the window and waits a short
// while for the jobs.
//
// Usage: split_close_driver <work folder>
// Exit status 0 when every check held; otherwise 1 and the reasons on standard error.
#include "app/info.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "pages/pdf_split_page.h"
#include "pages/split_flow.h"
#include "pdf/background_jobs.h"
#include "support/fake_dialogs.h"
#include "support/fake_tool_control.h"
#include "support/fixture_pdf.h"
#include "support/window_driver.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <cstdio>

namespace {

const int pageCount = 6;
const int heldAfterFiles = 3;

DriverChecks check("split_close_driver");

// The source is chosen as the user chooses it; its page count may arrive later.
bool chooseSource(MainWindow* window, FakeDialogs& dialogs, const QString& path)
{
    dialogs.fileAnswers.enqueue({path});
    window->ui_split_page->btnPdfPathScan->click();
    const QDeadlineTimer deadline(60000);
    const auto taken = [window, &path] {
        return !window->splitFlow()->isReadingSource() &&
               window->ui_split_page->leditPdfPath->text() == path;
    };
    while (!taken() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return taken();
}

// The click counts the source again in the background before the split starts.
bool waitForSplitStart(MainWindow* window)
{
    const QDeadlineTimer deadline(60000);
    while (window->splitFlow()->isReadingSource() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return !window->splitFlow()->isReadingSource();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: split_close_driver <work folder>\n");
        return 1;
    }
    const QDir work(QFile::decodeName(argv[1]));
    const QString outputFolder = work.filePath(QStringLiteral("out"));
    const QString source = work.filePath(QStringLiteral("report.pdf"));
    QFile(source).open(QIODevice::WriteOnly);
    check(QDir().mkpath(outputFolder), "cannot make the output folder");

    FakeDialogs dialogs;
    FakeToolControl tool(work.path());
    tool.setStdout(QByteArray::number(pageCount) + '\n');
    tool.setSplitPageCount(pageCount);
    tool.setSplitHoldAfter(heldAfterFiles);
    info::CMD_QPDF = FakeToolControl::path();

    auto* window = new MainWindow;
    window->show();
    window->on_btnPDFSplitter_clicked();
    window->edtPath->setText(outputFolder);
    check(chooseSource(window, dialogs, source), "the source was not chosen");
    window->ui_split_page->radioButton->setChecked(true);
    window->ui_split_page->spinBox->setValue(1);
    window->btnSplit->click();
    check(waitForSplitStart(window), "the source was not counted again");
    check(BackgroundJobs::instance().runningCount() == 1, "no split was started");
    const QDeadlineTimer deadline(60000);
    while (window->ui_split_page->progressBar->text() != QLatin1String("2 of 6 files") &&
           !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    check(window->ui_split_page->progressBar->text() == QLatin1String("2 of 6 files"),
          "the split did not finish its first files");

    // "Keep working": the window stays, so does the job.
    check(!window->close(), "the window closed without asking");
    check(dialogs.messages.size() == 1 &&
              dialogs.messages[0].text == QLatin1String("A split is running. Stop it and close?"),
          "the close question was not asked");
    check(window->isVisible() && BackgroundJobs::instance().runningCount() == 1,
          "keep working did not keep the job");

    // "Stop and close"; the last window closed ends the event loop.
    dialogs.actionAnswers.enqueue(QStringLiteral("Stop and close"));
    QTimer::singleShot(0, window, &QWidget::close);
    const int status = app.exec();
    check(status == 0, "the event loop ended with an error");

    closeDownAfterEventLoop(window);
    // The stopped job's thread removes its private folder.
    BackgroundJobs::instance().waitForAll();
    // Anything the worker sent to the destroyed window would be delivered here.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    // The files finished before the stop, in place and complete; nothing else.
    const QStringList expected{QStringLiteral("report_1.pdf"), QStringLiteral("report_2.pdf")};
    check(FixturePdf::folderEntries(outputFolder) == expected,
          "the output folder holds other entries than the files");
    for (int page = 1; page <= expected.size(); ++page)
        check(readDriverFile(
                  QDir(outputFolder).filePath(QStringLiteral("report_%1.pdf").arg(page))) ==
                  "stand-in pages " + QByteArray::number(page) + '-' + QByteArray::number(page) +
                      '\n',
              "a file is not complete");
    check(dialogs.messages.size() == 2, "a message was shown besides the close questions");
    return check.exitStatus();
}
