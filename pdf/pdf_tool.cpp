#include "pdf/pdf_tool.h"

#include "pdf/job_stop.h"
#include "pdf/query_budget.h"
#include "pdf/tool_error.h"
#include "pdf/tool_location.h"
#include "pdf/tool_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <atomic>
#include <cstdio>

namespace {

// The tool's last word on a file that needs a password it was not given.
const QLatin1String invalidPasswordEnding(": invalid password");
// qpdf ends with 3 when it wrote its output but had warnings.
const int exitSucceeded = 0;
const int exitSucceededWithWarnings = 3;
// A job's standard output, which it never reads, is thrown away at this interval. A stop
// switch does not wait for it: it wakes the runner at once.
const int jobDrainIntervalMs = 200;
// A run whose progress is shown hands its lines on at least this often.
const int progressIntervalMs = 50;
// A progress line is a few dozen bytes and a path; a longer run of bytes without a line
// feed is no progress line and is not kept.
const int longestProgressLine = 64 * 1024;

#if defined(__GLIBC__)
// The tool's memory allocator asks for transparent huge pages (glibc's tunable, read when
// the tool starts; other C libraries ignore it). Every page the tool touches first costs a
// page fault, and on virtual machines a fault is dear: merges and large queries fault a
// quarter to a third less this way, and run that much faster. A choice the user made in
// the variable is kept.
QByteArray hugePageTunables()
{
    const QByteArray name("GLIBC_TUNABLES");
    const QByteArray hugePages("glibc.malloc.hugetlb");
    const QByteArray given = qgetenv(name.constData());
    if (given.contains(hugePages))
        return QByteArray();
    return name + '=' + given + (given.isEmpty() ? "" : ":") + hugePages + "=1";
}
#endif

// Starts argv[0] with the remaining elements as its arguments. Standard output and
// standard error go to pipes of their own; the working directory is the program's unless
// the options give another folder, the environment the program's with the allocator's
// tunable above. Standard input holds the command's argument file, or is empty, so the
// tool can never sit waiting for input (on a terminal the program was started from, for
// example) while the caller waits for it. The options' standard input is the command's.
bool startTool(ToolProcess& process, const ToolCommand& command, QString* startError,
               ToolRunOptions options = {})
{
    if (command.argv.isEmpty() || command.argv.first().isEmpty()) {
        *startError = PdfTool::tr("no program was given");
        return false;
    }
    options.standardInput = command.standardInput;
#if defined(__GLIBC__)
    const QByteArray tunables = hugePageTunables();
    if (!tunables.isEmpty())
        options.environment << tunables;
#endif
    return process.start(command.argv, startError, options);
}

// Waits for the child's end so that it is reaped; kills it only when it hangs. True when
// it ended by itself.
bool reap(ToolProcess& process, const QDeadlineTimer& deadline)
{
    if (process.waitForFinished(deadline))
        return true;
    process.kill();
    process.waitForFinished(QDeadlineTimer(QDeadlineTimer::Forever));
    return false;
}

// The tool names a failed allocation by its C++ exception ("std::bad_alloc"), in a
// warning or in its fatal error; the C library's own words come from other failures.
bool reportsExhaustedMemory(const QByteArray& errorOutput)
{
    return errorOutput.contains("bad_alloc") || errorOutput.contains("Cannot allocate memory") ||
           errorOutput.contains("out of memory");
}

// Strict UTF-8: a line with an invalid or incomplete sequence is not decoded at all.
bool decodeUtf8(const QByteArray& bytes, QString* text)
{
    QTextCodec* codec = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString decoded = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars != 0 || state.remainingChars != 0)
        return false;
    *text = decoded;
    return true;
}

// Read by the query runs on any thread; set once, before them.
std::atomic<std::FILE*> diagnosticStream{nullptr};

void writeDiagnostic(const QString& description)
{
    const QByteArray line = "Subprocess: read output line failed " + description.toUtf8() + '\n';
    std::FILE* stream = diagnosticStream.load();
    if (!stream)
        stream = stdout;
    std::fwrite(line.constData(), 1, size_t(line.size()), stream);
    std::fflush(stream);
}

