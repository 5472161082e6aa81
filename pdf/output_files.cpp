/*
 * Chooses output names and moves finished part files into them. mergeOutputPath counts up from the
 * stamped name until neither the exists check nor the job's inputs claim it, and keepBothPath puts
 * " (n)" before the ending. Writing follows one chain. mergeIntoPlace builds the command, and
 * writeIntoPlace picks a part path and a Refuse place. runIntoPlace then runs the tool into the
 * part file, and only after success and no stop does placeWrittenFile move it under its name,
 * removing the part file when the move fails.
 */
#include "pdf/output_files.h"

#include "pdf/file_names.h"
#include "pdf/file_replace.h"
#include "pdf/job_folders.h"
#include "pdf/tool_commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool isInput(const QString& path, const MergeList& inputs)
{
    for (const MergeSource& input : inputs)
        if (isSameFile(path, input.path))
            return true;
    return false;
}

// "merge" + year, month, day, hour (00 to 23), minute, second: 14 digits.
QString stampedName(const QDateTime& localTime)
{
    return QStringLiteral("merge") + localTime.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString withCounter(const QString& base, int counter)
{
    // Example: counter 1 gives base.pdf, counter 3 gives base-3.pdf, so the first name carries no
    // "-1".
    if (counter < 2)
        return base + QStringLiteral(".pdf");
    return base + QLatin1Char('-') + QString::number(counter) + QStringLiteral(".pdf");
}

} // namespace

QString mergeOutputName(const QDateTime& localTime)
{
    return stampedName(localTime) + QStringLiteral(".pdf");
}

