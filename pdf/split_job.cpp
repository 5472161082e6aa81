#include "pdf/split_job.h"

#include "pdf/job_reporter.h"
#include "pdf/pdf_tool.h"

#include <QStringList>

namespace {

const int complete = 100;

// Truncation of (done / total) * 100 in double precision, in that order: the chunk that
// starts at page 29 of 100 reports 28, as 0.29 * 100 is a little below 29.
int percent(long long done, long long total)
{
    return static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 100.0);
}

// A single page is written alone only when every chunk holds one page; otherwise both
// ends are named, also for a last chunk of one page ("5-5").
QString everyNRange(long long first, long long last, int pagesPerFile)
{
    if (pagesPerFile == 1)
        return QString::number(first);
    return QString::number(first) + QLatin1Char('-') + QString::number(last);
}

} // namespace

SplitPlan everyNPlan(int pageCount, int pagesPerFile)
{
    SplitPlan plan;
    if (pagesPerFile < 1 || pageCount < 1)
        return plan;
    // 64-bit steps, so the page after the last chunk cannot overflow for any int input.
    for (long long first = 1; first <= pageCount; first += pagesPerFile) {
        const long long fullLast = first + pagesPerFile - 1;
        const bool isLast = fullLast >= pageCount;
        SplitChunk chunk;
        chunk.range = everyNRange(first, isLast ? pageCount : fullLast, pagesPerFile);
        chunk.progressAfter.append(percent(first, pageCount));
        if (isLast)
            chunk.progressAfter.append(complete);
        plan.append(chunk);
    }
    return plan;
}

SplitPlan specifiedPlan(const QString& pages)
{
    const QStringList items = pages.split(QLatin1Char(','));
    SplitPlan plan;
    for (int i = 0; i < items.size(); ++i)
        plan.append({items.at(i), {percent(i, items.size())}});
    plan.last().progressAfter.append(complete);
    return plan;
}

SplitPlan splitPlan(const SplitJob& job)
{
    return job.everyN ? everyNPlan(job.pageCount, job.pagesPerFile) : specifiedPlan(job.pages);
}

QString splitBaseName(const QString& sourcePath)
{
    int lastSeparator = sourcePath.lastIndexOf(QLatin1Char('/'));
#ifdef Q_OS_WIN
    lastSeparator = qMax(lastSeparator, sourcePath.lastIndexOf(QLatin1Char('\\')));
#endif
    QString baseName = sourcePath.mid(lastSeparator + 1);
    baseName.chop(4);
    return baseName;
}

QString splitOutputPrefix(const QString& outputFolder, const QString& sourcePath)
{
    return outputFolder + QLatin1Char('/') + splitBaseName(sourcePath);
}

QString splitOutputPath(const QString& outputPrefix, const QString& range)
{
    return outputPrefix + QLatin1Char('_') + range + QStringLiteral(".pdf");
}

void threadSplit(const SplitJob& job, const PdfTool& tool, JobReporter& reporter)
{
    emit reporter.signalBtnIsEnable(false);
    const SplitPlan plan = splitPlan(job);
    // The window starts only jobs with at least one chunk; should one slip through, it
    // still ends at 100 so that the working controls come back.
    if (plan.isEmpty()) {
        emit reporter.splitFinished(0, QString(), QString());
        emit reporter.splitThread(complete);
        return;
    }
    int failedRuns = 0;
    QString firstError;
    QString firstErrorOutput;
    for (int i = 0; i < plan.size(); ++i) {
        const SplitChunk& chunk = plan.at(i);
        const QString outputPath = splitOutputPath(job.outputPrefix, chunk.range);
        const JobResult result = tool.splitPDF(job.sourcePath, outputPath, chunk.range);
        // The summary quotes the first failure; its details are that run's report.
        if (!result.succeeded && failedRuns++ == 0) {
            firstError = result.firstError;
            firstErrorOutput = result.errorOutput;
        }
        // The summary goes out before the final progress, so the window has it at hand
        // when the job ends at 100.
        if (i == plan.size() - 1)
            emit reporter.splitFinished(failedRuns, firstError, firstErrorOutput);
        for (int value : chunk.progressAfter)
            emit reporter.splitThread(value);
    }
}
