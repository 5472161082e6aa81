#include "pdf/merge_job.h"

#include "pdf/job_reporter.h"
#include "pdf/merge_outline_step.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Two spellings of one path ("a//b", "a/./b") name the same file.
bool samePath(const QString& left, const QString& right)
{
    return QDir::cleanPath(QFileInfo(left).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(right).absoluteFilePath());
}

bool isInput(const QString& path, const MergeList& inputs)
{
    for (const MergeSource& input : inputs)
        if (samePath(path, input.path))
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
    if (counter < 2)
        return base + QStringLiteral(".pdf");
    return base + QLatin1Char('-') + QString::number(counter) + QStringLiteral(".pdf");
}

} // namespace

QString mergeRangeOf(const QString& rangeText)
{
    const QString trimmed = rangeText.trimmed();
    if (trimmed.isEmpty())
        return QString();
    // Only the shown default is translated; a typed range reaches the tool as it is.
    return trimmed == allPagesText() ? wholeFileRange() : rangeText;
}

MergeList mergeJobList(const QVector<MergeRow>& rows)
{
    MergeList sources;
    for (const MergeRow& row : rows) {
        if (row.isProtected)
            continue;
        const QString range = mergeRangeOf(row.rangeText);
        if (!range.isEmpty())
            sources.append({row.path, range});
    }
    return sources;
}

QString leftOutText(const QStringList& paths)
{
    QStringList shown;
    for (const QString& path : paths)
        shown << QDir::toNativeSeparators(path);
    const QString sentence =
        paths.size() == 1
            ? QCoreApplication::translate("MergeJob",
                                          "This listed file can no longer be read and was left "
                                          "out:")
            : QCoreApplication::translate("MergeJob",
                                          "These listed files can no longer be read and were "
                                          "left out:");
    return sentence + QLatin1Char('\n') + shown.join(QLatin1Char('\n'));
}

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
    for (int counter = 1;; ++counter) {
        const QString candidate = withCounter(base, counter);
        if (!exists(candidate) && !isInput(candidate, inputs))
            return candidate;
    }
}

QString mergePartPath(const QString& outfile, const FileExists& exists)
{
    const QFileInfo output(outfile);
    const QString base = output.path() + QStringLiteral("/.") + output.fileName();
    QString candidate = base + QStringLiteral(".part");
    for (int counter = 2; exists(candidate); ++counter)
        candidate = base + QLatin1Char('.') + QString::number(counter) + QStringLiteral(".part");
    return candidate;
}

JobResult mergeIntoPlace(const PdfTool& tool, const MergeList& sources, const QString& outfile)
{
    const QString partPath = mergePartPath(outfile);
    // The run removes a part file it created when it fails.
    JobResult result = tool.mergePDF(sources, partPath);
    if (!result.succeeded)
        return result;
    // QFile::rename never replaces a file: should something have taken the name since
    // the job chose it, the merge fails rather than destroy it.
    QFile part(partPath);
    if (!part.rename(outfile)) {
        const QString reason = part.errorString();
        QFile::remove(partPath);
        result.succeeded = false;
        result.firstError =
            QCoreApplication::translate("MergeJob", "The merged file could not be named %1: %2")
                .arg(QDir::toNativeSeparators(outfile), reason);
    }
    return result;
}

void runMergeJob(const PdfTool& tool, const MergeList& sources, const QString& outfile,
                 JobReporter& reporter)
{
    const JobResult result = mergeIntoPlace(tool, sources, outfile);
    if (result.succeeded) {
        const QString note = bookmarkNote(keepBookmarks(tool, sources, outfile));
        if (!note.isEmpty())
            emit reporter.mergeBookmarkNote(note);
    }
    emit reporter.mergeFinished(result.succeeded, result.firstError, result.errorOutput);
    emit reporter.mergeThread();
    emit reporter.signalBtnIsEnable(true);
}
