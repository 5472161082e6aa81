// fake_qpdf: a stand-in for the PDF tool, for tests that must see exact command lines or
// provoke failures the real tool does not show on demand. It needs no Qt, so it starts
// quickly and behaves the same under any test.
//
// Tests find it through the environment variable QUIREVANE_FAKE_QPDF (set for every test
// by quirevane_add_test) or through FakeTool::path() (tests/support/fake_tool_control.h),
// which also sets the controls below and reads the log back.
//
// Controls, all optional, read from the environment of each run:
//   FAKE_QPDF_LOG          File to which each run appends one record: its command line as
//                          the system shows it to everyone (/proc/self/cmdline, argv[0]
//                          included): the argument count in decimal and "\n", then every
//                          argument followed by a NUL byte; then everything it read on
//                          standard input: the byte count in decimal and "\n", then the
//                          bytes. Blanks, line feeds and empty arguments stay visible. Each
//                          record is one write() to a file opened for appending, so
//                          records of runs that overlap do not mix. Standard input is read
//                          to its end before the record is written.
//   FAKE_QPDF_IGNORE_STDIN "1": standard input is closed at once without reading it (it
//                          is recorded as empty), like a tool that does not expect any.
//   FAKE_QPDF_STDOUT_FILE  File whose bytes are written unchanged to standard output
//                          (raw bytes: invalid UTF-8, CRLF, NUL, any size).
//   FAKE_QPDF_STDERR_FILE  The same for standard error.
//   FAKE_QPDF_STDERR_FIRST "1": standard error is written completely before standard
//                          output (default: standard output first).
//   FAKE_QPDF_FLOOD_STDOUT Number of bytes, or "forever": lines of 64 bytes written to
//                          standard output without a pause. Floods come between the two
//                          stream files, so FAKE_QPDF_STDERR_FILE is what standard error
//                          ends with, like a fatal error after any number of warnings.
//   FAKE_QPDF_FLOOD_STDERR The same for standard error. Both streams flood at once, in
//                          turns of 64 KiB.
//   FAKE_QPDF_SLEEP_MS     Milliseconds to sleep after writing both streams.
//   FAKE_QPDF_RANDOM_SLEEP_MS  A further sleep of a random number of milliseconds from 0
//                          to this value, different for every run: runs that overlap
//                          then end in no fixed order.
//   FAKE_QPDF_PER_FILE     "1": the run looks beside the file named by its last argument:
//                          "<file>.stdout" replaces FAKE_QPDF_STDOUT_FILE and a number in
//                          "<file>.sleep" replaces FAKE_QPDF_SLEEP_MS, for that file only.
//                          Works for runs that overlap, unlike the per-run overrides.
//   FAKE_QPDF_RUNNING_DIR  Folder in which each run keeps a file "run-<pid>" while it
//                          runs, held or not (a run handed to the real tool keeps none);
//                          a killed run leaves it behind. At its start it appends to
//                          "<folder>/counts" one line with the number of such files (itself
//                          included): how many runs were going on at once.
//   FAKE_QPDF_OUTPUT_FILE  File whose bytes are copied to the output path, the last
//                          argument, after the sleep. An empty file gives an empty
//                          output. When unset, no output file is written.
//   FAKE_QPDF_WRITE_STEP_MS  A run with the argument "--progress" writes its output file
//                          slowly: in ten pieces, with this many milliseconds of sleep
//                          after each; and prints, as the tool does, the line "qpdf:
//                          <output>: write progress: N%" on standard output before the
//                          first piece (0) and after each (10, 20, ... 100).
//   FAKE_QPDF_SLEEP_AFTER_OUTPUT_MS  Milliseconds to sleep after writing the output file,
//                          so a test can look at the disk while a run that has written
//                          stands unfinished (as a killed run would leave it).
//   FAKE_QPDF_NO_ROOM_WHILE  A path whose last part is a name prefix: while an entry of
//                          that folder starts with the prefix, a run that takes pages into
//                          a PDF (it holds "--pages" but not "--json-output") fails at
//                          once as on a full disk, before it is handed on: a disk with room
//                          for one of the two, not both.
//   FAKE_QPDF_NO_ROOM_INSIDE  With the above: only while such an entry holds an entry that
//                          starts with this prefix.
//   FAKE_QPDF_HOLD_WHILE   A path: the run, once logged, waits while something exists
//                          there (the test removes it to let the runs go on); fails with
//                          status 99 when it is still there after 60 seconds.
//   FAKE_QPDF_EXIT         Exit status (default 0).
//   FAKE_QPDF_CRASH        "1": ends through abort() instead of exiting, like a crash.
//
//   FAKE_QPDF_PASS_TO      A program (the real tool) to which every run is handed, by
//                          execv with the same arguments, except the runs chosen by
//                          FAKE_QPDF_ACT_IF_ARGS, which the fake answers as above.
//   FAKE_QPDF_ACT_IF_ARGS  Texts separated by line feeds: a run whose arguments include
//                          every one of them is answered by the fake, not passed on. A
//                          text holding "*" is a pattern in the shell's manner, "*" for
//                          any characters, "/" included: "--x=*" matches any argument that
//                          starts with "--x=", "*/group-*" any path to such a file.
//
// A run with an argument "--split-pages=N" (arguments: source, that option, output
// pattern) imitates the tool's split into files of N pages, written one after the other
// in the working directory, after the sleep and in place of the output file above. Each
// file is named after the pattern with "%d" replaced by its zero-padded page range
// ("07", "05-08", "09-09") and holds the text "stand-in pages F-L\n".
//   FAKE_QPDF_SPLIT_PAGE_COUNT  The source's page count (required for such a run).
//   FAKE_QPDF_SPLIT_DELAY_MS    Milliseconds to sleep after each file.
//   FAKE_QPDF_SPLIT_FAIL_AFTER  After this many complete files, half of the next one is
//                               written and the run ends with FAKE_QPDF_EXIT (default 2).
//   FAKE_QPDF_SPLIT_HOLD_AFTER  After this many complete files the run sleeps for ten
//                               minutes before it writes the next one (a run that is
//                               stopped while it writes).
//   FAKE_QPDF_SPLIT_SHORT_LAST  "1": a file of a single page is named by one number also
//                               when N is more than 1 ("09" instead of "09-09").
//   FAKE_QPDF_SPLIT_AWAIT_MOVES "1": after writing each file, waits until the one before
//                               it has been taken out of the working directory (moved
//                               away as complete); fails with status 99 when that does
//                               not happen within 30 seconds.
//
// Per-run overrides: a variable named like a control plus "_<n>" (for example
// FAKE_QPDF_EXIT_2) applies to the n-th run only, counted from 1 by the records already
// in FAKE_QPDF_LOG when the run starts. It requires FAKE_QPDF_LOG and is meant for
// runs made one after the other.
//
// Any failure of the fake itself (unreadable control file, unwritable log) ends it with
// status 99 and a line starting "fake_qpdf:" on standard error.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const int fakeFailure = 99;

