// The split at bookmarks: the planning of its parts from an outline (levels, bookmarks at
// the same page, front matter, bookmarks without a page, nested levels), the file names
// made from titles, the outline read from a source, the grouping of parts that share one read
// of the source, and the job with the real tool on a typeset-like file: every part's pages,
// name, bookmarks and page labels.
#include "pdf/bookmark_split.h"
#include "pdf/job_reporter.h"
#include "pdf/part_names.h"
#include "pdf/split_outline.h"
#include "support/fake_tool_control.h"
#include "support/fixture_pdf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using Target = FixturePdf::Bookmark::Target;
using Outline = QVector<outline::Bookmark>;

// Registers the outline vector as a metatype, which QTest::addColumn<Outline> and QFETCH(Outline,
// ...) need before a row can hold one.
Q_DECLARE_METATYPE(Outline)

namespace {

// Builds one bookmark from a title, a page and its children. In the rows below, page 0 stands for
// a bookmark that leads to no page, such as a web link.
outline::Bookmark mark(const QString& title, int page, const Outline& kids = {})
{
    outline::Bookmark bookmark;
    bookmark.title = title;
    bookmark.page = page;
    bookmark.kids = kids;
    return bookmark;
}

// Describes planned entries recursively as "title@mergedPage", with any children in brackets and
// siblings joined by commas. mergedPage counts from the part's first page as 1. For example, Ch1
// on page 2 with S1 on page 3 inside it reads "Ch1@1[S1@2]".
QString describeEntries(const QVector<outline::PlannedEntry>& entries)
{
    QStringList items;
    for (const outline::PlannedEntry& entry : entries)
        items << entry.title + QLatin1Char('@') + QString::number(entry.mergedPage) +
                     (entry.kids.isEmpty()
                          ? QString()
                          : QLatin1Char('[') + describeEntries(entry.kids) + QLatin1Char(']'));
    return items.join(QLatin1Char(','));
}

// "title first-last: bookmarks", the front matter titled "(front)".
QStringList describeParts(const QVector<BookmarkPart>& parts)
{
    // Each line is "title first-last: entries". The front matter carries no bookmarks, so its line
    // ends in ": " with nothing after it, as in "(front) 1-2: ".
    QStringList lines;
    for (const BookmarkPart& part : parts)
        lines << (part.isFrontMatter() ? QStringLiteral("(front)") : part.title) +
                     QLatin1Char(' ') + QString::number(part.firstPage) + QLatin1Char('-') +
                     QString::number(part.lastPage) + QStringLiteral(": ") +
                     describeEntries(part.bookmarks);
    return lines;
}

// The tool's page labels of a file, as JSON text.
QByteArray pageLabelsOf(const QString& path)
{
    // Asks the real tool for its JSON answer limited to the page-label key and returns empty if
    // the run fails. The array is re-serialised compactly so that two files compare by their
    // labels alone, not by how the tool spaced its output.
    QByteArray answer;
    if (!FixturePdf::runRealTool({"--json=2", "--json-key=pagelabels", path}, &answer))
        return {};
    return QJsonDocument(QJsonDocument::fromJson(answer)
                             .object()
                             .value(QStringLiteral("pagelabels"))
                             .toArray())
        .toJson(QJsonDocument::Compact);
}

// The PDF version a file declares: its header's, with the extension level its catalog
// gives ("1.7.8"); empty when it cannot be read.
QString declaredVersion(const QString& path)
{
    // Needs both the opened file, for its header, and the tool's QDF rewrite with object streams
    // turned off. In that rewrite the catalog's /ExtensionLevel stands as plain text and a regular
    // expression can find it.
    QFile file(path);
    QByteArray qdf;
    if (!file.open(QIODevice::ReadOnly) ||
        !FixturePdf::runRealTool({"--qdf", "--object-streams=disable", path, "-"}, &qdf))
        return {};
    // The version comes from the first 16 bytes only. "%PDF-1.7" with "/ExtensionLevel 8" gives
    // "1.7.8", and with no extension level it gives just "1.7".
    const QRegularExpressionMatch header = QRegularExpression(QStringLiteral("^%PDF-(\\d+\\.\\d+)"))
                                               .match(QString::fromLatin1(file.read(16)));
    const QRegularExpressionMatch level =
        QRegularExpression(QStringLiteral("/ExtensionLevel (\\d+)"))
            .match(QString::fromLatin1(qdf));
    if (!header.hasMatch())
        return {};
    return header.captured(1) +
           (level.hasMatch() ? QLatin1Char('.') + level.captured(1) : QString());
}

// The keys of a file's catalog, in order.
QStringList catalogKeys(const QString& path)
{
    // "12 0 R" as the tool's option names it: "12,0".
    const auto objectValue = [&path](const QString& key) {
        // The trailer is asked for by its own name. Any other key is a reference such as "12 0 R":
        // chopped(2) drops the " R", and the remaining blank becomes a comma, so "12 0" turns into
        // "12,0".
        const QString option = key == "trailer" ? key : key.chopped(2).replace(' ', ',');
        QByteArray answer;
        if (!FixturePdf::runRealTool(
                {"--json=2", "--json-key=qpdf", "--json-object=" + option, path}, &answer))
            return QJsonObject();
        // Walks the answer's "qpdf" array to its second element, then to the entry named "trailer"
        // or "obj:12 0 R", then to that entry's "value" object. A missing step yields an empty
        // object rather than a failure.
        return QJsonDocument::fromJson(answer)
            .object()
            .value("qpdf")
            .toArray()
            .at(1)
            .toObject()
            .value(key == "trailer" ? key : "obj:" + key)
            .toObject()
            .value("value")
            .toObject();
    };
    // The trailer's /Root holds the catalog's reference, such as "12 0 R". An empty root gives an
    // empty list. The keys come back in QJsonObject's sorted order, which is why the catalog keys
    // are sorted again before they are compared.
    const QString root = objectValue(QStringLiteral("trailer")).value("/Root").toString();
    return root.isEmpty() ? QStringList() : objectValue(root).keys();
}

// "2" for a group of the second part alone, "3-4" for the third and fourth.
QStringList describeGroups(const QVector<BookmarkPartGroup>& groups)
{
    // firstPart and lastPart are 0-based indices, and the +1 makes them 1-based. A group of
    // indices 2 to 3 reads "3-4", and a group of index 1 alone reads "2".
    QStringList lines;
    for (const BookmarkPartGroup& group : groups)
        lines << (group.partCount() == 1
                      ? QString::number(group.firstPart + 1)
                      : QStringLiteral("%1-%2").arg(group.firstPart + 1).arg(group.lastPart + 1));
    return lines;
}

// Collects what a split reports through its signals: the last outcome received, every progress
// percentage in arrival order, and the names of all three signals in the order they came.
struct SplitReports
{
    JobOutcome outcome;
    QVector<int> progress;
    QStringList order;
};

SplitReports runSplit(const BookmarkSplitJob& job, const PdfTool& tool)
{
    SplitReports reports;
    // The reporter lives only for this call, so a signal that comes after runBookmarkSplit returns
    // is not recorded.
    JobReporter reporter;
    // The lambdas capture reports by reference and are connected before the run starts, so no
    // signal from the start of the job is missed.
    QObject::connect(&reporter, &JobReporter::splitOutcome, [&reports](const JobOutcome& outcome) {
        reports.outcome = outcome;
        reports.order << QStringLiteral("splitOutcome");
    });
    QObject::connect(&reporter, &JobReporter::splitThread, [&reports](int percent) {
        reports.progress << percent;
        reports.order << QStringLiteral("splitThread");
    });
    QObject::connect(&reporter, &JobReporter::signalBtnIsEnable, [&reports](bool enable) {
        // The bool goes into arg() as a number, so disabling the button is recorded as
        // "signalBtnIsEnable(0)", which the job test expects as the first signal.
        reports.order << QStringLiteral("signalBtnIsEnable(%1)").arg(enable);
    });
    // The job runs within this call, and the reports are returned only after runBookmarkSplit has
    // come back.
    runBookmarkSplit(job, tool, reporter);
    return reports;
}

// Twelve pages: a title page and a contents page, two chapters with sections (one closed),
// an appendix; targets in every form typesetters write; a web link that leads to no page.
const QVector<FixturePdf::Bookmark> manualOutline{
    {QStringLiteral("Project site"), 1, Target::WebLink, true, {}},
    {QStringLiteral("Chapter 1: Start"),
     3,
     Target::GoToNamed,
     true,
     {{QStringLiteral("1.1 Basics"),
       4,
       Target::DestNamed,
       true,
       {{QStringLiteral("Deep"), 5, Target::DestArray, true, {}}}},
      {QStringLiteral("1.2 More"), 6, Target::GoToArray, true, {}}}},
    {QStringLiteral("Chapter 2 / Notes?"),
     8,
     Target::DestArray,
     false,
     {{QStringLiteral("2.1 Same page"), 8, Target::GoToNamed, true, {}},
      {QStringLiteral("2.2 Later"), 9, Target::GoToNamed, true, {}}}},
    {QString::fromUtf8("Anhang Ü"), 11, Target::GoToNamed, true, {}}};

} // namespace

