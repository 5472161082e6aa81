#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs a test driver program: a window sequence that ends with the application's own
// shut-down, so it needs a process of its own. The driver's home folder is homeFolder
// (the window makes its default folders there; a "Quirevane" folder is created first).
// Returns an empty text when the driver ended normally with exit status 0, otherwise what
// went wrong followed by what the driver wrote on its error stream.
QString runWindowDriver(const QString& driver, const QStringList& arguments,
                        const QString& homeFolder);

// The driver's side. Each check that fails is written to standard error under the
// driver's name and counted; the driver ends with exitStatus(): 0 when every check held.
class DriverChecks
{
public:
    explicit DriverChecks(const char* driver) : m_driver(driver) {}
    void operator()(bool condition, const char* what);
    int exitStatus() const { return m_failures == 0 ? 0 : 1; }

private:
    const char* m_driver;
    int m_failures = 0;
};

// The bytes of a file; empty when it cannot be read.
QByteArray readDriverFile(const QString& path);
