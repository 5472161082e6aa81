// The PDF tool adapter against the real tool, on fixture files made here: page counts and
// the protection test for readable, protected, damaged and missing files, and split and
// merge runs whose outputs are checked page by page.
#include "pdf/pdf_tool.h"
#include "support/fixture_pdf.h"

#include <QtTest>

namespace {
// Page count of the main fixture. The expected texts below are written out to match it: "12",
// markers A-1 to A-12, and the range "13" as one page too many.
const int readablePages = 12;
} // namespace

// Each slot calls the adapter on files that initTestCase makes once in the shared temporary
// folder. So every slot depends on that set-up having passed.
class PdfToolRealTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void pageCountQuery_data();
    void pageCountQuery();
    void readableFileQueryIsOneOutputLine();
    void splitCopiesTheChosenPagesInOrder_data();
    void splitCopiesTheChosenPagesInOrder();
    void mergeJoinsTheChosenPagesFileAfterFile();
    void failedJobLeavesNoOutput_data();
    void failedJobLeavesNoOutput();

private:
    // Data rows carry bare file names. Each slot resolves them here against the temporary folder.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Removed with everything in it when the test object is destroyed, so the fixtures never
    // outlive the run.
    QTemporaryDir m_dir;
    // Built with the object, before initTestCase runs, so every slot talks to the same real tool.
    PdfTool m_tool{FixturePdf::realToolPath()};
    QString m_readable;
    QString m_unusualName;
};

// Checks the fixture helpers' own results (markers, protection kind) before any slot judges the
// adapter. A broken fixture then fails here, not as an adapter fault further down.
void PdfToolRealTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_readable = path("readable.pdf");
    QVERIFY(FixturePdf::writeMarkedPdf(m_readable, readablePages, "A"));
    QVERIFY(FixturePdf::writeUserPasswordCopy(m_readable, path("user-password.pdf")));
    QVERIFY(FixturePdf::writeOwnerPasswordOnlyCopy(m_readable, path("owner-password.pdf")));
    QVERIFY(FixturePdf::writeMarkedPdf(path("no-pages.pdf"), 0, "Z"));
    QCOMPARE(FixturePdf::readPageMarkers(m_readable), FixturePdf::markers("A", 1, 12));
    QCOMPARE(FixturePdf::readPageMarkers(path("no-pages.pdf")), QStringList());
    using FixturePdf::Protection;
    QCOMPARE(FixturePdf::protectionOf(m_readable), Protection::None);
    QCOMPARE(FixturePdf::protectionOf(path("user-password.pdf")), Protection::UserPassword);
    QCOMPARE(FixturePdf::protectionOf(path("owner-password.pdf")), Protection::OwnerPasswordOnly);

    QVERIFY(QDir(m_dir.path()).mkpath("folder with blanks"));
    // The name holds blanks, non-ASCII letters, an en dash and Cyrillic, so the adapter must hand
    // the path to the tool intact.
    m_unusualName = path(QStringLiteral("folder with blanks/Über fünf – файл 3.pdf"));
    QVERIFY(FixturePdf::writeMarkedPdf(m_unusualName, 3, "U"));

    // Plain text under a .pdf suffix, so the suffix alone must not make a file readable.
    QFile notPdf(path("not-a-pdf.pdf"));
    QVERIFY(notPdf.open(QIODevice::WriteOnly));
    notPdf.write("These are the minutes of the meeting, not a PDF.\n");
    notPdf.close();

    // Cut inside the page tree: the catalog survives but the tool finds no pages.
    QFile whole(m_readable);
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QFile truncated(path("truncated.pdf"));
    QVERIFY(truncated.open(QIODevice::WriteOnly));
    // Keeps the bytes up to the first three letters of the /Kids name. For example, with "/Kids"
    // at offset 500, left(503) ends the file in "/Ki".
    truncated.write(bytes.left(bytes.indexOf("/Kids") + 3));
}

void PdfToolRealTest::pageCountQuery_data()
{
    QTest::addColumn<QString>("file");
    // Empty when the page count text must be no number.
    QTest::addColumn<QString>("pageCount");

    QTest::newRow("readable") << "readable.pdf"
                              << "12";
    // A file with only an owner password opens without one, so it still gives its count.
    QTest::newRow("owner password only") << "owner-password.pdf"
                                         << "12";
    QTest::newRow("no pages") << "no-pages.pdf"
                              << "0";
    QTest::newRow("blanks and non-ASCII letters")
        << QStringLiteral("folder with blanks/Über fünf – файл 3.pdf") << "3";
    QTest::newRow("user password") << "user-password.pdf"
                                   << "";
    QTest::newRow("not a PDF") << "not-a-pdf.pdf"
                               << "";
    QTest::newRow("truncated") << "truncated.pdf"
                               << "";
    QTest::newRow("missing") << "missing.pdf"
                             << "";
}