[[noreturn]] void fail(const std::string& what)
{
    const std::string line = "fake_qpdf: " + what + ": " + std::strerror(errno) + "\n";
    if (::write(STDERR_FILENO, line.data(), line.size()) < 0) {
        // Nothing more can be told.
    }
    std::_Exit(fakeFailure);
}

void writeAll(int fd, const char* bytes, size_t size, const std::string& what)
{
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, bytes + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail("cannot write " + what);
        written += size_t(n);
    }
}

void writeAll(int fd, const std::string& bytes, const std::string& what)
{
    writeAll(fd, bytes.data(), bytes.size(), what);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes still to write to a flooded stream; -1 without end, 0 when it is not flooded.
long long floodSize(const char* control)
{
    if (!control)
        return 0;
    if (std::string(control) == "forever")
        return -1;
    return std::atoll(control);
}

// Writes the floods of both streams in turns, so a reader of only one of them would stall
// the run, as the real tool would.
void flood(long long outputBytes, long long errorBytes)
{
    std::string line = "fake_qpdf: flooding line, written without a pause";
    line.resize(63, '.');
    line += '\n';
    std::string block;
    while (block.size() < 65536)
        block += line;
    long long remaining[2] = {outputBytes, errorBytes};
    const int fds[2] = {STDOUT_FILENO, STDERR_FILENO};
    while (remaining[0] != 0 || remaining[1] != 0) {
        for (int stream = 0; stream < 2; ++stream) {
            if (remaining[stream] == 0)
                continue;
            const size_t size = remaining[stream] < 0
                                    ? block.size()
                                    : size_t(std::min<long long>(remaining[stream], block.size()));
            writeAll(fds[stream], block.data(), size, "a flood");
            if (remaining[stream] > 0)
                remaining[stream] -= (long long)(size);
        }
    }
}

int countLoggedRuns(const std::string& logPath)
{
    std::ifstream in(logPath, std::ios::binary);
    int runs = 0;
    long count = 0;
    while (in >> count) {
        in.get(); // the line feed after the count
        for (long i = 0; i < count; ++i) {
            std::string argument;
            std::getline(in, argument, '\0');
        }
        long inputBytes = 0;
        if (!(in >> inputBytes))
            break;
        in.get();
        in.ignore(inputBytes);
        ++runs;
    }
    return runs;
}

std::string readAll(int fd, const std::string& what)
{
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0)
            bytes.append(chunk, size_t(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0)
            fail("cannot read " + what);
        else
            return bytes;
    }
}

