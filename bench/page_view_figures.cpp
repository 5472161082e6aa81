// Figure 8: the page window over a long typeset manual, plain and locked: the first
// screen of pictures, the event loop while scrolling to the last page, and the memory.
#include "child_process.h"
#include "figure_helpers.h"
#include "figures.h"
#include "support/fixture_pdf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>

namespace bench {

namespace {

// Used for the fixture, handed to the page window as its page count and named in the notes.
const int manualPages = 1600;
const int manualTextBytesPerPage = 3000;
const int manualFonts = 8;
// These targets are checked only in the notes, through targetWord.
const double firstScreenTargetMs = 1500;
const double lockedFirstScreenTargetMs = 2500;
const double longestGapTargetMs = 50;
const double memoryTargetMb = 150;
// Locks the copy and is also written to the password file used by the baseline's decrypt run.
const char* const manualPassword = "bench-secret";

// What one opening of the window printed.
struct Opening
{
    // Fields of the seven printed values, in the order open reads them.
    double firstScreenMs = 0;
    int pagesInView = 0;
    int pictureSize = 0;
    double longestGapMs = 0;
    double lastPageMs = 0;
    // Processor time of the scroll: the window's thread, the renderer's runs.
    double windowCpuMs = 0;
    double rendererCpuMs = 0;
    // Taken from the child run, not from the printed line.
    long peakRssKb = 0;
};

class PageViewRuns
{
public:
    // m_setup is a reference, so the Setup must outlive this object. The page window and the empty
    // window share one set of options, so their memory is measured the same way.
    explicit PageViewRuns(const Setup& setup)
        : m_setup(setup), m_options(windowProgramOptions(setup))
    {
    }

    Opening open(const QString& file, const QString& password) const
    {
        // The page window program, the tool, the file and the page count; the password is appended
        // only for a locked file.
        std::vector<std::string> argv{local(m_setup.pageView), local(m_setup.qpdf), local(file),
                                      std::to_string(manualPages)};
        if (!password.isEmpty())
            argv.push_back(local(password));
        const ChildRun run = runOrFail(argv, m_options);
        // Expects exactly seven fields; open reads them by index.
        const QStringList printed = printedFields(run, 7, QStringLiteral("the page window"));
        Opening opening;
        opening.firstScreenMs = printed.at(0).toDouble();
        opening.pagesInView = printed.at(1).toInt();
        opening.pictureSize = printed.at(2).toInt();
        opening.longestGapMs = printed.at(3).toDouble();
        opening.lastPageMs = printed.at(4).toDouble();
        opening.windowCpuMs = printed.at(5).toDouble();
        opening.rendererCpuMs = printed.at(6).toDouble();
        opening.peakRssKb = run.peakRssKb;
        return opening;
    }

    // The least a program does to show those pages: one renderer run, the PNG images to a
    // pipe.
    Sample bareRender(const QString& file, const Opening& shape) const
    {
        ChildOptions options;
        options.captureOutput = true;
        // Renders pages 1 to pagesInView at the picture size of the window's first screen, so both
        // sides draw the same pictures; the images are captured rather than written to files.
        const ChildRun run = runOrFail({"/usr/bin/pdftoppm", "-png", "-f", "1", "-l",
                                        std::to_string(shape.pagesInView), "-scale-to",
                                        std::to_string(shape.pictureSize), local(file)},
                                       options);
        // ownCpuMs stays at -1: not measured for the baseline.
        return Sample{run.wallMs, run.cpuMs};
    }

    // For a locked file, first the tool writes those pages decrypted.
    Sample bareDecryptAndRender(const QString& locked, const QString& passwordFile,
                                const QString& decrypted, const Opening& shape) const
    {
        // The locked file is the main input here ("." in the page list), so the password
        // file applies to it; without --decrypt the copy would be encrypted again.
        const ChildRun decrypt =
            runOrFail({local(m_setup.qpdf), "--decrypt", "--password-file=" + local(passwordFile),
                       local(locked), "--pages", ".", "1-" + std::to_string(shape.pagesInView),
                       "--", local(decrypted)},
                      {});
        const Sample render = bareRender(decrypted, shape);
        // The baseline pays for both steps, so wall and CPU times are the sums of the two runs.
        return Sample{decrypt.wallMs + render.value, decrypt.cpuMs + render.cpuMs};
    }

