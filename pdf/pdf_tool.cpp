#include "pdf/pdf_tool.h"

#include "app/info.h"
#include "pdf/tool_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <cstdio>

namespace {

const QString pagesOption = QStringLiteral("--pages");
// qpdf ends with 3 when it wrote its output but had warnings.
const int exitSucceeded = 0;
const int exitSucceededWithWarnings = 3;
// A job's pipes are emptied at this interval, so a chatty tool never fills them and
// the captured output never grows large.
const int jobDrainIntervalMs = 200;

// Starts argv[0] with the remaining elements as its arguments. Standard output and
// standard error go to pipes of their own; environment and working directory are the
// program's. Standard input is empty, so the tool can never sit waiting for input (on a
// terminal the program was started from, for example) while the caller waits for it.
bool startTool(ToolProcess& process, const QStringList& argv, QString* startError)
{
    if (argv.isEmpty() || argv.first().isEmpty()) {
        *startError = PdfTool::tr("no program was given");
        return false;
    }
    return process.start(argv, startError);
}

// Waits for the child's end so that it is reaped; kills it only when it hangs.
void reap(ToolProcess& process, const QDeadlineTimer& deadline)
{
    if (process.waitForFinished(deadline))
        return;
    process.kill();
    process.waitForFinished(QDeadlineTimer(QDeadlineTimer::Forever));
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

void writeDiagnostic(const QString& description)
{
    const QByteArray line = "Subprocess: read output line failed " + description.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

// Keeps the first non-blank line of a job's standard error and throws everything else
// away. The tool starts some error reports with an empty line.
class FirstLineKeeper
{
public:
    void take(const QByteArray& bytes)
    {
        int position = 0;
        while (!m_complete && position < bytes.size()) {
            const int lineFeed = bytes.indexOf('\n', position);
            const int end = lineFeed < 0 ? bytes.size() : lineFeed;
            m_line += bytes.mid(position, end - position);
            position = end + 1;
            if (lineFeed >= 0 && m_line.trimmed().isEmpty())
                m_line.clear();
            else if (lineFeed >= 0 || m_line.size() > maximumLineBytes)
                m_complete = true;
        }
    }
    QString line() const { return QString::fromUtf8(m_line).trimmed(); }

private:
    // Enough for any message; a stream without line ends must not grow without bound.
    static constexpr int maximumLineBytes = 4096;
    QByteArray m_line;
    bool m_complete = false;
};

// Empties both pipes of a running job, so the tool never blocks on a full pipe.
class JobOutputDrain
{
public:
    void drain(ToolProcess& process)
    {
        process.takeAll(ToolProcess::StandardOutput);
        m_error.take(process.takeAll(ToolProcess::StandardError));
    }
    QString firstErrorLine() const { return m_error.line(); }

private:
    FirstLineKeeper m_error;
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

// Why a job whose tool reported failure failed: its first error line when it wrote one.
QString failedExitReason(const ToolProcess& process, const JobOutputDrain& output)
{
    if (!output.firstErrorLine().isEmpty())
        return output.firstErrorLine();
    if (!process.exitedNormally())
        return PdfTool::tr("the PDF tool stopped abnormally");
    return PdfTool::tr("the PDF tool ended with exit status %1").arg(process.exitCode());
}

} // namespace

PdfTool::PdfTool() : m_toolPath(info::CMD_QPDF) {}

PdfTool::PdfTool(QString toolPath) : m_toolPath(std::move(toolPath)) {}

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
    QueryResult result;
    ToolProcess process;
    if (!startTool(process, argv, &result.startError)) {
        result.started = false;
        return result;
    }
    const QDeadlineTimer deadline(m_queryHangLimitMs);
    // Each line ends at its first line feed, or where the stream ended (or the deadline
    // passed). Both pipes are read while it waits, so the other stream never fills its
    // pipe and stalls the tool.
    const QByteArray outputLine = process.readLine(ToolProcess::StandardOutput, deadline);
    const QByteArray errorLine = process.readLine(ToolProcess::StandardError, deadline);
    reap(process, deadline);

    QString decoded;
    if (decodeUtf8(outputLine, &decoded))
        result.text += decoded;
    else
        writeDiagnostic(QStringLiteral("the first output line is not valid UTF-8"));
    // An undecodable error line is passed over silently: it is only a reason, not data.
    if (decodeUtf8(errorLine, &decoded))
        result.text += decoded;
    return result;
}

JobResult PdfTool::jobRun(const QStringList& argv, const QString& outputPath) const
{
    JobResult result;
    // Only a file that this run created may be removed after a failure.
    const bool outputExisted = somethingStandsAt(outputPath);
    ToolProcess process;
    QString startError;
    if (!startTool(process, argv, &startError)) {
        result.started = false;
        // Told as the queries tell it: the system's bare reason ("No such file or
        // directory") would read as if a PDF file were missing.
        result.firstError = toolStartFailureText(argv.value(0));
        return result;
    }
    JobOutputDrain output;
    while (!process.waitForFinished(QDeadlineTimer(jobDrainIntervalMs)))
        output.drain(process);
    output.drain(process);

    const bool endedNormally = process.exitedNormally();
    result.exitCode = endedNormally ? process.exitCode() : -1;
    const bool exitSaysSuccess = endedNormally && (result.exitCode == exitSucceeded ||
                                                   result.exitCode == exitSucceededWithWarnings);
    result.succeeded = exitSaysSuccess && isNonEmptyFile(outputPath);
    if (result.succeeded)
        result.firstError = output.firstErrorLine();
    else if (exitSaysSuccess)
        result.firstError = missingOutputReason(outputPath);
    else
        result.firstError = failedExitReason(process, output);
    if (!result.succeeded && !outputExisted && somethingStandsAt(outputPath))
        QFile::remove(outputPath);
    return result;
}

QueryResult PdfTool::pageCountQuery(const QString& pdffile) const
{
    return queryRun(pageCountArguments(pdffile));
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
    return jobRun(splitArguments(infile, outfile, range), outfile);
}

JobResult PdfTool::mergePDF(const MergeList& sources, const QString& outfile) const
{
    return jobRun(mergeArguments(sources, outfile), outfile);
}

QStringList PdfTool::pageCountArguments(const QString& pdffile) const
{
    return {m_toolPath, QStringLiteral("--show-npages"), pdffile};
}

QStringList PdfTool::splitArguments(const QString& infile, const QString& outfile,
                                    const QString& range) const
{
    return {m_toolPath, QStringLiteral("--empty"), pagesOption, infile,
            range,      QStringLiteral("--"),      outfile};
}

QStringList PdfTool::mergeArguments(const MergeList& sources, const QString& outfile) const
{
    QStringList argv{m_toolPath, QStringLiteral("--empty"), pagesOption};
    for (const MergeSource& source : sources)
        argv << source.path << source.range;
    argv << QStringLiteral("--") << outfile;
    return argv;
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

bool PdfTool::isJobRun(const QStringList& argv)
{
    return argv.contains(pagesOption);
}

QString toolStartFailureText(const QString& toolPath)
{
    return PdfTool::tr(
               "The PDF tool could not be started: %1\n"
               "Install it with \"sudo apt install qpdf\" (Debian), or put the qpdf program "
               "into the plugins folder beside Quirevane.")
        .arg(QDir::toNativeSeparators(toolPath));
}
