#pragma once

#include "pdf/file_passwords.h"
#include "pdf/tool_commands.h"
#include "pdf/tool_process.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdio>
#include <functional>
#include <memory>

class JobStop;

// The PDF tool adapter. Every PDF operation is one run of the qpdf command-line tool,
// started from an argument list (never through a shell): the first element of a vector
// is the program, each further element reaches it as exactly one argument. The command
// lines are built in tool_commands.h; the adapter runs them and reads the tool's answers.
//
// A query run reads the first line of the tool's standard output and the first line of
// its standard error. A job run (a vector holding "--pages") makes the tool write a new
// PDF and waits for its end. Both kinds wait for the child's end, so no child outlives
// its run. Each call owns its child process; runs on several threads do not interfere.
//
// Files locked with a password are opened with the password the adapter holds for them
// (passwords()). A password reaches the tool on standard input only, through the tool's
// argument file "@-" (one argument a line): never on a command line. Runs on files
// without a password have exactly the command lines they would have without this.

// What a page-count query found out about a file.
enum class FileAccess {
    Readable,  // its page count
    Locked,    // it needs a password to open: the tool says "invalid password"
    Protected, // anything else that keeps the tool from reading it: damage, not a PDF, ...
};

// Which bound stopped a query before the tool had answered.
enum class QueryLimitHit {
    None,
    // The tool ran out of the memory its query may take.
    Memory,
    // It ran longer than its query may take and was stopped.
    Time,
};

struct QueryResult
{
    // First line of standard output, then first line of standard error, each with its
    // line end; a part that could not be read or decoded is left out.
    QString text;
    // The line of standard error that says why the run failed (toolErrorLine): after any
    // number of warnings, the tool's reason comes last. Empty when there is none.
    QString errorLine;
    // False when the tool could not be started at all (missing, not executable).
    bool started = true;
    // Why the start failed, as the system describes it; empty when it started.
    QString startError;
    // Standard output carried more than its limit: the run failed, and no part of its
    // standard output is in text.
    bool outputOverflowed = false;
    // A bound of the query stopped the tool; the text then holds what it printed before.
    QueryLimitHit limitHit = QueryLimitHit::None;
    // The job's stop switch ended the run or kept it from starting.
    bool stopped = false;
};

struct JobResult
{
    bool started = true;
    // Exit status 0 or 3 (success with warnings) and a non-empty file at the output path.
    bool succeeded = false;
    // The tool's exit status; -1 when it did not start or did not end normally.
    int exitCode = -1;
    // The tool's error line (toolErrorLine: its fatal error, never a warning), or why the
    // run failed when the tool said nothing. May be empty after a success.
    QString firstError;
    // Everything the tool wrote to standard error, within the runner's bound (see
    // ToolOutputLimits and toolErrorText).
    QString errorOutput;
    // The job's stop switch ended the run (the child was killed) or kept it from starting.
    bool stopped = false;
};

// Bounds of a run whose whole standard output is its answer (a JSON document).
struct QueryLimits
{
    // Address-space limit of the child in bytes; 0 for none (see ToolRunOptions).
    qint64 memoryLimitBytes = 0;
    // The child is killed when it runs longer; 0 for no limit.
    int timeLimitMs = 0;
    // More standard output than this makes the run fail.
    qint64 outputLimitBytes = 256 * 1024 * 1024;
    // When given and set (from another thread), the child is killed at once and the run
    // fails: the job that wanted the answer no longer needs it. The adapter's own switch
    // (PdfTool::setStop) counts as well.
    const JobStop* stop = nullptr;
};

// Takes the percentages a writing run prints ("qpdf: <file>: write progress: 42%") as they
// come; called on the thread that runs the tool.
using WriteProgress = std::function<void(int percent)>;

// Takes a query's answer piece by piece as it comes; false when the answer cannot be of
// use, which ends the run at once and fails it.
using AnswerSink = std::function<bool(const QByteArray& piece)>;

struct CapturedOutput
{
    // Started, ended through exit with status 0 or 3, within its limits.
    bool succeeded = false;
    QByteArray output;
    // Why it failed: the tool's first error line, or the limit it hit.
    QString error;
    QueryLimitHit limitHit = QueryLimitHit::None;
};

class PdfTool
{
    // The adapter's texts are looked up under the context "PdfTool".
    Q_DECLARE_TR_FUNCTIONS(PdfTool)

public:
    // How long a query run may take before its child counts as hung and is killed: a
    // page count of a manual of thousands of pages takes well under a second.
    static constexpr int defaultQueryHangLimitMs = 60000;

    // Uses the tool path chosen at start-up.
    PdfTool();
    explicit PdfTool(QString toolPath);

    const QString& toolPath() const { return m_toolPath; }

    // A query run whose child is still running after this time is killed; what it had
    // printed by then is the result. Job runs have no limit: a large merge takes long.
    void setQueryHangLimitMs(int milliseconds) { m_queryHangLimitMs = milliseconds; }
    int queryHangLimitMs() const { return m_queryHangLimitMs; }
    // The address-space limit of each query run's child (see ToolRunOptions); the share of
    // the machine's query budget (QueryBudget) unless set otherwise, 0 for none.
    void setQueryMemoryLimitBytes(qint64 bytes) { m_queryMemoryLimitBytes = bytes; }
    qint64 queryMemoryLimitBytes() const { return m_queryMemoryLimitBytes; }
    // How much of each run's output is kept; see ToolOutputLimits.
    void setOutputLimits(const ToolOutputLimits& limits) { m_outputLimits = limits; }

