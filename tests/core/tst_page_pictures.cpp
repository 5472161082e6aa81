// The page view's core: the range text a set of chosen pages means and the pages a typed
// text chooses, page labels read from the tool's answer, the splitting of the renderer's
// stream of PNG images, and the real renderer on fixtures, a locked one included.
#include "pdf/common.h"
#include "pdf/page_render.h"
#include "pdf/page_selection.h"
#include "pdf/pdf_tool.h"
#include "support/fixture_pdf.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

// Lets QVector<int> serve as a column type in the data tables and in QFETCH.
Q_DECLARE_METATYPE(QVector<int>)

namespace {

// Encodes a solid-colour image as PNG bytes. Different colours and sizes give different byte
// strings, which the splitting test relies on to tell images apart.
QByteArray pngOf(const QColor& colour, int width = 4, int height = 6)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Share of the picture's pixels that are not (nearly) white.
double inkedShare(const QImage& image)
{
    // Counts pixels whose grey value, on a 0 to 255 scale, is below 200, then divides by the pixel
    // count, giving a share between 0 and 1.
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 200)
                ++inked;
    return double(inked) / (image.width() * image.height());
}

// What one render run left: ran is render's own result, error its message, and images the decoded
// pictures keyed by page number.
struct Rendered
{
    bool ran = false;
    QString error;
    QMap<int, QImage> images;
};

Rendered renderAll(PageRenderer& renderer, const PageRenderRequest& request)
{
    // Runs a render that is never cancelled and decodes each delivered PNG; a page delivered twice
    // fails the test.
    Rendered rendered;
    rendered.ran = renderer.render(
        request, [] { return false; },
        [&](int page, const QByteArray& png) {
            QVERIFY2(!rendered.images.contains(page), "a page came twice");
            rendered.images.insert(page, QImage::fromData(png, "PNG"));
        },
        &rendered.error);
    return rendered;
}

} // namespace

class PagePicturesTest : public QObject
{
    Q_OBJECT
private slots:
    void rangeTextOfChosenPages_data();
    void rangeTextOfChosenPages();
    void typedSelection_data();
    void typedSelection();
    void everyChosenSetReadsBack();
    void labels_data();
    void labels();
    void captions_data();
    void captions();
    void pngStreamSplitting();
    void labelsOfARealFile();
    void realRendererDrawsPages();
    void realRendererDrawsALockedFile();
    void missingRendererIsReported();
    void cancelledRunEndsEarly();
};

void PagePicturesTest::rangeTextOfChosenPages_data()
{
    QTest::addColumn<QVector<int>>("pages");
    QTest::addColumn<QString>("text");

    // No pages give empty text.
    QTest::newRow("nothing") << QVector<int>{} << "";
    QTest::newRow("one page") << QVector<int>{4} << "4";
    QTest::newRow("two apart") << QVector<int>{1, 3} << "1,3";
    QTest::newRow("a pair is a run") << QVector<int>{3, 4} << "3-4";
    QTest::newRow("runs and singles") << QVector<int>{1, 3, 4, 5, 7} << "1,3-5,7";
    // Pages are sorted and repeats dropped, then every run of two or more consecutive pages is
    // written as first-last. Traced: 7,5,1,4,3,5 sorts to 1,3,4,5,5,7, the second 5 goes, and 3 to
    // 5 is a run, giving 1,3-5,7.
    QTest::newRow("any order, repeats") << QVector<int>{7, 5, 1, 4, 3, 5} << "1,3-5,7";
    QTest::newRow("run at the end") << QVector<int>{1, 9, 10, 11, 12} << "1,9-12";
    QTest::newRow("large numbers") << QVector<int>{1610, 1611} << "1610-1611";
}

void PagePicturesTest::rangeTextOfChosenPages()
{
    QFETCH(QVector<int>, pages);
    QFETCH(QString, text);
    QCOMPARE(rangeTextOfPages(pages), text);
    // What the view writes is what the dialog accepts.
    if (!text.isEmpty())
        QVERIFY(checkInput(text));
}

