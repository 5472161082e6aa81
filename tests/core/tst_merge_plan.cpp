// What a merge makes of the listed rows (merged, protected, without pages, left out after
// a failure), what it tells about the files it left out, and which input a failed merge
// names as the file at fault.
#include "pdf/merge_list_row.h"
#include "pdf/merge_plan.h"
#include "pdf/outline_queries.h"

#include <QtTest>
#include <limits>

// Data-driven QtTest cases that check how listed PDF rows turn into a merge plan and how a failed
// merge is traced back to one input. Each test slot is paired with a _data slot: the _data slot
// adds typed columns and named rows, and QFETCH reads them back. The metatype declarations let the
// two enums and QVector<MergeRow> serve as column types. The helpers build MergeRows from a short
// state code, flatten merge sources into "path|range" strings, and wrap bare paths as whole-file
// sources. The cases follow a row from the page-count answer of its check, to its state, to the
// plan, and then to the texts shown for files left out and for a failed merge.
Q_DECLARE_METATYPE(MergeRowState)
Q_DECLARE_METATYPE(ListedState)
Q_DECLARE_METATYPE(QVector<MergeRow>)

namespace {

// A row as the merge sees it after its re-test: "P" protected (not readable), "L" locked
// with a password, "X" left out after a failure, a number the page count.
MergeRow row(const QString& path, const QString& state, const QString& rangeText = "All Pages")
{
    MergeRow listed;
    listed.path = path;
    listed.rangeText = rangeText;
    // "L" sets both flags, so every locked row is also protected; "P" is protected without needing
    // a password.
    listed.isProtected = state == "P" || state == "L";
    listed.needsPassword = state == "L";
    listed.leftOutReason = state == "X" ? QStringLiteral("Loop detected") : QString();
    // Protected and "X" rows get -1 (page count not known); any other state must be a number, so
    // "0" builds a row with no pages.
    listed.pageCount = listed.isProtected || state == "X" ? -1 : state.toInt();
    return listed;
}

// Flattens each source to one string, for example "/a.pdf|1-z", so a failed list comparison prints
// readable pairs.
QStringList describe(const MergeList& sources)
{
    QStringList pairs;
    for (const MergeSource& source : sources)
        pairs << source.path + QLatin1Char('|') + source.range;
    return pairs;
}

// Gives every path the range "1-z"; in the tool's range syntax z is the last page, so each source
// covers the whole file.
MergeList sourcesOf(const QStringList& paths)
{
    MergeList sources;
    for (const QString& path : paths)
        sources.append({path, QStringLiteral("1-z")});
    return sources;
}

} // namespace

// QtTest runs every private slot, and runs each foo_data slot before foo to supply its rows.
class MergePlanTest : public QObject
{
    Q_OBJECT
private slots:
    void pageCountAnswer_data();
    void pageCountAnswer();
    void rowState_data();
    void rowState();
    void listedRow_data();
    void listedRow();
    void smallFilesCheckReadsTheOutline_data();
    void smallFilesCheckReadsTheOutline();
    void checkedOutlineReachesTheMergeSource();
    void plan_data();
    void plan();
    void pagesGoingIn_data();
    void pagesGoingIn();
    void leftOutTextTellsEachGroupAndTheFix();
    void nothingMergedNamesEveryFile();
    void fault_data();
    void fault();
    void faultTextNamesFileFolderAndReason();
};

// A count that does not fit in int is clamped to INT_MAX rather than rejected; an empty answer, an
// error message or a negative number all mark the row protected with page count -1.
void MergePlanTest::pageCountAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("isProtected");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<MergeRowState>("state");

    QTest::newRow("pages") << "12" << false << 12 << MergeRowState::Mergeable;
    QTest::newRow("no pages") << "0" << false << 0 << MergeRowState::NoPages;
    QTest::newRow("leading zeros") << "007" << false << 7 << MergeRowState::Mergeable;
    QTest::newRow("a count beyond int")
        << "99999999999" << false << std::numeric_limits<int>::max() << MergeRowState::Mergeable;
    QTest::newRow("no answer") << "" << true << -1 << MergeRowState::Protected;
    QTest::newRow("the tool's complaint")
        << "qpdf: a.pdf: invalid password" << true << -1 << MergeRowState::Protected;
    QTest::newRow("a negative number") << "-1" << true << -1 << MergeRowState::Protected;
}

