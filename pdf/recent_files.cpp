/*
 * Adds entries for the files a job wrote to the desktop's XBEL recent-files list. addRecentFiles
 * turns the paths into absolute file URLs with duplicates removed. If a list exists,
 * copyWithEntries streams it token by token, drops old bookmarks for the same URLs and appends the
 * new ones before the root closes; otherwise writeNewList writes a fresh list. The resulting bytes
 * replace the list through QSaveFile, so a failure at any step leaves the old file as it was and
 * returns the reason.
 */
#include "pdf/recent_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const QString bookmarkNamespace =
    QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString mimeNamespace =
    QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");

QString timeText(const QDateTime& time)
{
    // Converted to UTC first, so every entry carries the same zone whatever the caller's time
    // spec; milliseconds are kept.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QString hrefOf(const QString& path)
{
    return QString::fromLatin1(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded());
}

// The entry of one file, as file choosers read it, in the bookmark format's namespaces.
void writeEntry(QXmlStreamWriter& writer, const QString& href, const QString& time)
{
    writer.writeStartElement(QStringLiteral("bookmark"));
    writer.writeAttribute(QStringLiteral("href"), href);
    writer.writeAttribute(QStringLiteral("added"), time);
    writer.writeAttribute(QStringLiteral("modified"), time);
    writer.writeAttribute(QStringLiteral("visited"), time);
    writer.writeStartElement(QStringLiteral("info"));
    writer.writeStartElement(QStringLiteral("metadata"));
    writer.writeAttribute(QStringLiteral("owner"), QStringLiteral("http://freedesktop.org"));
    // Named by namespace URI, not by prefix: the writer uses the prefix declared for that URI, or
    // makes one up when none is declared.
    writer.writeEmptyElement(mimeNamespace, QStringLiteral("mime-type"));
    writer.writeAttribute(QStringLiteral("type"), QStringLiteral("application/pdf"));
    writer.writeStartElement(bookmarkNamespace, QStringLiteral("applications"));
    writer.writeEmptyElement(bookmarkNamespace, QStringLiteral("application"));
    writer.writeAttribute(QStringLiteral("name"), QStringLiteral("Quirevane"));
    writer.writeAttribute(QStringLiteral("exec"), QStringLiteral("'quirevane %u'"));
    writer.writeAttribute(QStringLiteral("modified"), time);
    writer.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
    writer.writeEndElement(); // bookmark:applications
    writer.writeEndElement(); // metadata
    writer.writeEndElement(); // info
    writer.writeEndElement(); // bookmark
}

void writeEntries(QXmlStreamWriter& writer, const QStringList& hrefs, const QString& time)
{
    for (const QString& href : hrefs)
        writeEntry(writer, href, time);
}

// A new list holding only the new entries.
void writeNewList(QXmlStreamWriter& writer, const QStringList& hrefs, const QString& time)
{
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("xbel"));
    writer.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    writer.writeNamespace(bookmarkNamespace, QStringLiteral("bookmark"));
    writer.writeNamespace(mimeNamespace, QStringLiteral("mime"));
    writeEntries(writer, hrefs, time);
    writer.writeEndElement();
    writer.writeEndDocument();
}

// Copies the list token by token, leaving out the old entries of the new files, and adds
// the new entries at the end of the root. The root's namespace declarations are copied
// with it, so the list keeps its own prefixes.
bool copyWithEntries(const QByteArray& list, QXmlStreamWriter& writer, const QStringList& hrefs,
                     const QString& time, QString* error)
{
    const QSet<QString> replaced(hrefs.begin(), hrefs.end());
    QXmlStreamReader reader(list);
    // Counts the open elements copied so far: 1 means inside the root, so bookmarks at depth 1 are
    // the list's entries. A skipped element never raises it.
    int depth = 0;
    bool sawRoot = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.hasError())
            break;
        if (reader.isStartElement()) {
            if (depth == 0 && reader.name() != QLatin1String("xbel")) {
                *error = QStringLiteral("the list is no bookmark file");
                return false;
            }
            if (depth == 1 && reader.name() == QLatin1String("bookmark") &&
                replaced.contains(reader.attributes().value(QLatin1String("href")).toString())) {
                // Reads on to the bookmark's matching end tag, so neither its children nor its end
                // tag are copied; continue keeps its start tag out as well.
                reader.skipCurrentElement();
                continue;
            }
            sawRoot = true;
            ++depth;
        } else if (reader.isEndElement()) {
            // Depth 0 at an end element means the root is closing, so the new entries are written
            // just before its end tag is copied.
            if (--depth == 0)
                writeEntries(writer, hrefs, time);
        } else if (reader.isStartDocument()) {
            // The writer's own declaration replaces the old one, so it names the encoding of the
            // bytes the writer produces, whatever the old list declared.
            writer.writeStartDocument();
            continue;
        }
        writer.writeCurrentToken(reader);
    }
    // A parse error anywhere, even after the root has closed, discards the whole copy; a document
    // without any element fails as well.
    if (reader.hasError() || !sawRoot) {
        *error = reader.hasError() ? reader.errorString() : QStringLiteral("the list is empty");
        return false;
    }
    return true;
}

} // namespace

QString recentFilesListPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("recently-used.xbel"));
}

bool addRecentFiles(const QString& listPath, const QStringList& files, const QDateTime& now,
                    QString* error)
{
    QString problem;
    // With nothing to add, the list is neither read nor written, and *error is not set.
    if (files.isEmpty())
        return true;
    QStringList hrefs;
    // Duplicates are judged by href, so a relative and an absolute spelling of one path give one
    // entry.
    for (const QString& path : files)
        if (!hrefs.contains(hrefOf(path)))
            hrefs << hrefOf(path);
    const QString time = timeText(now);

    QByteArray old;
    QFile existing(listPath);
    const bool hadList = existing.exists();
    if (hadList) {
        // An existing list that cannot be read is not replaced, since a new list would drop all of
        // its entries.
        if (!existing.open(QIODevice::ReadOnly)) {
            problem = existing.errorString();
        } else {
            old = existing.readAll();
            existing.close();
        }
    }
    QByteArray written;
    if (problem.isEmpty()) {
        QXmlStreamWriter writer(&written);
        // A copied list's whitespace tokens are copied as they were, and indentation added on top
        // would pile up with every rewrite.
        writer.setAutoFormatting(!hadList);
        if (hadList)
            copyWithEntries(old, writer, hrefs, time, &problem);
        else
            writeNewList(writer, hrefs, time);
    }
    if (problem.isEmpty()) {
        // The data folder may not exist yet; if it cannot be made, the open below fails and
        // reports why.
        QDir().mkpath(QFileInfo(listPath).absolutePath());
        QSaveFile list(listPath);
        // QSaveFile writes to a temporary file and renames it only on commit, so a short write or
        // a failed commit leaves the old list in place.
        if (!list.open(QIODevice::WriteOnly) || list.write(written) != written.size() ||
            !list.commit())
            problem = list.errorString();
    }
    // Set on success too, so an empty text tells the caller there was no problem.
    if (error)
        *error = problem;
    return problem.isEmpty();
}