// The tests' slots run in the order they are declared. initTestCase writes the shared manual once,
// and several tests read it; the other tests write their own sources into temporary folders.
class SplitBookmarksTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void partsOfALevel_data();
    void partsOfALevel();
    void safeTitles_data();
    void safeTitles();
    void partNamesAreNumberedAndBounded();
    void clashingNamesAreNumbered_data();
    void clashingNamesAreNumbered();

    void outlineReadTakesTheQueryShare();
    void partsAtOnceFollowTheQueryBudget_data();
    void partsAtOnceFollowTheQueryBudget();

    void outlineReadsBackResolved();
    void damagedOutlineIsRefused();
    void lockedSourceReadsWithItsPassword();
    void everyPartHasItsPagesNameAndBookmarks();
    void partsWithoutTheirBookmarksAreStillWritten_data();
    void partsWithoutTheirBookmarksAreStillWritten();
    void partGroups_data();
    void partGroups();
    void groupedPartsKeepTheirPagesBookmarksAndLabels();
    void stringsAfterAByteOrderMarkKeepTheirBytes_data();
    void stringsAfterAByteOrderMarkKeepTheirBytes();
    void partsNotWrittenAreEachNamed();

private:
    // Holds the shared manual and the files that the damaged-outline and locked-source tests
    // write. It is removed with the test object.
    QTemporaryDir m_work;
    // Path of the twelve-page manual, with its pages marked "M", that initTestCase writes.
    QString m_manual;
};

// If the work folder or the manual cannot be made, the whole run stops here, since most tests read
// m_manual.
void SplitBookmarksTest::initTestCase()
{
    QVERIFY(m_work.isValid());
    FixturePdf::Extras typeset;
    typeset.outline = manualOutline;
    // Text per page, two embedded fonts of 20000 bytes each, and object streams make the file
    // resemble typeset output rather than a bare fixture.
    typeset.textBytesPerPage = 3000;
    typeset.embeddedFonts = 2;
    typeset.fontProgramBytes = 20000;
    typeset.objectStreams = true;
    m_manual = m_work.filePath(QStringLiteral("manual.pdf"));
    QVERIFY(FixturePdf::writeMarkedPdf(m_manual, 12, QStringLiteral("M"), typeset));
}

