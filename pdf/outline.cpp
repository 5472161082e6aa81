#include "pdf/outline.h"

#include "pdf/document_json.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSet>

namespace outline {

namespace {

// Views a destination may name; anything else is shown as the plain page.
const QSet<QString> knownViews{"/XYZ",  "/Fit",  "/FitH",  "/FitV",
                               "/FitR", "/FitB", "/FitBH", "/FitBV"};

bool parseObject(const QByteArray& json, QJsonObject* object, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("the tool's answer is not JSON: ") + parseError.errorString();
        return false;
    }
    if (!document.isObject()) {
        *error = QStringLiteral("the tool's answer is not a JSON object");
        return false;
    }
    *object = document.object();
    return true;
}

// The page objects of a "pages" answer, mapped to their positions from 1.
QHash<QString, int> pagePositions(const QJsonArray& pages)
{
    QHash<QString, int> positions;
    for (int index = 0; index < pages.size(); ++index)
        positions.insert(pages.at(index).toObject().value(QStringLiteral("object")).toString(),
                         index + 1);
    return positions;
}

// A destination array of a "dest" value: the value itself, or the "/D" entry of a
// dictionary (how the tool shows a named destination's value).
QJsonArray destinationArray(const QJsonValue& dest)
{
    if (dest.isArray())
        return dest.toArray();
    if (dest.isObject())
        return dest.toObject().value(QStringLiteral("/D")).toArray();
    return {};
}

// The view part of a destination array, when it is one a viewer understands: a known
// view name followed by numbers or nulls only.
QJsonArray viewOf(const QJsonArray& destination)
{
    if (destination.size() < 2 || !knownViews.contains(destination.at(1).toString()))
        return {};
    QJsonArray view;
    for (int index = 1; index < destination.size(); ++index) {
        const QJsonValue part = destination.at(index);
        if (index > 1 && !part.isDouble() && !part.isNull())
            return {};
        view.append(part);
    }
    return view;
}

int targetPage(const QJsonObject& item, const QJsonArray& destination, int pageCount,
               const QHash<QString, int>& positions)
{
    const QJsonValue worked = item.value(QStringLiteral("destpageposfrom1"));
    if (worked.isDouble()) {
        const int page = worked.toInt();
        return page >= 1 && page <= pageCount ? page : 0;
    }
    // A page object reference such as "163 0 R"; an unknown one leads nowhere.
    if (!destination.isEmpty() && destination.at(0).isString())
        return positions.value(destination.at(0).toString(), 0);
    return 0;
}

QVector<Bookmark> readBookmarks(const QJsonArray& items, int pageCount,
                                const QHash<QString, int>& positions)
{
    QVector<Bookmark> bookmarks;
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        const QJsonArray destination = destinationArray(item.value(QStringLiteral("dest")));
        Bookmark bookmark;
        bookmark.title = item.value(QStringLiteral("title")).toString();
        bookmark.page = targetPage(item, destination, pageCount, positions);
        bookmark.view = viewOf(destination);
        bookmark.open = item.value(QStringLiteral("open")).toBool(true);
        bookmark.kids =
            readBookmarks(item.value(QStringLiteral("kids")).toArray(), pageCount, positions);
        bookmarks.append(bookmark);
    }
    return bookmarks;
}

void placeBookmarks(const QVector<Bookmark>& bookmarks, const QHash<int, int>& mergedPosition,
                    QVector<PlannedEntry>* into)
{
    for (const Bookmark& bookmark : bookmarks) {
        QVector<PlannedEntry> kids;
        placeBookmarks(bookmark.kids, mergedPosition, &kids);
        const int position = mergedPosition.value(bookmark.page, 0);
        if (position == 0) {
            // Its page was not taken: its kept children stand in its place.
            *into += kids;
            continue;
        }
        into->append({bookmark.title, position, bookmark.view, bookmark.open, kids});
    }
}

// The entries shown below an entry when it is open.
int visibleBelow(const PlannedEntry& entry)
{
    int count = 0;
    for (const PlannedEntry& kid : entry.kids)
        count += 1 + (kid.open ? visibleBelow(kid) : 0);
    return count;
}

QString reference(int object)
{
    return QString::number(object) + QStringLiteral(" 0 R");
}

// Writes the outline's objects as members of the update's object dictionary.
class UpdateWriter
{
public:
    UpdateWriter(const QStringList& pageObjects, int firstFree)
        : m_pageObjects(pageObjects), m_next(firstFree)
    {
    }

    int reserve() { return m_next++; }
    int highestObject() const { return m_next - 1; }
    const QByteArray& members() const { return m_members; }

    void add(int object, const QJsonObject& value) { addMember("obj:" + reference(object), value); }
    void addMember(const QString& key, const QJsonObject& value)
    {
        // Written member by member: one large QJsonObject would grow in quadratic time.
        const QJsonObject member{{key, QJsonObject{{"value", value}}}};
        const QByteArray text = QJsonDocument(member).toJson(QJsonDocument::Compact);
        if (!m_members.isEmpty())
            m_members += ',';
        // Without the braces around the one member.
        m_members += text.mid(1, text.size() - 2);
    }