void MergePlanTest::pageCountAnswer()
{
    QFETCH(QString, answer);
    QFETCH(bool, isProtected);
    QFETCH(int, pageCount);
    QFETCH(MergeRowState, state);
    // Aggregate initialisation fills only the path and range; the flags and page count keep their
    // defaults until the check answer is set.
    MergeRow listed{QStringLiteral("/a.pdf"), QStringLiteral("All Pages")};
    QueryResult query;
    // Each answer gets a trailing line break, so every row also checks that the parse ignores it.
    query.text = answer + QLatin1Char('\n');
    // The raw query becomes a FileCheck first, and setCheckAnswer copies what it found onto the
    // row.
    setCheckAnswer(&listed, FileCheck::fromQuery(query));
    QCOMPARE(listed.isProtected, isProtected);
    QCOMPARE(listed.pageCount, pageCount);
    QCOMPARE(mergeRowState(listed), state);
}

void MergePlanTest::rowState_data()
{
    QTest::addColumn<bool>("isProtected");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<QString>("leftOutReason");
    QTest::addColumn<MergeRowState>("state");

    QTest::newRow("readable") << false << 3 << "" << MergeRowState::Mergeable;
    // An unknown page count (-1) on an unprotected row does not block the merge; only a known 0
    // means no pages.
    QTest::newRow("page count not known") << false << -1 << "" << MergeRowState::Mergeable;
    QTest::newRow("no pages") << false << 0 << "" << MergeRowState::NoPages;
    // A failure reason outranks a readable page count, so the row is left out.
    QTest::newRow("left out") << false << 3 << "Loop detected" << MergeRowState::LeftOut;
    // Whatever else is true of it, a file the tool cannot open is protected.
    QTest::newRow("protected and left out") << true << -1 << "Loop" << MergeRowState::Protected;
    // Left out also outranks no pages, which gives the precedence Protected, then LeftOut, then
    // NoPages, then Mergeable.
    QTest::newRow("left out, now without pages") << false << 0 << "Loop" << MergeRowState::LeftOut;
}

void MergePlanTest::rowState()
{
    QFETCH(bool, isProtected);
    QFETCH(int, pageCount);
    QFETCH(QString, leftOutReason);
    QFETCH(MergeRowState, state);
    MergeRow listed;
    listed.path = QStringLiteral("/a.pdf");
    listed.rangeText = QStringLiteral("1-z");
    listed.isProtected = isProtected;
    listed.pageCount = pageCount;
    listed.leftOutReason = leftOutReason;
    QCOMPARE(mergeRowState(listed), state);
}

// A listed row as its check found it, what the list shows of it, and what a merge starting
// now takes of it. "X": left out after a failed merge.
void MergePlanTest::listedRow_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("leftOut");
    QTest::addColumn<ListedState>("state");
    QTest::addColumn<QString>("shownPages");
    // shownPages is the text the list displays; bound is the integer page limit taken from it.
    QTest::addColumn<int>("bound");

    QTest::newRow("pages") << "12" << false << ListedState::Readable << "12" << 12;
    // The display keeps the answer as written ("007"), while the bound is parsed to 7.
    QTest::newRow("leading zeros") << "007" << false << ListedState::Readable << "007" << 7;
    QTest::newRow("a count beyond int") << "99999999999" << false << ListedState::Readable
                                        << "99999999999" << std::numeric_limits<int>::max();
    QTest::newRow("no pages") << "0" << false << ListedState::NoPages << "0" << 0;
    // Locked and damaged files show "0" and have bound 0, because no page count was read for them.
    QTest::newRow("locked") << "qpdf: a.pdf: invalid password" << false << ListedState::Locked
                            << "0" << 0;
    QTest::newRow("damaged") << "qpdf: a.pdf: not a PDF file" << false << ListedState::Damaged
                             << "0" << 0;
    QTest::newRow("left out") << "3" << true << ListedState::LeftOut << "3" << 3;
    // A file that cannot be read is locked whatever else is true of it.
    QTest::newRow("locked, left out")
        << "qpdf: a.pdf: invalid password" << true << ListedState::Locked << "0" << 0;
}

