// Bookmarks of merged files: the planning of the merged outline (ranges, dropped entries
// whose children move up, open and closed entries, the tool's JSON forms of targets), and
// the bookmark step of a merge with the real tool, with a stand-in tool that fails or
// hangs chosen runs, and with a damaged outline that the memory limit stops.
#include "pdf/job_folders.h"
#include "pdf/job_reporter.h"
#include "pdf/merge_job.h"
#include "pdf/merge_outline_step.h"
#include "pdf/outline.h"
#include "pdf/outline_queries.h"
#include "support/fake_tool_control.h"
#include "support/fixture_pdf.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>

using FixturePdf::Bookmark;
using Target = FixturePdf::Bookmark::Target;

Q_DECLARE_METATYPE(QVector<int>)

namespace {

const int toolTimeoutMs = 60000;

// One line per entry: indentation by depth, title, "@" target page, "closed" when an entry
// with children is shown closed.
void describeEntries(const QVector<outline::PlannedEntry>& entries, int depth, QStringList* lines)
{
    for (const outline::PlannedEntry& entry : entries) {
        *lines << QString(depth * 2, QLatin1Char(' ')) + entry.title + QStringLiteral(" @") +
                      QString::number(entry.mergedPage) +
                      (entry.open || entry.kids.isEmpty() ? QString() : QStringLiteral(" closed"));
        describeEntries(entry.kids, depth + 1, lines);
    }
}

void describeBookmarks(const QVector<outline::Bookmark>& bookmarks, int depth, QStringList* lines)
{
    for (const outline::Bookmark& bookmark : bookmarks) {
        *lines << QString(depth * 2, QLatin1Char(' ')) + bookmark.title + QStringLiteral(" @") +
                      QString::number(bookmark.page) +
                      (bookmark.open || bookmark.kids.isEmpty() ? QString()
                                                                : QStringLiteral(" closed"));
        describeBookmarks(bookmark.kids, depth + 1, lines);
    }
}

using FixturePdf::runRealTool;

// The outline of a file as the real tool reads it.
QStringList outlineOf(const QString& path)
{
    return FixturePdf::readOutline(path);
}

// Six pages; three levels; every kind of target; a closed entry; a web link.
const QVector<Bookmark> threeLevelOutline{
    {QString::fromUtf8("Ärger über Öl — 章"),
     1,
     Target::DestArray,
     true,
     {{QStringLiteral("Intro"),
       2,
       Target::GoToNamed,
       true,
       {{QString::fromUtf8("Tiefe ∂"), 3, Target::DestNamed, true, {}}}},
      {QStringLiteral("Part two"),
       3,
       Target::GoToArray,
       false,
       {{QStringLiteral("Two-one"), 4, Target::GoToNamed, true, {}},
        {QStringLiteral("Two-two"), 5, Target::DestArray, true, {}}}}}},
    {QStringLiteral("Web"), 1, Target::WebLink, true, {}},
    {QStringLiteral("Appendix"),
     6,
     Target::GoToNamed,
     true,
     {{QStringLiteral("Appendix child"), 5, Target::GoToNamed, true, {}}}}};

// The three-level outline as the tool reads it back from the fixture itself.
const QStringList threeLevelOutlineRead{QString::fromUtf8("Ärger über Öl — 章 @1"),
                                        QStringLiteral("  Intro @2"),
                                        QString::fromUtf8("    Tiefe ∂ @3"),
                                        QStringLiteral("  Part two @3 closed"),
                                        QStringLiteral("    Two-one @4"),
                                        QStringLiteral("    Two-two @5"),
                                        QStringLiteral("Web @0"),
                                        QStringLiteral("Appendix @6"),
                                        QStringLiteral("  Appendix child @5")};

struct MergeReports
{
    bool succeeded = false;
    QString firstError;
    QString bookmarkNote;
    QStringList outputFiles;
    // The worker's reports in the order sent.
    QStringList order;
};

MergeReports runMerge(const PdfTool& tool, const MergeList& sources, const QString& outfile)
{
    MergeReports reports;
    JobReporter reporter;
    QObject::connect(&reporter, &JobReporter::mergeOutcome, [&reports](const JobOutcome& outcome) {
        reports.succeeded = outcome.succeeded;
        reports.firstError = outcome.errorLine;
        reports.bookmarkNote = outcome.bookmarkNote;
        reports.outputFiles = outcome.outputFiles;
        reports.order << QStringLiteral("mergeOutcome");
    });
    QObject::connect(&reporter, &JobReporter::mergeThread,
                     [&reports] { reports.order << QStringLiteral("mergeThread"); });
    QObject::connect(&reporter, &JobReporter::signalBtnIsEnable, [&reports](bool enable) {
        reports.order << QStringLiteral("signalBtnIsEnable(%1)").arg(enable);
    });
    runMergeJob(tool, sources, outfile, reporter);
    return reports;
}

// The name every merge here writes, in the program's own form of merge output names.
const QString mergedName = QStringLiteral("merge20240131235905.pdf");

// A merge as the merge job makes it, with the real tool behind the stand-in, which logs
// every run: its reports, its file and the runs' command lines.
struct LoggedMerge
{
    QString outfile;
    MergeReports reports;
    QList<QStringList> runs;
};

LoggedMerge mergeLoggingRuns(const QString& folder, const MergeList& sources)
{
    FakeToolControl fake(folder);
    fake.passOnExcept(FixturePdf::realToolPath(), {QStringLiteral("--no-run-is-chosen")});
    LoggedMerge merge;
    merge.outfile = QDir(folder).filePath(mergedName);
    merge.reports = runMerge(PdfTool(FakeToolControl::path()), sources, merge.outfile);
    merge.runs = fake.loggedRuns();
    return merge;
}

// How many of the runs hold every one of the arguments and none of the excluded ones.
int countRuns(const QList<QStringList>& runs, const QStringList& arguments,
              const QStringList& excluded = {})
{
    int count = 0;
    for (const QStringList& run : runs) {
        bool matches = true;
        for (const QString& argument : arguments)
            matches = matches && run.contains(argument);
        for (const QString& argument : excluded)
            matches = matches && !run.contains(argument);
        count += matches ? 1 : 0;
    }
    return count;
}

// A run that reads the merged file in the job's private folder, not a source.
bool readsMergedFile(const QStringList& run)
{
    return run.filter(QStringLiteral("/.quirevane-merge-")).size() > 0 &&
           !run.contains(QStringLiteral("--empty"));
}

// The plain merge run: "--empty --pages ... -- out.pdf", not the one into JSON.
int plainMergeRuns(const QList<QStringList>& runs)
{
    return countRuns(runs, {QStringLiteral("--empty")}, {QStringLiteral("--json-output")});
}

// A file in the forms real writers use besides this project's fixtures: streams encoded
// as hexadecimal, ASCII85, run lengths and deflate, strings in UTF-16 and in binary, a
// name with an escaped blank, reals without a leading zero, a reference to an object that
// does not exist, page labels, a link to the other page and a rotated page. (UTF-16 text
// that also fits the PDF's own 8-bit text encoding comes out in that encoding, the same
// text; the tool's JSON then shows it as bytes, so the UTF-16 strings here are ASCII or
// lie outside that encoding.)
QByteArray oddlyWrittenPdf()
{
    const QByteArray content = "BT /F1 12 Tf 50 400 Td (Odd \\(paren\\) \\351) Tj ET "
                               "0.5 .5 -.25 rg 10 10 100 100 re f q 20 0 0 10 200 200 cm /Im1 "
                               "Do Q";
    const QByteArray hex = content.toHex() + '>';
    const QByteArray ascii85 = "87cURD]i,\"Ebo80~>"; // "Hello world"
    const QByteArray runLength = QByteArray("\x05\xff\x00\xff\x00\xff\x00", 7) +
                                 QByteArray("\xfb\x80", 2) + QByteArray("\x80", 1);
    const auto stream = FixturePdf::streamObjectOf;
    const QVector<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [0 << /S /r >> 1 << /P (x-) "
        ">>] >> >>",
        "<< /Type /Pages /Kids [3 0 R 8 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /Im1 4 0 R >> /Font << /F1 5 "
        "0 R >> >> /Contents 6 0 R /Odd#20Name <feff0041> /Cyrillic <feff0416> /Bin <00ff10fe> "
        "/Real -.0001 "
        "/Dangling 99 0 R /Annots [7 0 R] >>",
        stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
               "/BitsPerComponent 8 /Filter /RunLengthDecode",
               runLength),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        stream("/Filter /ASCIIHexDecode", hex),
        "<< /Type /Annot /Subtype /Link /Rect [0 0 100 100] /Dest [8 0 R /Fit] >>",
        "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> >> /Contents [9 0 R "
        "10 0 R] /Rotate 90 >>",
        stream("/Filter /ASCII85Decode", ascii85),
        stream("/Filter /FlateDecode", qCompress(QByteArray("BT (page two) Tj ET")).mid(4)),
    };
    return FixturePdf::pdfOfObjects("1.6", objects);
}

