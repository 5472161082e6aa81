#pragma once

#include "pdf/pdf_tool.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>

class JobReporter;

// Planning and running of a merge job, free of widgets: the window reads its table into
// MergeRow values, and everything from there on is decided here.

// The range text a merge row shows until its pages are chosen: the whole file.
inline QString allPagesText()
{
    return QStringLiteral("All Pages");
}
// The tool's notation for page 1 through the last page.
inline QString wholeFileRange()
{
    return QStringLiteral("1-z");
}

// One row of the merge list as the merge job sees it.
struct MergeRow
{
    QString path;
    // The text the row's range field shows: allPagesText(), wholeFileRange() or a checked
    // expression.
    QString rangeText;
    // Found protected (or unreadable) when the merge started.
    bool isProtected = false;
};

// The range a row contributes, or an empty text when the row has no range.
QString mergeRangeOf(const QString& rangeText);

// The (path, range) pairs of the rows that can be merged, in table order: protected
// rows and rows without a range are left out.
MergeList mergeJobList(const QVector<MergeRow>& rows);

// Tells which listed files could not be read when the merge started and were left out,
// one path a line after a sentence that says so.
QString leftOutText(const QStringList& paths);

// "merge" + the local time as 14 digits (yyyyMMddHHmmss) + ".pdf".
QString mergeOutputName(const QDateTime& localTime);

using FileExists = std::function<bool(const QString& path)>;
bool fileExistsOnDisk(const QString& path);

// folder + "/merge<time stamp>.pdf". A merge never overwrites a file: when that name is
// taken (an existing file, or one of the job's own inputs, which the tool would truncate
// while reading it), a counter goes before ".pdf": merge<time stamp>-2.pdf, -3, ...
QString mergeOutputPath(const QString& folder, const QDateTime& localTime, const MergeList& inputs,
                        const FileExists& exists = fileExistsOnDisk);

// The hidden name in the output's folder under which the tool writes the merged file
// until it is complete: ".merge<time stamp>.pdf.part", or ".merge<time stamp>.pdf.<n>.part"
// when that is taken. A run killed part-way leaves only such a file, never a half-written
// file under a result's name.
QString mergePartPath(const QString& outfile, const FileExists& exists = fileExistsOnDisk);

// One merge run into the part file, renamed to outfile only after the run succeeded. On
// every failure the part file is removed and nothing stands at outfile.
JobResult mergeIntoPlace(const PdfTool& tool, const MergeList& sources, const QString& outfile);

// The body of a merge worker: the merge into place and, when it succeeded, the bookmark
// step (pdf/merge_outline_step.h); then the reports, in this order:
// mergeBookmarkNote(line) (only when bookmarks were lost), mergeFinished(outcome),
// mergeThread(), signalBtnIsEnable(true).
void runMergeJob(const PdfTool& tool, const MergeList& sources, const QString& outfile,
                 JobReporter& reporter);
