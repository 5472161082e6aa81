#pragma once

#include <QString>
#include <QStringList>

// Runs a test driver program: a window sequence that ends with the application's own
// shut-down, so it needs a process of its own. The driver's home folder is homeFolder
// (the window makes its default folders there; a "Quirevane" folder is created first).
// Returns an empty text when the driver ended normally with exit status 0, otherwise what
// went wrong followed by what the driver wrote on its error stream.
QString runWindowDriver(const QString& driver, const QStringList& arguments,
                        const QString& homeFolder);
