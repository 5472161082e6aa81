#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

// Planning of a merged file's outline (its bookmarks), free of widgets and tool runs.
// It reads the tool's JSON answers about the sources and its text about the merged file,
// maps every bookmark to its page's new position, and writes the tool's JSON update that
// adds the outline. The runs themselves are made by the merge job
// (pdf/merge_outline_step.h); the split at bookmarks writes its parts' outlines the same way
// (pdf/bookmark_split.h).
namespace outline {

// One bookmark of a source, its target resolved to a page of that source.
struct Bookmark
{
    QString title;
    // Position of the target page in the source, from 1; 0 when it has no page target
    // (a web link, a script, a name that leads nowhere) or while only its page object is
    // known (see resolvePages).
    int page = 0;
    // The target's page object ("163 0 R") when the tool did not work out its position:
    // a named destination.
    QString pageObject;
    // How the target shows the page: the destination array after its page, for example
    // ["/XYZ", 106.9, 468.9, null]; empty when unknown.
    QJsonArray view;
    bool open = true;
    QVector<Bookmark> kids;
};

struct SourceOutline
{
    QVector<Bookmark> bookmarks;
    // The page objects in page order, when the answer held the pages.
    bool hasPages = false;
    QStringList pageObjects;
};

// Reads the answer of the outline query (the key "outlines", JSON version 2, and "pages"
// when asked) piece by piece as the tool writes it. Only one top-level bookmark with its
// descendants, or one page, is held as text at a time, and of a page only its object: the
// program's memory stays flat however large the answer. Targets count in every form the
// tool shows them: a page position it worked out, a destination array, or a dictionary
// whose "/D" holds one (a named destination reached through a GoTo action); an array's
// first element names the page object.
class SourceOutlineReader
{
public:
    // A top-level bookmark whose text is longer than this is not read: a damaged outline
    // can loop, and no real one comes near it.
    static constexpr int defaultEntryLimitBytes = 16 * 1024 * 1024;

    explicit SourceOutlineReader(int entryLimitBytes = defaultEntryLimitBytes);
    ~SourceOutlineReader();
    SourceOutlineReader(const SourceOutlineReader&) = delete;
    SourceOutlineReader& operator=(const SourceOutlineReader&) = delete;

    // False, with the reason in error(), once the answer cannot be read.
    bool feed(const QByteArray& piece);
    // After the last piece: false, with the reason, when the answer was not complete.
    bool finish(SourceOutline* outline);
    const QString& error() const { return m_error; }

private:
    struct Scanner;
    Scanner* m_scanner;
    QString m_error;
};

// The whole answer at once, for answers known to be small.
bool parseSourceOutline(const QByteArray& json, SourceOutline* outline, QString* error);

// The page objects that bookmarks name without a worked-out position.
QSet<QString> unresolvedPageObjects(const QVector<Bookmark>& bookmarks);

// Reads the page list (pageListCommand) piece by piece: the page count and the positions
// of the wanted page objects only, so that a file of any number of pages costs no more.
class PageListReader
{
public:
    explicit PageListReader(QSet<QString> wanted);
    void feed(const QByteArray& piece);
    // After the last piece.
    int pageCount() const { return m_pageCount; }
    const QHash<QString, int>& positions() const { return m_positions; }

private:
    void readLine(const QByteArray& line);

    QSet<QString> m_wanted;
    QHash<QString, int> m_positions;
    QByteArray m_line;
    bool m_lineTooLong = false;
    int m_pageCount = 0;
};

// Gives bookmarks that name a page object that object's position; a position outside
// 1..pageCount (when pageCount >= 0) or an unknown object leads nowhere (0).
void resolvePages(QVector<Bookmark>* bookmarks, const QHash<QString, int>& positions,
                  int pageCount);

// What the update needs to know about the merged file.
struct MergedFile
{
    // The page objects ("12 0 R") in page order.
    QStringList pageObjects;
    // The trailer's /Root reference.
    QString rootObject;
    // The catalog's value in the tool's JSON form with every string as its exact bytes
    // (pdf/object_text.h), without /Outlines; the update writes it with the new /Outlines.
    QByteArray rootJson;
    int maxObjectId = 0;
};

// Reads the merged PDF file (written by the plain merge run, or a split's group of pages by
// the plain run that takes them; see pdf/written_file.h) from the tool's text about it,
// in three steps of one short run each. First its page count and its trailer
// ("--show-npages --show-object=trailer"): the catalog's object and the highest object
// number.
bool readMergedTrailer(const QByteArray& countAndTrailer, MergedFile* merged, int* pageCount,
                       QString* error);
// Then its catalog ("--show-object" of rootObject) into rootJson, and the page tree's
// root object ("12 0 R") in *pageTree.
bool readMergedCatalog(const QByteArray& catalogText, MergedFile* merged, QString* pageTree,
                       QString* error);
// Last the page tree's root, which lists the page objects in order: false, with the
// reason, unless it lists exactly pageCount pages itself.
bool readMergedPageTree(const QByteArray& treeText, int pageCount, MergedFile* merged,
                        QString* error);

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