// The command line as the kernel keeps it: NUL-terminated arguments.
std::string ownCommandLine(int* count)
{
    const int fd = ::open("/proc/self/cmdline", O_RDONLY);
    if (fd < 0)
        fail("cannot open /proc/self/cmdline");
    const std::string bytes = readAll(fd, "/proc/self/cmdline");
    ::close(fd);
    *count = 0;
    for (char c : bytes)
        if (c == '\0')
            ++*count;
    return bytes;
}

class Controls
{
public:
    explicit Controls(int runNumber) : m_runNumber(runNumber) {}

    // The per-run variable when it is set, otherwise the general one.
    const char* get(const std::string& name) const
    {
        if (m_runNumber > 0) {
            const std::string perRun = name + "_" + std::to_string(m_runNumber);
            if (const char* value = std::getenv(perRun.c_str()))
                return value;
        }
        return std::getenv(name.c_str());
    }

private:
    int m_runNumber;
};

void logRun(const std::string& logPath, const std::string& input)
{
    int count = 0;
    const std::string commandLine = ownCommandLine(&count);
    const std::string record =
        std::to_string(count) + "\n" + commandLine + std::to_string(input.size()) + "\n" + input;
    const int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        fail("cannot open " + logPath);
    writeAll(fd, record, logPath);
    ::close(fd);
}

bool fileExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

void appendRecord(const std::string& path, const std::string& record)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        fail("cannot open " + path);
    writeAll(fd, record, path);
    ::close(fd);
}

// Registers this run in the folder for as long as it lives, and records how many runs
// were registered there at its start.
class RunningMark
{
public:
    explicit RunningMark(const char* folder)
    {
        if (!folder)
            return;
        const std::string base(folder);
        m_path = base + "/run-" + std::to_string(::getpid());
        appendRecord(m_path, "");
        int running = 0;
        if (DIR* dir = ::opendir(folder)) {
            while (const dirent* entry = ::readdir(dir))
                running += std::strncmp(entry->d_name, "run-", 4) == 0 ? 1 : 0;
            ::closedir(dir);
        }
        appendRecord(base + "/counts", std::to_string(running) + "\n");
    }
    ~RunningMark()
    {
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }

private:
    std::string m_path;
};

