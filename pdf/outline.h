#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

class QIODevice;

// Planning of a merged file's outline (its bookmarks), free of widgets and tool runs.
// It reads the tool's JSON answers about the sources and the merged file, maps every
// bookmark to its page's new position, and writes the tool's JSON update that adds the
// outline. The runs themselves are made by the merge job (pdf/merge_outline_step.h).
namespace outline {

// One bookmark of a source, its target resolved to a page of that source.
struct Bookmark
{
    QString title;
    // Position of the target page in the source, from 1; 0 when it has no page target
    // (a web link, a script, a name that leads nowhere).
    int page = 0;
    // How the target shows the page: the destination array after its page, for example
    // ["/XYZ", 106.9, 468.9, null]; empty when unknown.
    QJsonArray view;
    bool open = true;
    QVector<Bookmark> kids;
};

struct SourceOutline
{
    int pageCount = 0;
    QVector<Bookmark> bookmarks;
    // The source's PDF version ("1.5"); empty when the answer did not tell it.
    QString pdfVersion;
};

// Reads the answer of a query for the keys "outlines" and "pages" (JSON version 2).
// Targets count in every form the tool shows them: a page position it worked out, a
// destination array, or a dictionary whose "/D" holds one (a named destination reached
// through a GoTo action); the array's first element names the page object, found in the
// source's own page list. False, with the reason, when the answer is not such a document.
bool parseSourceOutline(const QByteArray& json, SourceOutline* outline, QString* error);

// The PDF version in the header of an answer that holds the key "qpdf" ("1.7"); empty
// when it holds none.
QString pdfVersionOf(const QByteArray& json);
// The later of two PDF versions, compared part by part as numbers ("1.10" is after
// "1.9"); an empty one counts as the earliest.
QString laterPdfVersion(const QString& left, const QString& right);

// What the update needs to know about the merged file.
struct MergedFile
{
    // The page objects ("12 0 R") in page order.
    QStringList pageObjects;
    // The trailer's /Root reference, and the catalog's value when the answer held it.
    QString rootObject;
    QJsonObject rootValue;
    bool hasRootValue = false;
    int maxObjectId = 0;
};

// Reads the merged document from the tool's JSON form of it (written by the merge run,
// see scanDocumentJson): its catalog, object 1 in a document the tool starts empty, and
// its pages, which the tool keeps in one flat list. False, with the reason, when the
// document is not of that shape; nothing is then known about it.
bool readMergedDocument(QIODevice& json, MergedFile* merged, QString* error);

// One file of the merge as the outline shows it.
struct PlacedSource
{
    // The top-level entry's title: the file name without ".pdf".
    QString title;
    // The source pages it contributed, in merged order.
    QVector<int> pages;
    // Its own bookmarks; empty when it has none or they could not be read.
    QVector<Bookmark> bookmarks;
};

// The file name without its directory and a final ".pdf" (any case).
QString entryTitle(const QString& path);

// Top-level entries, one per source with pages, closed; each one's bookmarks follow its
// source's order and hierarchy, pointed at merged page positions. A bookmark whose page
// was not taken is left out and its kept children take its place. Positions count from 1.
struct PlannedEntry
{
    QString title;
    int mergedPage = 0;
    QJsonArray view;
    bool open = false;
    QVector<PlannedEntry> kids;
};
QVector<PlannedEntry> planOutline(const QVector<PlacedSource>& sources);

// The tool's JSON update (version 2) that adds the planned outline to the merged file:
// new objects after its highest object number and the catalog with /Outlines. Empty,
// with the reason, when the plan points past the merged file's pages.
QByteArray outlineUpdate(const QVector<PlannedEntry>& entries, const MergedFile& merged,
                         QString* error);

} // namespace outline
