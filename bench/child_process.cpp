/*
 * Runs one program with posix_spawn and measures it. The arguments and a merged environment are
 * copied into string vectors, and the spawn gets null-terminated char* arrays pointing into them.
 * Standard input comes from /dev/null. Standard output goes either to a pipe, which is read to its
 * end, or to /dev/null, and standard error is optionally silenced. After the read, wait4 reaps the
 * child, and the wall time, exit status, peak resident size and CPU time fill the ChildRun.
 */
#include "child_process.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The process's own environment, walked entry by entry by mergedEnvironment.
extern char** environ;

namespace bench {

namespace {

// Seconds and microseconds to milliseconds: 2 s and 500000 µs give 2500 ms.
double milliseconds(const timeval& time)
{
    return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3;
}

// An entry without '=' gives its whole text, since find returns npos and substr then takes
// everything.
std::string nameOf(const std::string& entry)
{
    return entry.substr(0, entry.find('='));
}

// The benchmark's environment with the given entries added or replaced.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& overrides)
{
    std::vector<std::string> entries;
    // Any existing entry whose name matches an override's is dropped; the overrides are appended
    // after the loop, so "HOME=/x" replaces the inherited HOME.
    for (char** entry = environ; *entry; ++entry) {
        const std::string existing(*entry);
        bool replaced = false;
        for (const std::string& override : overrides)
            replaced = replaced || nameOf(override) == nameOf(existing);
        if (!replaced)
            entries.push_back(existing);
    }
    entries.insert(entries.end(), overrides.begin(), overrides.end());
    return entries;
}

// The pointers point into strings, so the vector must stay alive and unchanged until the spawn.
// The trailing nullptr ends the array as posix_spawn requires.
std::vector<char*> pointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Reads until end of file (0) or an error other than EINTR; a read interrupted by a signal is
// retried.
void readToEnd(int fd, std::string* output)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        output->append(buffer, size_t(n));
    }
}

} // namespace

ChildRun runChild(const std::vector<std::string>& argv, const ChildOptions& options)
{
    ChildRun run;
    // Copied because pointersTo needs non-const strings. arguments and environment live until the
    // function returns, which keeps the pointers valid through posix_spawn.
    std::vector<std::string> arguments = argv;
    std::vector<std::string> environment = mergedEnvironment(options.environment);
    std::vector<char*> argumentPointers = pointersTo(arguments);
    std::vector<char*> environmentPointers = pointersTo(environment);

    int outputPipe[2] = {-1, -1};
    // O_CLOEXEC keeps the pipe's own descriptors from staying open in the child; dup2 gives the
    // child a standard output without that flag. A failed pipe returns a run with started false.
    if (options.captureOutput && ::pipe2(outputPipe, O_CLOEXEC) != 0)
        return run;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (options.captureOutput)
        posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (options.silenceErrors)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0] must be the program's full path.
    const int spawnError = posix_spawn(&pid, argumentPointers[0], &actions, nullptr,
                                       argumentPointers.data(), environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end before reading; otherwise the read would never see end of
    // file. Reading before wait4 keeps a child with much output from blocking on a full pipe.
    if (options.captureOutput) {
        ::close(outputPipe[1]);
        if (spawnError == 0)
            readToEnd(outputPipe[0], &run.output);
        ::close(outputPipe[0]);
    }
    if (spawnError != 0)
        return run;
    run.started = true;

    int status = 0;
    struct rusage usage = {};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // Measured after the output was read and the child reaped, so the wall time covers the child's
    // whole life as the parent saw it.
    run.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakRssKb = usage.ru_maxrss;
    run.cpuMs = milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
    return run;
}

} // namespace bench
