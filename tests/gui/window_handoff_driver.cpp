// The open window of tst_window_handoff, in a process of its own: the window listens as
// the program's does and serves what later starts hand over. It writes "ready" once it
// listens, and for every request a line with the answer, the page shown, the listed files,
// the split page's source and the last message. A line "busy" on standard input puts the
// working controls into the busy state; the end of standard input ends the program.
#include "app/info.h"
#include "app/main_window.h"
#include "app/window_launch.h"
#include "pages/pdf_merge_page.h"
#include "pages/pdf_split_page.h"
#include "support/fake_dialogs.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTableWidget>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString listedFiles(const MainWindow& window)
{
    const QTableWidget* table = window.ui_merge_page->tabwidgetMerge;
    QStringList names;
    for (int row = 0; row < table->rowCount(); ++row)
        names << QFileInfo(table->item(row, PathColumn)->text()).fileName();
    return names.join(QLatin1Char(','));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FakeDialogs dialogs;
    info::CMD_QPDF = qEnvironmentVariable("QUIREVANE_TEST_QPDF");
    MainWindow window;
    window.show();
    WindowServer server;
    int unused = 0;
    if (handedToOpenWindow(server, WindowRequest(), &unused)) {
        say(QStringLiteral("another window answered"));
        return 1;
    }
    serveWindow(server, window);
    // After the window has acted on a request, and its file checks have ended.
    QObject::connect(
        &server, &WindowServer::requested, &window, [&](const WindowRequest&, bool taken) {
            auto* poll = new QTimer(&window);
            QObject::connect(poll, &QTimer::timeout, &window, [&, poll, taken] {
                if (window.checkingFiles())
                    return;
                poll->deleteLater();
                const QString message =
                    dialogs.messages.isEmpty() ? QString() : dialogs.messages.last().text;
                say(QStringLiteral("%1 page=%2 list=%3 source=%4 message=%5")
                        .arg(taken ? "taken" : "refused",
                             window.mergerPageShown() ? "merge" : "split", listedFiles(window),
                             QFileInfo(window.ui_split_page->leditPdfPath->text()).fileName(),
                             QString(message).replace('\n', '|')));
            });
            poll->start(20);
        });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &window, [&] {
        char buffer[64];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            window.close();
            return;
        }
        if (QByteArray(buffer, int(got)).contains("busy")) {
            window.enable_btn(false);
            say(QStringLiteral("busy"));
        }
    });
    say(QStringLiteral("ready ") + server.socketPath());
    return app.exec();
}