// Each row gives an outline, a page count and a split level, then the expected part lines in
// describeParts form and the titles the plan skips.
void SplitBookmarksTest::partsOfALevel_data()
{
    QTest::addColumn<Outline>("bookmarks");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<int>("level");
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QStringList>("skipped");

    // Ch1 starts on page 2, with S1 on page 3 (and x inside it on page 4) and S2 on page 5. Ch2 is
    // on page 7. Ch3 and its first section S3 share page 8, and S4 is on page 9.
    const Outline nested{mark("Ch1", 2, {mark("S1", 3, {mark("x", 4)}), mark("S2", 5)}),
                         mark("Ch2", 7), mark("Ch3", 8, {mark("S3", 8), mark("S4", 9)})};

    // Pages before the first bookmark make the front matter, 1-2. Each part runs to the page
    // before the next bookmark, so A is 3-4 and B is 5-8, and the last part, C, runs to the page
    // count, 9-10.
    QTest::newRow("front matter, last part to the end")
        << Outline{mark("A", 3), mark("B", 5), mark("C", 9)} << 10 << 1
        << QStringList{"(front) 1-2: ", "A 3-4: A@1", "B 5-8: B@1", "C 9-10: C@1"} << QStringList{};
    QTest::newRow("first bookmark on page 1: no front matter")
        << Outline{mark("A", 1), mark("B", 4)} << 6 << 1 << QStringList{"A 1-3: A@1", "B 4-6: B@1"}
        << QStringList{};
    QTest::newRow("last part of one page")
        << Outline{mark("A", 1), mark("B", 6)} << 6 << 1 << QStringList{"A 1-5: A@1", "B 6-6: B@1"}
        << QStringList{};
    // B and C both point to page 3, so they form one part titled by the first of them. Both
    // bookmarks sit at the part's first page, @1.
    QTest::newRow("same page: one part")
        << Outline{mark("A", 1), mark("B", 3), mark("C", 3), mark("D", 5)} << 6 << 1
        << QStringList{"A 1-2: A@1", "B 3-4: B@1,C@1", "D 5-6: D@1"} << QStringList{};
    // A top-level bookmark with page 0 makes no part. It is listed in skipped so the job can name
    // it.
    QTest::newRow("no page target: skipped and named")
        << Outline{mark("A", 1), mark("Web", 0), mark("B", 4)} << 6 << 1
        << QStringList{"A 1-3: A@1", "B 4-6: B@1"} << QStringList{"Web"};
    QTest::newRow("one bookmark: it and the front matter")
        << Outline{mark("Only", 4)} << 10 << 1 << QStringList{"(front) 1-3: ", "Only 4-10: Only@1"}
        << QStringList{};
    // The only top-level bookmark has no page, so there are no parts at all, not even front
    // matter. Its child on page 2 does not start a part at level 1.
    QTest::newRow("no bookmark with a page: no parts")
        << Outline{mark("Web", 0, {mark("Deeper", 2)})} << 4 << 1 << QStringList{}
        << QStringList{"Web"};
    // At level 1 only chapters start parts. Ch1 runs from page 2 to 6 and keeps its sections with
    // pages counted from its start: S1 on page 3 is @2, x on page 4 is @3, and S2 on page 5 is @4.
    QTest::newRow("level 1 keeps each chapter's sections")
        << nested << 10 << 1
        << QStringList{"(front) 1-1: ", "Ch1 2-6: Ch1@1[S1@2[x@3],S2@4]", "Ch2 7-7: Ch2@1",
                       "Ch3 8-10: Ch3@1[S3@1,S4@2]"}
        << QStringList{};
    // A chapter's own pages before its first section, and a chapter without sections, are
    // parts of their own; a section on its chapter's first page names the part.
    QTest::newRow("level 2") << nested << 10 << 2
                             << QStringList{"(front) 1-1: ",     "Ch1 2-2: Ch1@1",
                                            "S1 3-4: S1@1[x@2]", "S2 5-6: S2@1",
                                            "Ch2 7-7: Ch2@1",    "S3 8-8: Ch3@1[S3@1]",
                                            "S4 9-10: S4@1"}
                             << QStringList{};
    // At level 3, x on page 4 also starts a part, so S1 shrinks to page 3 alone. S3, on the first
    // page of its chapter Ch3, still names a part that keeps Ch3 as its parent.
    QTest::newRow("level 3") << nested << 10 << 3
                             << QStringList{"(front) 1-1: ",       "Ch1 2-2: Ch1@1",
                                            "S1 3-3: S1@1",        "x 4-4: x@1",
                                            "S2 5-6: S2@1",        "Ch2 7-7: Ch2@1",
                                            "S3 8-8: Ch3@1[S3@1]", "S4 9-10: S4@1"}
                             << QStringList{};
    // Top-level bookmarks are ordered by page before the parts are cut, so A (page 2) comes before
    // B (page 5) whatever order the outline lists them in.
    QTest::newRow("outline not in page order")
        << Outline{mark("B", 5), mark("A", 2)} << 6 << 1
        << QStringList{"(front) 1-1: ", "A 2-4: A@1", "B 5-6: B@1"} << QStringList{};
    // A child pointing outside its chapter's pages is left out; its own child stays.
    QTest::newRow("child outside the part")
        << Outline{mark("A", 1, {mark("far", 6, {mark("near", 2)})}), mark("B", 5)} << 6 << 1
        << QStringList{"A 1-4: A@1[near@2]", "B 5-6: B@1"} << QStringList{};
    // A child without a page is dropped from its part, and unlike a top-level one it is not listed
    // in skipped. B on page 3 ends A at page 2.
    QTest::newRow("deeper bookmark without a page is not named")
        << Outline{mark("A", 1, {mark("Web", 0)}), mark("B", 3)} << 4 << 1
        << QStringList{"A 1-2: A@1", "B 3-4: B@1"} << QStringList{};
}

void SplitBookmarksTest::partsOfALevel()
{
    QFETCH(Outline, bookmarks);
    QFETCH(int, pageCount);
    QFETCH(int, level);
    QFETCH(QStringList, parts);
    QFETCH(QStringList, skipped);
    // The plan is built from the outline alone: the bookmarks, the page count and the level, with
    // no file read.
    const BookmarkSplitPlan plan = planBookmarkSplit(bookmarks, pageCount, level);
    QCOMPARE(describeParts(plan.parts), parts);
    QCOMPARE(plan.skipped, skipped);
}

// Each row gives a bookmark title and the file-name title made from it. The long rows are cut to
// 120 bytes of UTF-8 without splitting a character.
void SplitBookmarksTest::safeTitles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("safe");

    const QString e = QString::fromUtf8("é");                       // 2 bytes
    const QString zhang = QString::fromUtf8("章");                  // 3 bytes
    const QString combined = QStringLiteral("e") + QChar(0x0301);   // 3 bytes
    const QString emoji = QString::fromUtf8("📘");                   // 4 bytes, two UTF-16 units
    const QString family = QString::fromUtf8("👨‍👩‍👧"); // 18 bytes, one character

    // Each of the nine characters forbidden in file names becomes one underscore.
    QTest::newRow("forbidden characters")
        << QStringLiteral("a/b\\c:d*e?f\"g<h>i|j") << QStringLiteral("a_b_c_d_e_f_g_h_i_j");
    // \x01, \x7f and U+009F are each replaced by an underscore, which gives "a_z__b".
    QTest::newRow("control characters")
        << QStringLiteral("a\x01z\x7f") + QChar(0x9f) + QStringLiteral("b")
        << QStringLiteral("a_z__b");
    // A tab, CR, LF and the two blanks that follow collapse into single blanks between the words.
    QTest::newRow("tabs and line breaks read as one blank")
        << QStringLiteral("Chapter\t1\r\n  Intro") << QStringLiteral("Chapter 1 Intro");
    QTest::newRow("leading dots and blanks")
        << QStringLiteral(" ..hidden") << QStringLiteral("hidden");
    QTest::newRow("trailing dots and blanks")
        << QStringLiteral("The end. . ") << QStringLiteral("The end");
    // Trimming the dots and blanks leaves only the slash, which becomes "_".
    QTest::newRow("nothing left") << QStringLiteral(" . / ") << QStringLiteral("_");
    // Nothing is left at all, so the title is empty. partFileNames then writes the name without a
    // title, as in "book_03.pdf".
    QTest::newRow("only dots") << QStringLiteral("...") << QString();
    QTest::newRow("kept as it is") << QString::fromUtf8("Ärger über Öl — 章 1.2")
                                   << QString::fromUtf8("Ärger über Öl — 章 1.2");
    // 60 two-byte letters make exactly 120 bytes, and a 61st would make 122.
    QTest::newRow("two-byte letters") << e.repeated(70) << e.repeated(60);
    // "a" plus 59 é makes 1 + 118 = 119 bytes. One more é would make 121, so the cut falls one
    // letter earlier than in the row above.
    QTest::newRow("two-byte letters, odd start")
        << QStringLiteral("a") + e.repeated(70) << QStringLiteral("a") + e.repeated(59);
    QTest::newRow("three-byte characters") << zhang.repeated(50) << zhang.repeated(40);
    // Each e with its combining accent is kept whole: 1 + 39 × 3 = 118 bytes, while a 40th pair
    // would reach 121.
    QTest::newRow("letters with combining accents") << QStringLiteral("x") + combined.repeated(45)
                                                    << QStringLiteral("x") + combined.repeated(39);
    // 30 emoji make 120 bytes. The cut never falls between the two UTF-16 units of one emoji.
    QTest::newRow("emoji") << emoji.repeated(31) << emoji.repeated(30);
    // 110 letters plus the 18-byte family sequence would make 128 bytes. The sequence is dropped
    // whole rather than cut inside it.
    QTest::newRow("emoji sequence stays whole")
        << QStringLiteral("a").repeated(110) + family << QStringLiteral("a").repeated(110);
    // A cut at 120 bytes would end in the blank before "b". That blank is then trimmed, leaving
    // 119 bytes.
    QTest::newRow("a cut before a blank leaves no blank")
        << QStringLiteral("a").repeated(119) + QStringLiteral(" b")
        << QStringLiteral("a").repeated(119);
}