void PagePicturesTest::typedSelection_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<QVector<int>>("pages");
    QTest::addColumn<QString>("refusal");

    // A refusal is either the text held in invalid or one naming the page count. An empty or blank
    // text is no refusal and chooses nothing.
    const QString invalid = QStringLiteral("Invalid input");
    QTest::newRow("empty") << "" << 9 << QVector<int>{} << "";
    QTest::newRow("blanks only") << "  " << 9 << QVector<int>{} << "";
    QTest::newRow("single page") << "4" << 9 << QVector<int>{4} << "";
    QTest::newRow("runs and singles") << "1,3-5,7" << 9 << QVector<int>{1, 3, 4, 5, 7} << "";
    QTest::newRow("blanks anywhere") << " 1 , 3 - 5" << 9 << QVector<int>{1, 3, 4, 5} << "";
    QTest::newRow("last page") << "8-9" << 9 << QVector<int>{8, 9} << "";
    // A range past the last page is refused whole, not cut down to 8-9.
    QTest::newRow("beyond the last page")
        << "8-10" << 9 << QVector<int>{} << "Page index out of max page range: 9";
    // Twenty digits are read as out of range rather than wrapped to a small page number.
    QTest::newRow("far beyond") << "99999999999999999999" << 9 << QVector<int>{}
                                << "Page index out of max page range: 9";
    // 20,3 both falls and passes 9, and the order refusal is the one given.
    QTest::newRow("malformed and too large") << "20,3" << 9 << QVector<int>{} << invalid;
    QTest::newRow("falling") << "5-3" << 9 << QVector<int>{} << invalid;
    QTest::newRow("letter") << "1-z" << 9 << QVector<int>{} << invalid;
    QTest::newRow("trailing comma") << "1," << 9 << QVector<int>{} << invalid;
    QTest::newRow("page zero") << "0" << 9 << QVector<int>{} << invalid;
    // Refused here, although checkInput alone accepts 1-2-3.
    QTest::newRow("dash chain") << "1-2-3" << 9 << QVector<int>{} << invalid;
}

void PagePicturesTest::typedSelection()
{
    QFETCH(QString, typed);
    QFETCH(int, pageCount);
    QFETCH(QVector<int>, pages);
    QFETCH(QString, refusal);
    const PageSelectionReading reading = readPageSelection(typed, pageCount);
    QCOMPARE(reading.pages, pages);
    QCOMPARE(reading.refusal, refusal);
}

// Every choice of pages of a short file is read back from its text as the same pages.
void PagePicturesTest::everyChosenSetReadsBack()
{
    const int pageCount = 7;
    // Each mask from 1 to 127 is one non-empty set of the 7 pages, bit page-1 marking a page. Mask
    // 13, binary 1101, chooses 1,3,4, which is written as 1,3-4 and read back as 1,3,4.
    for (int mask = 1; mask < (1 << pageCount); ++mask) {
        QVector<int> pages;
        for (int page = 1; page <= pageCount; ++page)
            if (mask & (1 << (page - 1)))
                pages << page;
        const QString text = rangeTextOfPages(pages);
        const PageSelectionReading reading = readPageSelection(text, pageCount);
        QVERIFY2(reading.refusal.isEmpty(), qPrintable(text));
        QCOMPARE(reading.pages, pages);
    }
}

void PagePicturesTest::labels_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<QStringList>("labels");

    // An answer without entries gives an empty list, not a list of empty labels; so does output
    // that is not JSON at all.
    QTest::newRow("no labels") << QByteArray(R"({"version":2,"pagelabels":[]})") << 3
                               << QStringList();
    QTest::newRow("not an answer")
        << QByteArray("qpdf: file.pdf: invalid password") << 3 << QStringList();
    // Traced: the entry at index 0 numbers pages 1 and 2 in lower roman from 1, giving i and ii.
    // The entry at index 2 takes over from page 3 with prefix A- and decimals from 5, giving A-5
    // and A-6. The u: in front of the prefix does not appear in the label.
    QTest::newRow("roman, then decimal with prefix and start")
        << QByteArray(R"({"pagelabels":[{"index":0,"label":{"/S":"/r","/St":1}},)"
                      R"({"index":2,"label":{"/P":"u:A-","/S":"/D","/St":5}}]})")
        << 4 << QStringList{"i", "ii", "A-5", "A-6"};
    // Start 9 gives IX, then X, XI and XII.
    QTest::newRow("upper roman past ten")
        << QByteArray(R"({"pagelabels":[{"index":0,"label":{"/S":"/R","/St":9}}]})") << 4
        << QStringList{"IX", "X", "XI", "XII"};
    // Past z the letters double instead of carrying: start 25 gives y and z, then 27 is aa and 28
    // is bb.
    QTest::newRow("letters repeat after z")
        << QByteArray(R"({"pagelabels":[{"index":0,"label":{"/S":"/a","/St":25}}]})") << 4
        << QStringList{"y", "z", "aa", "bb"};
    // Without /St, numbering starts at 1.
    QTest::newRow("upper letters")
        << QByteArray(R"({"pagelabels":[{"index":0,"label":{"/S":"/A"}}]})") << 2
        << QStringList{"A", "B"};
    // With no style, every page shows the prefix alone; a b: prefix is read as hexadecimal bytes.
    QTest::newRow("prefix only, bytes")
        << QByteArray(R"({"pagelabels":[{"index":0,"label":{"/P":"b:436f766572"}}]})") << 2
        << QStringList{"Cover", "Cover"};
    // Entries are used in index order, whatever their order in the answer. Pages before the first
    // entry get empty labels, and the decimal entry at index 3 starts again at 1.
    QTest::newRow("first page unlabelled, entries out of order")
        << QByteArray(R"({"pagelabels":[{"index":3,"label":{"/S":"/D"}},)"
                      R"({"index":1,"label":{"/S":"/r"}}]})")
        << 5 << QStringList{"", "i", "ii", "1", "2"};
}