bool fileExistsOnDisk(const QString& path)
{
    // A dangling link still blocks the name: the tool would write through it.
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

QString mergeOutputPath(const QString& folder, const QDateTime& localTime, const MergeList& inputs,
                        const FileExists& exists)
{
    // "/" on every system: Qt and the tool accept it on Windows too.
    const QString base = folder + QLatin1Char('/') + stampedName(localTime);
    // The loop has no upper bound and ends at the first candidate that no file and no input holds.
    for (int counter = 1;; ++counter) {
        const QString candidate = withCounter(base, counter);
        // An input at the candidate blocks it even when exists answers false.
        if (!exists(candidate) && !isInput(candidate, inputs))
            return candidate;
    }
}

QStringList existingOutputs(const QStringList& outputs, const FileExists& exists)
{
    QStringList taken;
    // A path repeated in outputs is listed at most once, at its first place.
    for (const QString& output : outputs)
        if (!taken.contains(output) && exists(output))
            taken << output;
    return taken;
}

QString keepBothPath(const QString& path, const FileExists& exists)
{
    if (!exists(path))
        return path;
    const QString ending = QStringLiteral(".pdf");
    // A file named just ".pdf" has no stem, so its counter goes at the end: "dir/.pdf (2)".
    // Example: "a.PDF" gives "a (2).PDF".
    const bool hasEnding = path.endsWith(ending, Qt::CaseInsensitive) &&
                           QFileInfo(path).fileName().size() > ending.size();
    const QString stem = hasEnding ? path.left(path.size() - ending.size()) : path;
    const QString suffix = hasEnding ? path.right(ending.size()) : QString();
    // Starts at 2 because the plain path counts as the first.
    for (int counter = 2;; ++counter) {
        const QString candidate =
            stem + QStringLiteral(" (") + QString::number(counter) + QLatin1Char(')') + suffix;
        if (!exists(candidate))
            return candidate;
    }
}

bool placeOutputFile(const QString& from, const QString& to, ExistingOutputs existing,
                     QString* placed, QString* error)
{
    // Only Replace returns at once with replaceFile's answer. The other two move by a rename that
    // never replaces, so a file appearing at the chosen name fails the move.
    switch (existing) {
    case ExistingOutputs::Replace:
        *placed = to;
        return replaceFile(from, to, error);
    case ExistingOutputs::KeepBoth:
        *placed = keepBothPath(to);
        break;
    case ExistingOutputs::Refuse:
        *placed = to;
        break;
    }
    return moveWithoutReplacing(from, *placed, error);
}

QString mergePartPath(const QString& partFolder, const QString& outfile, const FileExists& exists)
{
    const QString base = QDir(partFolder).filePath(QFileInfo(outfile).fileName());
    QString candidate = base + QStringLiteral(".part");
    // Example: "out.pdf.part" taken gives "out.pdf.2.part", then "out.pdf.3.part".
    for (int counter = 2; exists(candidate); ++counter)
        candidate = base + QLatin1Char('.') + QString::number(counter) + QStringLiteral(".part");
    return candidate;
}

JobResult placeWrittenFile(const JobResult& run, const PartFilePlace& place, QString* placed)
{
    // A copy of run, so its other fields survive a failed move.
    JobResult result = run;
    QString placedPath;
    QString reason;
    // On a failed move the part file is removed before the failure is reported.
    if (!placeOutputFile(place.partPath, place.outfile, place.existing, &placedPath, &reason)) {
        QFile::remove(place.partPath);
        result.succeeded = false;
        result.firstError = place.failure(reason);
        return result;
    }
    if (placed)
        *placed = placedPath;
    return result;
}

JobResult runIntoPlace(const PdfTool& tool, const PartFileRun& run, const PartFilePlace& place,
                       QString* placed, const WriteProgress& progress)
{
    const QString& partPath = place.partPath;
    // The run removes a part file it created when it fails, also when it was stopped.
    const JobResult result = progress
                                 ? tool.jobRun(withWriteProgress(run(partPath)), partPath, progress)
                                 : tool.jobRun(run(partPath), partPath);
    // A failed run is returned unchanged.
    if (!result.succeeded)
        return result;
    // Stopped right after the run: the file is not put under the result's name.
    if (tool.isStopped()) {
        QFile::remove(partPath);
        return PdfTool::stoppedJob();
    }
    return placeWrittenFile(result, place, placed);
}

namespace {

// Should something have taken the name since the job chose it (a file, or a link that
// would lead the merged document elsewhere), the merge fails rather than replace it or
// write through it.
PartFilePlace mergedFilePlace(const QString& partPath, const QString& outfile)
{
    // Refuse, with the failure text naming outfile in the system's separators.
    return {partPath, outfile, ExistingOutputs::Refuse, [outfile](const QString& reason) {
                return QCoreApplication::translate("MergeJob",
                                                   "The merged file could not be named %1: %2")
                    .arg(QDir::toNativeSeparators(outfile), reason);
            }};
}

} // namespace

JobResult writeIntoPlace(const PdfTool& tool, const PartFileRun& run, const QString& outfile,
                         const QString& partFolder, const WriteProgress& progress)
{
    // No placed name is asked for: under Refuse it can only be outfile.
    return runIntoPlace(tool, run, mergedFilePlace(mergePartPath(partFolder, outfile), outfile),
                        nullptr, progress);
}

JobResult placeWrittenFile(const JobResult& run, const QString& partPath, const QString& outfile)
{
    return placeWrittenFile(run, mergedFilePlace(partPath, outfile));
}

JobResult mergeIntoPlace(const PdfTool& tool, const MergeList& sources, const QString& outfile,
                         const QString& partFolder, const WriteProgress& progress)
{
    return writeIntoPlace(
        tool,
        [&](const QString& partPath) {
            return mergeCommand(tool.toolPath(), tool.passwords(), sources, partPath);
        },
        outfile, partFolder, progress);
}

JobResult mergeIntoPlace(const PdfTool& tool, const MergeList& sources, const QString& outfile,
                         const WriteProgress& progress)
{
    // The private folder is made in outfile's absolute directory, so its part file sits on the
    // output's file system.
    const JobFolder folder(QFileInfo(outfile).absolutePath(), JobFolderKind::Merge);
    if (!folder.isValid())
        return privateFolderFailure(outfile, folder);
    return mergeIntoPlace(tool, sources, outfile, folder.path(), progress);
}

JobResult privateFolderFailure(const QString& outfile, const JobFolder& folder)
{
    JobResult result;
    result.firstError =
        QCoreApplication::translate("MergeJob", "The merged file cannot be written in %1: %2")
            .arg(QDir::toNativeSeparators(QFileInfo(outfile).absolutePath()), folder.errorString());
    return result;
}

QString splitFolderFailure(const QString& outputFolder, const JobFolder& folder)
{
    return QCoreApplication::translate("SplitJob",
                                       "the split's temporary folder cannot be made in %1: %2")
        .arg(QDir::toNativeSeparators(outputFolder), folder.errorString());
}
