// Page-range checks: the accepted shapes, page 0, rising order, the page count limit,
// and numbers far too long for a machine integer. The expansion of a page-range text into
// its pages, the tool's "z" for the last page included.
#include "pdf/common.h"

#include <QtTest>

#include <limits>

namespace {
// Twenty digits, larger than 18446744073709551615, the biggest 64-bit unsigned value.
const QString twentyNines = QStringLiteral("99999999999999999999");
// 2^64 + 1: wraps to 1 in a 64-bit unsigned integer.
const QString wrapsToOne = QStringLiteral("18446744073709551617");
// Row marker for no page count; the range checks are skipped for such a row.
const long long noPageCheck = -1;
// Bound used when a row gives no count, so that only shape and order decide acceptance.
const long long largestPageCount = std::numeric_limits<long long>::max();
} // namespace

class PageRangeTest : public QObject
{
    Q_OBJECT
private slots:
    void checks_data();
    void checks();
    void removeBlanksKeepsOtherWhiteSpace();
    void problemsInWords_data();
    void problemsInWords();
    void everyNPagesInWords_data();
    void everyNPagesInWords();
    void expansion_data();
    void expansion();
    void highestNumber_data();
    void highestNumber();
};

void PageRangeTest::checks_data()
{
    QTest::addColumn<QString>("typed");
    // What removeBlanks must make of typed; every check is run on both forms and must agree.
    QTest::addColumn<QString>("blankFree");
    // Rules 1 to 3 hold, so checkSequence may be asked on its own.
    QTest::addColumn<bool>("shapeValid");
    QTest::addColumn<bool>("inputValid");
    // For valid expressions: the page count to check against, and the expected answer.
    QTest::addColumn<long long>("pageCount");
    QTest::addColumn<bool>("withinRange");

    // Rows that leave out the page count skip the range checks through noPageCheck.
    auto row = [](const char* name, const QString& typed, const QString& blankFree, bool shapeValid,
                  bool inputValid, long long pageCount = noPageCheck, bool withinRange = false) {
        QTest::newRow(name) << typed << blankFree << shapeValid << inputValid << pageCount
                            << withinRange;
    };

    row("empty", "", "", false, false);
    row("blanks only", "   ", "", false, false);
    row("list and range", "1,3-5,7", "1,3-5,7", true, true, 7, true);
    row("blanks around every character", " 1 , 3 - 5 ", "1,3-5", true, true, 5, true);
    // Blanks go even inside a number, so 1 2 is page 12, within a count of 12.
    row("blank inside a number", "1 2", "12", true, true, 12, true);
    row("falling range", "5-3", "5-3", true, false);
    // Rising is strict: equal ends, a repeated page and overlapping items are refused like falling
    // ones.
    row("equal range ends", "5-5", "5-5", true, false);
    row("falling items", "3,1", "3,1", true, false);
    row("repeated page", "2,2", "2,2", true, false);
    row("overlapping items", "1-4,3", "1-4,3", true, false);
    row("page zero", "0", "0", true, false);
    row("range from zero", "0-3", "0-3", true, false);
    // 00 is page 0 and is refused like 0.
    row("zero with leading zero", "00", "00", true, false);
    row("zero after a page", "1,0", "1,0", true, false);
    // Leading zeros are allowed; 01-03 means pages 1 to 3.
    row("leading zeros", "01-03", "01-03", true, true, 3, true);
    row("leading dash", "-1", "-1", false, false);
    row("trailing dash", "1-", "1-", false, false);
    row("leading comma", ",1", ",1", false, false);
    row("trailing comma", "1,", "1,", false, false);
    row("two commas", "1,,2", "1,,2", false, false);
    row("comma dash", "1,-2", "1,-2", false, false);
    row("two dashes", "1--2", "1--2", false, false);
    // checkInput accepts a dash chain, since its pages rise to 3.
    row("dash chain", "1-2-3", "1-2-3", true, true, 3, true);
    row("letter", "a", "a", false, false);
    row("semicolon", "1;2", "1;2", false, false);
    row("decimal point", "1.5", "1.5", false, false);
    // The tool's z for the last page is refused in typed text.
    row("last-page letter", "1-z", "1-z", false, false);
    // A tab is not a blank and is not removed, so the text is refused.
    row("tab", "1\t2", "1\t2", false, false);
    row("beyond page count", "1,3-5,7", "1,3-5,7", true, true, 6, false);
    row("twenty nines, small count", "1-" + twentyNines, "1-" + twentyNines, true, true, 12, false);
    // Too long for any count, even the largest long long.
    row("twenty nines, largest count", "1-" + twentyNines, "1-" + twentyNines, true, true,
        largestPageCount, false);

    // Beyond the table: compare by value, not by a wrapped machine integer or by text.
    row("non-ASCII digit", QString(QChar(0x0661)), QString(QChar(0x0661)), false, false);
    // Compared by value, 9 is below 10, although as text 009 sorts after 10.
    row("rising after leading zeros", "009,10", "009,10", true, true, 10, true);
    row("falling after leading zeros", "10,009", "10,009", true, false);
    // Wrapped to 64 bits this would read 1,2 and rise; by value it falls.
    row("huge number before a small one", wrapsToOne + ",2", wrapsToOne + ",2", true, false);
    // The second number is 1, nineteen nines and 0: 21 digits, larger than the first, so the order
    // rises. Both numbers are still past even the largest count.
    row("huge numbers rising", twentyNines + "-1" + twentyNines.mid(1) + "0",
        twentyNines + "-1" + twentyNines.mid(1) + "0", true, true, largestPageCount, false);
    row("wrapping number beyond count", "1-" + wrapsToOne, "1-" + wrapsToOne, true, true, 5, false);
    // 4294967297 is 2^32 + 1, which wraps to 1 in 32 bits; it must still count as past a count of
    // 2.
    row("32-bit wrapping number", "1-4294967297", "1-4294967297", true, true, 2, false);
    // 007 is 7, exactly the count, while 008 is 8, one past it.
    row("leading zeros at the count", "1-007", "1-007", true, true, 7, true);
    row("leading zeros past the count", "1-008", "1-008", true, true, 7, false);
    // With a count of zero, even page 1 is out of range.
    row("count zero", "1", "1", true, true, 0, false);
}