    // The stop switch of the job this adapter (a job's own copy) works for: once it is set,
    // every run of the adapter that runs is killed at once and none starts any more; each
    // such run fails with JobResult::stopped (or QueryResult::stopped). Shared by copies.
    void setStop(std::shared_ptr<const JobStop> stop) { m_stop = std::move(stop); }
    const JobStop* stop() const { return m_stop.get(); }
    bool isStopped() const;
    // The result of a job run that the stop switch ended or kept from starting.
    static JobResult stoppedJob();

    // Passwords of the locked files this adapter opens (and of nothing else).
    FilePasswords& passwords() { return m_passwords; }
    const FilePasswords& passwords() const { return m_passwords; }

    // Runs one argument vector (its first element is the tool). Job runs are the vectors
    // that hold "--pages"; for them the result text is empty.
    QString process(const QStringList& argv) const;

    // Writes "Subprocess: read output line failed <reason>" to standard output (or the
    // stream set with setToolDiagnosticStream) when the first line of standard output is
    // not valid UTF-8, or standard output carried more than its limit.
    QueryResult queryRun(const QStringList& argv) const;
    QueryResult queryRun(const ToolCommand& command) const;
    // Leaves no file at outputPath after a failed run unless one stood there before.
    JobResult jobRun(const QStringList& argv, const QString& outputPath) const;
    JobResult jobRun(const ToolCommand& command, const QString& outputPath) const;
    // The same with the run's standard output read for the tool's write progress (the
    // command asks for it: withWriteProgress), each percentage handed to progress as it
    // comes; the lines are not kept.
    JobResult jobRun(const ToolCommand& command, const QString& outputPath,
                     const WriteProgress& progress) const;

    // Runs a query whose answer is all of its standard output, within the limits.
    CapturedOutput boundedQuery(const ToolCommand& command, const QueryLimits& limits) const;
    // The same with the answer handed to sink as it comes, never held whole (the result's
    // output stays empty): an answer of any size costs the program no more memory than the
    // sink keeps. A sink that refuses a piece fails the run with sinkError.
    CapturedOutput streamedQuery(const ToolCommand& command, const QueryLimits& limits,
                                 const AnswerSink& sink, const QString& sinkError) const;

    // Page-count query with the information whether the tool could be started; with the
    // file's password when one is known.
    QueryResult pageCountQuery(const QString& pdffile) const;
    // The page-count query with the given password, to find out whether it opens the file.
    QueryResult pageCountQueryWithPassword(const QString& pdffile, const QString& password) const;

    // True when the file's page count text is not a page count: password or DRM
    // protection, damage, not a PDF, missing, or a tool that cannot be started.
    bool isEncryption(const QString& pdffile) const;
    QString getPageCount(const QString& pdffile) const;
    JobResult splitPDF(const QString& infile, const QString& outfile, const QString& range) const;
    JobResult mergePDF(const MergeList& sources, const QString& outfile) const;
    // One run that writes a file for every pagesPerFile pages of infile into folder, which
    // is also the run's working directory; the files are named after
    // splitPagesOutputPattern(). whileRunning is called about every pollIntervalMs while
    // the tool runs (never after its end). Success means the tool said so (exit status 0
    // or 3); which files exist is for the caller to check.
    JobResult splitPagesRun(const QString& infile, int pagesPerFile, const QString& folder,
                            const std::function<void()>& whileRunning, int pollIntervalMs) const;

    // The part of a query result before its first line feed, trimmed.
    static QString pageCountText(const QString& queryText);
    // A non-empty run of the digits 0 to 9.
    static bool isPageCount(const QString& pageCountText);
    // Readable, locked with a password, or otherwise protected, from a page-count query's
    // result text.
    static FileAccess accessOf(const QString& queryText);
    // True when any element of the vector is exactly "--pages" (see takesPages).
    static bool isJobRun(const QStringList& argv);

private:
    // Runs a job to its end: its standard output thrown away, its error stream kept,
    // whileRunning (when given) called about every pollIntervalMs while it runs. Success
    // is the tool's own verdict (exit status 0 or 3); what it wrote is for the caller.
    JobResult runToItsEnd(const ToolCommand& command, const ToolRunOptions& options,
                          int pollIntervalMs, const std::function<void()>& whileRunning,
                          const WriteProgress& progress = {}) const;
    // The options of a run with the adapter's stop switch among its stops.
    ToolRunOptions runOptions(ToolRunOptions options = {}) const;

    QString m_toolPath;
    int m_queryHangLimitMs = defaultQueryHangLimitMs;
    qint64 m_queryMemoryLimitBytes = 0;
    FilePasswords m_passwords;
    ToolOutputLimits m_outputLimits;
    std::shared_ptr<const JobStop> m_stop;
};

// The percentage of one line of a writing run's standard output ("qpdf: <output>: write
// progress: 42%", without its line feed); -1 for any other line.
int writeProgressOf(const QByteArray& line);

// What to tell the user when the tool at toolPath cannot be started: names the path and
// how to install the tool. Every caller shows this same text.
QString toolStartFailureText(const QString& toolPath);

// Where the adapter's diagnostic lines ("Subprocess: read output line failed ...") go:
// standard output unless set otherwise. The script commands send them to standard error,
// since their standard output holds the names of the files written. Set it before any run.
void setToolDiagnosticStream(std::FILE* stream);
