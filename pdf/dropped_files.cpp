#include "pdf/dropped_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The run of digits or of other characters that starts at position.
QStringRef runAt(const QString& text, int position)
{
    const bool digits = isDigit(text.at(position));
    int end = position;
    while (end < text.size() && isDigit(text.at(end)) == digits)
        ++end;
    return text.midRef(position, end - position);
}

// Two runs of digits by their value, however many leading zeros they carry.
int compareNumbers(QStringRef left, QStringRef right)
{
    while (left.size() > 1 && left.at(0) == QLatin1Char('0'))
        left = left.mid(1);
    while (right.size() > 1 && right.at(0) == QLatin1Char('0'))
        right = right.mid(1);
    if (left.size() != right.size())
        return left.size() < right.size() ? -1 : 1;
    return left.compare(right);
}

} // namespace

bool hasPdfExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && name.mid(dot).compare(QLatin1String(".pdf"), Qt::CaseInsensitive) == 0;
}

bool naturalLessThan(const QString& left, const QString& right)
{
    int l = 0;
    int r = 0;
    while (l < left.size() && r < right.size()) {
        const QStringRef leftRun = runAt(left, l);
        const QStringRef rightRun = runAt(right, r);
        const bool leftDigits = isDigit(leftRun.at(0));
        const bool rightDigits = isDigit(rightRun.at(0));
        int order = 0;
        if (leftDigits && rightDigits)
            order = compareNumbers(leftRun, rightRun);
        else
            order = leftRun.compare(rightRun, Qt::CaseInsensitive);
        if (order != 0)
            return order < 0;
        l += leftRun.size();
        r += rightRun.size();
    }
    if (left.size() - l != right.size() - r)
        return left.size() - l < right.size() - r;
    // Equal but for letter case or leading zeros: a fixed order all the same.
    return left < right;
}

QStringList localPaths(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile() || url.path().isEmpty())
            continue;
        const QByteArray bytes =
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        paths << QFile::decodeName(bytes);
    }
    return paths;
}

DroppedFiles expandDroppedPaths(const QStringList& paths)
{
    DroppedFiles dropped;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isDir()) {
            (hasPdfExtension(path) ? dropped.pdfs : dropped.skipped) << path;
            continue;
        }
        const QDir folder(path);
        QStringList names = folder.entryList(QDir::Files);
        std::sort(names.begin(), names.end(), naturalLessThan);
        for (const QString& name : qAsConst(names))
            (hasPdfExtension(name) ? dropped.pdfs : dropped.skipped) << folder.filePath(name);
    }
    return dropped;
}