void SplitBookmarksTest::safeTitles()
{
    QFETCH(QString, title);
    QFETCH(QString, safe);
    const QString made = safeFileTitle(title);
    QCOMPARE(made, safe);
    // Besides the exact title, every row checks that the result fits partTitleMaxBytes.
    QVERIFY(made.toUtf8().size() <= partTitleMaxBytes);
}

// The number in each name is padded to the width of the part count. Twelve names give "01" to
// "12", and a single name gives "1".
void SplitBookmarksTest::partNamesAreNumberedAndBounded()
{
    QStringList titles;
    for (int i = 1; i <= 12; ++i)
        titles << QStringLiteral("T%1").arg(i);
    // After cleaning, this title is empty, so its name has neither a title nor the underscore
    // before one.
    titles[2] = QStringLiteral("..."); // nothing of it is left
    const QStringList names = partFileNames(QStringLiteral("book"), titles);
    QCOMPARE(names.size(), 12);
    QCOMPARE(names.at(0), QStringLiteral("book_01_T1.pdf"));
    QCOMPARE(names.at(2), QStringLiteral("book_03.pdf"));
    QCOMPARE(names.at(11), QStringLiteral("book_12_T12.pdf"));
    QCOMPARE(partFileNames(QStringLiteral("b"), {QStringLiteral("x")}),
             QStringList{QStringLiteral("b_1_x.pdf")});

    // A long source name leaves less room for the title: the whole name still fits the
    // file systems' 255 bytes.
    const QString longSource = QString::fromUtf8("ü").repeated(110);
    // Each ü is two bytes, so the source name takes 220. With "_1_" (3 bytes) and ".pdf" (4
    // bytes), at most 28 bytes are left for the title, and the title is shortened to fit.
    const QString name = partFileNames(longSource, {QStringLiteral("t").repeated(200)}).first();
    QVERIFY2(name.toUtf8().size() <= 255, qPrintable(name));
    QVERIFY(name.startsWith(longSource + QStringLiteral("_1_tt")));
    QVERIFY(name.endsWith(QStringLiteral("t.pdf")));
}

void SplitBookmarksTest::clashingNamesAreNumbered_data()
{
    // Each row gives the names as planned and the names after clashes are numbered, in the same
    // order.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("distinct");
    QTest::newRow("distinct") << QStringList{"a.pdf", "b.pdf"} << QStringList{"a.pdf", "b.pdf"};
    QTest::newRow("same") << QStringList{"a.pdf", "a.pdf", "a.pdf"}
                          << QStringList{"a.pdf", "a (2).pdf", "a (3).pdf"};
    // Names clash regardless of letter case. The counter goes before the extension, and each name
    // keeps its own case, so "intro.PDF" becomes "intro (3).PDF".
    QTest::newRow("by letter case") << QStringList{"Intro.pdf", "INTRO.pdf", "intro.PDF"}
                                    << QStringList{"Intro.pdf", "INTRO (2).pdf", "intro (3).PDF"};
    // The case-insensitive match also covers accented letters such as Ü and ü.
    QTest::newRow("by case of accented letters")
        << QStringList{QString::fromUtf8("Über.pdf"), QString::fromUtf8("über.pdf")}
        << QStringList{QString::fromUtf8("Über.pdf"), QString::fromUtf8("über (2).pdf")};
    // "X (2).pdf" is kept as given. The second "x.pdf" therefore cannot take "x (2).pdf", which
    // would clash with it by case, and gets "x (3).pdf". So the clash check also counts names that
    // come later in the list.
    QTest::newRow("a counted name is taken by a later one")
        << QStringList{"x.pdf", "x.pdf", "X (2).pdf"}
        << QStringList{"x.pdf", "x (3).pdf", "X (2).pdf"};
}

void SplitBookmarksTest::clashingNamesAreNumbered()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, distinct);
    QCOMPARE(distinctNames(names), distinct);
}

void SplitBookmarksTest::outlineReadsBackResolved()
{
    // Reads the shared manual through the real tool. Every target form in manualOutline must
    // resolve to a page number, or the plan below would differ.
    const SplitOutline read = readSplitOutline(PdfTool(FixturePdf::realToolPath()), m_manual);
    QVERIFY2(read.readable, qPrintable(read.failure));
    QCOMPARE(read.pageCount, 12);
    // The depth is 3: Chapter 1, then 1.1 Basics, then Deep.
    QCOMPARE(read.depth(), 3);
    // At level 1, Chapter 2 and its first section share page 8, so both appear at @1 in the same
    // part.
    const BookmarkSplitPlan plan = planBookmarkSplit(read.bookmarks, read.pageCount, 1);
    QCOMPARE(describeParts(plan.parts),
             (QStringList{"(front) 1-2: ",
                          "Chapter 1: Start 3-7: Chapter 1: Start@1[1.1 Basics@2[Deep@3],1.2 "
                          "More@4]",
                          "Chapter 2 / Notes? 8-10: Chapter 2 / Notes?@1[2.1 Same page@1,2.2 "
                          "Later@2]",
                          QString::fromUtf8("Anhang Ü 11-12: Anhang Ü@1")}));
    // The web link leads to no page and so is the only skipped title.
    QCOMPARE(plan.skipped, QStringList{QStringLiteral("Project site")});
    // An empty outline has depth 0.
    QCOMPARE(outlineDepth({}), 0);
}

// The outline read is a query like the others: its memory bound is the query's share of
// the machine's budget, not a fixed figure that a large manual can pass.
void SplitBookmarksTest::outlineReadTakesTheQueryShare()
{
    // The memory bound is the machine budget's share for one query, never below leastPerQuery. The
    // time bound is fixed at 60 seconds.
    const QueryLimits limits = splitOutlineLimits();
    QCOMPARE(limits.memoryLimitBytes, QueryBudget::machine().perQueryBytes());
    QVERIFY(limits.memoryLimitBytes >= QueryBudget::leastPerQuery);
    QCOMPARE(limits.timeLimitMs, 60000);
}