// The error stream of an ended run as the runner kept it, as text.
QString errorOutputOf(ToolProcess& process)
{
    const QByteArray head = process.takeAll(ToolProcess::StandardError);
    return toolErrorText(head, process.errorTailBeyondHead(), process.errorBytesDropped() > 0);
}

// What a job keeps of its output: the runner bounds what it keeps of both streams; the
// job throws standard output away as it comes (handing the progress lines in it on, when
// asked to) and reads the error stream at the end.
class JobOutputDrain
{
public:
    explicit JobOutputDrain(const WriteProgress& progress) : m_progress(progress) {}

    void drain(ToolProcess& process)
    {
        const QByteArray output = process.takeAll(ToolProcess::StandardOutput);
        if (m_progress)
            readProgress(output);
    }
    void finish(ToolProcess& process)
    {
        drain(process);
        m_error = errorOutputOf(process);
    }
    QString errorOutput() const { return m_error; }

private:
    void readProgress(const QByteArray& output)
    {
        int start = 0;
        for (int lineFeed = output.indexOf('\n'); lineFeed >= 0;
             lineFeed = output.indexOf('\n', start)) {
            m_partial += output.mid(start, lineFeed - start);
            const int percent = writeProgressOf(m_partial);
            if (percent >= 0)
                m_progress(percent);
            m_partial.clear();
            start = lineFeed + 1;
        }
        m_partial += output.mid(start);
        if (m_partial.size() > longestProgressLine)
            m_partial.clear();
    }

    const WriteProgress& m_progress;
    QByteArray m_partial;
    QString m_error;
};

// Something stands at the path: a file, a folder, or a symbolic link even when it leads
// nowhere. A link is the user's too; a failed run must not take it away.
bool somethingStandsAt(const QString& path)
{
    const QFileInfo entry(path);
    return entry.exists() || entry.isSymLink();
}

bool isNonEmptyFile(const QString& path)
{
    const QFileInfo output(path);
    return output.isFile() && output.size() > 0;
}

// Why a job whose tool reported success did not give a usable output.
QString missingOutputReason(const QString& outputPath)
{
    if (QFileInfo::exists(outputPath))
        return PdfTool::tr("the output file is empty");
    return PdfTool::tr("the PDF tool wrote no output file");
}

// Why a job whose tool reported failure failed: its error line when it wrote one.
// The tool's own verdict on an ended run: exit status 0, or 3 (done, with warnings).
bool exitSaysSuccess(const ToolProcess& process)
{
    return process.exitedNormally() &&
           (process.exitCode() == exitSucceeded || process.exitCode() == exitSucceededWithWarnings);
}

QString failedExitReason(const ToolProcess& process, const QString& errorLine)
{
    if (!errorLine.isEmpty())
        return errorLine;
    if (!process.exitedNormally())
        return PdfTool::tr("the PDF tool stopped abnormally");
    return PdfTool::tr("the PDF tool ended with exit status %1").arg(process.exitCode());
}

} // namespace

PdfTool::PdfTool() : PdfTool(pdfToolPath) {}

PdfTool::PdfTool(QString toolPath)
    : m_toolPath(std::move(toolPath)),
      m_queryMemoryLimitBytes(QueryBudget::machine().perQueryBytes())
{
}

QString PdfTool::process(const QStringList& argv) const
{
    if (isJobRun(argv)) {
        // The output path is the last element of every job vector.
        jobRun(argv, argv.last());
        return QString();
    }
    return queryRun(argv).text;
}

QueryResult PdfTool::queryRun(const QStringList& argv) const
{
    return queryRun(ToolCommand{argv, QByteArray(), QString()});
}

