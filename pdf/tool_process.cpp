#include "pdf/tool_process.h"

#include "pdf/stream_capture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// A program named by a relative path is found from the caller's folder, also when the
// child starts in another one; a bare name is still looked up on the search path.
QStringList withProgramForFolder(QStringList argv, const ToolRunOptions& options)
{
    if (argv.isEmpty() || options.workingDirectory.isEmpty())
        return argv;
    const QString& program = argv.first();
    const bool isRelativePath = QDir::fromNativeSeparators(program).contains(QLatin1Char('/')) &&
                                QFileInfo(program).isRelative();
    if (isRelativePath)
        argv.first() = QFileInfo(program).absoluteFilePath();
    return argv;
}

// The line up to and including the first line feed of held; without one, everything when
// orEverything, otherwise nothing.
QByteArray takeLine(QByteArray& held, bool orEverything)
{
    const int lineFeed = held.indexOf('\n');
    if (lineFeed < 0 && !orEverything)
        return QByteArray();
    QByteArray line;
    if (lineFeed < 0) {
        line.swap(held);
    } else {
        line = held.left(lineFeed + 1);
        held.remove(0, lineFeed + 1);
    }
    return line;
}

bool holdsLine(const QByteArray& held)
{
    return held.contains('\n');
}

} // namespace

#if defined(Q_OS_UNIX)

#include <QFile>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The program's environment with the given variables set: the same name replaced, new
// ones added at the end. The texts stay alive as long as the returned list.
std::vector<char*> childEnvironment(const QByteArrayList& variables, QByteArrayList* storage)
{
    *storage = variables;
    std::vector<char*> entries;
    const auto nameOf = [](const char* entry) {
        const char* equals = std::strchr(entry, '=');
        return QByteArray(entry, equals ? int(equals - entry) : int(std::strlen(entry)));
    };
    QSet<QByteArray> replaced;
    for (const QByteArray& variable : qAsConst(*storage))
        replaced.insert(nameOf(variable.constData()));
    for (char** entry = environ; entry && *entry; ++entry)
        if (!replaced.contains(nameOf(*entry)))
            entries.push_back(*entry);
    for (QByteArray& variable : *storage)
        entries.push_back(variable.data());
    entries.push_back(nullptr);
    return entries;
}

// Without a process descriptor to wait on, the child's end is checked at this interval.
const int exitCheckIntervalMs = 5;
// One read takes at most this much from a pipe, and one round of waiting at most
// readsPerRound reads from each: a child that writes without a pause must not keep the
// caller from looking at the clock.
const int readChunkBytes = 65536;
const int readsPerRound = 16;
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

// Writing to a pipe whose reader has gone raises SIGPIPE, which would end the program. It
// is held back for this thread while the writes run, and one raised by them is taken
// away again; a SIGPIPE that was already pending stays pending.
class BrokenPipeGuard
{
public:
    BrokenPipeGuard()
    {
        sigemptyset(&m_pipeSignal);
        sigaddset(&m_pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_pipeSignal, &m_previousMask);
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
    }
    ~BrokenPipeGuard() { pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr); }
    BrokenPipeGuard(const BrokenPipeGuard&) = delete;
    BrokenPipeGuard& operator=(const BrokenPipeGuard&) = delete;

    void writeFailedWithBrokenPipe()
    {
        if (m_wasPending)
            return;
        const timespec noWait{0, 0};
        while (sigtimedwait(&m_pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }

private:
    sigset_t m_pipeSignal;
    sigset_t m_previousMask;
    bool m_wasPending = false;
};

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
    ToolOutputLimits limits;
    StreamCapture captures[2];
    // The write end of the child's standard input while bytes are left to write.
    int input = -1;
    QByteArray pendingInput;
    int inputWritten = 0;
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
        closeInput();
    }

    bool start(const QStringList& argv, QString* startError, const ToolRunOptions& options);
    void limitMemory(qint64 bytes);
    bool pump(const QDeadlineTimer& deadline);
    void readAvailable(int channel);
    void writeInput();
    void closeInput();
    bool reap(int options);
};