void SplitBookmarksTest::partsAtOnceFollowTheQueryBudget_data()
{
    // Each row gives the count the job asks for (0 leaves it to the budget), the machine's memory,
    // its cores and the expected number of parts written at once.
    const qint64 gib = qint64(1) << 30;
    QTest::addColumn<int>("asked");
    QTest::addColumn<qint64>("memory");
    QTest::addColumn<int>("cores");
    QTest::addColumn<int>("atOnce");
    // Four GiB covers two parts at once out of eight cores, and one GiB covers only one.
    // Sixty-four GiB would cover more than four, but the count stops at the four cores.
    QTest::newRow("memory for two of eight cores") << 0 << 4 * gib << 8 << 2;
    QTest::newRow("small memory: one at a time") << 0 << 1 * gib << 8 << 1;
    QTest::newRow("memory for every core") << 0 << 64 * gib << 4 << 4;
    // When memory is unknown (0), the count is one part per core.
    QTest::newRow("memory unknown: one per core") << 0 << qint64(0) << 6 << 6;
    // A count the job asks for is used as it is, even when the memory alone would allow only one.
    QTest::newRow("the job says how many") << 3 << 1 * gib << 8 << 3;
}

void SplitBookmarksTest::partsAtOnceFollowTheQueryBudget()
{
    QFETCH(int, asked);
    QFETCH(qint64, memory);
    QFETCH(int, cores);
    QFETCH(int, atOnce);
    // The budget is built from the row's memory and cores, so the result does not depend on the
    // machine running the test.
    QCOMPARE(partsWrittenAtOnce(asked, QueryBudget(memory, cores)), atOnce);
}

// An outline whose list runs in a circle makes the tool's answer grow without end: the
// query's bounds stop it and the outline counts as unreadable, with the reason.
void SplitBookmarksTest::damagedOutlineIsRefused()
{
    // The outline has a single bookmark. outlineLoop makes its list run in a circle.
    FixturePdf::Extras broken;
    broken.outline = {{QStringLiteral("Lost"), 2, Target::DestArray, true, {}}};
    broken.outlineLoop = true;
    const QString path = m_work.filePath(QStringLiteral("loop.pdf"));
    QVERIFY(FixturePdf::writeMarkedPdf(path, 3, QStringLiteral("L"), broken));
    // The bounds are lowered to 256 MiB and 3 seconds, so the endless answer is stopped quickly.
    QueryLimits limits = splitOutlineLimits();
    limits.memoryLimitBytes = qint64(256) * 1024 * 1024;
    limits.timeLimitMs = 3000;
    const SplitOutline read = readSplitOutline(PdfTool(FixturePdf::realToolPath()), path, limits);
    QVERIFY(!read.readable);
    QVERIFY(!read.failure.isEmpty());
    // A refused read returns no bookmarks, not the part it managed to read.
    QVERIFY(read.bookmarks.isEmpty());

    // Not a PDF at all.
    const QString text = m_work.filePath(QStringLiteral("text.pdf"));
    // A file named .pdf that holds only a line of text is also unreadable, with a reason.
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("not a pdf\n") > 0);
    file.close();
    const SplitOutline notPdf = readSplitOutline(PdfTool(FixturePdf::realToolPath()), text);
    QVERIFY(!notPdf.readable);
    QVERIFY(!notPdf.failure.isEmpty());
}

void SplitBookmarksTest::lockedSourceReadsWithItsPassword()
{
    const QString locked = m_work.filePath(QStringLiteral("locked.pdf"));
    // The password holds a non-ASCII letter and a blank, so the read with it succeeds only if both
    // reach the tool as they are.
    const QString password = QStringLiteral("säkret pass");
    QVERIFY(FixturePdf::writeUserPasswordCopy(m_manual, locked, password));
    PdfTool tool(FixturePdf::realToolPath());
    // Without a password set for this path, the locked copy cannot be read.
    QVERIFY(!readSplitOutline(tool, locked).readable);
    // The password is stored in the tool for the locked file's path. The job below uses the same
    // tool object, so it opens the file the same way.
    tool.passwords().set(locked, password);
    const SplitOutline read = readSplitOutline(tool, locked);
    QVERIFY2(read.readable, qPrintable(read.failure));
    QCOMPARE(read.depth(), 3);

    // The job opens it with the same password.
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const BookmarkSplitJob job = bookmarkSplitJob(read, 1, locked, out.path());
    const SplitReports reports = runSplit(job, tool);
    QVERIFY2(reports.outcome.succeeded, qPrintable(reports.outcome.firstError()));
    QCOMPARE(reports.outcome.outputFiles.size(), 4);
    // The third part, Chapter 2, must carry pages 8 to 10 of the source.
    QCOMPARE(FixturePdf::readPageMarkers(reports.outcome.outputFiles.at(2)),
             FixturePdf::markers("M", 8, 10));
}

void SplitBookmarksTest::everyPartHasItsPagesNameAndBookmarks()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    // A file of an earlier split stands at one output name: it stays.
    const QString earlier = out.filePath(QString::fromUtf8("manual_4_Anhang Ü.pdf"));
    QFile old(earlier);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("earlier") == 7);
    old.close();

    const PdfTool tool(FixturePdf::realToolPath());
    const SplitOutline read = readSplitOutline(tool, m_manual);
    QVERIFY2(read.readable, qPrintable(read.failure));
    BookmarkSplitJob job = bookmarkSplitJob(read, 1, m_manual, out.path());
    // Writes two parts at once, so parts that run in parallel must still come out with their own
    // pages.
    job.parallelParts = 2;
    // Title characters that are not allowed become underscores: the colon of "Chapter 1: Start",
    // and the slash and question mark of "Chapter 2 / Notes?". The front matter is titled "Front
    // matter".
    const QStringList planned{out.filePath(QStringLiteral("manual_1_Front matter.pdf")),
                              out.filePath(QStringLiteral("manual_2_Chapter 1_ Start.pdf")),
                              out.filePath(QStringLiteral("manual_3_Chapter 2 _ Notes_.pdf")),
                              earlier};
    QCOMPARE(job.outputPaths, planned);

    const SplitReports reports = runSplit(job, tool);
    QVERIFY2(reports.outcome.succeeded, qPrintable(reports.outcome.firstError()));
    // The taken name gets the " (2)" counter before its extension, like clashing names within one
    // plan.
    const QString kept = out.filePath(QString::fromUtf8("manual_4_Anhang Ü (2).pdf"));
    QCOMPARE(reports.outcome.outputFiles, planned.mid(0, 3) + QStringList{kept});
    QCOMPARE(reports.outcome.bookmarkNote,
             QStringLiteral("These bookmarks lead to no page and start no file: Project site"));
    // One progress step comes per part of four: 25, 50, 75 and 100.
    QCOMPARE(reports.progress, (QVector<int>{25, 50, 75, 100}));
    // The button is disabled before anything else is reported. The run ends with the outcome
    // followed by one last progress report.
    QCOMPARE(reports.order.first(), QStringLiteral("signalBtnIsEnable(0)"));
    QCOMPARE(reports.order.mid(reports.order.size() - 2),
             (QStringList{"splitOutcome", "splitThread"}));

    const QVector<QStringList> pages{FixturePdf::markers("M", 1, 2), FixturePdf::markers("M", 3, 7),
                                     FixturePdf::markers("M", 8, 10),
                                     FixturePdf::markers("M", 11, 12)};
    const QVector<QStringList> outlines{
        {},
        {"Chapter 1: Start @1", "  1.1 Basics @2", "    Deep @3", "  1.2 More @4"},
        {"Chapter 2 / Notes? @1 closed", "  2.1 Same page @1", "  2.2 Later @2"},
        {QString::fromUtf8("Anhang Ü @1")}};
    // Each part must have its pages, its bookmarks with pages counted from its own start
    // (including the closed state of Chapter 2), and a file structure that passes the tool's
    // --check.
    for (int part = 0; part < 4; ++part) {
        const QString file = reports.outcome.outputFiles.at(part);
        QCOMPARE(FixturePdf::readPageMarkers(file), pages.at(part));
        QCOMPARE(FixturePdf::readOutline(file), outlines.at(part));
        QString error;
        QVERIFY2(FixturePdf::runRealTool({"--check", file}, nullptr, &error),
                 qPrintable(file + QLatin1Char(' ') + error));
    }
    // The earlier file still holds its seven bytes.
    QCOMPARE(old.open(QIODevice::ReadOnly) ? old.readAll() : QByteArray(), QByteArray("earlier"));
    // The private folder is gone.
    QCOMPARE(QDir(out.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{});
}

