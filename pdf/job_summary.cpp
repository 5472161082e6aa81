/*
 * Builds the translated texts of the message shown when a merge or split ends, from the job's
 * JobOutcome, all under the "JobSummary" translation context. mergeDoneText and splitDoneText each
 * build a list of lines joined by newlines: a headline, then the files left out or not written,
 * then the bookmark note when there is one. For a split, files not written are grouped by their
 * plain reason (groupsByReason), and each group becomes one line (groupLine) that names at most
 * namesPerReason files. splitDoneDetails lists every such file with its full native path, then the
 * tool's error output.
 */
#include "pdf/job_summary.h"

#include "pdf/tool_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QVector>
#include <algorithm>

namespace {

QString translated(const char* text)
{
    return QCoreApplication::translate("JobSummary", text);
}

// "1 file" or "3 files": the sentence for one and the one for several, with %1 the count.
QString counted(qint64 count, const char* one, const char* several)
{
    // The text is chosen by count == 1 before it is translated, so 1 gives "1 file" while 0 gives
    // "0 files" and 5 gives "5 files".
    return translated(count == 1 ? one : several).arg(count);
}

QString nativeFolder(const QString& path)
{
    // QFileInfo::path drops the file name, so "out/a/merged.pdf" gives "out/a", shown with the
    // platform's separators.
    return QDir::toNativeSeparators(QFileInfo(path).path());
}

// A message names this many files not written for one reason; the details name them all.
const int namesPerReason = 10;

// The files not written, by reason, in the order the reasons first came up.
struct ReasonGroup
{
    QString reason;
    QStringList names;
};

QVector<ReasonGroup> groupsByReason(const QString& sourcePath, const JobOutcome& outcome)
{
    QVector<ReasonGroup> groups;
    for (const JobOutcome::UnwrittenFile& file : outcome.notWritten) {
        const QString reason = plainReasonAbout(file.path, sourcePath, file.reason);
        // A linear search keeps the groups in the order their reasons first appear, and files with
        // the same plain reason share one group.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&reason](const ReasonGroup& g) { return g.reason == reason; });
        if (group == groups.end())
            group = groups.insert(groups.end(), {reason, {}});
        // Only the bare file name is kept, so two files with the same name in different folders
        // both appear under that name.
        group->names << QFileInfo(file.path).fileName();
    }
    return groups;
}

QString groupLine(const ReasonGroup& group)
{
    // With 13 names this shows the first 10, more is 3, and the line reads "a, …, j and 3 more".
    QStringList shown = group.names.mid(0, namesPerReason);
    QString names = shown.join(QStringLiteral(", "));
    const int more = group.names.size() - shown.size();
    if (more > 0)
        names = translated(QT_TRANSLATE_NOOP("JobSummary", "%1 and %2 more"))
                    .arg(names, QString::number(more));
    // When the reason is empty, only the names are shown, with no colon after them.
    if (group.reason.isEmpty())
        return names;
    return translated(QT_TRANSLATE_NOOP("JobSummary", "%1: %2")).arg(names, group.reason);
}

} // namespace

QString plainReasonAbout(const QString& path, const QString& sourcePath, const QString& reason)
{
    // The inner call handles the reason about the file's own path, and the outer call handles the
    // source's path.
    return toolReasonAbout(sourcePath, toolReasonAbout(path, reason));
}

QString mergeDoneText(const JobOutcome& outcome, const MergePlan& plan)
{
    // QStringList::value gives an empty string when no output file was recorded.
    const QString output = outcome.outputFiles.value(0);
    const QString files = counted(plan.sources.size(), QT_TRANSLATE_NOOP("JobSummary", "%1 file"),
                                  QT_TRANSLATE_NOOP("JobSummary", "%1 files"));
    // A negative count leaves the pages out, giving "3 files" rather than "3 files (12 pages)".
    const qint64 pageCount = mergedPageCount(plan.sources);
    const QString filesAndPages =
        pageCount < 0
            ? files
            : translated(QT_TRANSLATE_NOOP("JobSummary", "%1 (%2)"))
                  .arg(files, counted(pageCount, QT_TRANSLATE_NOOP("JobSummary", "%1 page"),
                                      QT_TRANSLATE_NOOP("JobSummary", "%1 pages")));
    QStringList lines{translated(QT_TRANSLATE_NOOP("JobSummary", "Merged %1 into %2 in %3."))
                          .arg(filesAndPages, QFileInfo(output).fileName(), nativeFolder(output))};
    if (plan.leftOutAnything()) {
        lines << counted(plan.leftOut.size(),
                         QT_TRANSLATE_NOOP("JobSummary", "%1 listed file was left out."),
                         QT_TRANSLATE_NOOP("JobSummary", "%1 listed files were left out."));
        lines << leftOutText(plan);
    }
    if (!outcome.bookmarkNote.isEmpty())
        lines << outcome.bookmarkNote;
    return lines.join(QLatin1Char('\n'));
}

QString splitDoneText(const QString& sourcePath, const QString& outputFolder,
                      const JobOutcome& outcome)
{
    const QString name = QFileInfo(sourcePath).fileName();
    const QString folder = QDir::toNativeSeparators(outputFolder);
    const int written = outcome.outputFiles.size();
    QStringList lines;
    // Zero files written with no failures still gives the "Split … into 0 files" headline; the
    // "was not split" line appears only when every attempt failed.
    if (written > 0 || outcome.notWritten.isEmpty())
        lines << translated(QT_TRANSLATE_NOOP("JobSummary", "Split %1 into %2 in %3."))
                     .arg(name,
                          counted(written, QT_TRANSLATE_NOOP("JobSummary", "%1 file"),
                                  QT_TRANSLATE_NOOP("JobSummary", "%1 files")),
                          folder);
    else
        lines << translated(QT_TRANSLATE_NOOP("JobSummary",
                                              "%1 was not split: no file could be written in %2."))
                     .arg(name, folder);
    if (!outcome.notWritten.isEmpty()) {
        lines << counted(outcome.notWritten.size(),
                         QT_TRANSLATE_NOOP("JobSummary", "%1 file was not written:"),
                         QT_TRANSLATE_NOOP("JobSummary", "%1 files were not written:"));
        for (const ReasonGroup& group : groupsByReason(sourcePath, outcome))
            lines << groupLine(group);
    }
    if (!outcome.bookmarkNote.isEmpty())
        lines << outcome.bookmarkNote;
    return lines.join(QLatin1Char('\n'));
}

QString splitDoneDetails(const QString& sourcePath, const JobOutcome& outcome)
{
    // Returns empty whenever every file was written, even if errorDetails holds text.
    if (outcome.notWritten.isEmpty())
        return QString();
    QStringList lines;
    for (const JobOutcome::UnwrittenFile& file : outcome.notWritten)
        lines << translated(QT_TRANSLATE_NOOP("JobSummary", "%1: %2"))
                     .arg(QDir::toNativeSeparators(file.path),
                          plainReasonAbout(file.path, sourcePath, file.reason));
    if (!outcome.errorDetails.isEmpty())
        lines << QString() << outcome.errorDetails;
    return lines.join(QLatin1Char('\n'));
}