bool ToolProcess::Private::start(const QStringList& argv, QString* startError,
                                 const ToolRunOptions& options)
{
    std::vector<QByteArray> encoded;
    for (const QString& argument : argv)
        encoded.push_back(QFile::encodeName(argument));
    std::vector<char*> arguments;
    for (QByteArray& argument : encoded)
        arguments.push_back(argument.data());
    arguments.push_back(nullptr);

    // All ends are closed on exec: another child started meanwhile by another thread
    // must not hold the input pipe open, or this child would never see its end.
    const bool feedsInput = !options.standardInput.isEmpty();
    int output[2] = {-1, -1};
    int error[2] = {-1, -1};
    int inputPipe[2] = {-1, -1};
    if (!makePipe(output) || !makePipe(error) || (feedsInput && !makePipe(inputPipe))) {
        *startError = QString::fromLocal8Bit(std::strerror(errno));
        for (int* fd : {&output[0], &output[1], &error[0], &error[1]})
            closeIfOpen(fd);
        return false;
    }

    captures[StandardOutput].setLimits(limits.outputBytes, 0);
    captures[StandardError].setLimits(limits.errorHeadBytes, limits.errorTailBytes);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (feedsInput)
        posix_spawn_file_actions_adddup2(&actions, inputPipe[0], STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, error[1], STDERR_FILENO);
    // The folder is entered in the child, after the copy and before the program starts;
    // a folder that cannot be entered makes the start fail with the system's reason.
    const QByteArray workingDirectory = QFile::encodeName(options.workingDirectory);
    if (!workingDirectory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.constData());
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

    QByteArrayList environmentTexts;
    std::vector<char*> environment = childEnvironment(options.environment, &environmentTexts);
    // A bare name is looked up on the search path, as a shell would.
    const bool isPath = encoded.front().contains('/');
    const int result = isPath ? posix_spawn(&pid, arguments[0], &actions, &attributes,
                                            arguments.data(), environment.data())
                              : posix_spawnp(&pid, arguments[0], &actions, &attributes,
                                             arguments.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(output[1]);
    ::close(error[1]);
    closeIfOpen(&inputPipe[0]);
    pipes[StandardOutput] = output[0];
    pipes[StandardError] = error[0];
    input = inputPipe[1];
    if (result != 0) {
        pid = notStarted;
        closeInput();
        *startError = QString::fromLocal8Bit(std::strerror(result));
        return false;
    }
    for (int fd : {pipes[StandardOutput], pipes[StandardError], input})
        if (fd >= 0)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    processFd = openProcessDescriptor(pid);
    if (feedsInput) {
        pendingInput = options.standardInput;
        inputWritten = 0;
        // A short input fits into the pipe at once; the rest is written while waiting.
        writeInput();
    }
    return true;
}

// Writes what the child's input pipe takes now, without blocking. The pipe is closed
// when everything is written (the child sees the end of its input), and also when the
// child no longer reads: what is left is dropped.
void ToolProcess::Private::writeInput()
{
    if (input < 0)
        return;
    BrokenPipeGuard guard;
    while (inputWritten < pendingInput.size()) {
        const ssize_t n = ::write(input, pendingInput.constData() + inputWritten,
                                  size_t(pendingInput.size() - inputWritten));
        if (n > 0) {
            inputWritten += int(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return;
        } else {
            if (n < 0 && errno == EPIPE)
                guard.writeFailedWithBrokenPipe();
            break;
        }
    }
    closeInput();
}

void ToolProcess::Private::closeInput()
{
    closeIfOpen(&input);
    // The bytes may be a password: not kept longer than needed.
    pendingInput.fill('\0');
    pendingInput.clear();
    inputWritten = 0;
}

// glibc's posix_spawn returns only after the child has replaced itself with the tool,
// so the limit is set on the tool itself. The race: between that moment and prlimit()
// the tool runs unlimited (normally no further than its program loader); what it maps
// then stays, everything it asks for afterwards counts against the limit. A child that
// cannot be limited is killed: the caller asked for a bound, and without one the run
// could take all memory. Other Unix systems do not enforce an address-space limit the
// same way; there the caller's time limit is the only bound.
void ToolProcess::Private::limitMemory(qint64 bytes)
{
#if defined(Q_OS_LINUX)
    const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
    if (::prlimit(pid, RLIMIT_AS, &limit, nullptr) != 0)
        ::kill(pid, SIGKILL);
#else
    Q_UNUSED(bytes)
#endif
}

// Reads what the channel's pipe holds now, a bounded amount and without blocking; closes
// it at its end.
void ToolProcess::Private::readAvailable(int channel)
{
    char chunk[readChunkBytes];
    for (int reads = 0; pipes[channel] >= 0 && reads < readsPerRound; ++reads) {
        const ssize_t n = ::read(pipes[channel], chunk, sizeof chunk);
        if (n > 0)
            captures[channel].append(chunk, n);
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
// process it left behind is not waited for. False when the deadline has passed (output
// that keeps coming does not hold it off), or when nothing more can happen.
bool ToolProcess::Private::pump(const QDeadlineTimer& deadline)
{
    const bool running = pid != notStarted;
    if (!running)
        closeInput();
    // Marks of the watched descriptors that are not output channels.
    const int processMark = -1;
    const int inputMark = -2;
    pollfd watched[4];
    int channels[4];
    nfds_t count = 0;
    for (int channel : {int(StandardOutput), int(StandardError)}) {
        if (pipes[channel] >= 0) {
            channels[count] = channel;
            watched[count++] = {pipes[channel], POLLIN, 0};
        }
    }
    if (running && processFd >= 0) {
        channels[count] = processMark;
        watched[count++] = {processFd, POLLIN, 0};
    }
    if (input >= 0) {
        channels[count] = inputMark;
        watched[count++] = {input, POLLOUT, 0};
    }
    if (!running && count == 0)
        return false;

    const int ready = ::poll(watched, count, pollTimeoutMs(deadline, running && processFd < 0));
    if (ready < 0 && errno != EINTR)
        return false;
    for (nfds_t i = 0; ready > 0 && i < count; ++i) {
        if (watched[i].revents == 0)
            continue;
        if (channels[i] >= 0) {
            readAvailable(channels[i]);
        } else if (channels[i] == inputMark) {
            writeInput();
        }
    }
    if (running && reap(WNOHANG)) {
        closeInput();
        for (int channel : {int(StandardOutput), int(StandardError)}) {
            readAvailable(channel);
            closeIfOpen(&pipes[channel]);
        }
    }
    return !deadline.hasExpired();
}

ToolProcess::ToolProcess() : d(new Private) {}

ToolProcess::~ToolProcess() = default;

bool ToolProcess::start(const QStringList& argv, QString* startError, const ToolRunOptions& options)
{
    if (!d->start(withProgramForFolder(argv, options), startError, options))
        return false;
    if (options.memoryLimitBytes > 0)
        d->limitMemory(options.memoryLimitBytes);
    return true;
}

QByteArray ToolProcess::readLine(Channel channel, const QDeadlineTimer& deadline)
{
    StreamCapture& capture = d->captures[channel];
    while (!holdsLine(capture.held())) {
        // The stream ended, its limit was reached, or the time is up.
        if (d->pipes[channel] < 0 || capture.isFull() || !d->pump(deadline))
            break;
    }
    return takeLine(capture.held(), true);
}

QByteArray ToolProcess::takeAll(Channel channel)
{
    QByteArray taken;
    taken.swap(d->captures[channel].held());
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

// QProcess reads the pipes into buffers of its own; they are emptied into the captures
// at least this often, so a child that writes without a pause holds no more than what
// arrives in one such slice.
const int collectIntervalMs = 10;

int sliceMs(const QDeadlineTimer& deadline)
{
    const qint64 remaining = deadline.remainingTime(); // -1 when forever
    return int(remaining < 0 ? collectIntervalMs : std::min<qint64>(remaining, collectIntervalMs));
}

} // namespace

struct ToolProcess::Private
{
    QProcess process;
    ToolOutputLimits limits;
    StreamCapture captures[2];

    ~Private()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(-1);
        }
    }

    void collect()
    {
        captures[StandardOutput].append(process.readAllStandardOutput());
        captures[StandardError].append(process.readAllStandardError());
    }

    // One slice of waiting, then what arrived is collected. False when the deadline has
    // passed or the child has ended.
    bool pump(const QDeadlineTimer& deadline)
    {
        if (process.state() == QProcess::NotRunning) {
            collect();
            return false;
        }
        process.waitForReadyRead(sliceMs(deadline));
        collect();
        return !deadline.hasExpired();
    }
};

ToolProcess::ToolProcess() : d(new Private) {}

ToolProcess::~ToolProcess() = default;

bool ToolProcess::start(const QStringList& argv, QString* startError, const ToolRunOptions& options)
{
    // No memory limit here: it would need a job object on Windows.
    QProcess& process = d->process;
    const QStringList arguments = withProgramForFolder(argv, options);
#ifdef Q_OS_WIN
    // No console window flashes up for any run: show-window state 0 is SW_HIDE.
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* arguments) {
        arguments->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        arguments->startupInfo->wShowWindow = 0;
    });
#endif
    d->captures[StandardOutput].setLimits(d->limits.outputBytes, 0);
    d->captures[StandardError].setLimits(d->limits.errorHeadBytes, d->limits.errorTailBytes);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const bool feedsInput = !options.standardInput.isEmpty();
    if (!feedsInput)
        process.setStandardInputFile(QProcess::nullDevice());
    if (!options.workingDirectory.isEmpty())
        process.setWorkingDirectory(options.workingDirectory);
    if (!options.environment.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QByteArray& variable : options.environment) {
            const int equals = variable.indexOf('=');
            environment.insert(QString::fromLocal8Bit(variable.left(equals)),
                               QString::fromLocal8Bit(variable.mid(equals + 1)));
        }
        process.setProcessEnvironment(environment);
    }
    process.setProgram(arguments.first());
    process.setArguments(arguments.mid(1));
    process.start(feedsInput ? QIODevice::ReadWrite : QIODevice::ReadOnly);
    if (process.waitForStarted(-1)) {
        // QProcess writes the bytes while the caller waits, then closes the channel.
        if (feedsInput) {
            process.write(options.standardInput);
            process.closeWriteChannel();
        }
        return true;
    }
    *startError = process.errorString();
    return false;
}