void SplitBookmarksTest::partsWithoutTheirBookmarksAreStillWritten_data()
{
    // Each row gives the arguments by which the fake tool picks the run it fails.
    QTest::addColumn<QStringList>("failingRun");
    // The parts written without their bookmarks, by number.
    QTest::addColumn<QVector<int>>("without");
    // If adding the outline fails, every part that has bookmarks loses them. Part 1, the front
    // matter, has none to lose.
    QTest::newRow("the run that adds the outline")
        << QStringList{"--update-from-json=*"} << QVector<int>{2, 3, 4};
    // Without the page count of a group's file, the parts taken from that file are written without
    // bookmarks.
    QTest::newRow("the read of a group's file")
        << QStringList{"--show-npages"} << QVector<int>{2, 3, 4};
    // The second chapter and the appendix are one group, of pages 8 to 12.
    QTest::newRow("the run that takes a group's pages")
        << QStringList{"*/group-*.pdf", "8-12"} << QVector<int>{3, 4};
}

// When the run that adds the outline fails, or the run or the reads of the group's file it
// needs, each part is still written, with its pages, and the note names the files without
// bookmarks.
void SplitBookmarksTest::partsWithoutTheirBookmarksAreStillWritten()
{
    QFETCH(QStringList, failingRun);
    QFETCH(QVector<int>, without);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    // Runs that do not match the row's arguments go on to the real tool. The matching run prints
    // the given error and exits with status 2.
    FakeToolControl fake(out.path());
    fake.passOnExcept(FixturePdf::realToolPath(), failingRun);
    fake.setStderr("qpdf: cannot write\n");
    fake.setExitStatus(2);
    // The parts go into their own subfolder, apart from the folder handed to the fake.
    const QString folder = out.filePath(QStringLiteral("parts"));
    QVERIFY(QDir().mkpath(folder));

    const SplitOutline read = readSplitOutline(PdfTool(FixturePdf::realToolPath()), m_manual);
    QVERIFY2(read.readable, qPrintable(read.failure));
    const BookmarkSplitJob job = bookmarkSplitJob(read, 1, m_manual, folder);
    // The outline is read through the real tool, but the job runs through the fake, so only the
    // job's runs can fail.
    const SplitReports reports = runSplit(job, PdfTool(FakeToolControl::path()));
    // Losing bookmarks does not make the job fail.
    QVERIFY2(reports.outcome.succeeded, qPrintable(reports.outcome.firstError()));
    QCOMPARE(reports.outcome.outputFiles.size(), 4);
    QStringList lost;
    // Part numbers in the rows are 1-based, while outputPaths is indexed from 0.
    for (int part : without)
        lost << QFileInfo(job.outputPaths.at(part - 1)).fileName();
    // The note keeps the skipped-bookmark line first, then names the files that lost their
    // bookmarks, joined by commas.
    QCOMPARE(reports.outcome.bookmarkNote,
             QStringLiteral("These bookmarks lead to no page and start no file: Project site\n"
                            "The bookmarks of %1 could not be kept.")
                 .arg(lost.join(QStringLiteral(", "))));
    const QVector<QStringList> pages{FixturePdf::markers("M", 1, 2), FixturePdf::markers("M", 3, 7),
                                     FixturePdf::markers("M", 8, 10),
                                     FixturePdf::markers("M", 11, 12)};
    // Parts listed in the row have no outline, and the other parts after the front matter keep
    // theirs. The front matter is not checked, as it never has bookmarks.
    for (int part = 1; part <= 4; ++part) {
        const QString file = reports.outcome.outputFiles.at(part - 1);
        QCOMPARE(FixturePdf::readPageMarkers(file), pages.at(part - 1));
        if (without.contains(part))
            QCOMPARE(FixturePdf::readOutline(file), QStringList{});
        else if (part > 1)
            QVERIFY(!FixturePdf::readOutline(file).isEmpty());
    }
}

// Neighbouring parts share one read of the source: about the square root of the part count
// of groups, of about even pages and at most maxGroupPages pages unless one part is longer.
void SplitBookmarksTest::partGroups_data()
{
    // Each row gives the page count of each part in order, and the groups expected in
    // describeGroups form.
    QTest::addColumn<QVector<int>>("partPages");
    QTest::addColumn<QStringList>("groups");

    // Thirty parts of 53 pages each form six groups of five parts. Each group spans 265 pages.
    QVector<int> chapters(30, 53);
    QTest::newRow("no parts") << QVector<int>{} << QStringList{};
    QTest::newRow("one part") << QVector<int>{500} << QStringList{"1"};
    QTest::newRow("two parts") << QVector<int>{10, 10} << QStringList{"1", "2"};
    // The front matter and the first chapter stand alone. The last two parts, 3 and 2 pages, share
    // one group.
    QTest::newRow("front matter and chapters")
        << QVector<int>{2, 5, 3, 2} << QStringList{"1", "2", "3-4"};
    QTest::newRow("a manual's 30 chapters")
        << chapters << QStringList{"1-5", "6-10", "11-15", "16-20", "21-25", "26-30"};
    // Three parts of 150 pages would make 450 pages, so groups hold two parts, 300 pages each.
    QTest::newRow("groups of 400 pages at most")
        << QVector<int>(16, 150)
        << QStringList{"1-2", "3-4", "5-6", "7-8", "9-10", "11-12", "13-14", "15-16"};
    // The 900-page part stands alone in its group. The 50-page parts around it do not join it.
    QTest::newRow("a part longer than a group")
        << QVector<int>{50, 900, 50, 50} << QStringList{"1", "2", "3-4"};
}

