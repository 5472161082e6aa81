/*
 * Turns measured figures into a Markdown results section and splices it into a document.
 * resultsMarkdown writes a dated first line, the machine lines, a table with one row per figure,
 * and then the per-figure notes; the helpers in the anonymous namespace format the values, targets
 * and verdicts for those rows. writeIntoDocument reads the document, treating an absent or
 * unreadable file as empty. It replaces the span between the two marker strings, or appends
 * markers and block when they are absent, and writes through QSaveFile so the file changes only on
 * commit.
 */
#include "report.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

namespace bench {

const char* const resultsBegin = "<!-- bench results: begin (written by make bench) -->";
const char* const resultsEnd = "<!-- bench results: end -->";

namespace {

// MB values are divided by 1024, so 2048 prints "2.0 MB"; everything else prints as ms, with no
// decimals from 100 upward (1234.5 gives "1235 ms") and two below (12.3456 gives "12.35 ms").
QString valueText(double value, const QString& unit)
{
    if (unit == QLatin1String("MB"))
        return QStringLiteral("%1 MB").arg(value / 1024, 0, 'f', 1);
    if (value >= 100)
        return QStringLiteral("%1 ms").arg(value, 0, 'f', 0);
    return QStringLiteral("%1 ms").arg(value, 0, 'f', 2);
}

QString targetText(const Figure& figure)
{
    // A target of zero or below means the figure has none, and the table shows a dash.
    if (figure.target <= 0)
        return QStringLiteral("–");
    return QStringLiteral("≤ %1").arg(figure.target, 0, 'f', 2);
}

QString verdict(const Figure& figure)
{
    if (figure.target <= 0)
        return QStringLiteral("reported");
    // The verdict compares ratio() with the target: with a target of 1.10, a ratio of 1.08 is
    // "met" and 1.12 is "**missed**" in bold.
    return figure.samples.ratio() <= figure.target ? QStringLiteral("met")
                                                   : QStringLiteral("**missed**");
}

QString tableRow(const Figure& figure)
{
    const Comparison& samples = figure.samples;
    // The dash keeps the CPU ratio column filled when the samples carry no processor times.
    const QString cpuRatio =
        samples.hasCpu() ? QString::number(samples.cpuRatio(), 'f', 3) : QStringLiteral("–");
    // The six-string arg fills %1 to %6; each later arg fills the lowest remaining marker, so the
    // chain's order must match the columns. Rounds is the count of program samples.
    return QStringLiteral("| %1 | %2 | %3: %4 | %5: %6 | **%7** | %8 | %9 | %10 | %11 | %12 |\n")
        .arg(figure.number, figure.title, figure.programSide,
             valueText(samples.programMedian(), figure.unit), figure.baselineSide,
             valueText(samples.baselineMedian(), figure.unit))
        .arg(samples.ratio(), 0, 'f', 3)
        .arg(samples.pairedRatio(), 0, 'f', 3)
        .arg(cpuRatio)
        .arg(samples.program.size())
        .arg(targetText(figure), verdict(figure));
}

QString machineLines(const Machine& machine)
{
    // Each arg fills the lowest marker still open, so cpuModel takes %1, cores %2, the seven
    // strings %3 to %9 and loadAtEnd %10.
    return QStringLiteral("- CPU: %1, %2 cores\n"
                          "- OS: %3 (%4)\n"
                          "- qpdf: %5; Qt: %6\n"
                          "- Build: %7, %8\n"
                          "- Load average (1 minute) at start and end of the run: %9 and %10\n")
        .arg(machine.cpuModel)
        .arg(machine.cores)
        .arg(machine.operatingSystem, machine.kernel, machine.qpdfVersion, machine.qtVersion,
             machine.compiler, machine.buildType, machine.loadAtStart)
        .arg(machine.loadAtEnd);
}

// The program's own processor time beside that of the whole side (tool runs included):
// unlike wall time, it hardly moves with the load of the machine.
QString ownCpuNote(const Comparison& samples)
{
    const double own = samples.programOwnCpuMedian();
    const double all = samples.programCpuMedian();
    return QStringLiteral("Quirevane's own processor time (its process, without the tool's "
                          "runs): %1 of %2 (%3 %).")
        .arg(valueText(own, QStringLiteral("ms")), valueText(all, QStringLiteral("ms")))
        .arg(100.0 * own / all, 0, 'f', 1);
}

QString notes(const QVector<Figure>& figures)
{
    QString lines;
    for (const Figure& figure : figures) {
        QStringList parts;
        if (!figure.note.isEmpty())
            parts << figure.note;
        // The processor note needs both the program's own time and the whole side's time.
        if (figure.samples.hasOwnCpu() && figure.samples.hasCpu())
            parts << ownCpuNote(figure.samples);
        // A figure with neither a note nor processor times gets no line.
        if (!parts.isEmpty())
            lines += QStringLiteral("- %1: %2\n").arg(figure.number, parts.join(QLatin1Char(' ')));
    }
    return lines;
}

} // namespace

QString resultsMarkdown(const Machine& machine, const QVector<Figure>& figures, bool quick)
{
    QString text;
    text += QStringLiteral("Taken on %1%2.\n\n")
                .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                     quick ? QStringLiteral(" in quick mode (fewer rounds)") : QString());
    text += machineLines(machine) + QLatin1Char('\n');
    text += QStringLiteral("| # | Figure | Quirevane (median) | Baseline (median) | Ratio | "
                           "Paired ratio | CPU ratio | Rounds | Target | |\n"
                           "|---|---|---|---|---|---|---|---|---|---|\n");
    for (const Figure& figure : figures)
        text += tableRow(figure);
    text += QLatin1Char('\n') + notes(figures);
    return text;
}

bool writeIntoDocument(const QString& path, const QString& block)
{
    QFile existing(path);
    QString document;
    if (existing.open(QIODevice::ReadOnly))
        document = QString::fromUtf8(existing.readAll());
    existing.close();

    const QString begin = QString::fromLatin1(resultsBegin);
    const QString end = QString::fromLatin1(resultsEnd);
    // resultsMarkdown's text always ends in a newline, because the notes are empty or end in one,
    // so the end marker lands on its own line.
    const QString replacement = begin + QLatin1Char('\n') + block + end;
    const int from = document.indexOf(begin);
    // The end marker is searched for from the begin marker onward, so an end marker earlier in the
    // document is ignored. When begin is missing, the block is appended even if an end marker
    // exists. With begin at 100 and end at 500, the replaced length runs to the end marker's last
    // character.
    const int to = document.indexOf(end, from < 0 ? 0 : from);
    if (from >= 0 && to >= 0)
        document.replace(from, to + end.size() - from, replacement);
    else
        document += QLatin1Char('\n') + replacement + QLatin1Char('\n');

    QSaveFile file(path);
    // A failed open or a failed commit both return false, and in either case the old file stays as
    // it was.
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(document.toUtf8());
    return file.commit();
}

} // namespace bench