// getPageCount must equal pageCountText applied to the raw query text, so it is those two steps in
// one. isEncryption is expected true for every row without a count: the not-a-PDF, truncated and
// missing files as well as the user-password one.
void PdfToolRealTest::pageCountQuery()
{
    QFETCH(QString, file);
    QFETCH(QString, pageCount);

    const QueryResult result = m_tool.pageCountQuery(path(file));
    // Even for a missing file the tool starts; the failure shows in its output, not in the start.
    QVERIFY(result.started);
    const QString countText = m_tool.getPageCount(path(file));
    QCOMPARE(countText, PdfTool::pageCountText(result.text));
    const bool readable = !pageCount.isEmpty();
    QCOMPARE(m_tool.isEncryption(path(file)), !readable);
    if (readable) {
        QCOMPARE(countText, pageCount);
    } else {
        // The tool's error line takes the place of the number.
        QVERIFY2(!countText.isEmpty(), qPrintable(result.text));
        QVERIFY(!PdfTool::isPageCount(countText));
    }
}

// Both run paths give the raw text with its trailing newline, "12\n". pageCountText must strip
// that newline for pageCountQuery to see "12".
void PdfToolRealTest::readableFileQueryIsOneOutputLine()
{
    QCOMPARE(m_tool.queryRun(pageCountArguments(m_tool.toolPath(), m_readable)).text,
             QStringLiteral("12\n"));
    QCOMPARE(m_tool.process(pageCountArguments(m_tool.toolPath(), m_readable)),
             QStringLiteral("12\n"));
}

void PdfToolRealTest::splitCopiesTheChosenPagesInOrder_data()
{
    QTest::addColumn<QString>("range");
    QTest::addColumn<QStringList>("expectedMarkers");

    using FixturePdf::markers;
    // "z" stands for the last page, so "1-z" on the 12-page file gives A-1 to A-12.
    QTest::newRow("all pages") << "1-z" << markers("A", 1, 12);
    QTest::newRow("list and ranges")
        << "2,5-7,12" << QStringList{"A-2", "A-5", "A-6", "A-7", "A-12"};
    QTest::newRow("leading zeros") << "01-03" << markers("A", 1, 3);
}

void PdfToolRealTest::splitCopiesTheChosenPagesInOrder()
{
    QFETCH(QString, range);
    QFETCH(QStringList, expectedMarkers);

    // The output is named after the data tag, so each row writes its own file, for example "split
    // list and ranges.pdf", blanks included.
    const QString output = path(QStringLiteral("split %1.pdf").arg(QTest::currentDataTag()));
    const JobResult result = m_tool.splitPDF(m_readable, output, range);
    QVERIFY2(result.succeeded, qPrintable(result.firstError));
    QVERIFY(result.started);
    // The tool's count of the output must match the expected pages. For "2,5-7,12" that is 1+3+1 =
    // 5.
    QCOMPARE(m_tool.getPageCount(output), QString::number(expectedMarkers.size()));
    QString error;
    QCOMPARE(FixturePdf::readPageMarkers(output, &error), expectedMarkers);
}

// The order follows the list. Pages 11-12 of A, all 3 of U, 1 and 3 of B, then A's page 2 again
// give 8 pages, with one source used twice.
void PdfToolRealTest::mergeJoinsTheChosenPagesFileAfterFile()
{
    const QString second = path("second.pdf");
    QVERIFY(FixturePdf::writeMarkedPdf(second, 4, "B"));
    const MergeList sources{
        {m_readable, "11-12"}, {m_unusualName, "1-z"}, {second, "1,3"}, {m_readable, "2"}};
    const QString output = path(QStringLiteral("merged – Ergebnis.pdf"));

    const JobResult result = m_tool.mergePDF(sources, output);
    QVERIFY2(result.succeeded, qPrintable(result.firstError));
    const QStringList expected{"A-11", "A-12", "U-1", "U-2", "U-3", "B-1", "B-3", "A-2"};
    QCOMPARE(m_tool.getPageCount(output), QString::number(expected.size()));
    QString error;
    QCOMPARE(FixturePdf::readPageMarkers(output, &error), expected);
}

void PdfToolRealTest::failedJobLeavesNoOutput_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("output");

    QTest::newRow("user password") << "user-password.pdf"
                                   << "1-z"
                                   << "out-protected.pdf";
    // One page past the 12 the file has.
    QTest::newRow("page beyond the count") << "readable.pdf"
                                           << "13"
                                           << "out-beyond.pdf";
    QTest::newRow("not a PDF") << "not-a-pdf.pdf"
                               << "1-z"
                               << "out-not-pdf.pdf";
    // The page-range checks let a dash chain pass; this tool version refuses it.
    QTest::newRow("dash chain") << "readable.pdf"
                                << "1-2-3"
                                << "out-dash-chain.pdf";
    // The tool cannot write into a folder that does not exist, so the output must not appear
    // anywhere.
    QTest::newRow("missing output folder") << "readable.pdf"
                                           << "1-z"
                                           << "no-such-folder/out.pdf";
}

// Every row starts the tool, yet must report failure with a first error line and leave no output
// file, not even a partial one.
void PdfToolRealTest::failedJobLeavesNoOutput()
{
    QFETCH(QString, source);
    QFETCH(QString, range);
    QFETCH(QString, output);

    const JobResult result = m_tool.splitPDF(path(source), path(output), range);
    QVERIFY(result.started);
    QVERIFY(!result.succeeded);
    QVERIFY(!result.firstError.isEmpty());
    QVERIFY(!QFileInfo::exists(path(output)));
}

// Runs the slots with a core application only, no display needed.
QTEST_GUILESS_MAIN(PdfToolRealTest)
#include "tst_pdf_tool_real.moc"