void PagePicturesTest::labels()
{
    QFETCH(QByteArray, json);
    QFETCH(int, pageCount);
    QFETCH(QStringList, labels);
    QCOMPARE(pageLabelsFromJson(json, pageCount), labels);
}

void PagePicturesTest::captions_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("caption");

    // Labels are indexed from page 1 at position 0. The number alone is shown when there are no
    // labels, when the label equals the number, or when the label is empty; otherwise the label
    // follows in parentheses.
    QTest::newRow("no labels") << 3 << QStringList() << "3";
    QTest::newRow("label differs") << 2 << QStringList{"i", "ii", "1"} << "2 (ii)";
    QTest::newRow("label is the number") << 3 << QStringList{"1", "2", "3"} << "3";
    QTest::newRow("unlabelled page") << 1 << QStringList{"", "i"} << "1";
}

void PagePicturesTest::captions()
{
    QFETCH(int, page);
    QFETCH(QStringList, labels);
    QFETCH(QString, caption);
    QCOMPARE(pageCaption(page, labels), caption);
}

void PagePicturesTest::pngStreamSplitting()
{
    const QByteArray red = pngOf(Qt::red);
    const QByteArray blue = pngOf(Qt::blue, 7, 3);
    QVERIFY(red != blue);

    // Arriving in pieces: nothing until an image is complete, then each image once.
    QByteArray stream;
    const QByteArray all = red + blue;
    QVector<QByteArray> taken;
    // Feeds the two images five bytes at a time. Until the bytes fed reach the end of the first
    // image nothing may be taken, and each image taken leaves the stream.
    for (int at = 0; at < all.size(); at += 5) {
        stream += all.mid(at, 5);
        taken += takeCompletePngs(&stream);
        if (at + 5 < red.size())
            QVERIFY(taken.isEmpty());
    }
    QCOMPARE(taken, (QVector<QByteArray>{red, blue}));
    QVERIFY(stream.isEmpty());

    // A stream that stops being PNG ends there.
    QByteArray broken = red + QByteArray("not an image");
    // The complete image before the junk is still returned, and the junk is discarded rather than
    // kept for more data.
    QCOMPARE(takeCompletePngs(&broken), QVector<QByteArray>{red});
    QVERIFY(broken.isEmpty());
}

void PagePicturesTest::labelsOfARealFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("labelled.pdf");
    FixturePdf::Extras extras;
    // Neither entry has /St, so both start at 1: lower roman for pages 1 and 2, then decimals with
    // the prefix A- for pages 3 and 4.
    extras.pageLabels = "<< /Nums [0 << /S /r >> 2 << /S /D /P (A-) >>] >>";
    QVERIFY(FixturePdf::writeMarkedPdf(path, 4, "L", extras));
    PdfTool tool(FixturePdf::realToolPath());
    const CapturedOutput answer = tool.boundedQuery(
        pageLabelsQueryCommand(tool.toolPath(), tool.passwords(), path), QueryLimits());
    QVERIFY2(answer.succeeded, qPrintable(answer.error));
    QCOMPARE(pageLabelsFromJson(answer.output, 4), (QStringList{"i", "ii", "A-1", "A-2"}));
}