    long emptyWindowPeakKb() const
    {
        // The peak resident memory of an empty Qt window is the memory figure's baseline.
        return runOrFail({local(m_setup.firstFrameEmpty)}, m_options).peakRssKb;
    }

private:
    const Setup& m_setup;
    ChildOptions m_options;
};

QString openingNote(const std::vector<Opening>& openings, double targetMs, double medianMs)
{
    // The gap is the worst over all openings, not a median, since the target is a limit for any
    // scroll.
    double longestGap = 0;
    std::vector<double> lastPage;
    std::vector<double> windowCpu;
    std::vector<double> rendererCpu;
    for (const Opening& opening : openings) {
        longestGap = std::max(longestGap, opening.longestGapMs);
        lastPage.push_back(opening.lastPageMs);
        windowCpu.push_back(opening.windowCpuMs);
        rendererCpu.push_back(opening.rendererCpuMs);
    }
    // The page count and picture size are the same in each opening, so the first stands for all;
    // openings must not be empty.
    const Opening& shape = openings.front();
    return QStringLiteral("%1 pages in view at %2 px. First screen %3 ms (target ≤ %4 ms: %5). "
                          "Longest time the event loop went without a turn while scrolling to "
                          "page %L6: %7 ms (target < %8 ms: %9); the last page drawn %10 ms "
                          "after the scroll ended. Processor time of the scroll (medians): "
                          "%11 ms on the window's thread, %12 ms in the renderer's runs.")
        .arg(shape.pagesInView)
        .arg(shape.pictureSize)
        .arg(medianMs, 0, 'f', 0)
        .arg(targetMs, 0, 'f', 0)
        .arg(targetWord(medianMs <= targetMs))
        .arg(manualPages)
        .arg(longestGap, 0, 'f', 0)
        .arg(longestGapTargetMs, 0, 'f', 0)
        .arg(targetWord(longestGap < longestGapTargetMs))
        .arg(median(lastPage), 0, 'f', 0)
        .arg(median(windowCpu), 0, 'f', 0)
        .arg(median(rendererCpu), 0, 'f', 0);
}

} // namespace

QVector<Figure> pageViewFigures(const Setup& setup)
{
    const QString folder = subFolder(setup, QStringLiteral("pageview"));
    const QString manual = QDir(folder).filePath(QStringLiteral("manual.pdf"));
    const QString locked = QDir(folder).filePath(QStringLiteral("locked manual.pdf"));
    const QString passwordFile = QDir(folder).filePath(QStringLiteral("password"));
    const QString decrypted = QDir(folder).filePath(QStringLiteral("decrypted.pdf"));
    FixturePdf::Extras typeset;
    typeset.textBytesPerPage = manualTextBytesPerPage;
    typeset.embeddedFonts = manualFonts;
    typeset.objectStreams = true;
    QFile passwordText(passwordFile);
    // Any failed step, whether the manual, its locked copy or the password file, ends the figure
    // through fail before anything is measured.
    if (!FixturePdf::writeMarkedPdf(manual, manualPages, QStringLiteral("manual"), typeset) ||
        !FixturePdf::writeUserPasswordCopy(manual, locked, QLatin1String(manualPassword)) ||
        !passwordText.open(QIODevice::WriteOnly) || passwordText.write(manualPassword) < 0)
        fail(QStringLiteral("cannot write the manuals in %1").arg(folder));
    // Closing flushes the password to disk before the decrypt runs read it.
    passwordText.close();

    const PageViewRuns runs(setup);
    const int roundCount = rounds(setup, 5, 2);
    // One opening tells the shape of the first screen (and fills the caches).
    const Opening shape = runs.open(manual, QString());

    Figure plain;
    std::vector<Opening> plainOpenings;
    Figure memory;
    interleave(
        roundCount,
        [&] {
            plainOpenings.push_back(runs.open(manual, QString()));
            // The memory figure is sampled in the same rounds, with only the value set, so its CPU
            // times count as not measured.
            memory.samples.program.push_back({double(plainOpenings.back().peakRssKb)});
            // The process's processor time covers the scroll too: not comparable.
            return Sample{plainOpenings.back().firstScreenMs};
        },
        [&] {
            // The empty window's memory is taken on the baseline side, so it alternates with the
            // program's like the timings.
            memory.samples.baseline.push_back({double(runs.emptyWindowPeakKb())});
            return runs.bareRender(manual, shape);
        },
        &plain.samples, WarmUp::No);
    plain.number = QStringLiteral("8a");
    plain.title =
        QStringLiteral("Page window: first screen of a %L1-page typeset manual").arg(manualPages);
    plain.programSide =
        QStringLiteral("the window opening until every page in view is drawn, then the scroll "
                       "to the last page");
    plain.baselineSide = QStringLiteral("one bare `pdftoppm` run drawing the same pages");
    plain.unit = QStringLiteral("ms");
    // The note pairs the median first screen with the scroll figures gathered during these
    // openings.
    plain.note = openingNote(plainOpenings, firstScreenTargetMs, plain.samples.programMedian());

    Figure lockedFigure;
    std::vector<Opening> lockedOpenings;
    interleave(
        roundCount,
        [&] {
            lockedOpenings.push_back(runs.open(locked, QLatin1String(manualPassword)));
            return Sample{lockedOpenings.back().firstScreenMs};
        },
        [&] { return runs.bareDecryptAndRender(locked, passwordFile, decrypted, shape); },
        &lockedFigure.samples, WarmUp::No);
    lockedFigure.number = QStringLiteral("8b");
    lockedFigure.title =
        QStringLiteral("Page window: first screen of the same manual, locked with a password");
    lockedFigure.programSide = plain.programSide;
    lockedFigure.baselineSide = QStringLiteral(
        "bare `qpdf --decrypt` writing those pages to a file, then bare `pdftoppm` on it");
    lockedFigure.unit = QStringLiteral("ms");
    lockedFigure.note = openingNote(lockedOpenings, lockedFirstScreenTargetMs,
                                    lockedFigure.samples.programMedian());

    memory.number = QStringLiteral("8c");
    memory.title =
        QStringLiteral("Page window: peak memory, %L1 pages scrolled through").arg(manualPages);
    memory.programSide = QStringLiteral("the program with the window, opened and scrolled to "
                                        "the end (8a)");
    memory.baselineSide = QStringLiteral("an empty Qt window");
    memory.unit = QStringLiteral("MB");
    // Samples are in kilobytes; e.g. 153600 KB / 1024 = 150 MB, which still meets a target of ≤
    // 150.
    const double peakMb = memory.samples.programMedian() / 1024;
    memory.note = QStringLiteral("Peak %1 MB (target ≤ %2 MB: %3); the renderer's runs are "
                                 "separate processes, the largest of them counted when larger.")
                      .arg(peakMb, 0, 'f', 0)
                      .arg(memoryTargetMb, 0, 'f', 0)
                      .arg(targetWord(peakMb <= memoryTargetMb));
    // The figures are returned in the order 8a, 8b, 8c.
    return {plain, lockedFigure, memory};
}

} // namespace bench