void SplitBookmarksTest::partGroups()
{
    QFETCH(QVector<int>, partPages);
    QFETCH(QStringList, groups);
    QVector<BookmarkPart> parts;
    // The parts are laid end to end from page 1. For example, page counts 2 and 5 give parts 1-2
    // and 3-7.
    int page = 1;
    for (int pages : partPages) {
        BookmarkPart part;
        part.title = QStringLiteral("part");
        part.firstPage = page;
        part.lastPage = page + pages - 1;
        page += pages;
        parts << part;
    }
    int next = 0;
    // Checks that the groups cover every part once, in order and without gaps. A group of several
    // parts must span fewer than maxGroupPages pages, measured from its first part's first page to
    // its last part's last page.
    for (const BookmarkPartGroup& group : groupBookmarkParts(parts)) {
        // Every part in one group, in order.
        QCOMPARE(group.firstPart, next);
        QVERIFY(group.lastPart >= group.firstPart);
        next = group.lastPart + 1;
        if (group.partCount() > 1)
            QVERIFY(parts.at(group.lastPart).lastPage - parts.at(group.firstPart).firstPage <
                    maxGroupPages);
    }
    // The last group must end at the last part.
    QCOMPARE(next, parts.size());
    QCOMPARE(describeGroups(groupBookmarkParts(parts)), groups);
}

// The manual's parts with page labels, declaring version 1.7 at extension level 8: the front
// matter alone (written from the source), the first chapter alone in its group, the second
// chapter and the appendix from one read of the source. Each part has the pages, page labels,
// version and what every page shows that the tool gives the same pages when it takes them
// from the source alone, and its bookmarks.
void SplitBookmarksTest::groupedPartsKeepTheirPagesBookmarksAndLabels()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    FixturePdf::Extras typeset;
    typeset.outline = manualOutline;
    typeset.textBytesPerPage = 1000;
    typeset.embeddedFonts = 1;
    typeset.objectStreams = true;
    // Lowercase roman numerals start at page 1, decimal numbers at page 3, and letters with the
    // prefix "App-" at page 10. The page indices in /Nums count from 0.
    typeset.pageLabels = "<< /Nums [0 << /S /r >> 2 << /S /D >> 9 << /S /A /P (App-) >>] >>";
    const QString written = out.filePath(QStringLiteral("written.pdf"));
    QVERIFY(FixturePdf::writeMarkedPdf(written, 12, QStringLiteral("L"), typeset));
    const QString source = out.filePath(QStringLiteral("labelled.pdf"));
    // The tool raises the copy's declared version to 1.7 at extension level 8, and the line below
    // confirms that the header and catalog say so.
    QVERIFY(FixturePdf::runRealTool({"--min-version=1.7.8", written, source}));
    QCOMPARE(declaredVersion(source), QStringLiteral("1.7.8"));
    const QString folder = out.filePath(QStringLiteral("parts"));
    QVERIFY(QDir().mkpath(folder));
    // Every run goes to the real tool; the fake only logs them.
    FakeToolControl fake(out.path());
    // No run carries "--no-such-argument", so every run passes on to the real tool, and the fake
    // records each one.
    fake.passOnExcept(FixturePdf::realToolPath(), {QStringLiteral("--no-such-argument")});

    const PdfTool tool(FakeToolControl::path());
    const SplitOutline read = readSplitOutline(tool, source);
    QVERIFY2(read.readable, qPrintable(read.failure));
    // The runs logged so far belong to the outline read. Runs after this index are the job's.
    const int queries = fake.loggedRuns().size();
    BookmarkSplitJob job = bookmarkSplitJob(read, 1, source, folder);
    // The part page counts 2, 5, 3 and 2 group as in partGroups' "front matter and chapters" row.
    QCOMPARE(describeGroups(groupBookmarkParts(job.parts)), (QStringList{"1", "2", "3-4"}));
    job.parallelParts = 2;
    const SplitReports reports = runSplit(job, tool);
    QVERIFY2(reports.outcome.succeeded, qPrintable(reports.outcome.firstError()));
    QCOMPARE(reports.outcome.bookmarkNote,
             QStringLiteral("These bookmarks lead to no page and start no file: Project site"));

    // The source is read three times: the front matter, then once for each group. Each part
    // with bookmarks is written from its group's file in one run that adds its outline.
    const QList<QStringList> runs = fake.loggedRuns().mid(queries);
    int sourceReads = 0;
    int fromGroupFile = 0;
    QStringList groupRanges;
    for (const QStringList& run : runs) {
        sourceReads += run.contains(source) ? 1 : 0;
        // A run with exactly one --update-from-json argument is a run that adds a part's outline.
        const bool addsOutline = run.filter(QRegularExpression("^--update-from-json=")).size() == 1;
        fromGroupFile += addsOutline ? 1 : 0;
        // The grouped parts take their pages by the group's page numbers.
        const int pages = run.indexOf(QStringLiteral("--pages"));
        // A grouped part takes its pages from the group's own file, named ".", with page numbers
        // counted within the group. Chapter 2 (source pages 8 to 10) is pages 1-3, and the
        // appendix (11 to 12) is pages 4-5. Chapter 1, alone in its group, adds its outline with
        // no --pages range.
        if (addsOutline && pages > 0 && pages + 3 < run.size()) {
            QCOMPARE(run.at(pages + 1), QStringLiteral("."));
            QCOMPARE(run.at(pages + 3), QStringLiteral("--"));
            groupRanges << run.at(pages + 2);
        }
    }
    // The source is read once for the front matter and once for each of the two groups.
    QCOMPARE(sourceReads, 3);
    QCOMPARE(fromGroupFile, 3);
    groupRanges.sort();
    QCOMPARE(groupRanges, (QStringList{"1-3", "4-5"}));

    const QStringList ranges{"1-2", "3-7", "8-10", "11-12"};
    const QVector<QStringList> outlines{
        {},
        {"Chapter 1: Start @1", "  1.1 Basics @2", "    Deep @3", "  1.2 More @4"},
        {"Chapter 2 / Notes? @1 closed", "  2.1 Same page @1", "  2.2 Later @2"},
        {QString::fromUtf8("Anhang Ü @1")}};
    QCOMPARE(reports.outcome.outputFiles.size(), 4);
    for (int part = 0; part < 4; ++part) {
        const QString file = reports.outcome.outputFiles.at(part);
        const QStringList bounds = ranges.at(part).split(QLatin1Char('-'));
        QCOMPARE(FixturePdf::readPageMarkers(file),
                 FixturePdf::markers("L", bounds.first().toInt(), bounds.last().toInt()));
        QCOMPARE(FixturePdf::readOutline(file), outlines.at(part));
        // The reference is a plain run that takes the same pages straight from the source. Each
        // part must match it in labels, version, catalog and rendered pages.
        const QString plain = out.filePath(QStringLiteral("plain-%1.pdf").arg(part + 1));
        QVERIFY(
            FixturePdf::runRealTool({"--empty", "--pages", source, ranges.at(part), "--", plain}));
        const QByteArray labels = pageLabelsOf(file);
        // The labels must carry a numbering style, so that two empty answers cannot pass as equal.
        QVERIFY2(labels.contains("/S"), labels.constData());
        QCOMPARE(labels, pageLabelsOf(plain));
        QCOMPARE(declaredVersion(file), declaredVersion(plain));
        // The catalog the plain run makes, with the outline.
        QStringList keys = catalogKeys(plain);
        QVERIFY2(keys.contains("/PageLabels") && keys.contains("/Extensions"),
                 qPrintable(keys.join(' ')));
        // The only catalog key a part may add to the plain run's keys is /Outlines, and only when
        // the part has bookmarks. Appending it breaks the sorted order, hence the sort.
        if (!outlines.at(part).isEmpty())
            keys = (keys << QStringLiteral("/Outlines"));
        keys.sort();
        QCOMPARE(catalogKeys(file), keys);
        QCOMPARE(declaredVersion(file), QStringLiteral("1.7.8"));
        const QList<QImage> expected =
            FixturePdf::pagePictures(plain, out.filePath(QStringLiteral("plain-pages")));
        // The picture count must equal the pages in the range, so that two empty lists cannot
        // pass.
        QCOMPARE(expected.size(), bounds.last().toInt() - bounds.first().toInt() + 1);
        QCOMPARE(FixturePdf::pagePictures(file, out.filePath(QStringLiteral("part-pages"))),
                 expected);
    }
}