    // Writes one list of siblings under parent; false when an entry points past the pages.
    bool writeList(const QVector<PlannedEntry>& entries, int parent, int* first, int* last)
    {
        QVector<int> numbers;
        for (int i = 0; i < entries.size(); ++i)
            numbers << reserve();
        for (int i = 0; i < entries.size(); ++i) {
            const PlannedEntry& entry = entries[i];
            if (entry.mergedPage < 1 || entry.mergedPage > m_pageObjects.size())
                return false;
            QJsonArray destination{m_pageObjects.at(entry.mergedPage - 1)};
            const QJsonArray view =
                entry.view.isEmpty() ? QJsonArray{"/XYZ", QJsonValue(), QJsonValue(), QJsonValue()}
                                     : entry.view;
            for (const QJsonValue& part : view)
                destination.append(part);
            // Titles go as Unicode text; the tool picks the encoding that holds them.
            QJsonObject item{{"/Title", QStringLiteral("u:") + entry.title},
                             {"/Parent", reference(parent)},
                             {"/Dest", destination}};
            if (i > 0)
                item.insert(QStringLiteral("/Prev"), reference(numbers[i - 1]));
            if (i + 1 < entries.size())
                item.insert(QStringLiteral("/Next"), reference(numbers[i + 1]));
            if (!entry.kids.isEmpty()) {
                int kidFirst = 0;
                int kidLast = 0;
                if (!writeList(entry.kids, numbers[i], &kidFirst, &kidLast))
                    return false;
                const int shown = visibleBelow(entry);
                item.insert(QStringLiteral("/First"), reference(kidFirst));
                item.insert(QStringLiteral("/Last"), reference(kidLast));
                // Negative: closed, with this many entries to show when opened.
                item.insert(QStringLiteral("/Count"), entry.open ? shown : -shown);
            }
            add(numbers[i], item);
        }
        *first = numbers.first();
        *last = numbers.last();
        return true;
    }

private:
    const QStringList& m_pageObjects;
    int m_next;
    QByteArray m_members;
};

QString versionInHeader(const QJsonObject& answer)
{
    const QString version = answer.value(QStringLiteral("qpdf"))
                                .toArray()
                                .at(0)
                                .toObject()
                                .value(QStringLiteral("pdfversion"))
                                .toString();
    // Only digits and dots reach the tool's command line.
    for (const QChar c : version)
        if (c != QLatin1Char('.') && (!c.isDigit() || c.unicode() > 0x7f))
            return QString();
    return version;
}

} // namespace

QString pdfVersionOf(const QByteArray& json)
{
    QJsonObject answer;
    QString error;
    return parseObject(json, &answer, &error) ? versionInHeader(answer) : QString();
}

QString laterPdfVersion(const QString& left, const QString& right)
{
    const QStringList leftParts = left.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    const QStringList rightParts = right.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    for (int index = 0; index < qMax(leftParts.size(), rightParts.size()); ++index) {
        const int leftPart = leftParts.value(index).toInt();
        const int rightPart = rightParts.value(index).toInt();
        if (leftPart != rightPart)
            return leftPart > rightPart ? left : right;
    }
    return left.isEmpty() ? right : left;
}

bool parseSourceOutline(const QByteArray& json, SourceOutline* outline, QString* error)
{
    QJsonObject answer;
    if (!parseObject(json, &answer, error))
        return false;
    const QJsonValue pages = answer.value(QStringLiteral("pages"));
    const QJsonValue items = answer.value(QStringLiteral("outlines"));
    if (!pages.isArray() || !items.isArray()) {
        *error = QStringLiteral("the tool's answer lacks its pages or its outline");
        return false;
    }
    outline->pageCount = pages.toArray().size();
    outline->pdfVersion = versionInHeader(answer);
    outline->bookmarks =
        readBookmarks(items.toArray(), outline->pageCount, pagePositions(pages.toArray()));
    return true;
}

namespace {

// What the merged document's members tell, as they go by in object order: the catalog
// (object 1 of a document the tool starts empty), then its page tree's root, then the
// pages that root lists.
class MergedDocumentReader
{
public:
    explicit MergedDocumentReader(MergedFile* merged) : m_merged(merged) {}

    void header(const QByteArray& bytes)
    {
        m_merged->maxObjectId = valueOf(bytes).value(QStringLiteral("maxobjectid")).toInt();
    }

    void object(const QByteArray& key, const QByteArray& bytes)
    {
        if (key == "trailer") {
            m_root = valueOf(bytes)
                         .value(QStringLiteral("value"))
                         .toObject()
                         .value(QStringLiteral("/Root"))
                         .toString();
        } else if (key == "obj:" + catalogObject.toLatin1()) {
            m_merged->rootValue = valueOf(bytes).value(QStringLiteral("value")).toObject();
            m_merged->hasRootValue = true;
            m_pageTree = m_merged->rootValue.value(QStringLiteral("/Pages")).toString();
        } else if (!m_pageTree.isEmpty() && key == "obj:" + m_pageTree.toLatin1()) {
            readPageTree(valueOf(bytes).value(QStringLiteral("value")).toObject());
        } else if (m_unconfirmed.remove(QString::fromLatin1(key.mid(4)))) {
            // A page object: a leaf of the tree, not a node with pages of its own.
            const QJsonObject page = valueOf(bytes).value(QStringLiteral("value")).toObject();
            if (page.contains(QStringLiteral("/Kids")) ||
                page.value(QStringLiteral("/Type")).toString() == QLatin1String("/Pages"))
                m_notPages = true;
        }
    }

