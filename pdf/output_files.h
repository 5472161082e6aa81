#pragma once

#include "pdf/pdf_tool.h"

#include <QDateTime>
#include <QString>
#include <functional>

class JobFolder;

// Output names of the jobs and the writing of a result into place: the tool writes into a
// part file in the job's private folder, renamed to the output name only once it is
// complete.

// "merge" + the local time as 14 digits (yyyyMMddHHmmss) + ".pdf".
QString mergeOutputName(const QDateTime& localTime);

using FileExists = std::function<bool(const QString& path)>;
bool fileExistsOnDisk(const QString& path);

// folder + "/merge<time stamp>.pdf". A merge never overwrites a file: when that name is
// taken (an existing file, or one of the job's own inputs, which the tool would truncate
// while reading it), a counter goes before ".pdf": merge<time stamp>-2.pdf, -3, ...
QString mergeOutputPath(const QString& folder, const QDateTime& localTime, const MergeList& inputs,
                        const FileExists& exists = fileExistsOnDisk);

// What a job does with output names that are already taken by a file on disk.
enum class ExistingOutputs {
    // The new file takes the name; the old file is gone.
    Replace,
    // The old file stays; the new one gets a free name beside it (keepBothPath).
    KeepBoth,
    // The old file stays, and the new one is not placed (a merge, whose name was free when
    // the job chose it: whatever took it since is left alone, also a link).
    Refuse,
};

// The paths among outputs that are taken by a file on disk, each named once, in order.
QStringList existingOutputs(const QStringList& outputs,
                            const FileExists& exists = fileExistsOnDisk);

// A free name for a new file beside an existing one: " (2)", " (3)", ... before the
// ".pdf" ending (any letter case; at the end of a name without it), the first that no
// file takes. path itself when it is free.
QString keepBothPath(const QString& path, const FileExists& exists = fileExistsOnDisk);

// Moves a complete file from a private folder to its output name (a rename: both on one
// file system): in the place of a file standing there when existing says Replace; under
// the first free keep-both name for KeepBoth; for Refuse, at the name itself; the last two
// by a rename that never replaces. *placed is the name it got; false, with the system's
// reason, when the move failed.
bool placeOutputFile(const QString& from, const QString& to, ExistingOutputs existing,
                     QString* placed, QString* error);

// The name under which the tool writes the merged file until it is complete: inside the
// job's private folder (pdf/job_folders.h), on the output's file system, so that nothing of
// an unfinished run shows in the output folder, and a killed run's file goes with its folder.
// "<output name>.part", or "<output name>.<n>.part" when that is taken.
QString mergePartPath(const QString& partFolder, const QString& outfile,
                      const FileExists& exists = fileExistsOnDisk);

// Where a file the tool writes in a job's private folder goes once it is complete.
struct PartFilePlace
{
    // The file the tool writes, in the private folder.
    QString partPath;
    // Its output name, and what is done when that is taken.
    QString outfile;
    ExistingOutputs existing = ExistingOutputs::Refuse;
    // The job's words for a move that failed, from the system's reason.
    std::function<QString(const QString& reason)> failure;
};

// The part file that a run (whose result is run) wrote, moved to its output name
// (placeOutputFile); *placed, when given, is the name it got. A failed move fails the
// result with the job's words. The part file is gone on every path.
JobResult placeWrittenFile(const JobResult& run, const PartFilePlace& place,
                           QString* placed = nullptr);
// One run that writes the part file (the command for the part file's path), placed as
// placeWrittenFile does only after the run succeeded. On every failure the part file is
// removed and nothing new stands at the output name. With progress given, the run prints
// its write progress and each percentage goes there as it comes. A run whose job was
// stopped (PdfTool::setStop), also right after the run, leaves nothing either.
using PartFileRun = std::function<ToolCommand(const QString& partPath)>;
JobResult runIntoPlace(const PdfTool& tool, const PartFileRun& run, const PartFilePlace& place,
                       QString* placed = nullptr, const WriteProgress& progress = {});

// The same for a merged file: into the part file in partFolder (mergePartPath), moved to
// outfile only while nothing stands there.
JobResult writeIntoPlace(const PdfTool& tool, const PartFileRun& run, const QString& outfile,
                         const QString& partFolder, const WriteProgress& progress = {});
// The merged file that a run wrote at partPath moved to outfile as writeIntoPlace does.
JobResult placeWrittenFile(const JobResult& run, const QString& partPath, const QString& outfile);
// The plain merge run (no bookmarks) into place, through a part file in partFolder.
JobResult mergeIntoPlace(const PdfTool& tool, const MergeList& sources, const QString& outfile,
                         const QString& partFolder, const WriteProgress& progress = {});
// The failed merge when its private folder cannot be made beside outfile, with the
// system's reason.
JobResult privateFolderFailure(const QString& outfile, const JobFolder& folder);
// Why a split writes none of its files when its private folder cannot be made in
// outputFolder, with the system's reason.
QString splitFolderFailure(const QString& outputFolder, const JobFolder& folder);
// The same in a private folder of its own, made beside outfile for the run.
JobResult mergeIntoPlace(const PdfTool& tool, const MergeList& sources, const QString& outfile,
                         const WriteProgress& progress = {});
