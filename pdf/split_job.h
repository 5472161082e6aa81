#pragma once

#include "pdf/output_files.h"

#include <QString>
#include <QVector>

class JobReporter;
class PdfTool;

// Planning and running of a split job: one source PDF cut into several new PDFs, either
// one file for every N pages or one file for each item of a page-range expression.
// Everything here is free of widgets; the window only checks the inputs and starts it.

// Parameters of one split, fixed when the job starts and handed to the worker as a copy.
struct SplitJob
{
    // True: one file for every pagesPerFile pages. False: one file per item of pages.
    bool everyN = true;
    int pagesPerFile = 1;
    // A validated page-range expression without blanks (specified mode only).
    QString pages;
    int pageCount = 0;
    // Output folder, "/" and the source's base name without its ending.
    QString outputPrefix;
    QString sourcePath;
    // What happens to a file that already stands at an output name. Nothing is replaced
    // unless the user said so.
    ExistingOutputs existing = ExistingOutputs::KeepBoth;
};

// One output file of a split: the page-range text handed to the tool and the progress
// values (percent) reported once its run has ended, in order.
struct SplitChunk
{
    QString range;
    QVector<int> progressAfter;

    bool operator==(const SplitChunk& other) const
    {
        return range == other.range && progressAfter == other.progressAfter;
    }
};
using SplitPlan = QVector<SplitChunk>;

// Chunks of pagesPerFile pages each; 1 <= pagesPerFile <= pageCount.
SplitPlan everyNPlan(int pageCount, int pagesPerFile);
// One chunk per comma-separated item of a validated expression, items unchanged.
SplitPlan specifiedPlan(const QString& pages);
SplitPlan splitPlan(const SplitJob& job);

// The part of a path after its last "/" (on Windows also after its last backslash),
// without its last four characters (normally the ".pdf" ending, whatever they are).
QString splitBaseName(const QString& sourcePath);
QString splitOutputPrefix(const QString& outputFolder, const QString& sourcePath);
QString splitOutputPath(const QString& outputPrefix, const QString& range);
// The output path of every chunk of the job, in chunk order, as planned (before any
// keep-both renaming): what to look for before the job starts.
QStringList splitOutputPaths(const SplitJob& job);
// The folder part of an output prefix: everything before its last "/".
QString splitOutputFolder(const QString& outputPrefix);

// The worker body. It reports through the reporter: signalBtnIsEnable(false) first, then
// splitThread with the progress values of the chunks as they are done, splitOutcome once
// the tool has ended (the files written, in chunk order, and those not written, each with
// its reason, the first reason also on its own), and last the final 100.
//
// Every-N mode: one run of the tool writes all files into a private folder inside the
// output folder; each file is moved to its output name as soon as it is complete (the
// tool has begun the next one, or the run ended with success), and the folder is removed at the
// end. A file the tool may not have finished is never moved. The progress values of files not
// written are not sent. In both modes a file already at an output name is replaced only when
// job.existing says Replace; otherwise the new file takes the keep-both name beside it. Specified
// mode: one run per chunk, one after the other, each writing its file into a private folder inside
// the output folder, moved to its output name once the run succeeded; a chunk's values are sent
// after its run, also when the run failed.
void threadSplit(const SplitJob& job, const PdfTool& tool, JobReporter& reporter);