void MergePlanTest::listedRow()
{
    QFETCH(QString, answer);
    QFETCH(bool, leftOut);
    QFETCH(ListedState, state);
    QFETCH(QString, shownPages);
    QFETCH(int, bound);
    QueryResult query;
    // Every row here models a query that ran; only its output text varies.
    query.started = true;
    query.text = answer + QLatin1Char('\n');
    MergeListRow listed =
        ::listedRow(QStringLiteral("/no/such/a.pdf"), FileCheck::fromQuery(query));
    // The failure reason is set after the row is built, the same way a failed merge marks a row
    // already in the list.
    if (leftOut)
        listed.leftOutReason = QStringLiteral("Loop detected");
    QCOMPARE(listedState(listed), state);
    QCOMPARE(listed.rangeText, QStringLiteral("All Pages"));
    QCOMPARE(listed.sizeText, QStringLiteral("0 KB"));
    QCOMPARE(shownPageCount(listed), shownPages);
    QCOMPARE(pageBound(listed), bound);

    // mergeRowOf keeps the path, range and failure reason, but resets protection and page count.
    const MergeRow merged = mergeRowOf(listed);
    QCOMPARE(merged.path, listed.path);
    QCOMPARE(merged.rangeText, listed.rangeText);
    QCOMPARE(merged.leftOutReason, listed.leftOutReason);
    // Not known before the merge tests the file again.
    QVERIFY(!merged.isProtected);
    QCOMPARE(merged.pageCount, -1);
}

void MergePlanTest::smallFilesCheckReadsTheOutline_data()
{
    QTest::addColumn<QString>("access");
    QTest::addColumn<QString>("pageCountText");
    QTest::addColumn<QString>("leftOutReason");
    QTest::addColumn<int>("listedPageCount");
    QTest::addColumn<bool>("readsOutline");
    const QString none;
    // The rows at smallFilePages and at smallFilePages + 1 pin the bound as inclusive.
    const QString small = QString::number(smallFilePages);
    const QString large = QString::number(smallFilePages + 1);
    QTest::newRow("one page") << "readable"
                              << "1" << none << 1 << true;
    QTest::newRow("at the bound") << "readable" << small << none << smallFilePages << true;
    QTest::newRow("past the bound") << "readable" << large << none << smallFilePages + 1 << false;
    // A clamped count of INT_MAX is still past the bound, so it does not overflow back into the
    // small range.
    QTest::newRow("far past the bound")
        << "readable"
        << "99999999999" << none << std::numeric_limits<int>::max() << false;
    // A file without pages is left out of the merge: nothing to read for it.
    QTest::newRow("no pages") << "readable"
                              << "0" << none << 0 << false;
    // Locked and damaged rows carry no page-count text, so their listed count is -1 and no outline
    // is read.
    QTest::newRow("locked") << "locked" << none << none << -1 << false;
    QTest::newRow("damaged") << "damaged" << none << none << -1 << false;
    // A small, readable file still skips the outline once a failure has left it out.
    QTest::newRow("left out after a failure") << "readable"
                                              << "3"
                                              << "Loop detected" << 3 << false;
}

// The merge click's check of a file that showed at most smallFilePages pages reads its
// bookmarks too; every other file gets the page-count query.
void MergePlanTest::smallFilesCheckReadsTheOutline()
{
    QFETCH(QString, access);
    QFETCH(QString, pageCountText);
    QFETCH(QString, leftOutReason);
    QFETCH(int, listedPageCount);
    QFETCH(bool, readsOutline);
    MergeListRow listed;
    listed.path = QStringLiteral("/a.pdf");
    // Any access text other than "locked" or "damaged" maps to Readable.
    listed.access = access == QLatin1String("locked")    ? MergeListRow::Access::Locked
                    : access == QLatin1String("damaged") ? MergeListRow::Access::Damaged
                                                         : MergeListRow::Access::Readable;
    listed.pageCountText = pageCountText;
    listed.leftOutReason = leftOutReason;
    const MergeRow row = mergeRowOf(listed);
    // mergeRowOf parses the shown page text into listedPageCount, with the same clamping as the
    // list uses.
    QCOMPARE(row.listedPageCount, listedPageCount);
    QCOMPARE(checkReadsOutline(row), readsOutline);
}