    bool complete(QString* error) const
    {
        if (m_root != catalogObject || !m_merged->hasRootValue) {
            *error = QStringLiteral("the merged document's catalog is not its object 1");
            return false;
        }
        if (!m_treeRead || m_merged->pageObjects.isEmpty() || !m_unconfirmed.isEmpty() ||
            m_notPages || m_merged->maxObjectId < 1) {
            *error = QStringLiteral("the merged document's pages are not a single list");
            return false;
        }
        return true;
    }

private:
    static QJsonObject valueOf(const QByteArray& bytes)
    {
        return QJsonDocument::fromJson(bytes).object();
    }

    // The tool writes the pages of a merged document as one flat list; anything else is
    // not read (each listed page is checked to be a page as it goes by).
    void readPageTree(const QJsonObject& tree)
    {
        m_treeRead = true;
        const QJsonArray kids = tree.value(QStringLiteral("/Kids")).toArray();
        for (const QJsonValue& kid : kids) {
            const QString object = kid.toString();
            if (!object.endsWith(QLatin1String(" R")) || m_unconfirmed.contains(object)) {
                m_notPages = true;
                return;
            }
            m_merged->pageObjects << object;
            m_unconfirmed.insert(object);
        }
        if (tree.value(QStringLiteral("/Count")).toInt(-1) != kids.size())
            m_notPages = true;
    }

    const QString catalogObject = QStringLiteral("1 0 R");
    MergedFile* m_merged;
    QString m_root;
    QString m_pageTree;
    bool m_treeRead = false;
    QSet<QString> m_unconfirmed;
    bool m_notPages = false;
};

} // namespace

bool readMergedDocument(QIODevice& json, MergedFile* merged, QString* error)
{
    *merged = MergedFile();
    MergedDocumentReader reader(merged);
    if (!scanDocumentJson(
            json, [&reader](const QByteArray& bytes) { reader.header(bytes); },
            [&reader](const QByteArray& key, const QByteArray& bytes) {
                reader.object(key, bytes);
            },
            error))
        return false;
    merged->rootObject = QStringLiteral("1 0 R");
    return reader.complete(error);
}

QString entryTitle(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? name.left(name.size() - 4)
                                                                     : name;
}

QVector<PlannedEntry> planOutline(const QVector<PlacedSource>& sources)
{
    QVector<PlannedEntry> entries;
    int offset = 0;
    for (const PlacedSource& source : sources) {
        if (source.pages.isEmpty())
            continue;
        QHash<int, int> mergedPosition;
        for (int index = 0; index < source.pages.size(); ++index)
            if (!mergedPosition.contains(source.pages[index]))
                mergedPosition.insert(source.pages[index], offset + index + 1);
        PlannedEntry entry;
        entry.title = source.title;
        entry.mergedPage = offset + 1;
        entry.open = false; // a long list of files stays short
        placeBookmarks(source.bookmarks, mergedPosition, &entry.kids);
        entries.append(entry);
        offset += source.pages.size();
    }
    return entries;
}

QByteArray outlineUpdate(const QVector<PlannedEntry>& entries, const MergedFile& merged,
                         QString* error)
{
    if (entries.isEmpty() || !merged.hasRootValue) {
        *error = QStringLiteral("nothing to add, or the merged file's catalog is unknown");
        return {};
    }
    UpdateWriter writer(merged.pageObjects, merged.maxObjectId + 1);
    const int root = writer.reserve();
    int first = 0;
    int last = 0;
    if (!writer.writeList(entries, root, &first, &last)) {
        *error = QStringLiteral("a bookmark points past the merged file's pages");
        return {};
    }
    int shown = 0;
    for (const PlannedEntry& entry : entries)
        shown += 1 + (entry.open ? visibleBelow(entry) : 0);
    writer.add(root, {{"/Type", "/Outlines"},
                      {"/First", reference(first)},
                      {"/Last", reference(last)},
                      {"/Count", shown}});
    QJsonObject catalog = merged.rootValue;
    catalog.insert(QStringLiteral("/Outlines"), reference(root));
    writer.addMember(QStringLiteral("obj:") + merged.rootObject, catalog);

    const QJsonObject header{{"jsonversion", 2},
                             {"pushedinheritedpageresources", false},
                             {"calledgetallpages", false},
                             {"maxobjectid", writer.highestObject()}};
    return "{\"qpdf\":[" + QJsonDocument(header).toJson(QJsonDocument::Compact) + ",{" +
           writer.members() + "}]}";
}

} // namespace outline