void writeStream(const char* sourceFile, int fd, const char* what)
{
    if (sourceFile)
        writeAll(fd, readFile(sourceFile), what);
}

bool hasArgument(int argc, char** argv, const char* wanted);
void sleepMs(const char* milliseconds);

void writeOutput(const char* contentFile, const char* stepMs, int argc, char** argv)
{
    if (!contentFile || argc < 2)
        return;
    const std::string outputPath = argv[argc - 1];
    std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
    if (!out)
        fail("cannot write " + outputPath);
    const std::string content = readFile(contentFile);
    const bool progress = hasArgument(argc, argv, "--progress");
    if (!stepMs || !progress) {
        out << content;
        return;
    }
    const auto tell = [&](int percent) {
        writeAll(STDOUT_FILENO,
                 "qpdf: " + outputPath + ": write progress: " + std::to_string(percent) + "%\n",
                 "standard output");
    };
    const int pieces = 10;
    tell(0);
    for (int piece = 0; piece < pieces; ++piece) {
        const size_t from = content.size() * size_t(piece) / pieces;
        const size_t to = content.size() * size_t(piece + 1) / pieces;
        out << content.substr(from, to - from);
        out.flush();
        sleepMs(stepMs);
        tell((piece + 1) * 100 / pieces);
    }
}

// True when the arguments include every line of the list.
bool hasAllArguments(const std::string& lines, int argc, char** argv)
{
    size_t start = 0;
    while (start <= lines.size()) {
        const size_t end = std::min(lines.find('\n', start), lines.size());
        const std::string wanted = lines.substr(start, end - start);
        const bool pattern = wanted.find('*') != std::string::npos;
        bool found = wanted.empty();
        for (int i = 1; i < argc && !found; ++i)
            found = pattern ? fnmatch(wanted.c_str(), argv[i], 0) == 0 : wanted == argv[i];
        if (!found)
            return false;
        start = end + 1;
    }
    return true;
}

bool hasArgument(int argc, char** argv, const char* wanted)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], wanted) == 0)
            return true;
    return false;
}

bool entryStartsWith(const std::string& folder, const std::string& prefix)
{
    bool found = false;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            found = found || std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0;
        ::closedir(dir);
    }
    return found;
}

// Whether an entry of folder that starts with prefix holds one that starts with inner.
bool entryHoldsEntry(const std::string& folder, const std::string& prefix, const std::string& inner)
{
    std::vector<std::string> matching;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
                matching.push_back(folder + "/" + entry->d_name);
        ::closedir(dir);
    }
    for (const std::string& entry : matching)
        if (entryStartsWith(entry, inner))
            return true;
    return false;
}

// See FAKE_QPDF_NO_ROOM_WHILE.
void failWithoutRoom(const Controls& controls, int argc, char** argv)
{
    const char* blocker = controls.get("FAKE_QPDF_NO_ROOM_WHILE");
    if (!blocker || !hasArgument(argc, argv, "--pages") || hasArgument(argc, argv, "--json-output"))
        return;
    const std::string path(blocker);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return;
    const std::string folder = path.substr(0, slash);
    const std::string prefix = path.substr(slash + 1);
    const char* inside = controls.get("FAKE_QPDF_NO_ROOM_INSIDE");
    if (!(inside ? entryHoldsEntry(folder, prefix, inside) : entryStartsWith(folder, prefix)))
        return;
    const std::string message =
        "qpdf: " + std::string(argv[argc - 1]) + ": write failed: No space left on device\n";
    writeAll(STDERR_FILENO, message, "standard error");
    std::exit(2);
}

bool passesOn(const Controls& controls, int argc, char** argv)
{
    if (!controls.get("FAKE_QPDF_PASS_TO"))
        return false;
    const char* chosen = controls.get("FAKE_QPDF_ACT_IF_ARGS");
    return !(chosen && hasAllArguments(chosen, argc, argv));
}

