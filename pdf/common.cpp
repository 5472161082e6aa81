#include "pdf/common.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char(',') || c == QLatin1Char('-');
}

bool isDigitRun(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (!isAsciiDigit(c))
            return false;
    return true;
}

// Numbers are kept as digit texts so that a number of any length compares by value
// without overflowing a machine integer. Without leading zeros, a longer text is a
// larger number, and texts of equal length compare like their values.
QString withoutLeadingZeros(const QString& digits)
{
    int first = 0;
    while (first < digits.size() && digits.at(first) == QLatin1Char('0'))
        ++first;
    return digits.mid(first);
}

int compareNumbers(const QString& leftDigits, const QString& rightDigits)
{
    const QString left = withoutLeadingZeros(leftDigits);
    const QString right = withoutLeadingZeros(rightDigits);
    if (left.size() != right.size())
        return left.size() < right.size() ? -1 : 1;
    return left.compare(right);
}

bool isZero(const QString& digits)
{
    return withoutLeadingZeros(digits).isEmpty();
}

// The numbers of a blank-free expression in order of appearance. Empty when a piece
// between separators is not a run of digits, so a malformed text never counts as valid.
QStringList numberSequence(const QString& blankFree)
{
    QStringList numbers;
    for (const QString& item : blankFree.split(QLatin1Char(','))) {
        for (const QString& piece : item.split(QLatin1Char('-'))) {
            if (!isDigitRun(piece))
                return {};
            numbers.append(piece);
        }
    }
    return numbers;
}

// One or more digits followed by groups of one separator and one or more digits.
bool hasValidShape(const QString& blankFree)
{
    if (blankFree.isEmpty() || !isAsciiDigit(blankFree.front()))
        return false;
    for (int i = 0; i < blankFree.size(); ++i) {
        const QChar c = blankFree.at(i);
        if (isAsciiDigit(c))
            continue;
        if (!isSeparator(c))
            return false;
        const bool isLast = i + 1 == blankFree.size();
        if (isLast || isSeparator(blankFree.at(i + 1)))
            return false;
    }
    return true;
}

// One end of a range item as a page of 1..pageCount: a run of digits, or "z" for the last
// page. 0 when it names no such page.
int pageOfRangeEnd(const QString& end, int pageCount)
{
    if (end == QLatin1String("z"))
        return pageCount;
    if (!isDigitRun(end) || isZero(end) || compareNumbers(end, QString::number(pageCount)) > 0)
        return 0;
    return withoutLeadingZeros(end).toInt();
}

// The first place where the numbers of a blank-free, well-shaped expression stop rising,
// as it stands in the text ("10-5", "7,3"); empty when they rise throughout.
QString firstFall(const QString& blankFree)
{
    QString previous;
    int previousEnd = 0;
    int start = 0;
    while (start < blankFree.size()) {
        int end = start;
        while (end < blankFree.size() && isAsciiDigit(blankFree.at(end)))
            ++end;
        const QString number = blankFree.mid(start, end - start);
        if (!previous.isEmpty() && compareNumbers(previous, number) >= 0)
            return blankFree.mid(previousEnd - previous.size(),
                                 end - previousEnd + previous.size());
        previous = number;
        previousEnd = end;
        start = end + 1;
    }
    return {};
}

// The first number of the expression beyond pageCount, without leading zeros.
QString firstBeyond(const QStringList& numbers, long long pageCount)
{
    const QString limit = QString::number(pageCount);
    for (const QString& number : numbers)
        if (compareNumbers(number, limit) > 0)
            return withoutLeadingZeros(number);
    return {};
}

QString pageCountWords(long long pageCount)
{
    return pageCount == 1 ? QCoreApplication::translate("PageRanges", "1 page")
                          : QCoreApplication::translate("PageRanges", "%1 pages").arg(pageCount);
}

} // namespace

QString removeBlanks(const QString& arg)
{
    QString text = arg;
    text.remove(QLatin1Char(' '));
    return text;
}

bool checkInput(const QString& arg)
{
    if (!hasValidShape(removeBlanks(arg)))
        return false;
    return checkSequence(arg);
}

bool checkSequence(const QString& arg)
{
    const QStringList numbers = numberSequence(removeBlanks(arg));
    if (numbers.isEmpty())
        return false;
    // Strictly rising across the whole sequence means each number is greater than the
    // one before it, and therefore than all before it.
    for (int i = 0; i < numbers.size(); ++i) {
        if (isZero(numbers.at(i)))
            return false;
        if (i > 0 && compareNumbers(numbers.at(i - 1), numbers.at(i)) >= 0)
            return false;
    }
    return true;
}

bool checkOutofrange(long long maxPage, const QString& pages)
{
    const QStringList numbers = numberSequence(removeBlanks(pages));
    if (numbers.isEmpty())
        return false;
    // Every number is at least 0, so each one lies beyond a negative page count.
    if (maxPage < 0)
        return false;
    const QString limit = QString::number(maxPage);
    for (const QString& number : numbers)
        if (compareNumbers(number, limit) > 0)
            return false;
    return true;
}

QVector<int> expandPageRange(const QString& text, int pageCount)
{
    const QString blankFree = removeBlanks(text);
    if (pageCount < 1 || blankFree.isEmpty())
        return {};
    QVector<int> pages;
    for (const QString& item : blankFree.split(QLatin1Char(','))) {
        const QStringList ends = item.split(QLatin1Char('-'));
        if (ends.size() > 2)
            return {};
        const int first = pageOfRangeEnd(ends.front(), pageCount);
        const int last = pageOfRangeEnd(ends.back(), pageCount);
        if (first == 0 || last == 0 || first > last)
            return {};
        for (int page = first; page <= last; ++page)
            pages << page;
    }
    return pages;
}

int highestPageNumber(const QString& text)
{
    int highest = 0;
    for (const QString& number : numberSequence(removeBlanks(text))) {
        bool fits = false;
        const int page = number.toInt(&fits);
        if (!fits)
            return 0;
        highest = std::max(highest, page);
    }
    return highest;
}

QString pageRangeProblem(const QString& text, long long pageCount, const QString& fileName)
{
    const QString blankFree = removeBlanks(text);
    // Every number is at least 0, so each one lies beyond a negative page count.
    pageCount = std::max(pageCount, 0LL);
    if (!hasValidShape(blankFree))
        return QCoreApplication::translate(
            "PageRanges", "Use page numbers, commas and dashes, for example 1,3-5,7.");
    const QStringList numbers = numberSequence(blankFree);
    for (const QString& number : numbers)
        if (isZero(number))
            return QCoreApplication::translate("PageRanges",
                                               "There is no page 0: pages start at 1.");
    const QString fall = firstFall(blankFree);
    if (!fall.isEmpty())
        return QCoreApplication::translate("PageRanges", "Pages must rise: %1.").arg(fall);
    const QString beyond = firstBeyond(numbers, pageCount);
    if (!beyond.isEmpty())
        return QCoreApplication::translate("PageRanges", "Page %1 is past the end: %2 has %3.")
            .arg(beyond, fileName, pageCountWords(pageCount));
    return {};
}

QString everyNPagesProblem(int pagesPerFile, long long pageCount, const QString& fileName)
{
    if (pagesPerFile < 1)
        return QCoreApplication::translate("PageRanges",
                                           "A file needs at least 1 page: choose 1 or more.");
    if (pagesPerFile > pageCount)
        return QCoreApplication::translate("PageRanges",
                                           "A file for every %1 pages cannot be made: %2 has %3.")
            .arg(pagesPerFile)
            .arg(fileName, pageCountWords(pageCount));
    return {};
}
