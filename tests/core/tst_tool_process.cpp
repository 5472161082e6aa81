// The child runner with a stand-in tool that writes without a pause: what it keeps of
// each stream stays within its limits whatever the tool writes, the tool is never left
// stalled on a full pipe, and a deadline ends the wait even while output keeps coming.
#include "pdf/tool_process.h"
#include "support/fake_tool_control.h"

#include <QtTest>

#include <QFile>

#include <csignal>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const qint64 unlimited = -1;
// The fake tool's flood lines are 64 bytes long and start like this.
const QByteArray floodLineStart("fake_qpdf: flooding line");

ToolOutputLimits smallLimits()
{
    ToolOutputLimits limits;
    limits.outputBytes = 4096;
    limits.errorHeadBytes = 1000;
    limits.errorTailBytes = 1000;
    return limits;
}

} // namespace

class ToolProcessTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void errorStreamKeepsHeadAndTail_data();
    void errorStreamKeepsHeadAndTail();
    void outputBeyondItsLimitIsDrainedAndMarked_data();
    void outputBeyondItsLimitIsDrainedAndMarked();
    void readLineReturnsAtTheLimit_data();
    void readLineReturnsAtTheLimit();
    void deadlineEndsTheWaitWhileTheToolFloods_data();
    void deadlineEndsTheWaitWhileTheToolFloods();
    void memoryLimitBindsTheChild_data();
    void memoryLimitBindsTheChild();
    void environmentIsSetForTheChildOnly();
    void childStartsWithDefaultSignalsAndThePipeSignalIsIgnoredHere();
    void childEndsWithTheProgramThatStartedIt();
    void folderThatCannotBeEnteredFailsTheStart();

private:
    void start(ToolProcess& process, const ToolOutputLimits& limits);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeToolControl> m_fake;
};

void ToolProcessTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_fake = std::make_unique<FakeToolControl>(m_dir->path());
}

void ToolProcessTest::cleanup()
{
    m_fake.reset();
    m_dir.reset();
}

void ToolProcessTest::start(ToolProcess& process, const ToolOutputLimits& limits)
{
    process.setOutputLimits(limits);
    QString startError;
    QVERIFY2(process.start({FakeToolControl::path(), QStringLiteral("--show-npages"),
                            m_dir->filePath(QStringLiteral("a.pdf"))},
                           &startError),
             qPrintable(startError));
}

// Warnings first, the fatal error last: the head holds the first warnings, the tail the
// error, and what lies between is only counted.
void ToolProcessTest::errorStreamKeepsHeadAndTail_data()
{
    QTest::addColumn<qint64>("floodBytes");
    QTest::addColumn<QByteArray>("lastWords");
    const QByteArray fatal("qpdf: a.pdf: unable to find trailer dictionary\n");
    QTest::newRow("short stream") << qint64(0) << fatal;
    QTest::newRow("head and tail meet") << qint64(2000 - fatal.size()) << fatal;
    QTest::newRow("one byte between") << qint64(2001 - fatal.size()) << fatal;
    QTest::newRow("50 MB of warnings") << qint64(50) * 1024 * 1024 << fatal;
}

void ToolProcessTest::errorStreamKeepsHeadAndTail()
{
    QFETCH(qint64, floodBytes);
    QFETCH(QByteArray, lastWords);
    m_fake->setStderrFlood(floodBytes);
    m_fake->setStderr(lastWords);
    const ToolOutputLimits limits = smallLimits();
    ToolProcess process;
    start(process, limits);

    QVERIFY(process.waitForFinished(QDeadlineTimer(QDeadlineTimer::Forever)));
    QVERIFY(process.exitedNormally());
    QCOMPARE(process.exitCode(), 0);
    const qint64 total = floodBytes + lastWords.size();
    QCOMPARE(process.bytesReceived(ToolProcess::StandardError), total);

    const QByteArray head = process.takeAll(ToolProcess::StandardError);
    const QByteArray tail = process.errorTail();
    QCOMPARE(head.size(), int(std::min<qint64>(total, limits.errorHeadBytes)));
    QCOMPARE(tail.size(), int(std::min<qint64>(total, limits.errorTailBytes)));
    QVERIFY(tail.endsWith(lastWords));
    QVERIFY(head.startsWith(floodBytes > 0 ? floodLineStart : lastWords));
    QCOMPARE(process.errorBytesDropped(),
             std::max<qint64>(total - limits.errorHeadBytes - limits.errorTailBytes, 0));
}

