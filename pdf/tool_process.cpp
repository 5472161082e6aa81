#include "pdf/tool_process.h"

#include <QCoreApplication>

#if defined(Q_OS_UNIX)

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Without a process descriptor to wait on, the child's end is checked at this interval.
const int exitCheckIntervalMs = 5;
const int notStarted = -1;

int pollTimeoutMs(const QDeadlineTimer& deadline, bool capped)
{
    qint64 remaining = deadline.remainingTime(); // -1 when forever
    if (capped)
        remaining =
            remaining < 0 ? exitCheckIntervalMs : std::min<qint64>(remaining, exitCheckIntervalMs);
    return int(std::min<qint64>(remaining, 0x7fffffff));
}

bool makePipe(int ends[2])
{
#if defined(Q_OS_LINUX)
    return ::pipe2(ends, O_CLOEXEC) == 0;
#else
    if (::pipe(ends) != 0)
        return false;
    ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
    return true;
#endif
}

void closeIfOpen(int* fd)
{
    if (*fd >= 0)
        ::close(*fd);
    *fd = -1;
}

// A descriptor that becomes readable when the child ends (Linux 5.3 and later), or -1.
int openProcessDescriptor(pid_t pid)
{
#if defined(SYS_pidfd_open)
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    Q_UNUSED(pid)
    return -1;
#endif
}

} // namespace

struct ToolProcess::Private
{
    pid_t pid = notStarted;
    int pipes[2] = {-1, -1};
    int processFd = -1;
    QByteArray buffers[2];
    bool reaped = false;
    int status = 0;

    ~Private()
    {
        if (pid != notStarted) {
            ::kill(pid, SIGKILL);
            reap(0);
        }
        closeIfOpen(&pipes[StandardOutput]);
        closeIfOpen(&pipes[StandardError]);
        closeIfOpen(&processFd);
    }

    bool start(const QStringList& argv, QString* startError);
    bool pump(const QDeadlineTimer& deadline);
    void readAvailable(int channel);
    bool reap(int options);
};