QueryResult PdfTool::queryRun(const ToolCommand& command) const
{
    QueryResult result;
    // Not run: the answer is no page count, as for any file the tool cannot open.
    if (!command.problem.isEmpty())
        return result;
    if (isStopped()) {
        result.stopped = true;
        return result;
    }
    ToolProcess process;
    process.setOutputLimits(m_outputLimits);
    ToolRunOptions options = runOptions();
    options.memoryLimitBytes = m_queryMemoryLimitBytes;
    if (!startTool(process, command, &result.startError, options)) {
        result.stopped = process.wasStopped();
        result.started = result.stopped;
        return result;
    }
    const QDeadlineTimer deadline(m_queryHangLimitMs);
    // Each line ends at its first line feed, or where the stream ended (or the deadline
    // passed). Both pipes are read while it waits, so the other stream never fills its
    // pipe and stalls the tool.
    const QByteArray outputLine = process.readLine(ToolProcess::StandardOutput, deadline);
    const QByteArray errorLine = process.readLine(ToolProcess::StandardError, deadline);
    const bool endedByItself = reap(process, deadline);
    // Taken once: what the error stream holds beyond its first line.
    const QByteArray errorRest = process.takeAll(ToolProcess::StandardError);
    result.stopped = process.wasStopped();
    if (result.stopped)
        return result;
    if (!endedByItself)
        result.limitHit = QueryLimitHit::Time;
    else if (reportsExhaustedMemory(errorLine + errorRest + process.errorTailBeyondHead()))
        result.limitHit = QueryLimitHit::Memory;

    QString decoded;
    result.outputOverflowed = process.outputOverflowed();
    if (result.outputOverflowed)
        writeDiagnostic(
            QStringLiteral("the output is larger than %1 bytes").arg(m_outputLimits.outputBytes));
    else if (decodeUtf8(outputLine, &decoded))
        result.text += decoded;
    else
        writeDiagnostic(QStringLiteral("the first output line is not valid UTF-8"));
    // An undecodable error line is passed over silently: it is only a reason, not data.
    if (decodeUtf8(errorLine, &decoded))
        result.text += decoded;
    const QString errorStream = toolErrorText(errorLine + errorRest, process.errorTailBeyondHead(),
                                              process.errorBytesDropped() > 0);
    result.errorLine = toolErrorLine(errorStream);
    return result;
}

JobResult PdfTool::jobRun(const QStringList& argv, const QString& outputPath) const
{
    return jobRun(ToolCommand{argv, QByteArray(), QString()}, outputPath);
}

JobResult PdfTool::jobRun(const ToolCommand& command, const QString& outputPath) const
{
    return jobRun(command, outputPath, WriteProgress());
}

JobResult PdfTool::jobRun(const ToolCommand& command, const QString& outputPath,
                          const WriteProgress& progress) const
{
    // Only a file that this run created may be removed after a failure.
    const bool outputExisted = somethingStandsAt(outputPath);
    JobResult result =
        runToItsEnd(command, ToolRunOptions(), progress ? progressIntervalMs : jobDrainIntervalMs,
                    {}, progress);
    if (result.succeeded && !isNonEmptyFile(outputPath)) {
        result.succeeded = false;
        result.firstError = missingOutputReason(outputPath);
    }
    if (!result.succeeded && !outputExisted && somethingStandsAt(outputPath))
        QFile::remove(outputPath);
    return result;
}

bool PdfTool::isStopped() const
{
    return m_stop && m_stop->isStopped();
}

ToolRunOptions PdfTool::runOptions(ToolRunOptions options) const
{
    if (m_stop)
        options.stops.push_back(m_stop.get());
    return options;
}

JobResult PdfTool::stoppedJob()
{
    JobResult result;
    result.stopped = true;
    result.firstError = tr("the job was stopped");
    return result;
}