// What the check read travels with the row into the merge list; a file found protected
// at the click takes nothing of it.
void MergePlanTest::checkedOutlineReachesTheMergeSource()
{
    FileCheck readable;
    readable.state = FileCheck::State::Readable;
    readable.pageCountText = QStringLiteral("4");
    // An empty outline is enough here, because the comparisons are of shared-pointer identity, not
    // of content.
    readable.outline = std::make_shared<const OutlineAnswer>();
    FileCheck locked;
    locked.state = FileCheck::State::Locked;
    // locked holds a second reference to the same outline, so the pointer stays alive and
    // comparable after readable drops its own reference below.
    locked.outline = readable.outline;
    QVector<MergeRow> rows{row("/a.pdf", "4"), row("/b.pdf", "4"), row("/c.pdf", "4")};
    setCheckAnswer(&rows[0], readable);
    // A locked check discards the outline it carries, so the row ends up with none.
    setCheckAnswer(&rows[1], locked);
    readable.outline.reset();
    // With its outline reset, the readable check gives the third row no outline.
    setCheckAnswer(&rows[2], readable);
    QCOMPARE(rows[0].checkedOutline, locked.outline);
    QVERIFY(!rows[1].checkedOutline);
    QVERIFY(!rows[2].checkedOutline);
    // The locked row becomes protected and is dropped, so only /a.pdf and /c.pdf become sources.
    const MergeList sources = mergeJobList(rows);
    QCOMPARE(sources.size(), 2);
    QCOMPARE(sources[0].path, QStringLiteral("/a.pdf"));
    QCOMPARE(sources[0].checkedOutline, locked.outline);
    // The source's page count 4 comes from the check's page-count text "4".
    QCOMPARE(sources[0].pageCount, 4);
    QVERIFY(!sources[1].checkedOutline);
}

void MergePlanTest::plan_data()
{
    QTest::addColumn<QVector<MergeRow>>("rows");
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QVector<int>>("sourceRows");
    QTest::addColumn<QStringList>("locked");
    QTest::addColumn<QStringList>("unreadable");
    QTest::addColumn<QStringList>("withoutPages");
    QTest::addColumn<QStringList>("failedEarlier");
    QTest::addColumn<QStringList>("leftOut");

    // sourceRows holds indexes into the input rows, here 0 and 2, which skip the file without
    // pages.
    QTest::newRow("a file without pages between two")
        << QVector<MergeRow>{row("/a.pdf", "2"), row("/zero.pdf", "0"), row("/b.pdf", "1")}
        << QStringList{"/a.pdf|1-z", "/b.pdf|1-z"} << QVector<int>{0, 2} << QStringList{}
        << QStringList{} << QStringList{"/zero.pdf"} << QStringList{} << QStringList{"/zero.pdf"};
    // Each file falls into exactly one group, and leftOut names them all in table order across
    // groups: locked, X, P, 0.
    QTest::newRow("every state, in table order")
        << QVector<MergeRow>{row("/locked.pdf", "L"),   row("/x.pdf", "X"),
                             row("/a.pdf", "3", "2-3"), row("/gone.pdf", "P"),
                             row("/zero.pdf", "0"),     row("/b.pdf", "4", "1,3")}
        << QStringList{"/a.pdf|2-3", "/b.pdf|1,3"} << QVector<int>{2, 5}
        << QStringList{"/locked.pdf"} << QStringList{"/gone.pdf"} << QStringList{"/zero.pdf"}
        << QStringList{"/x.pdf"} << QStringList{"/locked.pdf", "/x.pdf", "/gone.pdf", "/zero.pdf"};
    // Duplicates are named once, by first appearance, and "//zero.pdf" counts as the same file as
    // "/zero.pdf".
    QTest::newRow("a file listed twice is named once")
        << QVector<MergeRow>{row("/x.pdf", "X"),    row("/zero.pdf", "0"),  row("/a.pdf", "1"),
                             row("/x.pdf", "X"),    row("//zero.pdf", "0"), row("/gone.pdf", "P"),
                             row("/gone.pdf", "P"), row("/l.pdf", "L"),     row("/l.pdf", "L")}
        << QStringList{"/a.pdf|1-z"} << QVector<int>{2} << QStringList{"/l.pdf"}
        << QStringList{"/gone.pdf"} << QStringList{"/zero.pdf"} << QStringList{"/x.pdf"}
        << QStringList{"/x.pdf", "/zero.pdf", "/gone.pdf", "/l.pdf"};
    // A failure on one row does not block a later row of the same path with pages chosen again, so
    // /x.pdf is both merged (range "2") and named as failed earlier.
    QTest::newRow("one row of a file left out, the other chosen again")
        << QVector<MergeRow>{row("/x.pdf", "X"), row("/x.pdf", "5", "2")} << QStringList{"/x.pdf|2"}
        << QVector<int>{1} << QStringList{} << QStringList{} << QStringList{}
        << QStringList{"/x.pdf"} << QStringList{"/x.pdf"};
    QTest::newRow("only files without pages")
        << QVector<MergeRow>{row("/z1.pdf", "0"), row("/z2.pdf", "0")} << QStringList{}
        << QVector<int>{} << QStringList{} << QStringList{} << QStringList{"/z1.pdf", "/z2.pdf"}
        << QStringList{} << QStringList{"/z1.pdf", "/z2.pdf"};
    // Whether shown so since they were listed or found so now, every one is named.
    QTest::newRow("only locked and unreadable rows")
        << QVector<MergeRow>{row("/l1.pdf", "L"), row("/p.pdf", "P"), row("/l2.pdf", "L")}
        << QStringList{} << QVector<int>{} << QStringList{"/l1.pdf", "/l2.pdf"}
        << QStringList{"/p.pdf"} << QStringList{} << QStringList{}
        << QStringList{"/l1.pdf", "/p.pdf", "/l2.pdf"};
    // A blank range adds no source and puts the row in no group, so nothing is reported for it.
    QTest::newRow("a row without a range is skipped silently")
        << QVector<MergeRow>{row("/a.pdf", "2", " "), row("/b.pdf", "2")}
        << QStringList{"/b.pdf|1-z"} << QVector<int>{1} << QStringList{} << QStringList{}
        << QStringList{} << QStringList{} << QStringList{};
}