void PageRangeTest::checks()
{
    QFETCH(QString, typed);
    QFETCH(QString, blankFree);
    QFETCH(bool, shapeValid);
    QFETCH(bool, inputValid);
    QFETCH(long long, pageCount);
    QFETCH(bool, withinRange);

    // Each check must give the same answer for the typed text and for its blank-free form.
    QCOMPARE(removeBlanks(typed), blankFree);
    QCOMPARE(checkInput(typed), inputValid);
    QCOMPARE(checkInput(blankFree), inputValid);
    if (shapeValid)
        QCOMPARE(checkSequence(typed), inputValid);
    if (pageCount != noPageCheck) {
        QCOMPARE(checkOutofrange(pageCount, blankFree), withinRange);
        QCOMPARE(checkOutofrange(pageCount, typed), withinRange);
    }
    // The words shown for a refused text come with exactly the refusals of the checks.
    const long long bound = pageCount == noPageCheck ? largestPageCount : pageCount;
    const bool accepted = inputValid && checkOutofrange(bound, typed);
    // pageRangeProblem must be empty exactly when both the input check and the range check accept.
    QCOMPARE(pageRangeProblem(typed, bound, QStringLiteral("a.pdf")).isEmpty(), accepted);
}

void PageRangeTest::problemsInWords_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<long long>("pageCount");
    QTest::addColumn<QString>("problem");

    // One wording covers every shape refusal, the empty text included.
    const QString shape =
        QStringLiteral("Use page numbers, commas and dashes, for example 1,3-5,7.");
    QTest::newRow("accepted") << " 1, 3-5 ,7" << 63LL << QString();
    QTest::newRow("letters") << "1-a" << 63LL << shape;
    QTest::newRow("dash at the end") << "3-" << 63LL << shape;
    QTest::newRow("the tool's z is not for typing") << "1-z" << 63LL << shape;
    QTest::newRow("empty") << "" << 63LL << shape;
    QTest::newRow("falling range") << "10-5" << 63LL << "Pages must rise: 10-5.";
    // The problem quotes the falling pair as it stands after blanks are removed, leaving out the
    // earlier pages.
    QTest::newRow("falling across items, blanks gone")
        << "1, 7 ,3" << 63LL << "Pages must rise: 7,3.";
    QTest::newRow("a range ending on itself") << "4-4" << 63LL << "Pages must rise: 4-4.";
    // Leading zeros stay as typed in the quoted pair, so it shows 010-09 even though the values
    // are 10 and 9.
    QTest::newRow("falling, leading zeros as typed")
        << "2,010-09" << 63LL << "Pages must rise: 010-09.";
    QTest::newRow("page 0") << "0-3" << 63LL << "There is no page 0: pages start at 1.";
    QTest::newRow("past the end") << "1,3-70" << 63LL
                                  << "Page 70 is past the end: a.pdf has 63 pages.";
    // A count of one page takes the singular.
    QTest::newRow("past the end of one page")
        << "2" << 1LL << "Page 2 is past the end: a.pdf has 1 page.";
    QTest::newRow("past the end by a huge number")
        << "1-" + twentyNines << 63LL
        << "Page " + twentyNines + " is past the end: a.pdf has 63 pages.";
    // Problems are told in order: shape first, then rising, and past the end only when both of
    // those pass.
    QTest::newRow("shape told before the end") << "70,x" << 63LL << shape;
    QTest::newRow("order told before the end") << "70-69" << 63LL << "Pages must rise: 70-69.";
}