JobResult PdfTool::runToItsEnd(const ToolCommand& command, const ToolRunOptions& options,
                               int pollIntervalMs, const std::function<void()>& whileRunning,
                               const WriteProgress& progress) const
{
    JobResult result;
    if (!command.problem.isEmpty()) {
        result.firstError = command.problem;
        return result;
    }
    if (isStopped())
        return stoppedJob();
    ToolProcess process;
    // A job's standard output is not read: only its error stream and exit status count.
    process.setOutputLimits(m_outputLimits);
    QString startError;
    if (!startTool(process, command, &startError, runOptions(options))) {
        if (process.wasStopped())
            return stoppedJob();
        result.started = false;
        // Told as the queries tell it: the system's bare reason ("No such file or
        // directory") would read as if a PDF file were missing.
        result.firstError = toolStartFailureText(command.argv.value(0));
        return result;
    }
    JobOutputDrain output(progress);
    while (!process.waitForFinished(QDeadlineTimer(pollIntervalMs))) {
        output.drain(process);
        if (whileRunning)
            whileRunning();
    }
    output.finish(process);
    if (process.wasStopped()) {
        JobResult stopped = stoppedJob();
        stopped.errorOutput = output.errorOutput();
        return stopped;
    }

    result.exitCode = process.exitedNormally() ? process.exitCode() : -1;
    result.succeeded = exitSaysSuccess(process);
    result.errorOutput = output.errorOutput();
    const QString errorLine = toolErrorLine(result.errorOutput);
    result.firstError = result.succeeded ? errorLine : failedExitReason(process, errorLine);
    return result;
}

CapturedOutput PdfTool::boundedQuery(const ToolCommand& command, const QueryLimits& limits) const
{
    QByteArray output;
    CapturedOutput result = streamedQuery(
        command, limits,
        [&output](const QByteArray& piece) {
            output += piece;
            return true;
        },
        QString());
    if (result.succeeded)
        result.output = output;
    return result;
}

CapturedOutput PdfTool::streamedQuery(const ToolCommand& command, const QueryLimits& limits,
                                      const AnswerSink& sink, const QString& sinkError) const
{
    CapturedOutput result;
    if (!command.problem.isEmpty()) {
        result.error = command.problem;
        return result;
    }
    const QString stoppedText = tr("the PDF tool was stopped");
    if (isStopped() || (limits.stop && limits.stop->isStopped())) {
        result.error = stoppedText;
        return result;
    }
    ToolProcess process;
    ToolOutputLimits outputLimits = m_outputLimits;
    outputLimits.outputBytes = limits.outputLimitBytes;
    process.setOutputLimits(outputLimits);
    QString startError;
    ToolRunOptions options = runOptions();
    if (limits.stop)
        options.stops.push_back(limits.stop);
    options.memoryLimitBytes = limits.memoryLimitBytes;
    if (!startTool(process, command, &startError, options)) {
        result.error =
            process.wasStopped() ? stoppedText : toolStartFailureText(command.argv.value(0));
        return result;
    }
    const QDeadlineTimer deadline = limits.timeLimitMs > 0
                                        ? QDeadlineTimer(limits.timeLimitMs)
                                        : QDeadlineTimer(QDeadlineTimer::Forever);
    // The stop switches wake the wait themselves; the interval only paces the reading.
    const qint64 interval = jobDrainIntervalMs;
    QString limitHit;
    QueryLimitHit limitKind = QueryLimitHit::None;
    for (;;) {
        // The answer is collected at least this often, and the limits checked by the clock.
        const qint64 remaining = deadline.remainingTime(); // -1: no limit
        const qint64 slice = remaining < 0 ? interval : qMin<qint64>(remaining, interval);
        const bool ended = process.waitForFinished(QDeadlineTimer(slice));
        if (process.wasStopped()) {
            limitHit = stoppedText;
            break;
        }
        const QByteArray piece = process.takeAll(ToolProcess::StandardOutput);
        const bool taken = piece.isEmpty() || sink(piece);
        if (!taken)
            limitHit = sinkError;
        else if (ended)
            break;
        else if (deadline.hasExpired()) {
            limitHit =
                tr("the PDF tool took longer than %1 seconds").arg(limits.timeLimitMs / 1000);
            limitKind = QueryLimitHit::Time;
        } else if (process.outputOverflowed())
            limitHit = tr("the PDF tool's answer is too long");
        if (!limitHit.isEmpty()) {
            reap(process, QDeadlineTimer(0));
            break;
        }
    }
    // A tool that ended right after writing too much has not answered either.
    if (limitHit.isEmpty() && process.outputOverflowed())
        limitHit = tr("the PDF tool's answer is too long");
    const QString errorOutput = errorOutputOf(process);
    if (limitHit.isEmpty() && !exitSaysSuccess(process) &&
        reportsExhaustedMemory(errorOutput.toUtf8())) {
        limitHit = tr("the PDF tool ran out of the memory a query may take");
        limitKind = QueryLimitHit::Memory;
    }
    result.limitHit = limitKind;
    result.succeeded = limitHit.isEmpty() && exitSaysSuccess(process);
    if (!limitHit.isEmpty())
        result.error = limitHit;
    else if (!result.succeeded)
        result.error = failedExitReason(process, toolErrorLine(errorOutput));
    return result;
}