// A one-page form with a filled-in text field whose appearance draws its value with the
// font the form's resources call /Helv: fontName picks which font that is, so that two
// such files with different fonts clash on the name.
QByteArray filledFormPdf(const QByteArray& fontName, const QByteArray& value)
{
    const QByteArray appearance = "/Tx BMC BT /Helv 12 Tf 2 8 Td (" + value + ") Tj ET EMC";
    const QByteArray content = "BT /F1 12 Tf 20 200 Td (Form page) Tj ET";
    const auto stream = FixturePdf::streamObjectOf;
    const QVector<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /DR << /Font << /Helv 6 0 "
        "R >> >> /DA (/Helv 12 Tf 0 g) >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F1 6 0 R "
        ">> >> /Contents 7 0 R /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (" + value +
            ") /DA (/Helv 12 Tf 0 g) /Rect [20 100 280 140] /P 3 0 R /AP << /N 5 0 R >> >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 260 40] /Resources << /Font << /Helv 6 "
               "0 R >> >>",
               appearance),
        "<< /Type /Font /Subtype /Type1 /BaseFont /" + fontName + " /Encoding /WinAnsiEncoding >>",
        stream(QByteArray(), content),
    };
    return FixturePdf::pdfOfObjects("1.4", objects);
}

// A one-page file whose media box is written as given ("[0 0 612. 792.]").
QByteArray pageWithMediaBox(const QByteArray& mediaBox)
{
    const QByteArray content = "BT /F1 12 Tf 20 200 Td (Reals) Tj ET";
    const QVector<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox +
            " /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
        FixturePdf::streamObjectOf(QByteArray(), content),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    return FixturePdf::pdfOfObjects("1.4", objects);
}

// What a merged file holds, as the tool reads it: every stream's decoded data with its
// dictionary, and every page's dictionary, with object numbers left out (they differ
// between two writes of the same document); sorted, so that only the contents count.
QStringList contentsOf(const QString& path)
{
    QByteArray json;
    QString error;
    if (!runRealTool({"--json=2", "--json-key=qpdf", "--json-stream-data=inline",
                      "--decode-level=specialized", path},
                     &json, &error))
        return {QStringLiteral("query failed: ") + error};
    const QJsonObject objects =
        QJsonDocument::fromJson(json).object().value("qpdf").toArray().at(1).toObject();
    const QRegularExpression reference(QStringLiteral("\"\\d+ \\d+ R\""));
    QStringList contents;
    for (const QJsonValue& object : objects) {
        QJsonObject value = object.toObject();
        const bool isStream = value.contains("stream");
        QJsonObject dictionary = isStream
                                     ? value.value("stream").toObject().value("dict").toObject()
                                     : value.value("value").toObject();
        if (!isStream && dictionary.value("/Type").toString() != QLatin1String("/Page"))
            continue;
        for (const char* written : {"/Length", "/Filter", "/DecodeParms", "/Parent"})
            dictionary.remove(QLatin1String(written));
        QString text = QString::fromUtf8(QJsonDocument(dictionary).toJson(QJsonDocument::Compact));
        text.replace(reference, QStringLiteral("R"));
        if (isStream)
            text += value.value("stream").toObject().value("data").toString();
        contents << text;
    }
    contents.sort();
    return contents;
}

// The first line of a PDF file: "%PDF-1.5".
QByteArray headerOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readLine(16).trimmed() : QByteArray();
}

// The version a file declares: its header's, and the catalog's extension level when it
// has one ("1.7 extension 8").
QString declaredVersion(const QString& path)
{
    QByteArray trailer;
    QByteArray catalog;
    QString error;
    const QRegularExpression root(QStringLiteral("/Root (\\d+) (\\d+) R"));
    if (!runRealTool({"--show-object=trailer", path}, &trailer, &error))
        return QStringLiteral("unreadable: ") + error;
    const QRegularExpressionMatch rootMatch = root.match(QString::fromLatin1(trailer));
    if (!runRealTool({"--show-object=" + rootMatch.captured(1) + "," + rootMatch.captured(2), path},
                     &catalog, &error))
        return QStringLiteral("unreadable: ") + error;
    const QRegularExpression level(QStringLiteral("/ExtensionLevel (\\d+)"));
    const QRegularExpressionMatch match = level.match(QString::fromLatin1(catalog));
    return QString::fromLatin1(headerOf(path)) +
           (match.hasMatch() ? QStringLiteral(" extension ") + match.captured(1) : QString());
}

// The plain merge run of the sources, made directly with the real tool.
QString bareMerge(const MergeList& sources, const QString& outfile)
{
    QStringList arguments{"--empty", "--pages"};
    for (const MergeSource& source : sources)
        arguments << source.path << source.range;
    arguments << "--" << outfile;
    QByteArray output;
    QString error;
    if (!runRealTool(arguments, &output, &error))
        qWarning("bare merge failed: %s", qPrintable(error));
    return outfile;
}

} // namespace

class MergeOutlineTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    // Planning, without the tool.
    void targetsInEveryFormTheToolShows_data();
    void targetsInEveryFormTheToolShows();
    void unreadableAnswersAreRefused_data();
    void unreadableAnswersAreRefused();
    void oversizedBookmarkStopsTheReading();
    void droppedEntriesLeaveTheirChildren();
    void updateLinksAndCounts();
    void mergedFileTextIsReadInItsUsualShapeOnly_data();
    void mergedFileTextIsReadInItsUsualShapeOnly();

    // With the real tool.
    void fixtureOutlineReadsBack();
    void mergedFileKeepsEveryFilesBookmarks();
    void unreadableOutlineLeavesOnlyThatFileWithout_data();
    void unreadableOutlineLeavesOnlyThatFileWithout();
    void lockedSourceKeepsItsBookmarks();
    void rangeOfAFileOfUnknownLengthKeepsTheOutline_data();
    void rangeOfAFileOfUnknownLengthKeepsTheOutline();
    void mergedFileDeclaresTheLatestSourceVersion_data();
    void mergedFileDeclaresTheLatestSourceVersion();
    void mergedFileHoldsWhatThePlainMergeHolds();
    void sourcesAreAskedOnlyWhatTheOutlineNeeds_data();
    void sourcesAreAskedOnlyWhatTheOutlineNeeds();
    void mergedFormsShowWhatThePlainMergeShows_data();
    void mergedFormsShowWhatThePlainMergeShows();
    void realsJsonLacksKeepTheBookmarks_data();
    void realsJsonLacksKeepTheBookmarks();
    void stringsAfterAByteOrderMarkKeepTheirBytes_data();
    void stringsAfterAByteOrderMarkKeepTheirBytes();
    void failedRunsLeaveAPlainMergedFile_data();
    void failedRunsLeaveAPlainMergedFile();
    void sourceAtFaultFailsTheMergeOnce();
    void failedMergeStopsTheRunningQueries();
    void unfinishedRunShowsNothingInTheOutputFolder();

private:
    QString fixture(const QString& name, int pages, const QString& label,
                    const FixturePdf::Extras& extras = {});

    QTemporaryDir m_work;
    QString m_outlined;
    QString m_plain;
};

void MergeOutlineTest::initTestCase()
{
    QVERIFY(m_work.isValid());
    FixturePdf::Extras extras;
    extras.outline = threeLevelOutline;
    m_outlined = fixture(QStringLiteral("a.pdf"), 6, QStringLiteral("A"), extras);
    m_plain = fixture(QString::fromUtf8("b ü.pdf"), 3, QStringLiteral("B"));
}