QByteArray ToolProcess::readLine(Channel channel, const QDeadlineTimer& deadline)
{
    StreamCapture& capture = d->captures[channel];
    while (!holdsLine(capture.held()) && !capture.isFull() && d->pump(deadline)) {
    }
    return takeLine(capture.held(), true);
}

QByteArray ToolProcess::takeAll(Channel channel)
{
    d->collect();
    QByteArray taken;
    taken.swap(d->captures[channel].held());
    return taken;
}

bool ToolProcess::waitForFinished(const QDeadlineTimer& deadline)
{
    while (isRunning() && d->pump(deadline)) {
    }
    d->collect();
    return !isRunning();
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

void ToolProcess::setOutputLimits(const ToolOutputLimits& limits)
{
    d->limits = limits;
}

bool ToolProcess::outputOverflowed() const
{
    return d->captures[StandardOutput].overflowed();
}

QByteArray ToolProcess::errorTail() const
{
    return d->captures[StandardError].tail();
}

QByteArray ToolProcess::errorTailBeyondHead() const
{
    return d->captures[StandardError].tailBeyondKept();
}

qint64 ToolProcess::errorBytesDropped() const
{
    return d->captures[StandardError].dropped();
}

qint64 ToolProcess::bytesReceived(Channel channel) const
{
    return d->captures[channel].received();
}