// However much comes, the tool is read to its end (it exits normally, not stalled on a
// full pipe); only the kept part is bounded.
void ToolProcessTest::outputBeyondItsLimitIsDrainedAndMarked_data()
{
    QTest::addColumn<qint64>("floodBytes");
    QTest::addColumn<bool>("overflowed");
    QTest::newRow("below the limit") << qint64(4000) << false;
    QTest::newRow("exactly the limit") << qint64(4096) << false;
    QTest::newRow("one byte over") << qint64(4097) << true;
    QTest::newRow("100 MB") << qint64(100) * 1024 * 1024 << true;
}

void ToolProcessTest::outputBeyondItsLimitIsDrainedAndMarked()
{
    QFETCH(qint64, floodBytes);
    QFETCH(bool, overflowed);
    m_fake->setStdoutFlood(floodBytes);
    const ToolOutputLimits limits = smallLimits();
    ToolProcess process;
    start(process, limits);

    QVERIFY(process.waitForFinished(QDeadlineTimer(QDeadlineTimer::Forever)));
    QVERIFY(process.exitedNormally());
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.outputOverflowed(), overflowed);
    QCOMPARE(process.bytesReceived(ToolProcess::StandardOutput), floodBytes);
    const QByteArray kept = process.takeAll(ToolProcess::StandardOutput);
    QCOMPARE(kept.size(), int(std::min<qint64>(floodBytes, limits.outputBytes)));
    QVERIFY(kept.startsWith(floodLineStart));
}

// A stream that never ends a line: the wait for a line ends once nothing more can be
// kept, even without a deadline, and the tool is still running.
void ToolProcessTest::readLineReturnsAtTheLimit_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("limit");
    QTest::newRow("standard output") << int(ToolProcess::StandardOutput) << 4096;
    QTest::newRow("standard error") << int(ToolProcess::StandardError) << 1000;
}

void ToolProcessTest::readLineReturnsAtTheLimit()
{
    QFETCH(int, channel);
    QFETCH(int, limit);
    // One long line: the floods' line feeds are far apart compared with the limits.
    const QByteArray noLineFeed(8192, 'x');
    if (channel == ToolProcess::StandardOutput)
        m_fake->setStdout(noLineFeed);
    else
        m_fake->setStderr(noLineFeed);
    m_fake->setSleepMs(3600 * 1000);
    ToolProcess process;
    start(process, smallLimits());

    const QByteArray line =
        process.readLine(ToolProcess::Channel(channel), QDeadlineTimer(QDeadlineTimer::Forever));
    QCOMPARE(line, noLineFeed.left(limit));
    QVERIFY(process.isRunning());
    process.kill();
    QVERIFY(process.waitForFinished(QDeadlineTimer(QDeadlineTimer::Forever)));
}

// Output that never pauses does not hold the deadline off; without that, this test
// would wait until its time-out.
void ToolProcessTest::deadlineEndsTheWaitWhileTheToolFloods_data()
{
    QTest::addColumn<qint64>("outputFlood");
    QTest::addColumn<qint64>("errorFlood");
    QTest::newRow("standard output") << unlimited << qint64(0);
    QTest::newRow("standard error") << qint64(0) << unlimited;
    QTest::newRow("both") << unlimited << unlimited;
}