void PagePicturesTest::realRendererDrawsPages()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("pages.pdf");
    FixturePdf::Extras extras;
    extras.textBytesPerPage = 3000;
    QVERIFY(FixturePdf::writeMarkedPdf(path, 5, "R", extras));
    PdftoppmRenderer renderer(PdfTool(FixturePdf::realToolPath()), path);
    // The request is read as first page, last page and pixel length of the longer side, as the
    // checks below show: pages 2 to 4 at 120.
    const Rendered rendered = renderAll(renderer, {2, 4, 120});
    QVERIFY2(rendered.ran, qPrintable(rendered.error));
    QCOMPARE(rendered.images.keys(), (QList<int>{2, 3, 4}));
    for (const QImage& image : rendered.images) {
        // A letter-size page, its longer side as asked.
        QCOMPARE(image.height(), 120);
        // A letter page is 612 by 792 points, so a height of 120 gives a width of about 93.
        QVERIFY(image.width() < 120 && image.width() > 80);
        // More than one pixel in a hundred must be dark.
        QVERIFY2(inkedShare(image) > 0.01, "the thumbnail is blank");
    }
}

void PagePicturesTest::realRendererDrawsALockedFile()
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.pdf");
    const QString locked = dir.filePath("locked.pdf");
    FixturePdf::Extras extras;
    extras.textBytesPerPage = 3000;
    QVERIFY(FixturePdf::writeMarkedPdf(plain, 6, "K", extras));
    QVERIFY(FixturePdf::writeUserPasswordCopy(plain, locked, "open-sesame"));

    PdfTool tool(FixturePdf::realToolPath());
    // Without the password no page can be drawn, and the run says why.
    PdftoppmRenderer withoutPassword(tool, locked);
    const Rendered refused = renderAll(withoutPassword, {5, 6, 100});
    QVERIFY(refused.images.isEmpty());

    // The password is stored for the locked file's path in the tool's password set before the
    // renderer that uses it is built.
    tool.passwords().set(locked, "open-sesame");
    PdftoppmRenderer renderer(tool, locked);
    const Rendered rendered = renderAll(renderer, {5, 6, 100});
    QVERIFY2(rendered.ran, qPrintable(rendered.error));
    QCOMPARE(rendered.images.keys(), (QList<int>{5, 6}));
    // Drawn from the file's own pages 5 and 6: the same pictures as of the plain file.
    PdftoppmRenderer plainRenderer(PdfTool(FixturePdf::realToolPath()), plain);
    const Rendered expected = renderAll(plainRenderer, {5, 6, 100});
    // QImage equality compares pixel by pixel. The last check shows that pages 5 and 6 differ, so
    // a swap of pages would not pass.
    QCOMPARE(rendered.images.value(5), expected.images.value(5));
    QCOMPARE(rendered.images.value(6), expected.images.value(6));
    QVERIFY(rendered.images.value(5) != expected.images.value(6));
}

void PagePicturesTest::missingRendererIsReported()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("pages.pdf");
    QVERIFY(FixturePdf::writeMarkedPdf(path, 2, "M"));
    // The third argument names the renderer program; a path inside the fresh temporary directory
    // does not exist.
    PdftoppmRenderer renderer(PdfTool(FixturePdf::realToolPath()), path,
                              dir.filePath("no-such-renderer"));
    const Rendered rendered = renderAll(renderer, {1, 2, 100});
    QVERIFY(!rendered.ran);
    QVERIFY(rendered.images.isEmpty());
    // The error must name the program that could not be run.
    QVERIFY2(rendered.error.contains("no-such-renderer"), qPrintable(rendered.error));
}

void PagePicturesTest::cancelledRunEndsEarly()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("pages.pdf");
    QVERIFY(FixturePdf::writeMarkedPdf(path, 40, "C"));
    PdftoppmRenderer renderer(PdfTool(FixturePdf::realToolPath()), path);
    int delivered = 0;
    QString error;
    // Cancelled once the first picture is in: no picture comes after that.
    const bool ran = renderer.render(
        {1, 40, 300}, [&] { return delivered > 0; }, [&](int, const QByteArray&) { ++delivered; },
        &error);
    QVERIFY2(ran, qPrintable(error));
    QCOMPARE(delivered, 1);
}

QTEST_GUILESS_MAIN(PagePicturesTest)
#include "tst_page_pictures.moc"
