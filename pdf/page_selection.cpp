/*
 * Converts between sets of 1-based page numbers and range text, reads a typed selection, and turns
 * the tool's JSON page-label answer into one label per page and a caption for each page.
 * readPageSelection strips blanks and runs the range checks and expansion from common.h in a fixed
 * order, stopping at the first refusal. For labels, labelRanges gathers and sorts the labelled
 * ranges, pageLabelsFromJson walks the pages with one cursor over them, and labelNumber formats
 * each number in its range's style.
 */
#include "pdf/page_selection.h"

#include "pdf/common.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

QString invalidInputText()
{
    // The translation context is the dialog's, so the dialog's existing translations of these
    // strings apply here too.
    return QCoreApplication::translate("CDlgMerge", "Invalid input");
}

QString outOfRangeText(int pageCount)
{
    return QCoreApplication::translate("CDlgMerge", "Page index out of max page range: ") +
           QString::number(pageCount);
}

QString runText(int first, int last)
{
    // A run of one page prints as "4"; a run from 3 to 5 prints as "3-5".
    if (first == last)
        return QString::number(first);
    return QString::number(first) + QLatin1Char('-') + QString::number(last);
}

// The tool writes a PDF string in JSON as "u:" and its text, or "b:" and its bytes in
// hexadecimal; a name as "/Name".
QString pdfStringText(const QString& jsonString)
{
    if (jsonString.startsWith(QLatin1String("u:")))
        return jsonString.mid(2);
    if (jsonString.startsWith(QLatin1String("b:")))
        return QString::fromLatin1(QByteArray::fromHex(jsonString.mid(2).toLatin1()));
    return jsonString;
}

QString romanNumeral(int number)
{
    static const int values[] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
    static const char* const digits[] = {"m",  "cm", "d",  "cd", "c",  "xc", "l",
                                         "xl", "x",  "ix", "v",  "iv", "i"};
    QString text;
    // 13 is the length of both tables. For 14 the loop takes 10 ("x") and then 4 ("iv"), giving
    // "xiv".
    for (int i = 0; i < 13; ++i)
        for (; number >= values[i]; number -= values[i])
            text += QLatin1String(digits[i]);
    return text;
}

// Letters count a, b, ..., z, then aa, bb, ..., zz, then aaa and so on.
QString letterNumeral(int number)
{
    // For 28, letter is 1 ('b') and repeats is 2, giving "bb".
    const int letter = (number - 1) % 26;
    const int repeats = (number - 1) / 26 + 1;
    return QString(repeats, QChar('a' + letter));
}

// The number part of a label in one of the styles of the page-label dictionary; a range
// without a style has labels of its prefix only.
QString labelNumber(const QString& style, int number)
{
    // A start below 1 (for example /St 0 on the range's first page) gives a label of the prefix
    // only.
    if (number < 1)
        return QString();
    if (style == QLatin1String("/D"))
        return QString::number(number);
    if (style == QLatin1String("/r"))
        return romanNumeral(number);
    if (style == QLatin1String("/R"))
        return romanNumeral(number).toUpper();
    if (style == QLatin1String("/a"))
        return letterNumeral(number);
    if (style == QLatin1String("/A"))
        return letterNumeral(number).toUpper();
    return QString();
}

struct LabelRange
{
    int firstIndex = 0;
    QString style;
    QString prefix;
    int start = 1;
};

QVector<LabelRange> labelRanges(const QJsonArray& entries)
{
    QVector<LabelRange> ranges;
    for (const QJsonValue& entry : entries) {
        const QJsonObject object = entry.toObject();
        const QJsonObject label = object.value(QLatin1String("label")).toObject();
        LabelRange range;
        // An entry without an index reads as -1 and is dropped below.
        range.firstIndex = object.value(QLatin1String("index")).toInt(-1);
        range.style = label.value(QLatin1String("/S")).toString();
        range.prefix = pdfStringText(label.value(QLatin1String("/P")).toString());
        // A range without /St starts counting at 1.
        range.start = label.value(QLatin1String("/St")).toInt(1);
        if (range.firstIndex >= 0)
            ranges << range;
    }
    // Sorting by first page lets pageLabelsFromJson find each page's range with a cursor that only
    // moves forward.
    std::sort(ranges.begin(), ranges.end(),
              [](const LabelRange& a, const LabelRange& b) { return a.firstIndex < b.firstIndex; });
    return ranges;
}

} // namespace

QString rangeTextOfPages(QVector<int> pages)
{
    std::sort(pages.begin(), pages.end());
    // Sorting and then removing neighbouring duplicates turns {5,3,3,4} into {3,4,5}.
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    QStringList runs;
    int i = 0;
    while (i < pages.size()) {
        int last = i;
        // Extends the run while each page is one more than the last, so {1,3,4,5,7} gives
        // "1,3-5,7".
        while (last + 1 < pages.size() && pages.at(last + 1) == pages.at(last) + 1)
            ++last;
        runs << runText(pages.at(i), pages.at(last));
        i = last + 1;
    }
    return runs.join(QLatin1Char(','));
}

PageSelectionReading readPageSelection(const QString& text, int pageCount)
{
    PageSelectionReading reading;
    const QString blankFree = removeBlanks(text);
    if (blankFree.isEmpty())
        return reading;
    if (!checkInput(blankFree)) {
        reading.refusal = invalidInputText();
        return reading;
    }
    if (!checkOutofrange(pageCount, blankFree)) {
        reading.refusal = outOfRangeText(pageCount);
        return reading;
    }
    reading.pages = expandPageRange(blankFree, pageCount);
    // A chain such as "1-2-3" passes the checks but names no pages the tool would take.
    if (reading.pages.isEmpty())
        reading.refusal = invalidInputText();
    return reading;
}

QStringList pageLabelsFromJson(const QByteArray& json, int pageCount)
{
    // Text that is not valid JSON gives an empty object, so there are no ranges and the result is
    // an empty list.
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    const QVector<LabelRange> ranges =
        labelRanges(root.value(QLatin1String("pagelabels")).toArray());
    if (ranges.isEmpty() || pageCount < 1)
        return {};
    QStringList labels;
    int next = 0;
    for (int index = 0; index < pageCount; ++index) {
        // After this loop, next counts the ranges that start at or before index, so ranges.at(next
        // - 1) is the range that covers this page.
        while (next < ranges.size() && ranges.at(next).firstIndex <= index)
            ++next;
        if (next == 0) {
            labels << QString();
            continue;
        }
        const LabelRange& range = ranges.at(next - 1);
        // For a range with firstIndex 4, start 1 and style /r, index 6 gives number 3 and the
        // label "iii".
        labels << range.prefix + labelNumber(range.style, range.start + index - range.firstIndex);
    }
    return labels;
}

QString pageCaption(int page, const QStringList& labels)
{
    const QString number = QString::number(page);
    // page is 1-based. A page beyond the list gets an empty label from value(), so its caption is
    // its number only.
    const QString label = labels.value(page - 1);
    if (label.isEmpty() || label == number)
        return number;
    return number + QLatin1String(" (") + label + QLatin1Char(')');
}