void MergePlanTest::plan()
{
    QFETCH(QVector<MergeRow>, rows);
    QFETCH(QStringList, sources);
    QFETCH(QVector<int>, sourceRows);
    QFETCH(QStringList, locked);
    QFETCH(QStringList, unreadable);
    QFETCH(QStringList, withoutPages);
    QFETCH(QStringList, failedEarlier);
    QFETCH(QStringList, leftOut);

    // Every group is compared in full, so extra or reordered names fail the test.
    const MergePlan plan = planMerge(rows);
    QCOMPARE(describe(plan.sources), sources);
    // mergeJobList must pick exactly the same sources as planMerge.
    QCOMPARE(describe(mergeJobList(rows)), sources);
    QCOMPARE(plan.sourceRows, sourceRows);
    QCOMPARE(plan.locked, locked);
    QCOMPARE(plan.unreadable, unreadable);
    QCOMPARE(plan.withoutPages, withoutPages);
    QCOMPARE(plan.failedEarlier, failedEarlier);
    QCOMPARE(plan.leftOut, leftOut);
    // leftOutAnything agrees with a non-empty leftOut list.
    QCOMPARE(plan.leftOutAnything(), !leftOut.isEmpty());
}

void MergePlanTest::pagesGoingIn_data()
{
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<qint64>("pages");

    // Each entry is "path|range|page count"; two whole files give 12 + 3 = 15.
    QTest::newRow("whole files") << QStringList{"/a.pdf|1-z|12", "/b.pdf|1-z|3"} << qint64(15);
    // "1,3-5,7" of 12 pages is 1 + 3 + 1 = 5 pages, and "2" adds 1, giving 6.
    QTest::newRow("chosen pages") << QStringList{"/a.pdf|1,3-5,7|12", "/b.pdf|2|3"} << qint64(6);
    // "3-z" of 12 pages is pages 3 to 12, which is 10 pages; "z" alone is the last page, so the
    // total is 11.
    QTest::newRow("the tool's last page")
        << QStringList{"/a.pdf|3-z|12", "/a.pdf|z|12"} << qint64(11);
    // A single unknown count (-1) makes the whole total unknown, instead of being added as -1.
    QTest::newRow("one page count not known")
        << QStringList{"/a.pdf|1-z|12", "/b.pdf|1-z|-1"} << qint64(-1);
    // No sources gives 0, not -1.
    QTest::newRow("nothing") << QStringList{} << qint64(0);
}

void MergePlanTest::pagesGoingIn()
{
    QFETCH(QStringList, sources);
    QFETCH(qint64, pages);
    MergeList list;
    for (const QString& source : sources) {
        const QStringList parts = source.split(QLatin1Char('|'));
        // The third field is the source's page count, parsed with toInt.
        list.append({parts[0], parts[1], parts[2].toInt()});
    }
    QCOMPARE(mergedPageCount(list), pages);
}