QString MergeOutlineTest::fixture(const QString& name, int pages, const QString& label,
                                  const FixturePdf::Extras& extras)
{
    const QString path = m_work.filePath(name);
    if (!FixturePdf::writeMarkedPdf(path, pages, label, extras))
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

// The tool's answer as it comes for typeset documents: a named destination reached by a
// GoTo action has no page position, only a "/D" array that starts with the page object,
// whose position the page list gives. The answer is read in pieces of every size, so
// that a piece may end anywhere, inside a string or an escape too.
void MergeOutlineTest::targetsInEveryFormTheToolShows_data()
{
    QTest::addColumn<int>("pieceSize");
    for (int size : {1, 2, 3, 7, 64, 1 << 20})
        QTest::addRow("pieces of %d bytes", size) << size;
}

void MergeOutlineTest::targetsInEveryFormTheToolShows()
{
    QFETCH(int, pieceSize);
    const QByteArray answer = R"({
      "version": 2,
      "outlines": [
        {"title": "Named \"q\" \\", "open": true, "destpageposfrom1": null, "object": "40 0 R",
         "dest": {"/D": ["12 0 R", "/XYZ", 106.9, 468.9, null]}, "kids": [
           {"title": "Array [x] {y}", "open": true, "destpageposfrom1": 2, "object": "41 0 R",
            "dest": ["7 0 R", "/Fit"], "kids": []}]},
        {"title": "Unknown page", "open": false, "destpageposfrom1": null, "object": "42 0 R",
         "dest": ["99 0 R", "/Fit"], "kids": []},
        {"title": "Link", "open": true, "destpageposfrom1": null, "object": "43 0 R",
         "dest": null, "kids": []},
        {"title": "Odd view", "open": true, "destpageposfrom1": null, "object": "44 0 R",
         "dest": ["163 0 R", "/XYZ", "9 0 R", 3, null], "kids": []}
      ],
      "acroform": {"fields": [{"title": "Field", "object": "5 0 R", "kids": []}]},
      "other": [{"title": "Not a bookmark", "open": true, "destpageposfrom1": 1, "kids": []}]
    })";
    const QByteArray pageList = "page 1: 163 0 R\n  content:\n    3 0 R\npage 2: 7 0 R\n"
                                "  content:\n    8 0 R\npage 3: 12 0 R\n  content:\n    13 0 R\n";
    outline::SourceOutlineReader reader;
    for (int from = 0; from < answer.size(); from += pieceSize)
        QVERIFY2(reader.feed(answer.mid(from, pieceSize)), qPrintable(reader.error()));
    outline::SourceOutline source;
    QVERIFY2(reader.finish(&source), qPrintable(reader.error()));
    // What other keys of the answer hold is no bookmark, however it looks.
    QCOMPARE(source.bookmarks.size(), 4);
    QCOMPARE(outline::unresolvedPageObjects(source.bookmarks),
             (QSet<QString>{"12 0 R", "99 0 R", "163 0 R"}));
    outline::PageListReader pages({"12 0 R", "99 0 R", "163 0 R"});
    for (int from = 0; from < pageList.size(); from += pieceSize)
        pages.feed(pageList.mid(from, pieceSize));
    QCOMPARE(pages.pageCount(), 3);
    // Only the wanted page objects are kept.
    QCOMPARE(pages.positions(), (QHash<QString, int>{{"12 0 R", 3}, {"163 0 R", 1}}));
    outline::resolvePages(&source.bookmarks, pages.positions(), pages.pageCount());
    QStringList lines;
    describeBookmarks(source.bookmarks, 0, &lines);
    QCOMPARE(lines, (QStringList{"Named \"q\" \\ @3", "  Array [x] {y} @2", "Unknown page @0",
                                 "Link @0", "Odd view @1"}));
    QCOMPARE(source.bookmarks[0].view, (QJsonArray{"/XYZ", 106.9, 468.9, QJsonValue()}));
    QCOMPARE(source.bookmarks[0].kids[0].view, QJsonArray{"/Fit"});
    // A view with anything but numbers after its name is not passed on.
    QCOMPARE(source.bookmarks[3].view, QJsonArray{});
}

void MergeOutlineTest::unreadableAnswersAreRefused_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("readable");
    // The titles of the top-level bookmarks read.
    QTest::addColumn<QStringList>("titles");
    const QStringList none;
    QTest::newRow("no outline key")
        << QByteArray("{\"pages\": [{\"object\": \"3 0 R\"}]}") << false << none;
    QTest::newRow("not JSON") << QByteArray("qpdf: out of memory") << false << none;
    QTest::newRow("cut short") << QByteArray("{\"outlines\": [{\"title\": \"a\"") << false << none;
    QTest::newRow("brackets crossed") << QByteArray("{\"outlines\": [}]}") << false << none;
    QTest::newRow("an entry not JSON")
        << QByteArray("{\"outlines\": [{\"title\": \"a\" \"kids\": []}]}") << false << none;
    QTest::newRow("no bookmarks") << QByteArray("{\"version\": 2, \"outlines\": []}") << true
                                  << none;
    // Keys that the reader does not know, inside a bookmark or beside the outline, are
    // passed over.
    QTest::newRow("keys the reader does not know")
        << QByteArray("{\"outlines\": [{\"title\": \"fields\", \"kids\": [], \"fields\": [{}]}], "
                      "\"acroform\": {\"fields\": [{\"title\": \"b\"}]}}")
        << true << QStringList{"fields"};
}

void MergeOutlineTest::unreadableAnswersAreRefused()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, readable);
    QFETCH(QStringList, titles);
    outline::SourceOutline source;
    QString error;
    QCOMPARE(outline::parseSourceOutline(answer, &source, &error), readable);
    QCOMPARE(error.isEmpty(), readable);
    QStringList read;
    for (const outline::Bookmark& bookmark : source.bookmarks)
        read << bookmark.title;
    QCOMPARE(read, titles);
}

// A top-level bookmark larger than the bound stops the reading (a looping outline would
// otherwise be held whole); smaller ones around it are read.
void MergeOutlineTest::oversizedBookmarkStopsTheReading()
{
    const QByteArray small = "{\"title\": \"small\", \"kids\": []}";
    QByteArray large = "{\"title\": \"large\", \"kids\": [";
    for (int kid = 0; kid < 100; ++kid)
        large += QByteArray(kid ? "," : "") + small;
    large += "]}";
    const int limit = 1000;
    QVERIFY(small.size() < limit && large.size() > limit);
    outline::SourceOutlineReader reader(limit);
    QVERIFY(reader.feed("{\"outlines\": [" + small + ","));
    QVERIFY(!reader.feed(large + "]}"));
    QVERIFY(!reader.error().isEmpty());
    outline::SourceOutline source;
    QVERIFY(!reader.finish(&source));

    outline::SourceOutlineReader enough(limit * 10);
    QVERIFY(enough.feed("{\"outlines\": [" + small + "," + large + "]}"));
    QVERIFY2(enough.finish(&source), qPrintable(enough.error()));
    QCOMPARE(source.bookmarks.size(), 2);
    QCOMPARE(source.bookmarks[1].kids.size(), 100);
}

void MergeOutlineTest::droppedEntriesLeaveTheirChildren()
{
    const auto bookmark = [](const QString& title, int page, QVector<outline::Bookmark> kids = {},
                             bool open = true) {
        outline::Bookmark entry;
        entry.title = title;
        entry.page = page;
        entry.open = open;
        entry.kids = kids;
        return entry;
    };
    const QVector<outline::Bookmark> bookmarks{
        bookmark("One", 1, {bookmark("One-a", 2), bookmark("One-b", 3, {bookmark("Deep", 4)})}),
        bookmark("Dropped", 5, {bookmark("Lifted", 2), bookmark("Also dropped", 6)}, false),
        bookmark("No page", 0), bookmark("Closed", 4, {bookmark("Hidden", 4)}, false)};
    const QVector<outline::PlacedSource> sources{{QStringLiteral("first"), {1, 2, 3, 4}, bookmarks},
                                                 {QStringLiteral("no pages"), {}, bookmarks},
                                                 {QStringLiteral("second"), {2, 4}, bookmarks}};
    QStringList lines;
    describeEntries(outline::planOutline(sources), 0, &lines);
    QCOMPARE(lines, (QStringList{"first @1 closed", "  One @1", "    One-a @2", "    One-b @3",
                                 "      Deep @4", "  Lifted @2", "  Closed @4 closed",
                                 "    Hidden @4", "second @5 closed", "  One-a @5", "  Deep @6",
                                 "  Lifted @5", "  Closed @6 closed", "    Hidden @6"}));
}

