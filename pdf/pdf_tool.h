#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QVector>

// The PDF tool adapter. Every PDF operation is one run of the qpdf command-line tool,
// started from an argument list (never through a shell): the first element of a vector
// is the program, each further element reaches it as exactly one argument.
//
// A query run reads the first line of the tool's standard output and the first line of
// its standard error. A job run (a vector holding "--pages") makes the tool write a new
// PDF and waits for its end. Both kinds wait for the child's end, so no child outlives
// its run. Each call owns its child process; runs on several threads do not interfere.

// One file of a merge and the page-range text taken from it.
struct MergeSource
{
    QString path;
    QString range;
};
using MergeList = QVector<MergeSource>;

struct QueryResult
{
    // First line of standard output, then first line of standard error, each with its
    // line end; a part that could not be read or decoded is left out.
    QString text;
    // False when the tool could not be started at all (missing, not executable).
    bool started = true;
    // Why the start failed, as the system describes it; empty when it started.
    QString startError;
};

struct JobResult
{
    bool started = true;
    // Exit status 0 or 3 (success with warnings) and a non-empty file at the output path.
    bool succeeded = false;
    // The tool's exit status; -1 when it did not start or did not end normally.
    int exitCode = -1;
    // First line the tool wrote to standard error, or why the run failed without one.
    QString firstError;
};

class PdfTool
{
    // The adapter's texts are looked up under the context "PdfTool".
    Q_DECLARE_TR_FUNCTIONS(PdfTool)

public:
    // How long a query run may take before its child counts as hung and is killed.
    static constexpr int defaultQueryHangLimitMs = 120000;

    // Uses the tool path chosen at start-up.
    PdfTool();
    explicit PdfTool(QString toolPath);

    const QString& toolPath() const { return m_toolPath; }

    // A query run whose child is still running after this time is killed; what it had
    // printed by then is the result. Job runs have no limit: a large merge takes long.
    void setQueryHangLimitMs(int milliseconds) { m_queryHangLimitMs = milliseconds; }
    int queryHangLimitMs() const { return m_queryHangLimitMs; }

    // Runs one argument vector (its first element is the tool). Job runs are the vectors
    // that hold "--pages"; for them the result text is empty.
    QString process(const QStringList& argv) const;

    // Writes "Subprocess: read output line failed <reason>" to standard output when the
    // first line of standard output is not valid UTF-8.
    QueryResult queryRun(const QStringList& argv) const;
    // Leaves no file at outputPath after a failed run unless one stood there before.
    JobResult jobRun(const QStringList& argv, const QString& outputPath) const;

    // Page-count query with the information whether the tool could be started.
    QueryResult pageCountQuery(const QString& pdffile) const;

    // True when the file's page count text is not a page count: password or DRM
    // protection, damage, not a PDF, missing, or a tool that cannot be started.
    bool isEncryption(const QString& pdffile) const;
    QString getPageCount(const QString& pdffile) const;
    JobResult splitPDF(const QString& infile, const QString& outfile, const QString& range) const;
    JobResult mergePDF(const MergeList& sources, const QString& outfile) const;

    QStringList pageCountArguments(const QString& pdffile) const;
    QStringList splitArguments(const QString& infile, const QString& outfile,
                               const QString& range) const;
    QStringList mergeArguments(const MergeList& sources, const QString& outfile) const;

    // The part of a query result before its first line feed, trimmed.
    static QString pageCountText(const QString& queryText);
    // A non-empty run of the digits 0 to 9.
    static bool isPageCount(const QString& pageCountText);
    // True when any element of the vector is exactly "--pages".
    static bool isJobRun(const QStringList& argv);

private:
    QString m_toolPath;
    int m_queryHangLimitMs = defaultQueryHangLimitMs;
};

// What to tell the user when the tool at toolPath cannot be started: names the path and
// how to install the tool. Every caller shows this same text.
QString toolStartFailureText(const QString& toolPath);
