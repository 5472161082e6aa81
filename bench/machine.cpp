/*
 * Gathers what a report needs to know about the host machine. The CPU model and the operating
 * system name are looked up in /proc/cpuinfo and /etc/os-release through one field parser, and
 * kernel and architecture come from QSysInfo. The qpdf version comes from running the tool with
 * --version, the Qt version from the running library, and compiler and build type from macros
 * defined at build time. An unreadable file gives an empty text, which the parser turns into
 * "unknown".
 */
#include "machine.h"

#include "child_process.h"

#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>

namespace bench {

namespace {

QString firstLine(const QString& text)
{
    // Section 0 is the text before the first newline, or the whole text when there is none,
    // trimmed of surrounding blanks.
    return text.section(QLatin1Char('\n'), 0, 0).trimmed();
}

QString readText(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty string, so lookups in it fall through to
    // "unknown".
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The value of the first "name : value" line of a /proc or os-release style file.
QString fieldOf(const QString& text, const QString& name, QChar separator)
{
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const int at = line.indexOf(separator);
        // at > 0 skips lines without the separator (-1) and lines starting with it (0); e.g.
        // "model name\t: X" gives name "model name" and value "X". Only the first match counts, so
        // of the per-core "model name" lines in /proc/cpuinfo the first is taken.
        if (at > 0 && line.left(at).trimmed() == name) {
            QString value = line.mid(at + 1).trimmed();
            // Strips one pair of quotes only when both ends carry one, as in PRETTY_NAME="Some
            // Linux", which gives Some Linux.
            if (value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return QStringLiteral("unknown");
}

QString toolVersion(const QString& qpdfPath)
{
    ChildOptions options;
    options.captureOutput = true;
    const ChildRun run = runChild({qpdfPath.toStdString(), "--version"}, options);
    // A tool that could not be started reports "unknown"; otherwise only the first line of its
    // output is kept.
    return run.started ? firstLine(QString::fromStdString(run.output)) : QStringLiteral("unknown");
}

} // namespace

QString loadAverage()
{
    // The file starts with the 1-, 5- and 15-minute averages separated by spaces; section 0 is the
    // first. It is empty when the file cannot be read.
    return readText(QStringLiteral("/proc/loadavg")).section(QLatin1Char(' '), 0, 0);
}

Machine describeMachine(const QString& qpdfPath)
{
    Machine machine;
    machine.cpuModel = fieldOf(readText(QStringLiteral("/proc/cpuinfo")),
                               QStringLiteral("model name"), QLatin1Char(':'));
    machine.cores = QThread::idealThreadCount();
    machine.operatingSystem = fieldOf(readText(QStringLiteral("/etc/os-release")),
                                      QStringLiteral("PRETTY_NAME"), QLatin1Char('='));
    machine.kernel = QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion() +
                     QLatin1Char(' ') + QSysInfo::currentCpuArchitecture();
    machine.qpdfVersion = toolVersion(qpdfPath);
    machine.qtVersion = QString::fromLatin1(qVersion());
    machine.compiler = QStringLiteral(QUIREVANE_BENCH_COMPILER);
    machine.buildType = QStringLiteral(QUIREVANE_BENCH_BUILD_TYPE);
    machine.loadAtStart = loadAverage();
    return machine;
}

} // namespace bench
