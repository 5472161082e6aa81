/*
 * Makes the platform decisions taken once at start-up: which system this build targets, where the
 * qpdf tool lives, what goes in front of the search path and, on macOS, the working directory.
 * platformSetUp runs the one set-up function compiled for the platform and turns any exception it
 * throws into one diagnostic line, so start-up goes on. Folder problems found early are kept as
 * user sentences in startUpProblems for a window to show later; Remover's constructor adds one
 * when ensureFolder cannot make the product folder.
 */
#include "app/info.h"

#include "app/version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <stdexcept>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_MACOS)
#include <mach-o/dyld.h>
#endif

namespace info {

#if defined(Q_OS_WIN)
const bool iswindows = true;
#else
const bool iswindows = false;
#endif

#if defined(Q_OS_MACOS)
const bool isosx = true;
#else
const bool isosx = false;
#endif

const bool RELEASE = true;
// Bound to an object of static storage, the reference is set before any code runs, in
// whatever order the program's files are initialised.
QString& CMD_QPDF = pdfToolPath;

QString executableDir()
{
#if defined(Q_OS_WIN)
    wchar_t buffer[MAX_PATH * 4];
    // The returned length counts characters without the terminator, and the buffer size is given
    // in characters, not bytes.
    const DWORD length = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
    return QFileInfo(QString::fromWCharArray(buffer, int(length))).absolutePath();
#elif defined(Q_OS_MACOS)
    char buffer[4096];
    uint32_t size = sizeof(buffer);
    // A nonzero result means the buffer was too small; the current folder stands in for the
    // executable's.
    if (_NSGetExecutablePath(buffer, &size) != 0)
        return QDir::currentPath();
    return QFileInfo(QString::fromLocal8Bit(buffer)).canonicalPath();
#else
    // /proc/self/exe is a link to the running executable; canonicalPath follows it and returns
    // that file's folder.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
#endif
}

// The entry is joined to the old value with nothing between, so it must end with the list
// separator: "plugins:" and "/usr/bin" give "plugins:/usr/bin".
static void prependToSearchPath(const QString& entry)
{
    if (!qEnvironmentVariableIsSet("PATH"))
        throw std::runtime_error("the PATH variable is not set");
    const QByteArray previous = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(entry) + previous);
}

#if defined(Q_OS_WIN)
static void windowsSetUp()
{
    prependToSearchPath(QStringLiteral("plugins;"));
    // A relative path, resolved against whatever the working directory is when the tool runs.
    CMD_QPDF = QStringLiteral("plugins") + QDir::separator() + QStringLiteral("qpdf.exe");
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
}
#elif defined(Q_OS_MACOS)
static void macSetUp()
{
    if (RELEASE) {
        // Moving to the executable's folder makes the relative "plugins:" entry and the path below
        // point beside the executable.
        if (!QDir::setCurrent(executableDir()))
            throw std::runtime_error("cannot change the working directory");
        prependToSearchPath(QStringLiteral("plugins:"));
    }
    CMD_QPDF = QDir::currentPath() + QStringLiteral("/plugins/qpdf");
}
#else
static void linuxSetUp()
{
    const QString exeDir = executableDir();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    // The tool is looked up before the search path changes, so a qpdf on the user's own
    // search path is found even when the plugins folder is empty.
    CMD_QPDF = resolveToolPath(exeDir, qEnvironmentVariable("PATH"));
    prependToSearchPath(QDir(exeDir).filePath(QStringLiteral("plugins")) + QLatin1Char(':'));
    // An empty result means resolveToolPath found the tool in neither place.
    if (CMD_QPDF.isEmpty()) {
        // Keep a name the user recognises in messages about the missing tool.
        CMD_QPDF = QStringLiteral("qpdf");
        throw std::runtime_error("qpdf was found neither in the plugins folder nor on PATH");
    }
}
#endif

void platformSetUp(std::FILE* diagnostics)
{
    try {
#if defined(Q_OS_WIN)
        windowsSetUp();
#elif defined(Q_OS_MACOS)
        macSetUp();
#else
        linuxSetUp();
#endif
    } catch (const std::exception& error) {
        // The throw ends the set-up early: steps after the failing one are skipped, although
        // earlier changes such as the search path stay.
        std::fprintf(diagnostics, "Failed to init dll or executable %s\n", error.what());
        std::fflush(diagnostics);
    }
}

QStringList& startUpProblems()
{
    // Created on first call, so Remover's constructor can append to it whatever the order in which
    // static objects are initialised.
    static QStringList problems;
    return problems;
}

QString ensureFolder(const QString& path)
{
    const QFileInfo existing(path);
    // An existing folder counts as success; only a file or other non-folder in the way gets its
    // own message.
    if (existing.exists()) {
        if (existing.isDir())
            return QString();
        return QCoreApplication::translate(
                   "info", "The folder %1 cannot be created because a file of that name is in "
                           "the way. Move or rename that file, or choose another output folder.")
            .arg(QDir::toNativeSeparators(path));
    }
    if (QDir().mkdir(path))
        return QString();
    return QCoreApplication::translate("info",
                                       "The folder %1 cannot be created. Check that its parent "
                                       "folder exists and can be written, or choose another "
                                       "output folder.")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace info

const QString Remover::VERSION = QStringLiteral(QUIREVANE_VERSION);
QString Remover::DEFAULT_PATH;

Remover* removerObj = nullptr;

Remover::Remover()
{
    // Each construction assigns the shared static anew.
    DEFAULT_PATH = QDir::toNativeSeparators(QDir::homePath()) + QDir::separator() +
                   QStringLiteral("Quirevane");
    const QString problem = info::ensureFolder(DEFAULT_PATH);
    if (!problem.isEmpty())
        info::startUpProblems().append(problem);
}
