// quirevane_bench: measures the program side by side with the bare tool runs it wraps
// (figures 1 to 3), its start-up against an empty Qt window (4) and the cost of a long
// merge list (5), and writes the results into docs/performance.md.
//
// Usage: quirevane_bench [--quick] [--only 1,2,...] [--output docs/performance.md]
//   --quick   fewer rounds (also when QUIREVANE_BENCH_QUICK=1), for a first look
//   --only    the figures to measure, by number
//   --output  the document whose results section is replaced; without it the results
//             are only printed
#include "figures.h"
#include "machine.h"
#include "report.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

struct Options
{
    bool quick = false;
    QStringList only;
    QString output;
};

bool parseOptions(const QStringList& arguments, Options* options)
{
    options->quick = qEnvironmentVariable("QUIREVANE_BENCH_QUICK") == QLatin1String("1");
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        const bool hasValue = i + 1 < arguments.size();
        if (argument == QLatin1String("--quick"))
            options->quick = true;
        else if (argument == QLatin1String("--only") && hasValue)
            options->only = arguments.at(++i).split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (argument == QLatin1String("--output") && hasValue)
            options->output = arguments.at(++i);
        else
            return false;
    }
    return true;
}

QString toolPath()
{
    const QString chosen = qEnvironmentVariable("QUIREVANE_BENCH_QPDF");
    return chosen.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("qpdf")) : chosen;
}

void say(const QString& line)
{
    std::fprintf(stderr, "%s\n", qPrintable(line));
}

QString samplesText(const std::vector<bench::Sample>& samples)
{
    QStringList values;
    for (const bench::Sample& sample : samples)
        values << QString::number(sample.value, 'f', 1);
    return values.join(QLatin1Char(' '));
}

// Every sample on standard error, in round order, to judge how steady the machine was.
void showSamples(const QVector<bench::Figure>& figures)
{
    for (const bench::Figure& figure : figures)
        say(QStringLiteral("  %1 Quirevane: %2\n  %1 baseline:  %3")
                .arg(figure.number, samplesText(figure.samples.program),
                     samplesText(figure.samples.baseline)));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    if (!parseOptions(app.arguments(), &options)) {
        say(QStringLiteral("usage: quirevane_bench [--quick] [--only 1,2,...] [--output FILE]"));
        return 2;
    }
    QTemporaryDir work;
    // QUIREVANE_BENCH_KEEP=1 keeps the fixtures and outputs for a look afterwards.
    if (qEnvironmentVariableIsSet("QUIREVANE_BENCH_KEEP")) {
        work.setAutoRemove(false);
        say(QStringLiteral("keeping %1").arg(work.path()));
    }
    bench::Setup setup;
    setup.qpdf = toolPath();
    setup.firstFrameWindow = QStringLiteral(QUIREVANE_BENCH_FIRST_FRAME_WINDOW);
    setup.firstFrameEmpty = QStringLiteral(QUIREVANE_BENCH_FIRST_FRAME_EMPTY);
    setup.mergeListRows = QStringLiteral(QUIREVANE_BENCH_MERGE_LIST_ROWS);
    setup.workFolder = work.path();
    setup.quick = options.quick;
    if (setup.qpdf.isEmpty() || !work.isValid()) {
        say(QStringLiteral("quirevane_bench: needs qpdf on the PATH and a temporary folder"));
        return 1;
    }

    using Measure = std::function<QVector<bench::Figure>(const bench::Setup&)>;
    const QVector<QPair<QString, Measure>> measures = {
        {QStringLiteral("1"), bench::queryFigure},
        {QStringLiteral("2"), bench::splitFigure},
        {QStringLiteral("3"), bench::mergeFigure},
        {QStringLiteral("4"), bench::startUpFigures},
        {QStringLiteral("5"), bench::mergeListFigures},
        {QStringLiteral("6"), bench::bookmarkFigures},
        {QStringLiteral("7"), bench::bookmarkSplitFigures}};

    bench::Machine machine = bench::describeMachine(setup.qpdf);
    QVector<bench::Figure> figures;
    try {
        for (const auto& measure : measures) {
            if (!options.only.isEmpty() && !options.only.contains(measure.first))
                continue;
            say(QStringLiteral("figure %1 ...").arg(measure.first));
            const QVector<bench::Figure> measured = measure.second(setup);
            showSamples(measured);
            figures += measured;
        }
    } catch (const std::exception& error) {
        say(QStringLiteral("quirevane_bench: %1").arg(QString::fromLocal8Bit(error.what())));
        return 1;
    }
    machine.loadAtEnd = bench::loadAverage();

    const QString block = bench::resultsMarkdown(machine, figures, options.quick);
    std::printf("%s", qPrintable(block));
    if (!options.output.isEmpty() && !bench::writeIntoDocument(options.output, block)) {
        say(QStringLiteral("quirevane_bench: cannot write %1").arg(options.output));
        return 1;
    }
    return 0;
}