// The update names new objects past the file's highest one, links every entry to its
// neighbours and parent, counts the shown entries (negative when closed) and adds the
// outline to the catalog, whose other entries stay.
void MergeOutlineTest::updateLinksAndCounts()
{
    outline::MergedFile merged;
    merged.pageObjects = QStringList{"3 0 R", "4 0 R", "5 0 R"};
    merged.rootObject = QStringLiteral("1 0 R");
    merged.rootJson = R"({"/Type":"/Catalog","/Pages":"2 0 R"})";
    merged.maxObjectId = 10;
    outline::PlannedEntry kid{QStringLiteral("kid"), 2, QJsonArray{"/Fit"}, true, {}};
    outline::PlannedEntry open{QStringLiteral("open"), 2, {}, true, {kid, kid}};
    outline::PlannedEntry top{QString::fromUtf8("tøp"), 1, {}, false, {open}};
    outline::PlannedEntry second{QStringLiteral("second"), 3, {}, false, {}};
    QString error;
    const QByteArray update = outline::outlineUpdate({top, second}, merged, &error);
    QVERIFY2(!update.isEmpty(), qPrintable(error));

    const QJsonArray tool = QJsonDocument::fromJson(update).object().value("qpdf").toArray();
    QCOMPARE(tool.at(0).toObject().value("jsonversion").toInt(), 2);
    const QJsonObject objects = tool.at(1).toObject();
    const auto value = [&objects](const QString& reference) {
        return objects.value("obj:" + reference).toObject().value("value").toObject();
    };
    QCOMPARE(objects.size(), 7); // the catalog, the outline and five entries
    QCOMPARE(tool.at(0).toObject().value("maxobjectid").toInt(), 16);
    const QJsonObject catalog = value("1 0 R");
    QCOMPARE(catalog.value("/Pages").toString(), QStringLiteral("2 0 R"));
    const QString root = catalog.value("/Outlines").toString();
    QCOMPARE(root, QStringLiteral("11 0 R"));
    QCOMPARE(value(root).value("/Count").toInt(), 2);
    const QJsonObject first = value(value(root).value("/First").toString());
    QCOMPARE(first.value("/Title").toString(), QString::fromUtf8("u:tøp"));
    QCOMPARE(first.value("/Parent").toString(), root);
    QCOMPARE(first.value("/Count").toInt(), -3);
    QCOMPARE(first.value("/Dest").toArray(),
             (QJsonArray{"3 0 R", "/XYZ", QJsonValue(), QJsonValue(), QJsonValue()}));
    const QJsonObject last = value(value(root).value("/Last").toString());
    QCOMPARE(last.value("/Title").toString(), QStringLiteral("u:second"));
    QCOMPARE(last.value("/Prev").toString(), value(root).value("/First").toString());
    QVERIFY(!last.contains("/Count"));
    const QJsonObject inner = value(first.value("/First").toString());
    QCOMPARE(inner.value("/Count").toInt(), 2);
    const QJsonObject innerKid = value(inner.value("/Last").toString());
    QCOMPARE(innerKid.value("/Dest").toArray(), (QJsonArray{"4 0 R", "/Fit"}));
    QCOMPARE(innerKid.value("/Parent").toString(), first.value("/First").toString());

    // An entry past the merged file's pages makes no update at all.
    outline::PlannedEntry beyond{QStringLiteral("beyond"), 4, {}, false, {}};
    QVERIFY(outline::outlineUpdate({top, beyond}, merged, &error).isEmpty());
}

void MergeOutlineTest::mergedFileTextIsReadInItsUsualShapeOnly_data()
{
    QTest::addColumn<QByteArray>("countAndTrailer");
    QTest::addColumn<QByteArray>("catalog");
    QTest::addColumn<QByteArray>("tree");
    // The reason when the text is refused; empty when it is read.
    QTest::addColumn<QString>("refusal");
    const QByteArray trailer = "3\n<< /ID [ <ab> <ab> ] /Root 1 0 R /Size 9 >>\n";
    const QByteArray catalog = "<< /Pages 2 0 R /Type /Catalog >>\n";
    const QByteArray tree = "<< /Count 3 /Kids [ 3 0 R 4 0 R 5 0 R ] /Type /Pages >>\n";
    QTest::newRow("as the tool writes a merged file") << trailer << catalog << tree << QString();
    QTest::newRow("no page count") << QByteArray("<< /Root 1 0 R /Size 9 >>\n") << catalog << tree
                                   << "the merged file's trailer or page count could not be read";
    QTest::newRow("a trailer without a catalog")
        << QByteArray("3\n<< /Size 9 >>\n") << catalog << tree
        << "the merged file's trailer or page count could not be read";
    QTest::newRow("a catalog without pages") << trailer << QByteArray("<< /Type /Catalog >>")
                                             << tree << "the merged file's catalog names no pages";
    QTest::newRow("a catalog the JSON form cannot hold")
        << trailer << QByteArray("<< /Pages 2 0 R /x#ff 1 >>") << tree
        << "the object's text could not be read: a name is not UTF-8 text";
    QTest::newRow("a tree of more levels")
        << trailer << catalog << QByteArray("<< /Count 3 /Kids [ 3 0 R 4 0 R ] >>")
        << "the merged document's pages are not a single list";
    QTest::newRow("a page listed twice")
        << trailer << catalog << QByteArray("<< /Count 3 /Kids [ 3 0 R 4 0 R 3 0 R ] >>")
        << "the merged document's pages are not a single list";
    QTest::newRow("a count that does not hold")
        << trailer << catalog << QByteArray("<< /Count 4 /Kids [ 3 0 R 4 0 R 5 0 R ] >>")
        << "the merged document's pages are not a single list";
}

// What the outline needs of the merged PDF file, from the tool's text of its trailer,
// catalog and page tree; anything else is refused with the reason.
void MergeOutlineTest::mergedFileTextIsReadInItsUsualShapeOnly()
{
    QFETCH(QByteArray, countAndTrailer);
    QFETCH(QByteArray, catalog);
    QFETCH(QByteArray, tree);
    QFETCH(QString, refusal);
    outline::MergedFile merged;
    QString error;
    int pageCount = 0;
    QString pageTree;
    const bool read = outline::readMergedTrailer(countAndTrailer, &merged, &pageCount, &error) &&
                      outline::readMergedCatalog(catalog, &merged, &pageTree, &error) &&
                      outline::readMergedPageTree(tree, pageCount, &merged, &error);
    QCOMPARE(error, refusal);
    QCOMPARE(read, refusal.isEmpty());
    if (!read)
        return;
    QCOMPARE(merged.rootObject, QStringLiteral("1 0 R"));
    QCOMPARE(merged.maxObjectId, 8);
    QCOMPARE(pageTree, QStringLiteral("2 0 R"));
    QCOMPARE(merged.pageObjects, (QStringList{"3 0 R", "4 0 R", "5 0 R"}));
    // The update gives the catalog back whole, with the outline.
    const QByteArray update =
        outline::outlineUpdate({{QStringLiteral("a"), 2, {}, false, {}}}, merged, &error);
    QVERIFY2(update.contains(R"("obj:1 0 R":{"value":{"/Pages":"2 0 R","/Type":"/Catalog",)"
                             R"("/Outlines":"9 0 R"}})"),
             update.constData());
}

void MergeOutlineTest::fixtureOutlineReadsBack()
{
    const PdfTool tool(FixturePdf::realToolPath());
    const CapturedOutput answer = tool.boundedQuery(
        outlineQueryCommand(tool.toolPath(), FilePasswords(), m_outlined), QueryLimits());
    QVERIFY2(answer.succeeded, qPrintable(answer.error));
    outline::SourceOutline source;
    QString error;
    QVERIFY2(outline::parseSourceOutline(answer.output, &source, &error), qPrintable(error));
    // The tool was asked for the outline only.
    QCOMPARE(QJsonDocument::fromJson(answer.output).object().keys(),
             (QStringList{"outlines", "parameters", "version"}));
    const QSet<QString> wanted = outline::unresolvedPageObjects(source.bookmarks);
    QVERIFY(!wanted.isEmpty());
    const CapturedOutput list = tool.boundedQuery(
        pageListCommand(tool.toolPath(), FilePasswords(), m_outlined), QueryLimits());
    QVERIFY2(list.succeeded, qPrintable(list.error));
    outline::PageListReader pages(wanted);
    pages.feed(list.output);
    QCOMPARE(pages.pageCount(), 6);
    outline::resolvePages(&source.bookmarks, pages.positions(), pages.pageCount());
    QStringList lines;
    describeBookmarks(source.bookmarks, 0, &lines);
    QCOMPARE(lines, threeLevelOutlineRead);
    // The fixture really holds the named form: the tool gives no page position for it.
    QByteArray json;
    QVERIFY(runRealTool({"--json=2", "--json-key=outlines", m_outlined}, &json, &error));
    const QJsonObject intro = QJsonDocument::fromJson(json)["outlines"][0]["kids"][0].toObject();
    QCOMPARE(intro.value("title").toString(), QStringLiteral("Intro"));
    QVERIFY(intro.value("destpageposfrom1").isNull());
    QVERIFY(intro.value("dest").toObject().value("/D").isArray());
}