QueryResult PdfTool::pageCountQuery(const QString& pdffile) const
{
    return queryRun(pageCountCommand(m_toolPath, m_passwords, pdffile));
}

QueryResult PdfTool::pageCountQueryWithPassword(const QString& pdffile,
                                                const QString& password) const
{
    FilePasswords trial;
    trial.set(pdffile, password);
    return queryRun(pageCountCommand(m_toolPath, trial, pdffile));
}

bool PdfTool::isEncryption(const QString& pdffile) const
{
    return !isPageCount(getPageCount(pdffile));
}

QString PdfTool::getPageCount(const QString& pdffile) const
{
    return pageCountText(pageCountQuery(pdffile).text);
}

JobResult PdfTool::splitPDF(const QString& infile, const QString& outfile,
                            const QString& range) const
{
    return jobRun(splitCommand(m_toolPath, m_passwords, infile, outfile, range), outfile);
}

JobResult PdfTool::mergePDF(const MergeList& sources, const QString& outfile) const
{
    return jobRun(mergeCommand(m_toolPath, m_passwords, sources, outfile), outfile);
}

int writeProgressOf(const QByteArray& line)
{
    // "qpdf: <output>: write progress: 42%": the path may hold anything, so the text is
    // read from the end.
    static const QByteArray marker(": write progress: ");
    QByteArray text = line;
    if (text.endsWith('\r'))
        text.chop(1);
    const int at = text.lastIndexOf(marker);
    if (at < 0 || !text.endsWith('%'))
        return -1;
    const QByteArray digits = text.mid(at + marker.size(), text.size() - at - marker.size() - 1);
    if (digits.isEmpty() || digits.size() > 3)
        return -1;
    for (const char c : digits)
        if (c < '0' || c > '9')
            return -1;
    const int percent = digits.toInt();
    return percent <= 100 ? percent : -1;
}

JobResult PdfTool::splitPagesRun(const QString& infile, int pagesPerFile, const QString& folder,
                                 const std::function<void()>& whileRunning,
                                 int pollIntervalMs) const
{
    ToolRunOptions options;
    options.workingDirectory = folder;
    return runToItsEnd(splitPagesCommand(m_toolPath, m_passwords, infile, pagesPerFile), options,
                       pollIntervalMs, whileRunning);
}

QString PdfTool::pageCountText(const QString& queryText)
{
    const int lineFeed = queryText.indexOf(QLatin1Char('\n'));
    return (lineFeed < 0 ? queryText : queryText.left(lineFeed)).trimmed();
}

bool PdfTool::isPageCount(const QString& pageCountText)
{
    if (pageCountText.isEmpty())
        return false;
    for (const QChar c : pageCountText)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

FileAccess PdfTool::accessOf(const QString& queryText)
{
    if (isPageCount(pageCountText(queryText)))
        return FileAccess::Readable;
    // "qpdf: <file>: invalid password". The ending is matched, not the words anywhere:
    // a file named like the message that is missing or damaged is not locked.
    for (const QString& line : queryText.split(QLatin1Char('\n')))
        if (line.trimmed().endsWith(invalidPasswordEnding))
            return FileAccess::Locked;
    return FileAccess::Protected;
}

bool PdfTool::isJobRun(const QStringList& argv)
{
    return takesPages(argv);
}

QString toolStartFailureText(const QString& toolPath)
{
    return PdfTool::tr(
               "The PDF tool could not be started: %1\n"
               "Install it with \"sudo apt install qpdf\" (Debian), or put the qpdf program "
               "into the plugins folder beside Quirevane.")
        .arg(QDir::toNativeSeparators(toolPath));
}

void setToolDiagnosticStream(std::FILE* stream)
{
    diagnosticStream = stream;
}
