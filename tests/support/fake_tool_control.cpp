/*
 * Steers the fake qpdf executable from a test by setting FAKE_QPDF_* environment variables in this
 * process, which runs started later inherit, and by writing control files into the test's folder
 * whose paths those variables carry. Every setter goes through setVariable, which appends "_n" to
 * the name for a per-run control and records each name so the destructor can unset it. The readers
 * work the other way: readLog parses the log the runs append to, and the run-count readers look
 * into the fake_running folder that watchRunsAtOnce prepares. Content files get numbered names
 * from m_fileCounter, so a later setter does not overwrite a file that an earlier variable still
 * points at.
 */
#include "fake_tool_control.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <signal.h>
#include <sys/types.h>

FakeToolControl::FakeToolControl(const QString& folder)
    : m_folder(folder), m_logPath(QDir(folder).filePath(QStringLiteral("fake_qpdf.log")))
{
    // Removes any log left in the same folder by an earlier control, so readLog sees only runs
    // started after construction.
    QFile::remove(m_logPath);
    // Run 0 means the plain name, so every run logs to this one path.
    setVariable(QStringLiteral("FAKE_QPDF_LOG"), QFile::encodeName(m_logPath), 0);
}

FakeToolControl::~FakeToolControl()
{
    // Runs still held would wait out their own bound.
    releaseRuns();
    // Unsets every name that setVariable recorded, including the per-run "_n" names, so a later
    // FakeToolControl starts without leftover controls.
    for (const QString& name : qAsConst(m_variables))
        qunsetenv(name.toLatin1().constData());
}

QString FakeToolControl::path()
{
    const QString fromEnvironment = qEnvironmentVariable("QUIREVANE_FAKE_QPDF");
    // The environment override wins; an unset or empty variable falls back to the path compiled
    // in.
    return fromEnvironment.isEmpty() ? QStringLiteral(QUIREVANE_FAKE_QPDF_PATH) : fromEnvironment;
}

void FakeToolControl::setStdout(const QByteArray& bytes, int run)
{
    setContentFile(QStringLiteral("FAKE_QPDF_STDOUT_FILE"), bytes, run);
}

void FakeToolControl::setStderr(const QByteArray& bytes, int run)
{
    setContentFile(QStringLiteral("FAKE_QPDF_STDERR_FILE"), bytes, run);
}

void FakeToolControl::setStderrFirst(bool first, int run)
{
    setVariable(QStringLiteral("FAKE_QPDF_STDERR_FIRST"), first ? "1" : "0", run);
}

namespace {
QByteArray floodControl(qint64 bytes)
{
    // Any negative count becomes the word "forever": -1 gives "forever", and 4096 gives "4096".
    return bytes < 0 ? QByteArray("forever") : QByteArray::number(bytes);
}
} // namespace

void FakeToolControl::setStdoutFlood(qint64 bytes, int run)
{
    setVariable(QStringLiteral("FAKE_QPDF_FLOOD_STDOUT"), floodControl(bytes), run);
}

void FakeToolControl::setStderrFlood(qint64 bytes, int run)
{
    setVariable(QStringLiteral("FAKE_QPDF_FLOOD_STDERR"), floodControl(bytes), run);
}

void FakeToolControl::holdRuns()
{
    // The name is fixed, so calling holdRuns twice rewrites the same file.
    m_holdPath = m_folder + QStringLiteral("/hold");
    writeFile(m_holdPath, "held\n");
    // The variable keeps pointing at the path after releaseRuns; only the file is removed.
    setVariable(QStringLiteral("FAKE_QPDF_HOLD_WHILE"), QFile::encodeName(m_holdPath), 0);
}

void FakeToolControl::releaseRuns()
{
    // Empty when holdRuns was never called, so the destructor's call does nothing then.
    if (!m_holdPath.isEmpty())
        QFile::remove(m_holdPath);
}

void FakeToolControl::setSleepMs(int milliseconds, int run)
{
    setVariable(QStringLiteral("FAKE_QPDF_SLEEP_MS"), QByteArray::number(milliseconds), run);
}

void FakeToolControl::setOutput(const QByteArray& content, int run)
{
    setContentFile(QStringLiteral("FAKE_QPDF_OUTPUT_FILE"), content, run);
}

void FakeToolControl::setWriteStepMs(int milliseconds, int run)
{
    setVariable(QStringLiteral("FAKE_QPDF_WRITE_STEP_MS"), QByteArray::number(milliseconds), run);
}