bool ToolProcess::Private::start(const QStringList& argv, QString* startError)
{
    std::vector<QByteArray> encoded;
    for (const QString& argument : argv)
        encoded.push_back(QFile::encodeName(argument));
    std::vector<char*> arguments;
    for (QByteArray& argument : encoded)
        arguments.push_back(argument.data());
    arguments.push_back(nullptr);

    int output[2] = {-1, -1};
    int error[2] = {-1, -1};
    if (!makePipe(output) || !makePipe(error)) {
        *startError = QString::fromLocal8Bit(std::strerror(errno));
        closeIfOpen(&output[0]);
        closeIfOpen(&output[1]);
        return false;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, error[1], STDERR_FILENO);
    // The child starts with no signal blocked and with the default action for a broken
    // pipe, whatever this program set for itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signalSet;
    sigemptyset(&signalSet);
    posix_spawnattr_setsigmask(&attributes, &signalSet);
    sigaddset(&signalSet, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &signalSet);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // A bare name is looked up on the search path, as a shell would.
    const bool isPath = encoded.front().contains('/');
    const int result =
        isPath ? posix_spawn(&pid, arguments[0], &actions, &attributes, arguments.data(), environ)
               : posix_spawnp(&pid, arguments[0], &actions, &attributes, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(output[1]);
    ::close(error[1]);
    pipes[StandardOutput] = output[0];
    pipes[StandardError] = error[0];
    if (result != 0) {
        pid = notStarted;
        *startError = QString::fromLocal8Bit(std::strerror(result));
        return false;
    }
    for (int fd : pipes)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    processFd = openProcessDescriptor(pid);
    return true;
}

// Reads what the channel's pipe holds now, without blocking; closes it at its end.
void ToolProcess::Private::readAvailable(int channel)
{
    char chunk[65536];
    while (pipes[channel] >= 0) {
        const ssize_t n = ::read(pipes[channel], chunk, sizeof chunk);
        if (n > 0)
            buffers[channel].append(chunk, int(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && errno == EAGAIN)
            return;
        else
            closeIfOpen(&pipes[channel]);
    }
}

bool ToolProcess::Private::reap(int options)
{
    pid_t ended;
    do
        ended = ::waitpid(pid, &status, options);
    while (ended < 0 && errno == EINTR);
    if (ended == 0)
        return false;
    // Ended, or (should it ever happen) no longer ours to wait for.
    pid = notStarted;
    reaped = ended > 0;
    closeIfOpen(&processFd);
    return true;
}

// One round of waiting: for output on either pipe or for the child's end. Once the child
// has ended, what its pipes still hold is read and they are closed: output from a
// process it left behind is not waited for. False when the deadline passed with nothing
// new, or when nothing more can happen.
bool ToolProcess::Private::pump(const QDeadlineTimer& deadline)
{
    const bool running = pid != notStarted;
    pollfd watched[3];
    int channels[3];
    nfds_t count = 0;
    for (int channel : {int(StandardOutput), int(StandardError)}) {
        if (pipes[channel] >= 0) {
            channels[count] = channel;
            watched[count++] = {pipes[channel], POLLIN, 0};
        }
    }
    if (running && processFd >= 0) {
        channels[count] = -1;
        watched[count++] = {processFd, POLLIN, 0};
    }
    if (!running && count == 0)
        return false;

    const int ready = ::poll(watched, count, pollTimeoutMs(deadline, running && processFd < 0));
    if (ready < 0 && errno != EINTR)
        return false;
    bool activity = false;
    for (nfds_t i = 0; ready > 0 && i < count; ++i) {
        if (channels[i] >= 0 && watched[i].revents != 0) {
            readAvailable(channels[i]);
            activity = true;
        }
    }
    if (running && reap(WNOHANG)) {
        for (int channel : {int(StandardOutput), int(StandardError)}) {
            readAvailable(channel);
            closeIfOpen(&pipes[channel]);
        }
        activity = true;
    }
    return activity || !deadline.hasExpired();
}

ToolProcess::ToolProcess() : d(new Private) {}

ToolProcess::~ToolProcess() = default;

bool ToolProcess::start(const QStringList& argv, QString* startError)
{
    return d->start(argv, startError);
}

QByteArray ToolProcess::readLine(Channel channel, const QDeadlineTimer& deadline)
{
    QByteArray& buffer = d->buffers[channel];
    for (;;) {
        const int lineFeed = buffer.indexOf('\n');
        if (lineFeed >= 0) {
            const QByteArray line = buffer.left(lineFeed + 1);
            buffer.remove(0, lineFeed + 1);
            return line;
        }
        if (d->pipes[channel] < 0 || !d->pump(deadline))
            return takeAll(channel);
    }
}

QByteArray ToolProcess::takeAll(Channel channel)
{
    QByteArray taken;
    taken.swap(d->buffers[channel]);
    return taken;
}

bool ToolProcess::waitForFinished(const QDeadlineTimer& deadline)
{
    while (isRunning())
        if (!d->pump(deadline))
            break;
    return !isRunning();
}

bool ToolProcess::isRunning() const
{
    return d->pid != notStarted;
}

void ToolProcess::kill()
{
    if (isRunning())
        ::kill(d->pid, SIGKILL);
}

bool ToolProcess::exitedNormally() const
{
    return d->reaped && WIFEXITED(d->status);
}

int ToolProcess::exitCode() const
{
    return exitedNormally() ? WEXITSTATUS(d->status) : -1;
}

#else // Not Unix: QProcess starts the child.

#include <QProcess>
#include <limits>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

int remainingMs(const QDeadlineTimer& deadline)
{
    return int(qMin<qint64>(deadline.remainingTime(), std::numeric_limits<int>::max()));
}

} // namespace

struct ToolProcess::Private
{
    QProcess process;

    ~Private()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(-1);
        }
    }
};

ToolProcess::ToolProcess() : d(new Private) {}

ToolProcess::~ToolProcess() = default;

bool ToolProcess::start(const QStringList& argv, QString* startError)
{
    QProcess& process = d->process;
#ifdef Q_OS_WIN
    // No console window flashes up for any run: show-window state 0 is SW_HIDE.
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* arguments) {
        arguments->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        arguments->startupInfo->wShowWindow = 0;
    });
#endif
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProgram(argv.first());
    process.setArguments(argv.mid(1));
    process.start(QIODevice::ReadOnly);
    if (process.waitForStarted(-1))
        return true;
    *startError = process.errorString();
    return false;
}

QByteArray ToolProcess::readLine(Channel channel, const QDeadlineTimer& deadline)
{
    QProcess& process = d->process;
    process.setReadChannel(channel == StandardOutput ? QProcess::StandardOutput
                                                     : QProcess::StandardError);
    while (!process.canReadLine() && !deadline.hasExpired()) {
        if (!process.waitForReadyRead(remainingMs(deadline)))
            break;
    }
    return process.readLine();
}

QByteArray ToolProcess::takeAll(Channel channel)
{
    return channel == StandardOutput ? d->process.readAllStandardOutput()
                                     : d->process.readAllStandardError();
}

bool ToolProcess::waitForFinished(const QDeadlineTimer& deadline)
{
    if (!isRunning())
        return true;
    return d->process.waitForFinished(remainingMs(deadline));
}

bool ToolProcess::isRunning() const
{
    return d->process.state() != QProcess::NotRunning;
}

void ToolProcess::kill()
{
    d->process.kill();
}

bool ToolProcess::exitedNormally() const
{
    return d->process.exitStatus() == QProcess::NormalExit;
}

int ToolProcess::exitCode() const
{
    return exitedNormally() ? d->process.exitCode() : -1;
}

#endif
