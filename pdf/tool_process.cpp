#include "pdf/tool_process.h"

#include "pdf/job_stop.h"
#include "pdf/secret_bytes.h"
#include "pdf/stream_capture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

ToolRunOptions::~ToolRunOptions()
{
    wipeBytes(&standardInput);
}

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

bool anyStopped(const std::vector<const JobStop*>& stops)
{
    for (const JobStop* stop : stops)
        if (stop->isStopped())
            return true;
    return false;
}

} // namespace

#if defined(Q_OS_UNIX)

#include <QFile>
#include <QSet>
#include <QVarLengthArray>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#if defined(Q_OS_LINUX)
#include <sys/prctl.h>
#endif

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

// Writing to a pipe whose reader has gone raises SIGPIPE, whose default action ends the
// program. It is ignored, once for the whole program, so that such a write fails with
// EPIPE instead; every child gets the default action back (see spawnChild).
void ignoreBrokenPipesOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

// Where a child's standard streams come from and what it runs.
struct ChildSetup
{
    // The read end of the input pipe, or -1 for the null device.
    int input = -1;
    int output = -1;
    int error = -1;
    // The folder to start in, or null for the program's own.
    const char* folder = nullptr;
    char* const* arguments = nullptr;
    char* const* environment = nullptr;
    // The program is a bare name, looked up on the search path.
    bool searchPath = false;
};

#if defined(Q_OS_LINUX)

// In the child, before anything of the program's can run there: every signal with a
// handler of the program gets its default action (the handler lives in memory the child
// shares until exec), so does the ignored SIGPIPE, and then no signal is blocked.
void resetSignalsInChild()
{
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
        struct sigaction action;
        if (::sigaction(signalNumber, nullptr, &action) != 0)
            continue;
        const bool handled = action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
        if (handled || signalNumber == SIGPIPE) {
            std::memset(&action, 0, sizeof action);
            action.sa_handler = SIG_DFL;
            ::sigaction(signalNumber, &action, nullptr);
        }
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Makes fd the child's descriptor target, open across exec.
bool moveToDescriptor(int fd, int target)
{
    if (fd == target)
        return ::fcntl(fd, F_SETFD, 0) == 0;
    return ::dup2(fd, target) == target;
}

// Everything the child does between vfork and exec: system calls only, on memory that is
// not written. 0 when exec failed for a reason the caller learns, the errno otherwise.
[[noreturn]] void runChild(const ChildSetup& setup, pid_t parent, volatile int* failure)
{
    // The child is killed when the thread that started it ends, the program's end
    // included, so that no tool goes on writing for a program that is gone. A parent that
    // was gone before this line is caught by the check after it.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) {
        *failure = errno ? errno : ESRCH;
        ::_exit(127);
    }
    resetSignalsInChild();
    int input = setup.input;
    if (input < 0)
        input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0 || !moveToDescriptor(input, STDIN_FILENO) ||
        !moveToDescriptor(setup.output, STDOUT_FILENO) ||
        !moveToDescriptor(setup.error, STDERR_FILENO) ||
        (setup.folder && ::chdir(setup.folder) != 0)) {
        *failure = errno;
        ::_exit(127);
    }
    if (setup.searchPath)
        ::execvpe(setup.arguments[0], setup.arguments, setup.environment);
    else
        ::execve(setup.arguments[0], setup.arguments, setup.environment);
    *failure = errno;
    ::_exit(127);
}

// Starts the child with vfork, which neither copies the program's memory map (as fork()
// would, at a cost that grows with the program) nor returns before the child has run
// the program or failed to: posix_spawn does the same, but gives no way to ask for the
// signal at the parent's death. 0 with the child's pid, or the errno of what failed.
int spawnChild(const ChildSetup& setup, pid_t* pid)
{
    // No handler of the program may run in the child: every signal waits in this thread
    // until the child has gone its own way.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    volatile int failure = 0;
    const pid_t parent = ::getpid();
    const pid_t child = ::vfork();
    if (child == 0)
        runChild(setup, parent, &failure);
    const int spawnError = child < 0 ? errno : 0;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (spawnError != 0)
        return spawnError;
    if (failure != 0) {
        // It has ended already; it is reaped here and never reported as started.
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return failure;
    }
    *pid = child;
    return 0;
}

