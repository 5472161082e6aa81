/*
 * Turns what a drop delivers into file lists. localPaths keeps the file URLs of this machine as
 * paths. expandDroppedPaths sorts those paths into PDFs and skipped files, opening each folder one
 * level deep. It orders a folder's files with NaturalOrder, a case-blind numeric collator with a
 * character-code tie-break.
 */
#include "pdf/dropped_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

QLocale collationLocale(const QLocale& locale)
{
    return locale.language() == QLocale::C ? QLocale(QLocale::English) : locale;
}

} // namespace

bool hasPdfExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last dot counts: "a.PDF" and ".pdf" pass, while "a.pdf.bak" and a name with no dot
    // fail. Taking fileName keeps a dot in a folder name out of the test.
    return dot >= 0 && name.mid(dot).compare(QLatin1String(".pdf"), Qt::CaseInsensitive) == 0;
}

NaturalOrder::NaturalOrder(const QLocale& locale) : m_collator(collationLocale(locale))
{
    m_collator.setNumericMode(true);
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

bool NaturalOrder::operator()(const QString& left, const QString& right) const
{
    const int order = m_collator.compare(left, right);
    if (order != 0)
        return order < 0;
    // The tie-break goes by UTF-16 code values, so "a07" comes before "a7" because '0' is below
    // '7'.
    return left < right;
}

namespace {

// A file URL names a file of this machine only without a host or with "localhost"; any
// other host is a file elsewhere (a share on a server), which the same path here is not.
bool namesThisMachine(const QUrl& url)
{
    const QString host = url.host();
    return host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

} // namespace

QStringList localPaths(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile() || url.path().isEmpty() || !namesThisMachine(url))
            continue;
        // The path is taken fully encoded, and each percent escape becomes its exact byte;
        // QFile::decodeName then makes the name from those bytes.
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
        // A path that does not exist is not a folder either, so it lands in one of the two lists
        // by its extension.
        if (!info.isDir()) {
            (hasPdfExtension(path) ? dropped.pdfs : dropped.skipped) << path;
            continue;
        }
        const QDir folder(path);
        // QDir::Files lists only the folder's own files, with no subfolders, and no hidden files,
        // since QDir::Hidden is not asked for.
        QStringList names = folder.entryList(QDir::Files);
        std::sort(names.begin(), names.end(), NaturalOrder());
        for (const QString& name : qAsConst(names))
            (hasPdfExtension(name) ? dropped.pdfs : dropped.skipped) << folder.filePath(name);
    }
    return dropped;
}