// [a with a three-level outline, b without one, a again with "2,4-5"].
void MergeOutlineTest::mergedFileKeepsEveryFilesBookmarks()
{
    const QString out = m_work.filePath(QStringLiteral("out-real"));
    QVERIFY(QDir().mkpath(out));
    const QString outfile = QDir(out).filePath(mergedName);
    const MergeList sources{{m_outlined, QStringLiteral("1-z")},
                            {m_plain, QStringLiteral("1-z")},
                            {m_outlined, QStringLiteral("2,4-5")}};
    const MergeReports reports = runMerge(PdfTool(FixturePdf::realToolPath()), sources, outfile);
    QVERIFY2(reports.succeeded, qPrintable(reports.firstError));
    QCOMPARE(reports.bookmarkNote, QString());
    QCOMPARE(reports.outputFiles, QStringList{outfile});
    QCOMPARE(reports.order,
             (QStringList{QStringLiteral("mergeOutcome"), QStringLiteral("mergeThread"),
                          QStringLiteral("signalBtnIsEnable(1)")}));

    QCOMPARE(
        outlineOf(outfile),
        (QStringList{QStringLiteral("a @1 closed"), QString::fromUtf8("  Ärger über Öl — 章 @1"),
                     QStringLiteral("    Intro @2"), QString::fromUtf8("      Tiefe ∂ @3"),
                     QStringLiteral("    Part two @3 closed"), QStringLiteral("      Two-one @4"),
                     QStringLiteral("      Two-two @5"), QStringLiteral("  Appendix @6"),
                     QStringLiteral("    Appendix child @5"), QString::fromUtf8("b ü @7"),
                     QStringLiteral("a @10 closed"), QStringLiteral("  Intro @10"),
                     QStringLiteral("  Two-one @11"), QStringLiteral("  Two-two @12"),
                     QStringLiteral("  Appendix child @12")}));
    QStringList expectedPages = FixturePdf::markers("A", 1, 6) + FixturePdf::markers("B", 1, 3);
    expectedPages << FixturePdf::marker("A", 2) << FixturePdf::marker("A", 4)
                  << FixturePdf::marker("A", 5);
    QCOMPARE(FixturePdf::readPageMarkers(outfile), expectedPages);
    QByteArray checkOutput;
    QString error;
    QVERIFY2(runRealTool({"--check", outfile}, &checkOutput, &error), qPrintable(error));
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{mergedName});
}

void MergeOutlineTest::unreadableOutlineLeavesOnlyThatFileWithout_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("range");
    // The message's details: why, in plain words.
    QTest::addColumn<QString>("why");
    const QString failed = "broken.pdf: its bookmarks could not be read (";
    QTest::newRow("query fails") << "fails"
                                 << "1-z" << failed;
    QTest::newRow("query fails, a range without z") << "fails"
                                                    << "1-2" << failed;
    QTest::newRow("query runs past the time limit")
        << "hangs"
        << "1-z"
        << "broken.pdf: reading its bookmarks took longer than 3 seconds.";
    QTest::newRow("outline loop stopped by the memory limit")
        << "loop"
        << "1-z"
        << "broken.pdf: reading its bookmarks needed more than the 256 MiB of memory a query "
           "may take.";
}

// The file with the unreadable outline keeps its top-level entry and nothing under it;
// the other file keeps its bookmarks; the note names the file.
void MergeOutlineTest::unreadableOutlineLeavesOnlyThatFileWithout()
{
    QFETCH(QString, how);
    QFETCH(QString, range);
    QFETCH(QString, why);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    FixturePdf::Extras broken;
    broken.outline = {{QStringLiteral("Lost"), 2, Target::DestArray, true, {}}};
    broken.outlineLoop = how == QLatin1String("loop");
    // Rewritten by the tool, it declares a later version than the other source.
    broken.objectStreams = !broken.outlineLoop;
    const QString brokenFile = work.filePath(QStringLiteral("broken.pdf"));
    QVERIFY(FixturePdf::writeMarkedPdf(brokenFile, 3, QStringLiteral("X"), broken));
    if (broken.outlineLoop) {
        // The damage is of the kind that passes the tool's own check.
        QByteArray output;
        QString error;
        QVERIFY2(runRealTool({"--check", brokenFile}, &output, &error), qPrintable(error));
    }

    PdfTool tool(FixturePdf::realToolPath());
    std::unique_ptr<FakeToolControl> fake;
    BookmarkLimits limits;
    // Small bounds keep the test short; the loop needs far more than this.
    limits.memoryLimitBytes = qint64(256) * 1024 * 1024;
    limits.timeLimitMs = 3000;
    if (how != QLatin1String("loop")) {
        fake = std::make_unique<FakeToolControl>(work.path());
        fake->passOnExcept(FixturePdf::realToolPath(),
                           {QStringLiteral("--json-key=outlines"), brokenFile});
        if (how == QLatin1String("fails")) {
            fake->setStderr("qpdf: outline query failed\n");
            fake->setExitStatus(2);
        } else {
            fake->setStdout("{\"pages\": [], \"outlines\": []}");
            fake->setSleepMs(30000);
        }
        tool = PdfTool(FakeToolControl::path());
    }

    const QString out = work.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    const QString outfile = QDir(out).filePath(mergedName);
    const MergeList sources{{brokenFile, range}, {m_outlined, QStringLiteral("3-4")}};
    const BookmarkedMerge merge = mergeKeepingBookmarks(tool, sources, outfile, limits);
    QVERIFY2(merge.result.succeeded, qPrintable(merge.result.firstError));
    const BookmarkOutcome& outcome = merge.bookmarks;
    QVERIFY2(outcome.kept, qPrintable(outcome.failure));
    QCOMPARE(outcome.unreadable, QStringList{brokenFile});
    QCOMPARE(bookmarkNote(outcome),
             QStringLiteral("The bookmarks of broken.pdf could not be kept."));
    QVERIFY2(bookmarkDetails(outcome).startsWith(why), qPrintable(bookmarkDetails(outcome)));

    const int brokenPages = range == QLatin1String("1-z") ? 3 : 2;
    // a's pages 3 and 4: entries of other pages go, their children on those pages stay.
    QCOMPARE(outlineOf(outfile),
             (QStringList{QStringLiteral("broken @1"),
                          QStringLiteral("a @%1 closed").arg(brokenPages + 1),
                          QString::fromUtf8("  Tiefe ∂ @%1").arg(brokenPages + 1),
                          QStringLiteral("  Part two @%1 closed").arg(brokenPages + 1),
                          QStringLiteral("    Two-one @%1").arg(brokenPages + 2)}));
    QByteArray output;
    QString error;
    QVERIFY2(runRealTool({"--check", outfile}, &output, &error), qPrintable(error));
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{mergedName});
    // The file whose outline could not be read still counts for the declared version.
    QCOMPARE(headerOf(outfile), headerOf(bareMerge(sources, work.filePath("bare.pdf"))));
}

// A file opened with a password gives its bookmarks through the same password, which
// reaches the tool on standard input only.
void MergeOutlineTest::lockedSourceKeepsItsBookmarks()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString locked = work.filePath(QStringLiteral("locked.pdf"));
    const QString password = QStringLiteral("säkret pass");
    QVERIFY(FixturePdf::writeUserPasswordCopy(m_outlined, locked, password));
    QCOMPARE(FixturePdf::protectionOf(locked), FixturePdf::Protection::UserPassword);
    PdfTool tool(FixturePdf::realToolPath());
    tool.passwords().set(locked, password);
    QVERIFY(!outlineQueryCommand(tool.toolPath(), tool.passwords(), locked)
                 .argv.join(QLatin1Char(' '))
                 .contains(password));

    const QString outfile = work.filePath(mergedName);
    const MergeReports reports =
        runMerge(tool, {{m_plain, QStringLiteral("1")}, {locked, QStringLiteral("5-6")}}, outfile);
    QVERIFY2(reports.succeeded, qPrintable(reports.firstError));
    QCOMPARE(reports.bookmarkNote, QString());
    QCOMPARE(outlineOf(outfile),
             (QStringList{QString::fromUtf8("b ü @1"), QStringLiteral("locked @2 closed"),
                          QStringLiteral("  Two-two @2"), QStringLiteral("  Appendix @3"),
                          QStringLiteral("    Appendix child @2")}));
    // The locked file's pages come through decrypted.
    QCOMPARE(FixturePdf::readPageMarkers(outfile),
             FixturePdf::markers("B", 1, 1) + FixturePdf::markers("A", 5, 6));
}