#else

// Elsewhere posix_spawn starts the child; every file action must be in place, or the
// child would start with the program's streams or in the program's folder.
int spawnChild(const ChildSetup& setup, pid_t* pid)
{
    posix_spawn_file_actions_t actions;
    int result = posix_spawn_file_actions_init(&actions);
    if (result != 0)
        return result;
    if (setup.input >= 0)
        result = posix_spawn_file_actions_adddup2(&actions, setup.input, STDIN_FILENO);
    else
        result = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (result == 0)
        result = posix_spawn_file_actions_adddup2(&actions, setup.output, STDOUT_FILENO);
    if (result == 0)
        result = posix_spawn_file_actions_adddup2(&actions, setup.error, STDERR_FILENO);
    if (result == 0 && setup.folder) {
#if defined(QUIREVANE_HAVE_SPAWN_ADDCHDIR)
        result = posix_spawn_file_actions_addchdir_np(&actions, setup.folder);
#else
        // Without it a child cannot start in another folder: the run fails rather than
        // writing into the program's own folder.
        result = ENOTSUP;
#endif
    }
    // The child starts with no signal blocked and with the default action for a broken
    // pipe, which this program ignores.
    posix_spawnattr_t attributes;
    if (result == 0)
        result = posix_spawnattr_init(&attributes);
    if (result != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return result;
    }
    sigset_t signalSet;
    sigemptyset(&signalSet);
    result = posix_spawnattr_setsigmask(&attributes, &signalSet);
    sigaddset(&signalSet, SIGPIPE);
    if (result == 0)
        result = posix_spawnattr_setsigdefault(&attributes, &signalSet);
    if (result == 0)
        result =
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (result == 0)
        result = setup.searchPath ? posix_spawnp(pid, setup.arguments[0], &actions, &attributes,
                                                 setup.arguments, setup.environment)
                                  : posix_spawn(pid, setup.arguments[0], &actions, &attributes,
                                                setup.arguments, setup.environment);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return result;
}

#endif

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
    // The job's stop switches and the descriptors that wake a wait when one is set.
    std::vector<const JobStop*> stops;
    std::vector<int> wakeDescriptors;
    bool stopped = false;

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
    void stopChild();
};

bool ToolProcess::Private::start(const QStringList& argv, QString* startError,
                                 const ToolRunOptions& options)
{
    stops = options.stops;
    wakeDescriptors.clear();
    // A switch tied to a wider one also given (a job's own and its queries') would be
    // waited on twice: each descriptor once.
    for (const JobStop* stop : stops)
        for (int fd : stop->wakeDescriptors())
            if (std::find(wakeDescriptors.begin(), wakeDescriptors.end(), fd) ==
                wakeDescriptors.end())
                wakeDescriptors.push_back(fd);
    if (anyStopped(stops)) {
        stopped = true;
        *startError = QStringLiteral("the job was stopped");
        return false;
    }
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

    QByteArrayList environmentTexts;
    std::vector<char*> environment = childEnvironment(options.environment, &environmentTexts);
    const QByteArray workingDirectory = QFile::encodeName(options.workingDirectory);
    ChildSetup setup;
    setup.input = feedsInput ? inputPipe[0] : -1;
    setup.output = output[1];
    setup.error = error[1];
    // The folder is entered in the child, before the program starts; a folder that cannot
    // be entered makes the start fail with the system's reason.
    setup.folder = workingDirectory.isEmpty() ? nullptr : workingDirectory.constData();
    setup.arguments = arguments.data();
    setup.environment = environment.data();
    // A bare name is looked up on the search path, as a shell would.
    setup.searchPath = !encoded.front().contains('/');
    ignoreBrokenPipesOnce();
    const int result = spawnChild(setup, &pid);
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
        // A copy of the runner's own, which it alone holds and wipes (closeInput).
        pendingInput = QByteArray(options.standardInput.constData(), options.standardInput.size());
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
            // EPIPE: the child no longer reads (SIGPIPE is ignored).
            break;
        }
    }
    closeInput();
}