void MergePlanTest::leftOutTextTellsEachGroupAndTheFix()
{
    MergePlan plan;
    // A plan with no groups produces an empty string, not a heading.
    QCOMPARE(leftOutText(plan), QString());

    plan.withoutPages = QStringList{"/d/zero.pdf"};
    // A group of one file takes the singular heading; file names follow on their own lines, and
    // there is no line break after the last one.
    plan.leftOut = plan.withoutPages;
    QCOMPARE(leftOutText(plan),
             QStringLiteral("This file has no pages: delete it from the list.\n/d/zero.pdf"));

    plan.locked = QStringList{"/d/l1.pdf", "/d/l2.pdf"};
    plan.unreadable = QStringList{"/d/gone.pdf"};
    plan.withoutPages = QStringList{"/d/z1.pdf", "/d/z2.pdf"};
    plan.failedEarlier = QStringList{"/d/loop.pdf"};
    // Groups appear in a fixed order: locked, unreadable, without pages, failed earlier; each
    // group with two or more files uses plural wording.
    QCOMPARE(leftOutText(plan),
             QStringLiteral("These files are locked with a password: click the lock in each row "
                            "and type the password.\n"
                            "/d/l1.pdf\n/d/l2.pdf\n"
                            "This file cannot be read: it is damaged, is not a PDF file, or was "
                            "moved or deleted. Delete it from the list, or add a readable copy.\n"
                            "/d/gone.pdf\n"
                            "These files have no pages: delete them from the list.\n"
                            "/d/z1.pdf\n/d/z2.pdf\n"
                            "An earlier merge failed on this file: choose its pages again to try "
                            "it once more, or delete it from the list.\n"
                            "/d/loop.pdf"));

    // Resetting the plan clears every group, so the empty without-pages group below adds no
    // heading at all.
    plan = MergePlan();
    plan.locked = QStringList{"/d/l.pdf"};
    plan.unreadable = QStringList{"/d/p1.pdf", "/d/p2.pdf"};
    plan.failedEarlier = QStringList{"/d/x1.pdf", "/d/x2.pdf"};
    QCOMPARE(leftOutText(plan),
             QStringLiteral("This file is locked with a password: click the lock in its row and "
                            "type the password.\n/d/l.pdf\n"
                            "These files cannot be read: they are damaged, are not PDF files, or "
                            "were moved or deleted. Delete them from the list, or add readable "
                            "copies.\n/d/p1.pdf\n/d/p2.pdf\n"
                            "Earlier merges failed on these files: choose their pages again to "
                            "try them once more, or delete them from the list.\n"
                            "/d/x1.pdf\n/d/x2.pdf"));
}

void MergePlanTest::nothingMergedNamesEveryFile()
{
    // None of the three rows can be merged, and each one falls in a named group.
    const MergePlan plan =
        planMerge({row("/d/l.pdf", "L"), row("/d/p.pdf", "P"), row("/d/z.pdf", "0")});
    // The "nothing merged" text is a fixed first line followed by the full left-out text.
    QCOMPARE(nothingMergedText(plan),
             QStringLiteral("Nothing was merged: none of the listed files can be merged now.\n") +
                 leftOutText(plan));
    // The line-break checks show that each path stands on a line of its own and that the last path
    // ends the text.
    QVERIFY(leftOutText(plan).contains(QStringLiteral("\n/d/l.pdf\n")));
    QVERIFY(leftOutText(plan).contains(QStringLiteral("\n/d/p.pdf\n")));
    QVERIFY(leftOutText(plan).endsWith(QStringLiteral("\n/d/z.pdf")));
    // Rows without a range are the only ones that leave nothing to name.
    QCOMPARE(nothingMergedText(planMerge({row("/d/a.pdf", "2", " ")})),
             QStringLiteral("Nothing was merged: no listed row has pages to give."));
}