void PageRangeTest::problemsInWords()
{
    QFETCH(QString, typed);
    QFETCH(long long, pageCount);
    QFETCH(QString, problem);
    QCOMPARE(pageRangeProblem(typed, pageCount, QStringLiteral("a.pdf")), problem);
}

void PageRangeTest::everyNPagesInWords_data()
{
    QTest::addColumn<int>("pagesPerFile");
    QTest::addColumn<long long>("pageCount");
    QTest::addColumn<QString>("problem");

    // A file of every N pages needs N no larger than the page count. Equal fits, and 0 gets its
    // own wording.
    QTest::newRow("fits") << 300 << 300LL << QString();
    QTest::newRow("one page each") << 1 << 6LL << QString();
    QTest::newRow("more than the file has")
        << 300 << 6LL << "A file for every 300 pages cannot be made: a.pdf has 6 pages.";
    QTest::newRow("zero") << 0 << 6LL << "A file needs at least 1 page: choose 1 or more.";
}

void PageRangeTest::everyNPagesInWords()
{
    QFETCH(int, pagesPerFile);
    QFETCH(long long, pageCount);
    QFETCH(QString, problem);
    QCOMPARE(everyNPagesProblem(pagesPerFile, pageCount, QStringLiteral("a.pdf")), problem);
}

void PageRangeTest::removeBlanksKeepsOtherWhiteSpace()
{
    // Only spaces are removed, so the tab and the newline stay; checkInput refuses both a newline
    // and a no-break space.
    QCOMPARE(removeBlanks(" 1 \t2\n "), QStringLiteral("1\t2\n"));
    QVERIFY(!checkInput("1\n"));
    QVERIFY(!checkInput(QString(QChar(0x00A0)) + "1"));
}