void passOnUnlessChosen(const Controls& controls, int argc, char** argv)
{
    if (!passesOn(controls, argc, argv))
        return;
    const char* program = controls.get("FAKE_QPDF_PASS_TO");
    argv[0] = const_cast<char*>(program);
    ::execv(program, argv);
    fail(std::string("cannot run ") + program);
}

std::string padded(long long number, size_t width)
{
    std::string digits = std::to_string(number);
    return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
}

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out || !(out << content) || !(out.flush()))
        fail("cannot write " + path);
}

void sleepMs(const char* milliseconds)
{
    if (milliseconds)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(milliseconds)));
}

// Waits until the file is gone from where the fake wrote it.
void awaitRemoval(const std::string& path)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (::access(path.c_str(), F_OK) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            errno = ETIMEDOUT;
            fail("the complete file " + path + " was not moved away");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Waits while the test keeps something at path.
void holdWhilePresent(const char* path)
{
    if (!path)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::access(path, F_OK) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            errno = ETIMEDOUT;
            fail(std::string("the runs were held at ") + path + " for too long");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The value of "--split-pages=N", or 0 when the run is no split.
long splitPagesOption(int argc, char** argv)
{
    const std::string option = "--split-pages=";
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).compare(0, option.size(), option) == 0)
            return std::atol(argv[i] + option.size());
    return 0;
}

