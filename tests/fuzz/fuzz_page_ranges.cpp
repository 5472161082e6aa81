// Fuzz target for the page-range checks and the expansion of a page-range text. Besides
// "no crash, no overflow" (the sanitizers watch that), it compares checkInput,
// checkOutofrange and expandPageRange with a second, deliberately simple model of the
// rules: regular expressions for the shape and decimal strings for the numbers.
#include "pdf/common.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Decimal digit text compared by value, however long.
std::string canonical(const QString& digits)
{
    std::string text = digits.toStdString();
    const auto first = text.find_first_not_of('0');
    return first == std::string::npos ? std::string() : text.substr(first);
}

bool lessThan(const std::string& a, const std::string& b)
{
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

QStringList modelNumbers(const QString& blankFree)
{
    return blankFree.split(QRegularExpression(QStringLiteral("[,-]")));
}

bool modelInput(const QString& typed)
{
    const QString text = QString(typed).remove(QLatin1Char(' '));
    static const QRegularExpression shape(QStringLiteral("\\A[0-9]+([,-][0-9]+)*\\z"));
    if (!shape.match(text).hasMatch())
        return false;
    std::string previous;
    bool first = true;
    for (const QString& number : modelNumbers(text)) {
        const std::string value = canonical(number);
        if (value.empty())
            return false; // page 0
        if (!first && !lessThan(previous, value))
            return false; // not rising
        previous = value;
        first = false;
    }
    return true;
}

bool modelInsideCount(long long maxPage, const QString& blankFree)
{
    const std::string limit = maxPage < 0 ? std::string() : canonical(QString::number(maxPage));
    for (const QString& number : modelNumbers(blankFree)) {
        const std::string value = canonical(number);
        if (maxPage < 0 ? !value.empty() : lessThan(limit, value))
            return false;
    }
    return true;
}

// A page of 1..maxPage for one end of a range item ("z" is the last page); 0 for none.
int modelPage(const QString& end, long long maxPage)
{
    if (end == QLatin1String("z"))
        return int(maxPage);
    const std::string value = canonical(end);
    const std::string limit = canonical(QString::number(maxPage));
    if (value.empty() || lessThan(limit, value))
        return 0;
    return std::stoi(value);
}

QVector<int> modelExpansion(long long maxPage, const QString& typed)
{
    const QString text = QString(typed).remove(QLatin1Char(' '));
    static const QRegularExpression shape(
        QStringLiteral("\\A(z|[0-9]+)(-(z|[0-9]+))?(,(z|[0-9]+)(-(z|[0-9]+))?)*\\z"));
    if (maxPage < 1 || !shape.match(text).hasMatch())
        return {};
    QVector<int> pages;
    for (const QString& item : text.split(QLatin1Char(','))) {
        const int first = modelPage(item.section(QLatin1Char('-'), 0, 0), maxPage);
        const int last = modelPage(item.section(QLatin1Char('-'), -1), maxPage);
        if (first == 0 || last == 0 || first > last)
            return {};
        for (int page = first; page <= last; ++page)
            pages << page;
    }
    return pages;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    long long maxPage = 0;
    if (size >= 2) {
        // The first two bytes choose a page count; the rest is the typed text.
        maxPage = (data[0] << 8 | data[1]) % 2000;
        data += 2;
        size -= 2;
    }
    const QString typed = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));

    const bool valid = checkInput(typed);
    if (valid != modelInput(typed))
        std::abort();
    if (valid) {
        const QString blankFree = removeBlanks(typed);
        if (checkOutofrange(maxPage, blankFree) != modelInsideCount(maxPage, blankFree))
            std::abort();
    }
    if (expandPageRange(typed, int(maxPage)) != modelExpansion(maxPage, typed))
        std::abort();
    return 0;
}