// A file whose page count nobody knows (a locked file the window opened with its
// password, whose check could not count its pages), whose outline query gives no page list
// because no bookmark needs one: its range is read with its own highest page number as the
// bound, not the merged file's page count, which is smaller when the range starts past it.
void MergeOutlineTest::rangeOfAFileOfUnknownLengthKeepsTheOutline_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("withBookmarks");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QStringList>("outline");

    const QString first = QString::fromUtf8("b ü @1");
    QTest::newRow("no bookmarks") << false << false << QStringLiteral("11-16")
                                  << QStringList{first, QStringLiteral("long @2")};
    QTest::newRow("page positions only")
        << false << true << QStringLiteral("11-16")
        << QStringList{first, QStringLiteral("long @2 closed"), QStringLiteral("  Twelve @3"),
                       QStringLiteral("  Fifteen @6")};
    QTest::newRow("locked") << true << true << QStringLiteral("11-16")
                            << QStringList{first, QStringLiteral("long @2 closed"),
                                           QStringLiteral("  Twelve @3"),
                                           QStringLiteral("  Fifteen @6")};
    QTest::newRow("several items")
        << true << true << QStringLiteral("3,14-15")
        << QStringList{first, QStringLiteral("long @2 closed"), QStringLiteral("  Fifteen @4")};
}

void MergeOutlineTest::rangeOfAFileOfUnknownLengthKeepsTheOutline()
{
    QFETCH(bool, locked);
    QFETCH(bool, withBookmarks);
    QFETCH(QString, range);
    QFETCH(QStringList, outline);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    FixturePdf::Extras extras;
    if (withBookmarks)
        extras.outline = {{QStringLiteral("Twelve"), 12, Target::DestArray, true, {}},
                          {QStringLiteral("Fifteen"), 15, Target::DestArray, true, {}}};
    const QString open = work.filePath(QStringLiteral("open.pdf"));
    QVERIFY(FixturePdf::writeMarkedPdf(open, 20, QStringLiteral("L"), extras));
    const QString source = work.filePath(QStringLiteral("long.pdf"));
    PdfTool tool(FixturePdf::realToolPath());
    if (locked) {
        const QString password = QStringLiteral("pass");
        QVERIFY(FixturePdf::writeUserPasswordCopy(open, source, password));
        tool.passwords().set(source, password);
    } else {
        QVERIFY(QFile::copy(open, source));
    }

    const QString outfile = work.filePath(mergedName);
    const MergeReports reports =
        runMerge(tool, {{m_plain, QStringLiteral("1")}, {source, range}}, outfile);
    QVERIFY2(reports.succeeded, qPrintable(reports.firstError));
    QCOMPARE(reports.bookmarkNote, QString());
    QCOMPARE(outlineOf(outfile), outline);
}

void MergeOutlineTest::mergedFileDeclaresTheLatestSourceVersion_data()
{
    QTest::addColumn<QString>("later");
    QTest::addColumn<bool>("queriesFail");
    QTest::newRow("object streams make 1.5") << "streams" << false;
    QTest::newRow("a file locked with AES-256: 1.7 at extension level 8") << "aes256" << false;
    // Every JSON query of the later file fails, as under a tight memory limit.
    QTest::newRow("the later file's queries fail") << "streams" << true;
}

// The merged file declares the latest version among its sources, extension level
// included, as the plain merge run's file does.
void MergeOutlineTest::mergedFileDeclaresTheLatestSourceVersion()
{
    QFETCH(QString, later);
    QFETCH(bool, queriesFail);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    FixturePdf::Extras rewritten;
    rewritten.objectStreams = true;
    const QString laterFile = work.filePath(QStringLiteral("later.pdf"));
    PdfTool tool(FixturePdf::realToolPath());
    if (later == QLatin1String("aes256")) {
        QVERIFY(FixturePdf::writeUserPasswordCopy(m_outlined, laterFile, "pw"));
        tool.passwords().set(laterFile, "pw");
    } else {
        QVERIFY(FixturePdf::writeMarkedPdf(laterFile, 2, QStringLiteral("L"), rewritten));
    }
    std::unique_ptr<FakeToolControl> fake;
    if (queriesFail) {
        fake = std::make_unique<FakeToolControl>(work.path());
        fake->passOnExcept(FixturePdf::realToolPath(), {QStringLiteral("--json=2"), laterFile});
        fake->setStderr("qpdf: out of memory\n");
        fake->setExitStatus(2);
        tool = PdfTool(FakeToolControl::path());
    }
    const MergeList sources{{m_plain, QStringLiteral("1-z")}, {laterFile, QStringLiteral("2")}};
    QStringList arguments{"--empty", "--pages", m_plain, "1-z", laterFile};
    if (later == QLatin1String("aes256"))
        arguments << "--password=pw";
    const QString bare = work.filePath(QStringLiteral("bare.pdf"));
    QByteArray output;
    QString error;
    QVERIFY2(runRealTool(arguments << "2"
                                   << "--" << bare,
                         &output, &error),
             qPrintable(error));
    QVERIFY(declaredVersion(bare) != declaredVersion(m_plain));

    const QString outfile = work.filePath(mergedName);
    const MergeReports reports = runMerge(tool, sources, outfile);
    QVERIFY2(reports.succeeded, qPrintable(reports.firstError));
    QCOMPARE(declaredVersion(outfile), declaredVersion(bare));
}

// The merged document goes through the tool's JSON form; the file written from it holds
// what the plain merge run's file holds, page labels too, plus the outline.
void MergeOutlineTest::mergedFileHoldsWhatThePlainMergeHolds()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString odd = work.filePath(QStringLiteral("odd.pdf"));
    QFile oddFile(odd);
    QVERIFY(oddFile.open(QIODevice::WriteOnly));
    oddFile.write(oddlyWrittenPdf());
    oddFile.close();
    QByteArray output;
    QString error;
    QVERIFY2(runRealTool({"--check", odd}, &output, &error), qPrintable(error));

    const MergeList sources{{odd, QStringLiteral("1-z")},
                            {m_outlined, QStringLiteral("2,4-5")},
                            {odd, QStringLiteral("2")}};
    const QString bare = bareMerge(sources, work.filePath(QStringLiteral("bare.pdf")));
    const QString outfile = work.filePath(mergedName);
    const MergeReports reports = runMerge(PdfTool(FixturePdf::realToolPath()), sources, outfile);
    QVERIFY2(reports.succeeded, qPrintable(reports.firstError));
    QCOMPARE(reports.bookmarkNote, QString());

    const QStringList expected = contentsOf(bare);
    // 6 pages and 7 streams: the page taken twice shares its streams.
    QCOMPARE(expected.size(), 13);
    QCOMPARE(contentsOf(outfile), expected);
    QCOMPARE(headerOf(outfile), headerOf(bare));
    QByteArray labels;
    QByteArray bareLabels;
    QVERIFY(runRealTool({"--json=2", "--json-key=pagelabels", outfile}, &labels, &error));
    QVERIFY(runRealTool({"--json=2", "--json-key=pagelabels", bare}, &bareLabels, &error));
    QCOMPARE(labels, bareLabels);
    QCOMPARE(outlineOf(outfile),
             (QStringList{QStringLiteral("odd @1"), QStringLiteral("a @3 closed"),
                          QStringLiteral("  Intro @3"), QStringLiteral("  Two-one @4"),
                          QStringLiteral("  Two-two @5"), QStringLiteral("  Appendix child @5"),
                          QStringLiteral("odd @6")}));
    QVERIFY2(runRealTool({"--check", outfile}, &output, &error), qPrintable(error));
}

void MergeOutlineTest::sourcesAreAskedOnlyWhatTheOutlineNeeds_data()
{
    QTest::addColumn<bool>("outlined");
    QTest::addColumn<int>("checkedPages");
    // The merge click's check read the outline (checkFileReadingOutline).
    QTest::addColumn<bool>("fromCheck");
    // Runs per kind: the outline query with the pages, without them, the page list, the
    // page count.
    QTest::addColumn<QVector<int>>("runs");
    QTest::newRow("named targets, a small file's count from its check")
        << true << 6 << false << QVector<int>{1, 0, 0, 0};
    QTest::newRow("named targets, no count") << true << -1 << false << QVector<int>{0, 1, 1, 0};
    // The count stands for a large file here; as it does not hold, the outline is not
    // made (the merged document has another length) but the merge is.
    QTest::newRow("named targets, a count above the small bound")
        << true << smallFilePages + 1 << false << QVector<int>{0, 1, 1, 0};
    QTest::newRow("no bookmarks, no count") << false << -1 << false << QVector<int>{0, 1, 0, 1};
    QTest::newRow("no bookmarks, a small file's count")
        << false << 3 << false << QVector<int>{1, 0, 0, 0};
    // The check's answer is all the step needs: it asks nothing.
    QTest::newRow("named targets, read by the merge click's check")
        << true << 6 << true << QVector<int>{0, 0, 0, 0};
    QTest::newRow("no bookmarks, read by the merge click's check")
        << false << 3 << true << QVector<int>{0, 0, 0, 0};
}

