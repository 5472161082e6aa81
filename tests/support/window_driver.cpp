/*
 * Runs a driver program in a child process with its own HOME and turns the outcome into a message.
 * It also gives the driver side a failure counter and a file reader. runWindowDriver returns a
 * message before any process starts if the program folder cannot be made.
 */
#include "support/window_driver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdio>

namespace {
// A driver that takes longer than this has hung.
const int driverLimitMs = 120000;
} // namespace

QString runWindowDriver(const QString& driver, const QStringList& arguments,
                        const QString& homeFolder)
{
    if (!QDir(homeFolder).mkpath(QStringLiteral("Quirevane")))
        return QStringLiteral("cannot make the program folder in %1").arg(homeFolder);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), homeFolder);
    process.setProcessEnvironment(environment);
    process.start(driver, arguments);
    // waitForFinished also returns false when the program never started. errorString then gives
    // the reason, and kill plus the unbounded wait leave no child behind.
    if (!process.waitForFinished(driverLimitMs)) {
        const QString why = process.errorString();
        process.kill();
        process.waitForFinished();
        return QStringLiteral("the driver did not finish: %1").arg(why);
    }
    // Standard error is read once and appended to both failure messages. A crash is tested before
    // the exit code, which means nothing after an abnormal exit.
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    if (process.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("the driver crashed\n") + errors;
    if (process.exitCode() != 0)
        return QStringLiteral("the driver ended with status %1\n").arg(process.exitCode()) + errors;
    return QString();
}

void DriverChecks::operator()(bool condition, const char* what)
{
    if (condition)
        return;
    // A failure is printed and counted, not thrown, so the driver runs every check. exitStatus
    // turns any count above zero into 1.
    std::fprintf(stderr, "%s: %s\n", m_driver, what);
    ++m_failures;
}

QByteArray readDriverFile(const QString& path)
{
    QFile file(path);
    // An unreadable file and an empty file both give empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