void ToolProcess::Private::closeInput()
{
    closeIfOpen(&input);
    // The bytes may be a password: not kept longer than needed.
    wipeBytes(&pendingInput);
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
    if (running && anyStopped(stops)) {
        stopChild();
        return false;
    }
    // Marks of the watched descriptors that are not output channels.
    const int processMark = -1;
    const int inputMark = -2;
    const int stopMark = -3;
    QVarLengthArray<pollfd, 8> watched;
    QVarLengthArray<int, 8> channels;
    const auto watch = [&](int fd, short events, int channel) {
        watched.append({fd, events, 0});
        channels.append(channel);
    };
    for (int channel : {int(StandardOutput), int(StandardError)})
        if (pipes[channel] >= 0)
            watch(pipes[channel], POLLIN, channel);
    if (running && processFd >= 0)
        watch(processFd, POLLIN, processMark);
    if (input >= 0)
        watch(input, POLLOUT, inputMark);
    if (!running && watched.isEmpty())
        return false;
    // A stop switch set meanwhile ends the wait at once, not at the next look at it.
    if (running)
        for (int fd : wakeDescriptors)
            watch(fd, POLLIN, stopMark);

    const int ready = ::poll(watched.data(), nfds_t(watched.size()),
                             pollTimeoutMs(deadline, running && processFd < 0));
    if (ready < 0 && errno != EINTR)
        return false;
    bool stopSet = false;
    for (int i = 0; ready > 0 && i < watched.size(); ++i) {
        if (watched[i].revents == 0)
            continue;
        if (channels[i] >= 0) {
            readAvailable(channels[i]);
        } else if (channels[i] == inputMark) {
            writeInput();
        } else if (channels[i] == stopMark) {
            stopSet = true;
        }
    }
    if (stopSet) {
        stopChild();
        return false;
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

// The job no longer wants the run: the child is killed and reaped (a killed child ends at
// once; nothing it still had to write is waited for), and its pipes are closed.
void ToolProcess::Private::stopChild()
{
    stopped = true;
    ::kill(pid, SIGKILL);
    reap(0);
    closeInput();
    for (int channel : {int(StandardOutput), int(StandardError)}) {
        readAvailable(channel);
        closeIfOpen(&pipes[channel]);
    }
}

ToolProcess::ToolProcess() : d(new Private) {}

ToolProcess::~ToolProcess() = default;

void ToolProcess::ignoreBrokenPipes()
{
    ignoreBrokenPipesOnce();
}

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

bool ToolProcess::wasStopped() const
{
    return d->stopped;
}

qint64 ToolProcess::processId() const
{
    return isRunning() ? qint64(d->pid) : -1;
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
    std::vector<const JobStop*> stops;
    bool stopped = false;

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
        // Looked at once a slice: no descriptor to wait on here.
        if (anyStopped(stops)) {
            stopped = true;
            process.kill();
            process.waitForFinished(-1);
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

void ToolProcess::ignoreBrokenPipes() {}

bool ToolProcess::start(const QStringList& argv, QString* startError, const ToolRunOptions& options)
{
    // No memory limit here: it would need a job object on Windows.
    QProcess& process = d->process;
    d->stops = options.stops;
    if (anyStopped(d->stops)) {
        d->stopped = true;
        *startError = QStringLiteral("the job was stopped");
        return false;
    }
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

bool ToolProcess::wasStopped() const
{
    return d->stopped;
}

qint64 ToolProcess::processId() const
{
    return isRunning() ? d->process.processId() : -1;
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