void MergePlanTest::fault_data()
{
    QTest::addColumn<QString>("errorLine");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("reason");

    // The expected source is an index into this list, or -1 when no input matches.
    const QStringList three{"/d/damaged.pdf", "/d/loop.pdf", "/d/good.pdf"};
    // An "(object ...)" detail between the path and the colon is dropped, and the reason is the
    // text after that colon.
    QTest::newRow("object details after the path")
        << "qpdf: /d/loop.pdf (object 3 0): Loop detected in /Pages structure (getAllPages)"
        << three << 1 << "Loop detected in /Pages structure (getAllPages)";
    QTest::newRow("two details after the path")
        << "qpdf: /d/good.pdf (object 7 0, offset 512): unexpected token" << three << 2
        << "unexpected token";
    QTest::newRow("the reason right after the path")
        << "qpdf: /d/damaged.pdf: unable to find trailer dictionary" << three << 0
        << "unable to find trailer dictionary";
    QTest::newRow("without the tool's name")
        << "/d/loop.pdf (object 3 0): Loop detected" << three << 1 << "Loop detected";
    // A path that is not one of the inputs, such as the output part file, gives -1 and an empty
    // reason.
    QTest::newRow("the output file is no input")
        << "qpdf: /out/.merge1.pdf.part: Permission denied" << three << -1 << "";
    QTest::newRow("an error about no file")
        << "qpdf: vector::_M_range_check: __n (which is 0)" << three << -1 << "";
    // Matching a prefix is not enough: "/d/loop.pdf.bak" must not match "/d/loop.pdf".
    QTest::newRow("a path that only starts like an input")
        << "qpdf: /d/loop.pdf.bak: not a PDF file" << three << -1 << "";
    // When two input paths both fit the start of the line, the longer one wins.
    QTest::newRow("the longer of two paths that both fit")
        << "qpdf: /d/a.pdf (2).pdf: file is damaged" << QStringList{"/d/a.pdf", "/d/a.pdf (2).pdf"}
        << 1 << "file is damaged";
    // The path is matched against the known inputs rather than cut at the first colon, so colons
    // and blanks inside a name survive.
    QTest::newRow("a path holding a colon and blanks")
        << "qpdf: /d/notes: part 1 (draft).pdf (object 2 0): Loop detected"
        << QStringList{"/d/good.pdf", "/d/notes: part 1 (draft).pdf"} << 1 << "Loop detected";
    // Among duplicate paths, the first index is reported.
    QTest::newRow("the first of a file listed twice")
        << "qpdf: /d/x.pdf: bad" << QStringList{"/d/a.pdf", "/d/x.pdf", "/d/x.pdf"} << 1 << "bad";
    // With nothing after the path, the reason falls back to the whole error line.
    QTest::newRow("nothing after the path")
        << "qpdf: /d/x.pdf: " << QStringList{"/d/x.pdf"} << 0 << "qpdf: /d/x.pdf: ";
    QTest::newRow("an empty error line") << "" << three << -1 << "";
    // The tool's "./-x.pdf" is matched to the listed name "-x.pdf".
    QTest::newRow("a name the tool was given with \"./\" before it")
        << "qpdf: ./-x.pdf (object 2 0): file is damaged" << QStringList{"a.pdf", "-x.pdf"} << 1
        << "file is damaged";
    // The same name is also matched when the tool reports it without the "./" prefix.
    QTest::newRow("a name given as it was")
        << "qpdf: -x.pdf: file is damaged" << QStringList{"-x.pdf"} << 0 << "file is damaged";
}

void MergePlanTest::fault()
{
    QFETCH(QString, errorLine);
    QFETCH(QStringList, paths);
    QFETCH(int, source);
    QFETCH(QString, reason);
    // Each path becomes a whole-file source, since only the paths matter for matching.
    const MergeFault fault = mergeFaultOf(errorLine, sourcesOf(paths));
    QCOMPARE(fault.source, source);
    QCOMPARE(fault.reason, reason);
}

void MergePlanTest::faultTextNamesFileFolderAndReason()
{
    // The message must be three lines: the quoted file name with its folder, the reason as given,
    // and a line saying the file was left out.
    const QString text = mergeFaultText(QStringLiteral("/home/u/scans/loop.pdf"),
                                        QStringLiteral("Loop detected in /Pages structure"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].contains(QStringLiteral("\"loop.pdf\"")), qPrintable(lines[0]));
    QVERIFY2(lines[0].contains(QStringLiteral("/home/u/scans")), qPrintable(lines[0]));
    QCOMPARE(lines[1], QStringLiteral("Loop detected in /Pages structure"));
    QVERIFY2(lines[2].contains(QStringLiteral("left out")), qPrintable(lines[2]));
    // The tip shown on a left-out row must include the failure reason.
    QVERIFY(leftOutRowTip(QStringLiteral("Loop detected")).contains("Loop detected"));
}

// Runs the slots under a QCoreApplication, so no display is needed; the .moc include supplies the
// meta-object code that Q_OBJECT needs for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(MergePlanTest)
#include "tst_merge_plan.moc"