void FakeToolControl::setSleepAfterOutputMs(int milliseconds, int run)
{
    setVariable(QStringLiteral("FAKE_QPDF_SLEEP_AFTER_OUTPUT_MS"), QByteArray::number(milliseconds),
                run);
}

void FakeToolControl::passOnExcept(const QString& program, const QStringList& chosenArguments)
{
    setVariable(QStringLiteral("FAKE_QPDF_PASS_TO"), QFile::encodeName(program), 0);
    // The chosen arguments travel as one newline-joined value: {"--a", "--b=*"} becomes
    // "--a\n--b=*".
    setVariable(QStringLiteral("FAKE_QPDF_ACT_IF_ARGS"),
                QFile::encodeName(chosenArguments.join(QLatin1Char('\n'))), 0);
}

void FakeToolControl::setExitStatus(int status, int run)
{
    setVariable(QStringLiteral("FAKE_QPDF_EXIT"), QByteArray::number(status), run);
}

void FakeToolControl::setCrash(bool crash, int run)
{
    setVariable(QStringLiteral("FAKE_QPDF_CRASH"), crash ? "1" : "0", run);
}

void FakeToolControl::setIgnoreStdin(bool ignore)
{
    setVariable(QStringLiteral("FAKE_QPDF_IGNORE_STDIN"), ignore ? "1" : "0", 0);
}

void FakeToolControl::setSplitPageCount(int pageCount, int run)
{
    setVariable(QStringLiteral("FAKE_QPDF_SPLIT_PAGE_COUNT"), QByteArray::number(pageCount), run);
}

void FakeToolControl::setSplitDelayMs(int milliseconds, int run)
{
    setVariable(QStringLiteral("FAKE_QPDF_SPLIT_DELAY_MS"), QByteArray::number(milliseconds), run);
}

void FakeToolControl::setSplitFailAfter(int completeFiles, int run)
{
    setVariable(QStringLiteral("FAKE_QPDF_SPLIT_FAIL_AFTER"), QByteArray::number(completeFiles),
                run);
}

void FakeToolControl::setSplitHoldAfter(int completeFiles, int run)
{
    setVariable(QStringLiteral("FAKE_QPDF_SPLIT_HOLD_AFTER"), QByteArray::number(completeFiles),
                run);
}

void FakeToolControl::setSplitShortLast(bool shortLast, int run)
{
    setVariable(QStringLiteral("FAKE_QPDF_SPLIT_SHORT_LAST"), shortLast ? "1" : "0", run);
}

void FakeToolControl::setSplitAwaitMoves(bool awaitMoves, int run)
{
    setVariable(QStringLiteral("FAKE_QPDF_SPLIT_AWAIT_MOVES"), awaitMoves ? "1" : "0", run);
}

void FakeToolControl::setRandomSleepMs(int milliseconds)
{
    setVariable(QStringLiteral("FAKE_QPDF_RANDOM_SLEEP_MS"), QByteArray::number(milliseconds), 0);
}

void FakeToolControl::setFileStdout(const QString& file, const QByteArray& bytes)
{
    setVariable(QStringLiteral("FAKE_QPDF_PER_FILE"), "1", 0);
    writeFile(file + QStringLiteral(".stdout"), bytes);
}

void FakeToolControl::setFileSleepMs(const QString& file, int milliseconds)
{
    setVariable(QStringLiteral("FAKE_QPDF_PER_FILE"), "1", 0);
    writeFile(file + QStringLiteral(".sleep"), QByteArray::number(milliseconds));
}

void FakeToolControl::watchRunsAtOnce()
{
    const QString folder = QDir(m_folder).filePath(QStringLiteral("fake_running"));
    // Clears marks and counts from an earlier watch, so the readers count only runs started from
    // now on.
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        qFatal("cannot make the fake tool's folder %s", qPrintable(folder));
    setVariable(QStringLiteral("FAKE_QPDF_RUNNING_DIR"), QFile::encodeName(folder), 0);
}

int FakeToolControl::mostRunsAtOnce() const
{
    QFile counts(QDir(m_folder).filePath(QStringLiteral("fake_running/counts")));
    int most = 0;
    if (counts.open(QIODevice::ReadOnly))
        for (const QByteArray& line : counts.readAll().split('\n'))
            most = std::max(most, line.toInt());
    return most;
}

int FakeToolControl::runsKilled() const
{
    // Counts the files named run-* whatever the state of their processes; a missing folder gives
    // 0.
    return QDir(QDir(m_folder).filePath(QStringLiteral("fake_running")))
        .entryList({QStringLiteral("run-*")}, QDir::Files)
        .size();
}