void SplitBookmarksTest::stringsAfterAByteOrderMarkKeepTheirBytes_data()
{
    QTest::addColumn<QByteArray>("string");
    // Each row is named by the fixture's first value and carries its bytes as the string.
    for (const auto& row : FixturePdf::stringsAfterAByteOrderMark())
        QTest::newRow(row.first) << row.second;
}

// A string keeps its bytes in every part, as in the bare run that takes the same pages from
// the source: a note's on every page, and one of the catalog (a page label's prefix, which
// the tool puts in each part's catalog, which the run that adds the outline writes anew).
// The parts are written each of the three ways: the front matter alone from the source, the
// first chapter alone in its group, the second chapter and the appendix from one group.
void SplitBookmarksTest::stringsAfterAByteOrderMarkKeepTheirBytes()
{
    QFETCH(QByteArray, string);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    FixturePdf::Extras extras;
    extras.outline = manualOutline;
    // The string is each page's note and also the prefix of the decimal page labels from page 3
    // on. The front matter's roman labels have no prefix.
    extras.pageNote = string;
    extras.pageLabels = "<< /Nums [0 << /S /r >> 2 << /S /D /P " + string + " >>] >>";
    const QString source = out.filePath(QStringLiteral("strings.pdf"));
    QVERIFY(FixturePdf::writeMarkedPdf(source, 12, QStringLiteral("S"), extras));
    const QString folder = out.filePath(QStringLiteral("parts"));
    QVERIFY(QDir().mkpath(folder));

    const PdfTool tool(FixturePdf::realToolPath());
    const SplitOutline read = readSplitOutline(tool, source);
    QVERIFY2(read.readable, qPrintable(read.failure));
    const BookmarkSplitJob job = bookmarkSplitJob(read, 1, source, folder);
    // Writes parts in all three ways in one run: the front matter from the source, Chapter 1 alone
    // in its group, and Chapter 2 with the appendix from one group.
    QCOMPARE(describeGroups(groupBookmarkParts(job.parts)), (QStringList{"1", "2", "3-4"}));
    const SplitReports reports = runSplit(job, tool);
    QVERIFY2(reports.outcome.succeeded, qPrintable(reports.outcome.firstError()));
    QCOMPARE(reports.outcome.bookmarkNote,
             QStringLiteral("These bookmarks lead to no page and start no file: Project site"));
    QCOMPARE(reports.outcome.outputFiles.size(), job.parts.size());

    // The expected form is the row's bytes read as Latin-1 and lowercased. This is the form in
    // which the strings of both files are compared below.
    const QString written = QString::fromLatin1(string).toLower();
    for (int index = 0; index < job.parts.size(); ++index) {
        const BookmarkPart& part = job.parts.at(index);
        const QString file = reports.outcome.outputFiles.at(index);
        const QString bare = out.filePath(QStringLiteral("bare-%1.pdf").arg(index + 1));
        // The bare run takes the part's range straight from the source, with no outline added.
        QVERIFY(FixturePdf::runRealTool({"--empty", "--pages", source, part.range(), "--", bare}));
        const QStringList notes = FixturePdf::stringsOfKey(bare, QStringLiteral("/Contents"));
        // The bare run gives the note once for each page of the part, and the part must give the
        // same list.
        QCOMPARE(notes, QStringList(QVector<QString>(part.pageCount(), written).toList()));
        QCOMPARE(FixturePdf::stringsOfKey(file, QStringLiteral("/Contents")), notes);
        // The front matter's pages carry no prefix.
        const QStringList prefixes = FixturePdf::stringsOfKey(bare, QStringLiteral("/P"));
        // Every part after the front matter starts on page 3 or later, so its catalog carries the
        // prefix once.
        QCOMPARE(prefixes, part.isFrontMatter() ? QStringList() : QStringList{written});
        QCOMPARE(FixturePdf::stringsOfKey(file, QStringLiteral("/P")), prefixes);
    }
}

// An output folder gone before the job starts: no part is written, and every one is named
// with the reason, the first reason also on its own.
void SplitBookmarksTest::partsNotWrittenAreEachNamed()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const PdfTool tool(FixturePdf::realToolPath());
    const SplitOutline read = readSplitOutline(tool, m_manual);
    QVERIFY2(read.readable, qPrintable(read.failure));
    // The job is planned while the output folder still exists.
    const BookmarkSplitJob job = bookmarkSplitJob(read, 1, m_manual, out.path());
    // Removing the folder afterwards means the job starts with planned paths whose folder is gone.
    QVERIFY(QDir(out.path()).removeRecursively());

    const SplitReports reports = runSplit(job, tool);
    QVERIFY(!reports.outcome.succeeded);
    QCOMPARE(reports.outcome.outputFiles, QStringList());
    // Every planned output counts as failed.
    QCOMPARE(reports.outcome.failedFiles(), job.outputPaths.size());
    QStringList named;
    // Each unwritten file is named in planned order, with the first error as its reason.
    for (const JobOutcome::UnwrittenFile& file : reports.outcome.notWritten) {
        named << file.path;
        QCOMPARE(file.reason, reports.outcome.firstError());
    }
    QCOMPARE(named, job.outputPaths);
    // The first error names the missing folder with the platform's own separators.
    QVERIFY2(reports.outcome.firstError().contains(QDir::toNativeSeparators(out.path())),
             qPrintable(reports.outcome.firstError()));
}

// Runs the tests under a QCoreApplication, with no GUI application.
QTEST_GUILESS_MAIN(SplitBookmarksTest)
#include "tst_split_bookmarks.moc"