// Every source gets the query of its outline unless the merge click's check read it; its
// pages (which the tool lists with every image they use) only for a file of a few pages,
// the page list only for targets named by page object, and a page count only where the
// check gave none.
void MergeOutlineTest::sourcesAreAskedOnlyWhatTheOutlineNeeds()
{
    QFETCH(bool, outlined);
    QFETCH(int, checkedPages);
    QFETCH(bool, fromCheck);
    QFETCH(QVector<int>, runs);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString source = outlined ? m_outlined : m_plain;
    const int realPages = outlined ? 6 : 3;
    MergeSource entry{source, QStringLiteral("1-z"), checkedPages};
    if (fromCheck) {
        const FileCheck check =
            checkFileReadingOutline(PdfTool(FixturePdf::realToolPath()), source);
        QCOMPARE(check.pageCount(), checkedPages);
        QVERIFY(check.outline);
        entry.checkedOutline = check.outline;
    }
    FakeToolControl fake(work.path());
    fake.passOnExcept(FixturePdf::realToolPath(), {QStringLiteral("--no-run-is-chosen")});
    const QString outfile = work.filePath(mergedName);
    const BookmarkedMerge merge =
        mergeKeepingBookmarks(PdfTool(FakeToolControl::path()), {entry}, outfile);
    QVERIFY2(merge.result.succeeded, qPrintable(merge.result.firstError));
    const bool countHolds = checkedPages < 0 || checkedPages == realPages;
    QCOMPARE(merge.bookmarks.kept, countHolds);
    QStringList expected;
    // A web link has no page to stand on in the merged outline.
    for (const QString& line : threeLevelOutlineRead)
        if (!line.endsWith(QLatin1String(" @0")))
            expected << QStringLiteral("  ") + line;
    if (countHolds)
        QCOMPARE(outlineOf(outfile).mid(1), outlined ? expected : QStringList());
    QVector<int> counted(4, 0);
    for (const QStringList& run : fake.loggedRuns()) {
        if (readsMergedFile(run))
            continue;
        if (run.contains("--json-key=outlines"))
            ++counted[run.contains("--json-key=pages") ? 0 : 1];
        counted[2] += run.contains("--show-pages") ? 1 : 0;
        counted[3] += run.contains("--show-npages") ? 1 : 0;
        // Nothing reads a source's form fields.
        QVERIFY2(!run.contains("--json-key=acroform"), qPrintable(run.join(' ')));
    }
    QCOMPARE(counted, runs);
}

void MergeOutlineTest::mergedFormsShowWhatThePlainMergeShows_data()
{
    QTest::addColumn<QString>("second");
    QTest::newRow("two forms whose resources clash") << "clashing form";
    QTest::newRow("a form and a file without one") << "plain";
}

// Filled-in fields keep their visible values: every page of the merged file shows what
// the plain merge run's file shows. The merge run is the plain merge's, and the run that
// adds the outline writes stream data as it stands.
void MergeOutlineTest::mergedFormsShowWhatThePlainMergeShows()
{
    QFETCH(QString, second);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const auto write = [&work](const QString& name, const QByteArray& bytes) {
        QFile file(work.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(name));
        return file.fileName();
    };
    const QString first = write("first.pdf", filledFormPdf("Helvetica", "Alpha value"));
    const QString other = second == QLatin1String("plain")
                              ? m_plain
                              : write("second.pdf", filledFormPdf("Courier", "Bravo value"));
    const MergeList sources{{first, QStringLiteral("1-z")}, {other, QStringLiteral("1-z")}};
    const QString bare = bareMerge(sources, work.filePath(QStringLiteral("bare.pdf")));

    const LoggedMerge merge = mergeLoggingRuns(work.path(), sources);
    QVERIFY2(merge.reports.succeeded, qPrintable(merge.reports.firstError));
    QCOMPARE(merge.reports.bookmarkNote, QString());
    const QString& outfile = merge.outfile;

    const QList<QImage> expected = FixturePdf::pagePictures(bare, work.filePath("bare-pages"));
    QCOMPARE(expected.size(), second == QLatin1String("plain") ? 4 : 2);
    const QList<QImage> pictures = FixturePdf::pagePictures(outfile, work.filePath("merged-pages"));
    QCOMPARE(pictures.size(), expected.size());
    for (int page = 0; page < expected.size(); ++page)
        QVERIFY2(pictures[page] == expected[page],
                 qPrintable(QStringLiteral("page %1").arg(page + 1)));
    // Neither file has bookmarks: no run asks a source for pages (whose answer lists every
    // image of every page) or for the page list.
    for (const QStringList& run : merge.runs)
        QVERIFY2(readsMergedFile(run) ||
                     (!run.contains("--json-key=pages") && !run.contains("--show-pages")),
                 qPrintable(run.join(' ')));
    QCOMPARE(countRuns(merge.runs, {QStringLiteral("--empty")}), 1);
    QCOMPARE(plainMergeRuns(merge.runs), 1);
}

void MergeOutlineTest::realsJsonLacksKeepTheBookmarks_data()
{
    QTest::addColumn<QByteArray>("mediaBox");
    QTest::newRow("a real ending in its point") << QByteArray("[0 0 612. 792.]");
    QTest::newRow("a real with a plus sign") << QByteArray("[0 0 +300.0 300]");
    QTest::newRow("a point before the closing bracket") << QByteArray("[0 0 300 300.]");
}

// Reals some writers use ("612." or "+1.0") are not JSON. The merged document never
// passes through the tool's JSON form: such a file keeps its bookmarks, and its pages hold
// what the plain merge's hold.
void MergeOutlineTest::realsJsonLacksKeepTheBookmarks()
{
    QFETCH(QByteArray, mediaBox);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QFile odd(work.filePath(QStringLiteral("reals.pdf")));
    QVERIFY(odd.open(QIODevice::WriteOnly));
    odd.write(pageWithMediaBox(mediaBox));
    odd.close();
    const MergeList sources{{odd.fileName(), QStringLiteral("1-z")},
                            {m_outlined, QStringLiteral("2")}};
    const QString bare = bareMerge(sources, work.filePath(QStringLiteral("bare.pdf")));
    const LoggedMerge merge = mergeLoggingRuns(work.path(), sources);
    QVERIFY2(merge.reports.succeeded, qPrintable(merge.reports.firstError));
    QCOMPARE(merge.reports.bookmarkNote, QString());
    QCOMPARE(FixturePdf::readPageMarkers(merge.outfile).mid(1),
             QStringList{FixturePdf::marker("A", 2)});
    QCOMPARE(outlineOf(merge.outfile).first(), QStringLiteral("reals @1"));
    const auto mediaBoxes = [](const QString& path) {
        QByteArray qdf;
        QString error;
        if (!runRealTool({"--qdf", "--object-streams=disable", path, "-"}, &qdf, &error))
            return QStringList{QStringLiteral("unreadable: ") + error};
        QStringList boxes;
        const QRegularExpression box(QStringLiteral("/MediaBox \\[[^\\]]*\\]"));
        for (auto match = box.globalMatch(QString::fromLatin1(qdf)); match.hasNext();)
            boxes << match.next().captured(0);
        return boxes;
    };
    QCOMPARE(mediaBoxes(merge.outfile), mediaBoxes(bare));
    QCOMPARE(countRuns(merge.runs, {QStringLiteral("--json-input")}), 0);
    QCOMPARE(plainMergeRuns(merge.runs), 1);
}

void MergeOutlineTest::stringsAfterAByteOrderMarkKeepTheirBytes_data()
{
    QTest::addColumn<QByteArray>("string");
    for (const auto& row : FixturePdf::stringsAfterAByteOrderMark())
        QTest::newRow(row.first) << row.second;
}