// Returns the exit status of the run.
int imitateSplit(const Controls& controls, long pagesPerFile, int argc, char** argv)
{
    const char* pageCountText = controls.get("FAKE_QPDF_SPLIT_PAGE_COUNT");
    if (!pageCountText || pagesPerFile < 1 || argc < 4) {
        errno = EINVAL;
        fail("a split run needs FAKE_QPDF_SPLIT_PAGE_COUNT, N >= 1 and an output pattern");
    }
    const long long pageCount = std::atoll(pageCountText);
    const std::string pattern = argv[argc - 1];
    const size_t marker = pattern.find("%d");
    if (marker == std::string::npos) {
        errno = EINVAL;
        fail("the output pattern holds no %d");
    }
    const char* failAfter = controls.get("FAKE_QPDF_SPLIT_FAIL_AFTER");
    const long completeFiles = failAfter ? std::atol(failAfter) : -1;
    const char* holdAfterText = controls.get("FAKE_QPDF_SPLIT_HOLD_AFTER");
    const long holdAfter = holdAfterText ? std::atol(holdAfterText) : -1;
    const char* shortLast = controls.get("FAKE_QPDF_SPLIT_SHORT_LAST");
    const bool shortSingle = shortLast && std::string(shortLast) == "1";
    const size_t width = std::to_string(pageCount).size();
    const char* awaitMovesText = controls.get("FAKE_QPDF_SPLIT_AWAIT_MOVES");
    const bool awaitMoves = awaitMovesText && std::string(awaitMovesText) == "1";
    std::string previous;

    long written = 0;
    for (long long first = 1; first <= pageCount; first += pagesPerFile, ++written) {
        const long long last = std::min(first + pagesPerFile - 1, pageCount);
        std::string range = padded(first, width);
        if (pagesPerFile > 1 && !(shortSingle && first == last))
            range += "-" + padded(last, width);
        const std::string name = pattern.substr(0, marker) + range + pattern.substr(marker + 2);
        const std::string content =
            "stand-in pages " + std::to_string(first) + "-" + std::to_string(last) + "\n";
        if (holdAfter >= 0 && written == holdAfter)
            std::this_thread::sleep_for(std::chrono::minutes(10));
        if (written == completeFiles) {
            writeFile(name, content.substr(0, content.size() / 2));
            const char* exitStatus = controls.get("FAKE_QPDF_EXIT");
            return exitStatus ? std::atoi(exitStatus) : 2;
        }
        writeFile(name, content);
        if (awaitMoves && !previous.empty())
            awaitRemoval(previous);
        previous = name;
        sleepMs(controls.get("FAKE_QPDF_SPLIT_DELAY_MS"));
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    const char* logPath = std::getenv("FAKE_QPDF_LOG");
    const char* ignoreInput = std::getenv("FAKE_QPDF_IGNORE_STDIN");
    // A terminal is never read: the fake started by hand would wait for it.
    const bool readsInput =
        !(ignoreInput && std::string(ignoreInput) == "1") && !::isatty(STDIN_FILENO);
    const std::string input = readsInput ? readAll(STDIN_FILENO, "standard input") : std::string();
    if (!readsInput)
        ::close(STDIN_FILENO);
    int runNumber = 0;
    if (logPath) {
        runNumber = countLoggedRuns(logPath) + 1;
        logRun(logPath, input);
    }
    const Controls controls(runNumber);
    // A held run is going on as much as a sleeping one: it is marked first. A run handed
    // to the real tool is not the fake's to mark (it could not take its mark away).
    const RunningMark running(
        passesOn(controls, argc, argv) ? nullptr : controls.get("FAKE_QPDF_RUNNING_DIR"));
    holdWhilePresent(controls.get("FAKE_QPDF_HOLD_WHILE"));
    failWithoutRoom(controls, argc, argv);
    passOnUnlessChosen(controls, argc, argv);

    const char* stdoutFile = controls.get("FAKE_QPDF_STDOUT_FILE");
    const char* sleepTime = controls.get("FAKE_QPDF_SLEEP_MS");
    std::string sleepBeside;
    const char* perFile = controls.get("FAKE_QPDF_PER_FILE");
    const std::string besideStdout = argc > 1 ? std::string(argv[argc - 1]) + ".stdout" : "";
    const std::string besideSleep = argc > 1 ? std::string(argv[argc - 1]) + ".sleep" : "";
    if (perFile && std::string(perFile) == "1" && argc > 1) {
        if (fileExists(besideStdout))
            stdoutFile = besideStdout.c_str();
        if (fileExists(besideSleep)) {
            sleepBeside = readFile(besideSleep);
            sleepTime = sleepBeside.c_str();
        }
    }
    const char* stderrFile = controls.get("FAKE_QPDF_STDERR_FILE");
    const char* stderrFirst = controls.get("FAKE_QPDF_STDERR_FIRST");
    const long long outputFlood = floodSize(controls.get("FAKE_QPDF_FLOOD_STDOUT"));
    const long long errorFlood = floodSize(controls.get("FAKE_QPDF_FLOOD_STDERR"));
    if (stderrFirst && std::string(stderrFirst) == "1") {
        writeStream(stderrFile, STDERR_FILENO, "standard error");
        flood(outputFlood, errorFlood);
        writeStream(stdoutFile, STDOUT_FILENO, "standard output");
    } else {
        writeStream(stdoutFile, STDOUT_FILENO, "standard output");
        flood(outputFlood, errorFlood);
        writeStream(stderrFile, STDERR_FILENO, "standard error");
    }

    sleepMs(sleepTime);
    if (const char* randomMs = controls.get("FAKE_QPDF_RANDOM_SLEEP_MS")) {
        std::random_device seed;
        std::uniform_int_distribution<long> pick(0, std::atol(randomMs));
        std::this_thread::sleep_for(std::chrono::milliseconds(pick(seed)));
    }

    if (const long pagesPerFile = splitPagesOption(argc, argv)) {
        const int status = imitateSplit(controls, pagesPerFile, argc, argv);
        if (status >= 0)
            return status;
    } else {
        writeOutput(controls.get("FAKE_QPDF_OUTPUT_FILE"), controls.get("FAKE_QPDF_WRITE_STEP_MS"),
                    argc, argv);
        sleepMs(controls.get("FAKE_QPDF_SLEEP_AFTER_OUTPUT_MS"));
    }

    const char* crash = controls.get("FAKE_QPDF_CRASH");
    if (crash && std::string(crash) == "1")
        std::abort();
    const char* exitStatus = controls.get("FAKE_QPDF_EXIT");
    return exitStatus ? std::atoi(exitStatus) : 0;
}
