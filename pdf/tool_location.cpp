/*
 * Finds the PDF tool, preferring a runnable qpdf bundled in the executable's plugins folder over
 * one found in the search path's folders.
 */
#include "pdf/tool_location.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString pdfToolPath;

QString resolveToolPath(const QString& exeDir, const QString& searchPath)
{
    const QFileInfo bundled(QDir(exeDir).filePath(QStringLiteral("plugins/qpdf")));
    if (bundled.isFile() && bundled.isExecutable())
        return bundled.absoluteFilePath();
    // Empty entries between separators are dropped before the search.
    const QStringList folders = searchPath.split(QDir::listSeparator(), Qt::SkipEmptyParts);
    return QStandardPaths::findExecutable(QStringLiteral("qpdf"), folders);
}