void ToolProcessTest::deadlineEndsTheWaitWhileTheToolFloods()
{
    QFETCH(qint64, outputFlood);
    QFETCH(qint64, errorFlood);
    m_fake->setStdoutFlood(outputFlood);
    m_fake->setStderrFlood(errorFlood);
    ToolProcess process;
    start(process, ToolOutputLimits());

    QVERIFY(!process.waitForFinished(QDeadlineTimer(300)));
    QVERIFY(process.isRunning());
    QVERIFY(process.bytesReceived(ToolProcess::StandardOutput) +
                process.bytesReceived(ToolProcess::StandardError) >
            0);
    // What is kept stays within the limits while the tool goes on.
    QVERIFY(process.takeAll(ToolProcess::StandardOutput).size() <= ToolOutputLimits().outputBytes);
    QVERIFY(process.takeAll(ToolProcess::StandardError).size() <=
            ToolOutputLimits().errorHeadBytes);
    process.kill();
    QVERIFY(process.waitForFinished(QDeadlineTimer(QDeadlineTimer::Forever)));
    QVERIFY(!process.exitedNormally());
}

void ToolProcessTest::memoryLimitBindsTheChild_data()
{
    QTest::addColumn<qint64>("limitBytes");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("300 MB") << qint64(300) * 1024 * 1024 << QByteArray("307200\n");
    QTest::newRow("no limit asked") << qint64(0) << QByteArray("unlimited\n");
}

// The child itself reports the address-space limit it runs under (in kilobytes): the
// limit applies to the started program, and only when asked for.
void ToolProcessTest::memoryLimitBindsTheChild()
{
#if !defined(Q_OS_LINUX)
    QSKIP("the address-space limit is applied on Linux only");
#endif
    QFETCH(qint64, limitBytes);
    QFETCH(QByteArray, expected);
    if (expected == "unlimited\n") {
        struct rlimit own;
        QVERIFY(::getrlimit(RLIMIT_AS, &own) == 0);
        if (own.rlim_cur != RLIM_INFINITY)
            QSKIP("the test itself runs under an address-space limit");
    }
    ToolProcess process;
    ToolRunOptions options;
    options.memoryLimitBytes = limitBytes;
    QString startError;
    // The shell sleeps first, so the limit is set well before it looks.
    QVERIFY2(process.start({QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                            QStringLiteral("sleep 0.2; ulimit -v")},
                           &startError, options),
             qPrintable(startError));
    QVERIFY(process.waitForFinished(QDeadlineTimer(10000)));
    QCOMPARE(process.takeAll(ToolProcess::StandardOutput), expected);
}

// The variables given replace the program's own of that name or join them; the rest of
// the program's environment reaches the child unchanged, and the program's own stays.
void ToolProcessTest::environmentIsSetForTheChildOnly()
{
    qputenv("QUIREVANE_TEST_REPLACED", "before");
    qputenv("QUIREVANE_TEST_KEPT", "kept");
    ToolRunOptions options;
    options.environment << "QUIREVANE_TEST_REPLACED=after"
                        << "QUIREVANE_TEST_ADDED=a=b";
    ToolProcess process;
    QString startError;
    QVERIFY2(process.start({QStringLiteral("/usr/bin/env")}, &startError, options),
             qPrintable(startError));
    QVERIFY(process.waitForFinished(QDeadlineTimer(QDeadlineTimer::Forever)));
    const QList<QByteArray> lines = process.takeAll(ToolProcess::StandardOutput).split('\n');
    QVERIFY(lines.contains("QUIREVANE_TEST_REPLACED=after"));
    QVERIFY(!lines.contains("QUIREVANE_TEST_REPLACED=before"));
    QVERIFY(lines.contains("QUIREVANE_TEST_ADDED=a=b"));
    QVERIFY(lines.contains("QUIREVANE_TEST_KEPT=kept"));
    QCOMPARE(qgetenv("QUIREVANE_TEST_REPLACED"), QByteArray("before"));
    qunsetenv("QUIREVANE_TEST_REPLACED");
    qunsetenv("QUIREVANE_TEST_KEPT");
}