// A string keeps its bytes in the merge that keeps bookmarks, as it does in the plain
// merge: one of a page, and one of the merged file's catalog (a page label's prefix, which
// the merge puts there), which the run that adds the outline writes anew.
void MergeOutlineTest::stringsAfterAByteOrderMarkKeepTheirBytes()
{
    QFETCH(QByteArray, string);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QFile page(work.filePath(QStringLiteral("strings.pdf")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    const QByteArray content = "BT /F1 12 Tf 20 200 Td (Strings) Tj ET";
    page.write(FixturePdf::pdfOfObjects(
        "1.4", {"<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [0 << /S /D /P " + string +
                    " >>] >> >>",
                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << "
                "/F1 5 0 R >> >> /Contents 4 0 R /PieceInfo << /Quirevane << /Private " +
                    string + " >> >> >>",
                FixturePdf::streamObjectOf(QByteArray(), content),
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
    page.close();
    const MergeList sources{{page.fileName(), QStringLiteral("1-z")},
                            {m_outlined, QStringLiteral("2")}};
    const QString bare = bareMerge(sources, work.filePath(QStringLiteral("bare.pdf")));
    const MergeReports reports =
        runMerge(PdfTool(FixturePdf::realToolPath()), sources, work.filePath(mergedName));
    QVERIFY2(reports.succeeded, qPrintable(reports.firstError));
    QCOMPARE(reports.bookmarkNote, QString());
    QCOMPARE(outlineOf(work.filePath(mergedName)).first(), QStringLiteral("strings @1"));

    for (const QString& key : {QStringLiteral("/Private"), QStringLiteral("/P")}) {
        const QStringList expected = FixturePdf::stringsOfKey(bare, key);
        QCOMPARE(expected.value(0), QString::fromLatin1(string).toLower());
        QCOMPARE(FixturePdf::stringsOfKey(work.filePath(mergedName), key), expected);
    }
}

void MergeOutlineTest::failedRunsLeaveAPlainMergedFile_data()
{
    QTest::addColumn<QStringList>("failingRun");
    QTest::addColumn<bool>("crash");
    QTest::newRow("outline run fails") << QStringList{"--update-from-json=*"} << false;
    QTest::newRow("outline run killed after writing")
        << QStringList{"--update-from-json=*"} << true;
    QTest::newRow("the merged file's trailer cannot be read")
        << QStringList{"--show-npages", "--show-object=trailer"} << false;
    QTest::newRow("the merged file's catalog cannot be read")
        << QStringList{"--show-object=1,0"} << false;
    QTest::newRow("the merged file's page tree cannot be read")
        << QStringList{"--show-object=2,0"} << false;
}

// When a run of the bookmarks fails, the merge still succeeds with the plain merged file
// (every page, no outline), no hidden file or folder is left, and the note says so. That
// file is the merge run's own: no run is made again.
void MergeOutlineTest::failedRunsLeaveAPlainMergedFile()
{
    QFETCH(QStringList, failingRun);
    QFETCH(bool, crash);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString out = work.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    const QString outfile = QDir(out).filePath(mergedName);
    const MergeList sources{{m_outlined, QStringLiteral("1-z")}, {m_plain, QStringLiteral("2")}};

    FakeToolControl fake(work.path());
    fake.passOnExcept(FixturePdf::realToolPath(), failingRun);
    // A run that writes a file leaves half of it; a query writes none.
    if (failingRun.first().startsWith(QLatin1String("--update-from-json")))
        fake.setOutput("%PDF-1.4 half written");
    fake.setStderr("qpdf: No space left on device\n");
    fake.setExitStatus(2);
    fake.setCrash(crash);
    const MergeReports reports = runMerge(PdfTool(FakeToolControl::path()), sources, outfile);

    QVERIFY2(reports.succeeded, qPrintable(reports.firstError));
    QCOMPARE(reports.bookmarkNote, QStringLiteral("The bookmarks could not be kept."));
    QCOMPARE(FixturePdf::readPageMarkers(outfile), FixturePdf::markers("A", 1, 6)
                                                       << FixturePdf::marker("B", 2));
    QCOMPARE(outlineOf(outfile), QStringList());
    QByteArray output;
    QString error;
    QVERIFY2(runRealTool({"--check", outfile}, &output, &error), qPrintable(error));
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{mergedName});
    // The failing run was made once, and the plain merge run once: the merge run.
    int failingRuns = 0;
    for (const QStringList& run : fake.loggedRuns()) {
        bool failing = true;
        for (const QString& mark : failingRun)
            failing = failing && !run.filter(QString(mark).remove(QLatin1Char('*'))).isEmpty();
        failingRuns += failing ? 1 : 0;
    }
    QCOMPARE(failingRuns, 1);
    QCOMPARE(plainMergeRuns(fake.loggedRuns()), 1);
}

// A merge run that fails ends the bookmark queries still running at once: their answers
// are of no use any more.
void MergeOutlineTest::failedMergeStopsTheRunningQueries()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString outfile = work.filePath(mergedName);
    const MergeList sources{{m_outlined, QStringLiteral("1-z")}, {m_plain, QStringLiteral("2")}};
    FakeToolControl fake(work.path());
    fake.watchRunsAtOnce();
    // Every run that reads the first file is the fake's: its queries hang, its merge
    // runs fail after the queries have started.
    fake.passOnExcept(FixturePdf::realToolPath(), {m_outlined});
    fake.setSleepMs(500);
    fake.setFileSleepMs(m_outlined, 20000);
    const QByteArray faultLine = "qpdf: " + m_outlined.toUtf8() + ": unable to find trailer";
    fake.setStderr(faultLine + "\n");
    fake.setExitStatus(2);
    BookmarkLimits limits;
    limits.timeLimitMs = 60000;
    const BookmarkedMerge merge =
        mergeKeepingBookmarks(PdfTool(FakeToolControl::path()), sources, outfile, limits);
    QVERIFY(!merge.result.succeeded);
    QCOMPARE(merge.result.firstError, QString::fromUtf8(faultLine));
    // Of the fake's own runs that got going, only the merge run ended by itself.
    QCOMPARE(countRuns(fake.loggedRuns(), {QStringLiteral("--empty")}), 1);
    QCOMPARE(fake.runsKilled(), fake.runsMarked() - 1);
}

// A merge run that names a source as the fault fails the merge as it is, without another
// run: the plain merge run would fail on the same file.
void MergeOutlineTest::sourceAtFaultFailsTheMergeOnce()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString outfile = work.filePath(mergedName);
    const MergeList sources{{m_outlined, QStringLiteral("1-z")}, {m_plain, QStringLiteral("2")}};
    FakeToolControl fake(work.path());
    fake.passOnExcept(FixturePdf::realToolPath(), {QStringLiteral("--empty")});
    const QByteArray faultLine = "qpdf: " + m_plain.toUtf8() + ": unable to find trailer";
    fake.setStderr("WARNING: something else\n" + faultLine + "\n");
    fake.setExitStatus(2);
    const MergeReports reports = runMerge(PdfTool(FakeToolControl::path()), sources, outfile);

    QVERIFY(!reports.succeeded);
    QCOMPARE(reports.firstError, QString::fromUtf8(faultLine));
    QCOMPARE(reports.bookmarkNote, QString());
    QCOMPARE(reports.outputFiles, QStringList());
    QCOMPARE(reports.order,
             (QStringList{QStringLiteral("mergeOutcome"), QStringLiteral("mergeThread"),
                          QStringLiteral("signalBtnIsEnable(1)")}));
    QCOMPARE(countRuns(fake.loggedRuns(), {QStringLiteral("--empty")}), 1);
    QCOMPARE(
        QDir(work.path()).entryList({QStringLiteral("*merge*")}, QDir::AllEntries | QDir::Hidden),
        QStringList());
}

// While the tool writes the merged file, the output folder shows only the job's private
// folder: the part file is inside it, nothing named ".part" stands beside the output.
void MergeOutlineTest::unfinishedRunShowsNothingInTheOutputFolder()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString out = work.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    const QString outfile = QDir(out).filePath(QStringLiteral("merge20240131235905.pdf"));
    const MergeList sources{{m_outlined, QStringLiteral("1-z")}, {m_plain, QStringLiteral("2")}};
    FakeToolControl fake(work.path());
    // The run that writes the PDF is held after it has written.
    fake.passOnExcept(FixturePdf::realToolPath(), {QStringLiteral("--update-from-json=*")});
    fake.setOutput("%PDF-1.4 stand-in");
    fake.setSleepAfterOutputMs(1500);
    const auto writingRun = [&fake]() -> QString {
        for (const QStringList& run : fake.loggedRuns())
            if (!run.filter(QStringLiteral("--update-from-json=")).isEmpty())
                return run.last();
        return QString();
    };

    BookmarkedMerge merge;
    std::thread worker(
        [&] { merge = mergeKeepingBookmarks(PdfTool(FakeToolControl::path()), sources, outfile); });
    // Checks come after the join: a failed check must not leave the thread running.
    const bool written = QTest::qWaitFor([&] { return QFileInfo(writingRun()).size() > 0; }, 60000);
    const QStringList shown =
        QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    worker.join();
    QVERIFY(written);
    QCOMPARE(shown.filter(QStringLiteral(".part")), QStringList());
    const QFileInfo partFile(writingRun());
    QCOMPARE(partFile.fileName(), QStringLiteral("merge20240131235905.pdf.part"));
    QCOMPARE(shown, QStringList{partFile.dir().dirName()});
    QVERIFY2(isJobFolderName(shown.first()), qPrintable(shown.first()));
    QVERIFY2(merge.result.succeeded, qPrintable(merge.result.firstError));
    QCOMPARE(
        QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("merge20240131235905.pdf")});
}

QTEST_GUILESS_MAIN(MergeOutlineTest)
#include "tst_merge_outline.moc"
