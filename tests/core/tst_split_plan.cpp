// Split planning: the chunk ranges of both modes with the progress values reported after
// each run, and the names of the output files.
#include "pdf/split_job.h"

#include <QtTest>

namespace {

// "1-2:20|3-4:60|5-5:100,100" - each chunk's range and the values sent after its run.
QString describe(const SplitPlan& plan)
{
    // Each chunk becomes its range, a colon and its progress values joined by commas, and the
    // chunks are joined by '|' in plan order, so each expected string also checks the order of the
    // plan.
    QStringList chunks;
    for (const SplitChunk& chunk : plan) {
        QStringList values;
        // Values keep the order the chunk lists them in; in every expected row only the last chunk
        // carries two values, its own and a closing 100.
        for (int value : chunk.progressAfter)
            values << QString::number(value);
        chunks << chunk.range + QLatin1Char(':') + values.join(QLatin1Char(','));
    }
    return chunks.join(QLatin1Char('|'));
}

} // namespace

// Each test slot is paired with a _data slot whose rows QtTest runs one at a time: the split plan
// of both modes, the base and output names, and the numbered names used when an output name is
// already taken.
class SplitPlanTest : public QObject
{
    Q_OBJECT
private slots:
    void chunksAndProgress_data();
    void chunksAndProgress();
    void outputNames_data();
    void outputNames();
    void keepBothNames_data();
    void keepBothNames();
};

void SplitPlanTest::chunksAndProgress_data()
{
    // Every-N rows set pageCount and pagesPerFile and leave pages empty; specified rows set pages
    // and leave both numbers at 0.
    QTest::addColumn<bool>("everyN");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<int>("pagesPerFile");
    QTest::addColumn<QString>("pages");
    QTest::addColumn<QString>("expected");

    // Fills the columns a row does not use with fixed values, so each row gives only what its mode
    // reads.
    auto everyN = [](const char* name, int pageCount, int pagesPerFile, const char* expected) {
        QTest::newRow(name) << true << pageCount << pagesPerFile << QString()
                            << QString::fromLatin1(expected);
    };
    auto specified = [](const char* name, const char* pages, const char* expected) {
        QTest::newRow(name) << false << 0 << 0 << QString::fromLatin1(pages)
                            << QString::fromLatin1(expected);
    };
    // In every-N rows a chunk's value is its first page over the page count as a percentage, cut
    // to a whole number: for 12 by 5 the chunk starting at 11 gives 1100/12 = 91.6, reported as
    // 91.
    everyN("5 pages by 2: last chunk names both ends", 5, 2, "1-2:20|3-4:60|5-5:100,100");
    everyN("10 pages by 3", 10, 3, "1-3:10|4-6:40|7-9:70|10-10:100,100");
    // With one page per file the ranges are single numbers, yet a one-page last chunk of a larger
    // size keeps both ends, as 5-5 above.
    everyN("3 pages by 1: single page numbers", 3, 1, "1:33|2:66|3:100,100");
    everyN("5 pages by 5", 5, 5, "1-5:20,100");
    everyN("12 pages by 5: short last chunk", 12, 5, "1-5:8|6-10:50|11-12:91,100");
    // Here 29/100 and 57/100 are expected as 28 and 56, not the exact 29 and 57.
    everyN("100 pages by 28: 29/100 truncates to 28", 100, 28,
           "1-28:1|29-56:28|57-84:56|85-100:85,100");
    everyN("N equal to P", 6, 6, "1-6:16,100");
    everyN("one page by 1", 1, 1, "1:100,100");
    // Specified values count the items before the run: with three items, the runs give 0, 33 and
    // 66, then the closing 100.
    specified("1,3-5,7", "1,3-5,7", "1:0|3-5:33|7:66,100");
    specified("single page", "2", "2:0,100");
    // Items are split only at commas, and each item's text is passed through unchanged, without
    // checking or normalising it.
    specified("chained range kept whole", "1-2-3", "1-2-3:0,100");
    specified("leading zeros kept", "01-03", "01-03:0,100");
}

void SplitPlanTest::chunksAndProgress()
{
    QFETCH(bool, everyN);
    QFETCH(int, pageCount);
    QFETCH(int, pagesPerFile);
    QFETCH(QString, pages);
    QFETCH(QString, expected);

    // Only the fields splitPlan reads in the two modes are set; the others keep their default
    // values.
    SplitJob job;
    job.everyN = everyN;
    job.pageCount = pageCount;
    job.pagesPerFile = pagesPerFile;
    job.pages = pages;
    QCOMPARE(describe(splitPlan(job)), expected);
}

