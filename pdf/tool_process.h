#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class JobStop;

// How much of a run's output is kept in memory. Whatever a run writes beyond these sizes
// is still read from its pipes (so the tool never stalls) and thrown away.
struct ToolOutputLimits
{
    // Standard output carries the answers; one in JSON can be megabytes. A run that writes
    // more than this has not given a usable answer: see ToolProcess::outputOverflowed().
    qint64 outputBytes = 64 * 1024 * 1024;
    // Standard error: the first bytes (the first lines, read by the callers) and, apart
    // from them, the last bytes: the tool's fatal error comes last, after any number of
    // warnings. This is the one bound of the error stream: what the adapter reports as a
    // run's error output (toolErrorText) is what is kept here, a tool that writes without
    // end (thousands of warnings about a damaged file) costing no more than a short report.
    int errorHeadBytes = 16 * 1024;
    int errorTailBytes = 16 * 1024;
};

// How one tool run is started, beyond its argument list. Every field has a default that
// leaves the run as it would be without options.
struct ToolRunOptions
{
    // The standard input may be a password: see wipeBytes.
    ~ToolRunOptions();

    // Bytes the child reads on its standard input, which is closed after them. Empty: the
    // child's standard input is empty (the null device). Holds secrets such as passwords,
    // which must never appear on a command line.
    QByteArray standardInput;
    // Upper bound of the child's address space in bytes; 0 for none. A run that needs more
    // fails its allocations (the tool then ends with an error) instead of growing without
    // end. On Linux it is set with prlimit() on the started child, right after the start:
    // whatever the child maps in that first moment (the program loader) is not limited,
    // every allocation after it is. Elsewhere no limit is applied.
    qint64 memoryLimitBytes = 0;
    // The folder the child starts in; empty: the program's own working directory. A
    // relative program path still means the program seen from the caller's folder.
    QString workingDirectory;
    // Variables ("NAME=value") set for the child on top of the program's environment,
    // each in place of a variable of the same name.
    QByteArrayList environment;
    // Stop switches of the job the run belongs to (not owned; they outlive the run). A
    // run whose switch is set when it would start is not started; one that runs when it is
    // set is killed at once, however long its wait was to be, and reaped.
    std::vector<const JobStop*> stops;
};

// One run of the PDF tool as a child process: started from an argument list (never a
// shell), standard input empty or the given bytes, standard output and standard error
// each to a pipe of its own, the environment of the program and its working directory
// unless the options give another.
//
// On Unix the child is started without copying the program's memory map the way fork()
// does (QProcess forks): a window that holds a long list would otherwise pay for its own
// size on every page-count query. The benchmark in bench/ measures the difference. On
// Linux that is vfork, and the child is killed when the thread that started it ends (the
// program's end included), so no tool outlives the program that waits for it; on other
// Unix systems posix_spawn. Elsewhere QProcess does the work.
//
// While a call waits, both pipes are read and the standard input bytes are written as
// the child takes them, so neither side stalls on a full pipe; a child that ends without
// reading its input does not hold anything up. What is kept of the pipes is bounded by
// ToolOutputLimits. A deadline is kept by the clock, also while the child writes without
// a pause. A child still running when the object is destroyed is killed and reaped.
class ToolProcess
{
public:
    enum Channel { StandardOutput = 0, StandardError = 1 };

    ToolProcess();
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    // A write to a child that no longer reads fails instead of ending the program: the
    // broken-pipe signal is ignored, for the whole program, from the first start on (or
    // from this call, made at start-up). Children get its default action back.
    static void ignoreBrokenPipes();

    // Set before start; the defaults otherwise.
    void setOutputLimits(const ToolOutputLimits& limits);

    // argv[0] is the program: a path, or a name looked up on the search path. False, with
    // the system's reason, when it cannot be started (also when the working directory
    // cannot be entered).
    bool start(const QStringList& argv, QString* startError, const ToolRunOptions& options = {});

    // The bytes of the channel up to and including its next line feed, or everything it
    // held when it ended, its limit was reached or the deadline passed.
    QByteArray readLine(Channel channel, const QDeadlineTimer& deadline);
    // Everything kept from the channel so far and not yet taken. Of standard error only
    // the head is kept here; see errorTail().
    QByteArray takeAll(Channel channel);

    // True once standard output carried more than its limit: the answer is incomplete and
    // the run counts as failed.
    bool outputOverflowed() const;
    // The last bytes of standard error (at most errorTailBytes), however much came before;
    // they may overlap the head when the stream was short.
    QByteArray errorTail() const;
    // The part of errorTail() that the head does not hold: the head, then this, is the
    // stream without a byte twice, with errorBytesDropped() bytes missing in between.
    QByteArray errorTailBeyondHead() const;
    // Bytes of standard error that are neither in the head nor in the tail.
    qint64 errorBytesDropped() const;
    // Bytes read from the channel so far, kept or not.
    qint64 bytesReceived(Channel channel) const;

    // Waits for the child's end (reading the pipes meanwhile) and reaps it. False when the
    // deadline passed first.
    bool waitForFinished(const QDeadlineTimer& deadline);
    bool isRunning() const;
    // True once a stop switch of the run ended it (or kept it from starting).
    bool wasStopped() const;
    // The running child's process id; -1 before its start and after its end.
    qint64 processId() const;
    void kill();

    // After the end: true when the child ended through exit(), and its exit status.
    bool exitedNormally() const;
    int exitCode() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