// The state letter of a process ("R", "S", "Z", ...), empty once it is gone.
QByteArray processState(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray line = stat.readAll();
    // "pid (name) S ...": the name may hold blanks, the state follows its last ')'.
    const int nameEnd = line.lastIndexOf(')');
    return nameEnd < 0 ? QByteArray() : line.mid(nameEnd + 2, 1);
}

// A bit of a signal mask line of /proc/<pid>/status ("SigIgn:\t0000000000001000").
bool maskHolds(const QByteArray& status, const QByteArray& field, int signalNumber)
{
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith(field + ':'))
            return (line.mid(field.size() + 1).trimmed().toULongLong(nullptr, 16) >>
                    (signalNumber - 1)) &
                   1;
    return false;
}

// This program ignores a broken pipe (a write to a child that stopped reading fails with
// EPIPE instead of ending it); the child must not inherit that, nor a blocked signal.
void ToolProcessTest::childStartsWithDefaultSignalsAndThePipeSignalIsIgnoredHere()
{
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    ToolProcess process;
    QString startError;
    QVERIFY2(
        process.start({QStringLiteral("cat"), QStringLiteral("/proc/self/status")}, &startError),
        qPrintable(startError));
    QVERIFY(process.waitForFinished(QDeadlineTimer(QDeadlineTimer::Forever)));
    pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
    const QByteArray status = process.takeAll(ToolProcess::StandardOutput);
    QVERIFY(status.contains("SigIgn:"));
    QVERIFY(!maskHolds(status, "SigIgn", SIGPIPE));
    QVERIFY(!maskHolds(status, "SigBlk", SIGUSR1));

    struct sigaction action;
    QCOMPARE(::sigaction(SIGPIPE, nullptr, &action), 0);
    QVERIFY(action.sa_handler == SIG_IGN);
}

// A program killed while its tool runs takes the tool with it: nothing goes on writing
// for a program that is gone. The program here is a copy of the test process.
void ToolProcessTest::childEndsWithTheProgramThatStartedIt()
{
    int report[2];
    QCOMPARE(::pipe(report), 0);
    const pid_t program = ::fork();
    QVERIFY(program >= 0);
    if (program == 0) {
        ::close(report[0]);
        ToolProcess process;
        QString startError;
        pid_t tool = -1;
        if (process.start({QStringLiteral("sleep"), QStringLiteral("3600")}, &startError))
            tool = pid_t(process.processId());
        const ssize_t written = ::write(report[1], &tool, sizeof tool);
        Q_UNUSED(written)
        // Waits to be killed.
        for (;;)
            ::pause();
    }
    ::close(report[1]);
    pid_t tool = -1;
    const ssize_t got = ::read(report[0], &tool, sizeof tool);
    ::close(report[0]);
    QCOMPARE(got, ssize_t(sizeof tool));
    QVERIFY(tool > 0);
    const QByteArray running = processState(tool);
    QVERIFY2(!running.isEmpty() && running != "Z", running.constData());

    ::kill(program, SIGKILL);
    int status = 0;
    QCOMPARE(::waitpid(program, &status, 0), program);
    // Gone, or ended and waiting for its new parent to reap it.
    QTRY_VERIFY_WITH_TIMEOUT(processState(tool).isEmpty() || processState(tool) == "Z", 20000);
}

void ToolProcessTest::folderThatCannotBeEnteredFailsTheStart()
{
    ToolRunOptions options;
    options.workingDirectory = m_dir->filePath(QStringLiteral("no such folder"));
    ToolProcess process;
    QString startError;
    QVERIFY(!process.start({QStringLiteral("/usr/bin/env")}, &startError, options));
    QCOMPARE(startError, QString::fromLocal8Bit(std::strerror(ENOENT)));
    QVERIFY(!process.isRunning());
}

QTEST_GUILESS_MAIN(ToolProcessTest)
#include "tst_tool_process.moc"