void SplitPlanTest::outputNames_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<QString>("outputPath");

    // The expected path is the folder, '/', the base name, '_', the range and ".pdf"; the base
    // name is the file name with its last four characters removed.
    QTest::newRow("usual") << "D:/out"
                           << "C:/docs/report.pdf"
                           << "3-4"
                           << "report"
                           << "D:/out/report_3-4.pdf";
    // The ending ".pdf" is always written in lower case, whatever the source's ending was.
    QTest::newRow("upper-case ending") << "/out"
                                       << "/in/Scan.PDF"
                                       << "1"
                                       << "Scan"
                                       << "/out/Scan_1.pdf";
    QTest::newRow("any last four characters dropped") << "/out"
                                                      << "/in/notes.text"
                                                      << "2"
                                                      << "notes."
                                                      << "/out/notes._2.pdf";
    // A file name of four characters or fewer leaves an empty base name, so the output name starts
    // with the underscore.
    QTest::newRow("four characters leave nothing") << "/out"
                                                   << "/in/a.pd"
                                                   << "1-2"
                                                   << ""
                                                   << "/out/_1-2.pdf";
    QTest::newRow("shorter than four") << "/out"
                                       << "/in/ab"
                                       << "1-2"
                                       << ""
                                       << "/out/_1-2.pdf";
    QTest::newRow("no folder in the path") << "/out"
                                           << "plan.pdf"
                                           << "01-03"
                                           << "plan"
                                           << "/out/plan_01-03.pdf";
    QTest::newRow("dots and blanks in folders") << "/out dir"
                                                << "/my.docs/annual report.pdf"
                                                << "1-2-3"
                                                << "annual report"
                                                << "/out dir/annual report_1-2-3.pdf";
    // The folder is used as written: a default folder with backslashes gives mixed paths.
    QTest::newRow("backslash folder") << "C:\\Users\\me\\Quirevane\\PDFSplitter"
                                      << "C:/docs/report.pdf"
                                      << "5-5"
                                      << "report"
                                      << "C:\\Users\\me\\Quirevane\\PDFSplitter/report_5-5.pdf";
#ifdef Q_OS_WIN
    // On Windows the backslash separates folders, so only "report" is left as the file name.
    QTest::newRow("backslash source") << "D:/out"
                                      << "C:\\docs\\report.pdf"
                                      << "1"
                                      << "report"
                                      << "D:/out/report_1.pdf";
#else
    // Elsewhere a backslash is an ordinary character of a file name.
    QTest::newRow("backslash in a name") << "/out"
                                         << "/in/a\\b.pdf"
                                         << "1"
                                         << "a\\b"
                                         << "/out/a\\b_1.pdf";
#endif
}

void SplitPlanTest::outputNames()
{
    QFETCH(QString, folder);
    QFETCH(QString, source);
    QFETCH(QString, range);
    QFETCH(QString, baseName);
    QFETCH(QString, outputPath);

    // The base name is checked on its own first, then the prefix and the range are checked
    // together as the full path.
    QCOMPARE(splitBaseName(source), baseName);
    QCOMPARE(splitOutputPath(splitOutputPrefix(folder, source), range), outputPath);
}

// The macro only needs the class declaration, so the slot bodies may come after it.
QTEST_GUILESS_MAIN(SplitPlanTest)
void SplitPlanTest::keepBothNames_data()
{
    // The counter goes in before the last ending, starts at 2 and climbs past every taken name;
    // the ending keeps its case.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("keepBoth");

    QTest::newRow("free name stays") << "/out/a_1.pdf" << QStringList{} << "/out/a_1.pdf";
    QTest::newRow("taken once") << "/out/a_1.pdf" << QStringList{"/out/a_1.pdf"}
                                << "/out/a_1 (2).pdf";
    QTest::newRow("counter climbs")
        << "/out/a_1.pdf" << QStringList{"/out/a_1.pdf", "/out/a_1 (2).pdf", "/out/a_1 (3).pdf"}
        << "/out/a_1 (4).pdf";
    QTest::newRow("ending in capitals")
        << "/out/A.PDF" << QStringList{"/out/A.PDF"} << "/out/A (2).PDF";
    QTest::newRow("no ending") << "/out/notes" << QStringList{"/out/notes"} << "/out/notes (2)";
    // A name that is only ".pdf" gets the counter after the whole name, like a name with no
    // ending.
    QTest::newRow("only the ending") << "/out/.pdf" << QStringList{"/out/.pdf"} << "/out/.pdf (2)";
}

void SplitPlanTest::keepBothNames()
{
    QFETCH(QString, path);
    QFETCH(QStringList, taken);
    QFETCH(QString, keepBoth);
    // The taken list stands in for the file system, so no file is created.
    const FileExists exists = [&taken](const QString& candidate) {
        return taken.contains(candidate);
    };
    QCOMPARE(keepBothPath(path, exists), keepBoth);
    // The existing outputs are named once each, in order.
    QCOMPARE(existingOutputs({path, "/out/free.pdf", path}, exists),
             taken.contains(path) ? QStringList{path} : QStringList{});
}

#include "tst_split_plan.moc"