int FakeToolControl::runsMarked() const
{
    QFile counts(QDir(m_folder).filePath(QStringLiteral("fake_running/counts")));
    // One newline per record, so "1\n3\n2\n" gives 3; a missing file gives 0.
    return counts.open(QIODevice::ReadOnly) ? counts.readAll().count('\n') : 0;
}

int FakeToolControl::runsStillGoing() const
{
    int going = 0;
    const QDir folder(QDir(m_folder).filePath(QStringLiteral("fake_running")));
    for (const QString& mark : folder.entryList({QStringLiteral("run-*")}, QDir::Files)) {
        bool isNumber = false;
        // Drops the "run-" prefix to get the pid: "run-1234" gives 1234, and a name that is not a
        // number is skipped.
        const pid_t pid = mark.mid(4).toInt(&isNumber);
        // A process that is gone and reaped cannot be signalled; a zombie still can.
        if (isNumber && pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM))
            ++going;
    }
    return going;
}

void FakeToolControl::setNoRoomWhile(const QString& folder, const QString& namePrefix,
                                     const QString& innerPrefix)
{
    setVariable(QStringLiteral("FAKE_QPDF_NO_ROOM_WHILE"),
                QFile::encodeName(QDir(folder).filePath(namePrefix)), 0);
    if (!innerPrefix.isEmpty())
        setVariable(QStringLiteral("FAKE_QPDF_NO_ROOM_INSIDE"), QFile::encodeName(innerPrefix), 0);
}

QList<QStringList> FakeToolControl::loggedRuns() const
{
    QList<QStringList> runs;
    // readLog parses the whole log again on every call, so each call returns a fresh snapshot.
    for (const LoggedRun& run : readLog())
        runs << run.argv;
    return runs;
}

QList<QByteArray> FakeToolControl::loggedInputs() const
{
    QList<QByteArray> inputs;
    for (const LoggedRun& run : readLog())
        inputs << run.input;
    return inputs;
}

// Records as fake_tool.cpp writes them: argument count, NUL-terminated arguments, input
// byte count, input bytes.
QList<FakeToolControl::LoggedRun> FakeToolControl::readLog() const
{
    QFile log(m_logPath);
    QList<LoggedRun> runs;
    // With no log yet, the result is an empty list.
    if (!log.open(QIODevice::ReadOnly))
        return runs;
    const QByteArray bytes = log.readAll();
    int position = 0;
    while (position < bytes.size()) {
        // A record cut off before its count line ends (a run still writing) stops the parse, so
        // only complete records are returned.
        const int lineFeed = bytes.indexOf('\n', position);
        if (lineFeed < 0)
            break;
        // For example, "2\n" is followed by "qpdf\0--check\0", then "5\n" and "hello".
        const int count = bytes.mid(position, lineFeed - position).toInt();
        position = lineFeed + 1;
        QStringList argv;
        for (int i = 0; i < count; ++i) {
            int end = bytes.indexOf('\0', position);
            if (end < 0)
                end = bytes.size();
            argv << QFile::decodeName(bytes.mid(position, end - position));
            position = end + 1;
        }
        const int inputLineFeed = bytes.indexOf('\n', position);
        if (inputLineFeed < 0)
            break;
        const int inputBytes = bytes.mid(position, inputLineFeed - position).toInt();
        position = inputLineFeed + 1;
        // mid stops at the end of the log, so a cut-off final input yields fewer bytes than its
        // count says.
        runs << LoggedRun{argv, bytes.mid(position, inputBytes)};
        position += inputBytes;
    }
    return runs;
}

void FakeToolControl::setVariable(const QString& name, const QByteArray& value, int run)
{
    // FAKE_QPDF_EXIT with run 3 becomes FAKE_QPDF_EXIT_3; a run of 0 or less keeps the plain name.
    const QString variable = run > 0 ? name + QLatin1Char('_') + QString::number(run) : name;
    qputenv(variable.toLatin1().constData(), value);
    // Each name is kept once, so the destructor unsets it once however often it was set.
    if (!m_variables.contains(variable))
        m_variables << variable;
}

void FakeToolControl::setContentFile(const QString& name, const QByteArray& bytes, int run)
{
    // The counter is incremented first, so the first file is fake_content_1.
    const QString path =
        QDir(m_folder).filePath(QStringLiteral("fake_content_%1").arg(++m_fileCounter));
    writeFile(path, bytes);
    setVariable(name, QFile::encodeName(path), run);
}

void FakeToolControl::writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed open or a short write ends the test with qFatal, instead of letting a run read
    // partial control data.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fake tool's control file %s", qPrintable(path));
}