void PageRangeTest::expansion_data()
{
    QTest::addColumn<QString>("range");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<QVector<int>>("expected");
    using Pages = QVector<int>;

    // The texts the program writes itself for all pages, or for a page to the last one.
    QTest::newRow("all pages") << "1-z" << 4 << Pages{1, 2, 3, 4};
    QTest::newRow("all pages of one page") << "1-z" << 1 << Pages{1};
    QTest::newRow("to the last page") << "3-z" << 4 << Pages{3, 4};
    QTest::newRow("from the last page to the last") << "4-z" << 4 << Pages{4};
    QTest::newRow("the last page alone") << "z" << 3 << Pages{3};
    QTest::newRow("last page among items") << "1,z" << 3 << Pages{1, 3};
    // A start past the last page gives nothing rather than a falling range.
    QTest::newRow("from past the last page") << "5-z" << 4 << Pages{};
    QTest::newRow("last page of no pages") << "z" << 0 << Pages{};
    QTest::newRow("unknown page count") << "1-z" << -1 << Pages{};
    QTest::newRow("capital Z") << "1-Z" << 4 << Pages{};
    QTest::newRow("z twice") << "zz" << 4 << Pages{};

    // Checked expressions.
    QTest::newRow("single page") << "7" << 7 << Pages{7};
    QTest::newRow("items and spans") << "2,4-5" << 6 << Pages{2, 4, 5};
    QTest::newRow("blanks are removed") << " 1, 3 - 4" << 5 << Pages{1, 3, 4};
    QTest::newRow("leading zeros") << "02-003" << 3 << Pages{2, 3};
    QTest::newRow("up to the page count") << "1,3-5,7" << 7 << Pages{1, 3, 4, 5, 7};

    // What the tool takes beyond the checks: items in the order written, equal ends.
    QTest::newRow("items in the order written") << "3,1" << 4 << Pages{3, 1};
    QTest::newRow("equal range ends") << "2-2" << 4 << Pages{2};

    // Past the end: no page of the text is taken.
    QTest::newRow("past the last page") << "2-7" << 6 << Pages{};
    QTest::newRow("last item past the end") << "1,3-5,7" << 6 << Pages{};
    QTest::newRow("number too long for a machine integer") << "1-" + twentyNines << 12 << Pages{};
    QTest::newRow("wrapping number") << "1-" + wrapsToOne << 5 << Pages{};
    QTest::newRow("32-bit wrapping number") << "4294967297" << 2 << Pages{};

    // Invalid text.
    QTest::newRow("page 0") << "0-2" << 6 << Pages{};
    QTest::newRow("falling span") << "5-2" << 6 << Pages{};
    // A dash chain is refused here, although checkInput accepts it.
    QTest::newRow("dash chain") << "1-2-3" << 6 << Pages{};
    QTest::newRow("not a range") << "1;2" << 6 << Pages{};
    QTest::newRow("letter") << "a" << 6 << Pages{};
    QTest::newRow("empty") << "" << 6 << Pages{};
    QTest::newRow("blanks only") << "  " << 6 << Pages{};
    QTest::newRow("trailing comma") << "1," << 6 << Pages{};
    QTest::newRow("leading dash") << "-2" << 6 << Pages{};
    QTest::newRow("open range") << "2-" << 6 << Pages{};
    QTest::newRow("tab") << "1\t2" << 6 << Pages{};
    QTest::newRow("non-ASCII digit") << QString(QChar(0x0662)) << 6 << Pages{};
}

void PageRangeTest::expansion()
{
    QFETCH(QString, range);
    QFETCH(int, pageCount);
    QFETCH(QVector<int>, expected);
    QCOMPARE(expandPageRange(range, pageCount), expected);
}

// The bound a range is read with when its file's page count is not known.
void PageRangeTest::highestNumber_data()
{
    QTest::addColumn<QString>("range");
    QTest::addColumn<int>("highest");

    // The largest number written is returned, whatever the order of items; z, a number past int, a
    // letter or empty text give 0.
    QTest::newRow("one page") << "7" << 7;
    QTest::newRow("span") << "11-16" << 16;
    QTest::newRow("items in the order written") << "12,3-5" << 12;
    QTest::newRow("blanks") << " 2 - 9 , 4" << 9;
    QTest::newRow("last page") << "3-z" << 0;
    // 4294967297 is past the largest int, 2147483647, so the answer is 0.
    QTest::newRow("number too long for an int") << "1-4294967297" << 0;
    QTest::newRow("letter") << "a" << 0;
    QTest::newRow("empty") << "" << 0;
}

void PageRangeTest::highestNumber()
{
    QFETCH(QString, range);
    QFETCH(int, highest);
    QCOMPARE(highestPageNumber(range), highest);
}

QTEST_GUILESS_MAIN(PageRangeTest)
#include "tst_page_ranges.moc"
