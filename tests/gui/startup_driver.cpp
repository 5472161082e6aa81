// startup_driver: the program's own start-up sequence, watched from the first line of main.
// It records every message Qt logs, runs the steps main runs before and after the
// application object is made, builds and shows the window and tells it the start-up
// problems, as main does, and then reports on standard error, one "name: value" a line:
//
//   high-dpi-before-application  the high-DPI attribute was set before QApplication
//   high-dpi-after-application   the attribute still holds once the application exists
//   boxes-shown                  message boxes shown through the dialog seam
//   box-windows                  message box windows that exist
//   qt-warnings                  messages Qt logged, as one line joined by " | "
//
// Standard output is left to the program's own diagnostic lines.
#include "app/info.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "support/fake_dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <cstdio>

namespace {

QStringList loggedMessages;

void recordMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    loggedMessages << message;
}

void report(const char* name, const QString& value)
{
    std::fprintf(stderr, "%s: %s\n", name, value.toUtf8().constData());
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

int messageBoxWindows()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(widget))
            ++count;
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(recordMessage);
    prepareProcess();
    const bool beforeApplication = QCoreApplication::testAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    prepareApplication();
    FakeDialogs dialogs;
    auto* window = new MainWindow;
    window->show();
    window->reportFolderProblems(info::startUpProblems());
    QCoreApplication::processEvents();

    report("high-dpi-before-application", yesNo(beforeApplication));
    report("high-dpi-after-application",
           yesNo(QCoreApplication::testAttribute(Qt::AA_EnableHighDpiScaling)));
    report("boxes-shown", QString::number(dialogs.messages.size()));
    report("box-windows", QString::number(messageBoxWindows()));
    report("qt-warnings", loggedMessages.join(QStringLiteral(" | ")));
    closeDownAfterEventLoop(window);
    return 0;
}
