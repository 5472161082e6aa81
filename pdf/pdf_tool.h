#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The PDF tool adapter. Every PDF operation is one run of the qpdf command-line tool,
// started from an argument list (never through a shell).
//
// A query run reads the first line of the tool's standard output and the first line of
// its standard error. A job run makes the tool write a new PDF and waits for its end.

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
    QString startError;
};

struct JobResult
{
    bool started = true;
    // Exit status 0 or 3 (success with warnings) and a non-empty file at the output path.
    bool succeeded = false;
    int exitCode = -1;
    // First line the tool wrote to standard error, or why the run failed without one.
    QString firstError;
};

class PdfTool
{
public:
    // Uses the tool path chosen at start-up.
    PdfTool();
    explicit PdfTool(QString toolPath);

    const QString& toolPath() const { return m_toolPath; }

    // Runs one argument vector (its first element is the tool). Job runs are the vectors
    // that hold "--pages"; for them the result text is empty.
    QString process(const QStringList& argv) const;

    QueryResult queryRun(const QStringList& argv) const;
    JobResult jobRun(const QStringList& argv, const QString& outputPath) const;

    // Page-count query with the information whether the tool could be started.
    QueryResult pageCountQuery(const QString& pdffile) const;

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

private:
    QString m_toolPath;
};

// What to tell the user when the tool at toolPath cannot be started.
QString toolStartFailureText(const QString& toolPath);
