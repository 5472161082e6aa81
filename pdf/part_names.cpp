#include "pdf/part_names.h"

#include <QSet>
#include <QTextBoundaryFinder>

namespace {

// Most file systems refuse a longer name (counted in bytes, or in UTF-16 units, which
// are never more).
constexpr int fileNameMaxBytes = 255;
const QString pdfEnding = QStringLiteral(".pdf");

bool isForbidden(QChar c)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    return c.category() == QChar::Other_Control || forbidden.contains(c);
}

// White space of any kind (tabs and line breaks too) reads as one blank in a name.
QString withoutForbiddenCharacters(const QString& title)
{
    QString safe;
    safe.reserve(title.size());
    bool lastWasSpace = false;
    for (const QChar c : title) {
        if (c.isSpace()) {
            if (!lastWasSpace)
                safe += QLatin1Char(' ');
            lastWasSpace = true;
            continue;
        }
        lastWasSpace = false;
        safe += isForbidden(c) ? QChar(QLatin1Char('_')) : c;
    }
    return safe;
}

// A leading dot hides a file; a trailing dot or blank is dropped by some systems, which
// then find no file of the name written.
QString trimmedForFileName(QString text)
{
    int start = 0;
    while (start < text.size() && (text.at(start) == QLatin1Char('.') || text.at(start).isSpace()))
        ++start;
    int end = text.size();
    while (end > start && (text.at(end - 1) == QLatin1Char('.') || text.at(end - 1).isSpace()))
        --end;
    return text.mid(start, end - start);
}

// The longest beginning of text that ends between two characters as the reader sees them
// and takes at most maxBytes bytes of UTF-8.
QString cutToBytes(const QString& text, int maxBytes)
{
    if (text.toUtf8().size() <= maxBytes)
        return text;
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    int kept = 0;
    int bytes = 0;
    for (int next = boundaries.toNextBoundary(); next > 0; next = boundaries.toNextBoundary()) {
        bytes += text.mid(kept, next - kept).toUtf8().size();
        if (bytes > maxBytes)
            break;
        kept = next;
    }
    return text.left(kept);
}

QString numbered(const QString& name, int counter)
{
    const bool hasEnding = name.endsWith(pdfEnding, Qt::CaseInsensitive);
    const QString stem = hasEnding ? name.left(name.size() - pdfEnding.size()) : name;
    return stem + QStringLiteral(" (") + QString::number(counter) + QLatin1Char(')') +
           (hasEnding ? name.right(pdfEnding.size()) : QString());
}

} // namespace

QString safeFileTitle(const QString& title, int maxBytes)
{
    const QString safe = trimmedForFileName(withoutForbiddenCharacters(title));
    // Cutting may leave a blank or a dot at the end again.
    return trimmedForFileName(cutToBytes(safe, maxBytes));
}

QStringList partFileNames(const QString& sourceName, const QStringList& titles)
{
    const int width = QString::number(titles.size()).size();
    QStringList names;
    for (int index = 0; index < titles.size(); ++index) {
        const QString head = sourceName + QLatin1Char('_') +
                             QStringLiteral("%1").arg(index + 1, width, 10, QLatin1Char('0'));
        // Room for the source's name, the number, the ending and a clash counter.
        const int room = fileNameMaxBytes - head.toUtf8().size() - 1 - pdfEnding.size() - 8;
        const QString title = safeFileTitle(titles.at(index), qMin(partTitleMaxBytes, room));
        names << (title.isEmpty() ? head : head + QLatin1Char('_') + title) + pdfEnding;
    }
    return distinctNames(names);
}

QStringList distinctNames(const QStringList& names)
{
    QSet<QString> taken;
    for (const QString& name : names)
        taken.insert(name.toCaseFolded());
    QSet<QString> given;
    QStringList distinct;
    for (const QString& name : names) {
        QString candidate = name;
        // A counted name also keeps clear of the names later ones have by themselves.
        for (int counter = 2; given.contains(candidate.toCaseFolded()) ||
                              (counter > 2 && taken.contains(candidate.toCaseFolded()));
             ++counter)
            candidate = numbered(name, counter);
        given.insert(candidate.toCaseFolded());
        distinct << candidate;
    }
    return distinct;
}
