/*
 * Turns the tool's answers about the source files and the merged file into an update that adds an
 * outline. A byte-level Scanner, wrapped by SourceOutlineReader, walks the outline query's JSON.
 * It copies out each top-level bookmark or page entry and parses that entry on its own into
 * Bookmark values. PageListReader finds the positions of page objects named by named destinations,
 * and resolvePages applies them. readMergedTrailer, readMergedCatalog and readMergedPageTree,
 * called in that order, fill a MergedFile. planOutline maps each source's bookmarks to merged
 * positions, and outlineUpdate numbers the entries from the first free object and writes the
 * update text.
 */
#include "pdf/outline.h"

#include "pdf/object_text.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>

#include <vector>

namespace outline {

namespace {

// Views a destination may name; anything else is shown as the plain page.
const QSet<QString> knownViews{"/XYZ",  "/Fit",  "/FitH",  "/FitV",
                               "/FitR", "/FitB", "/FitBH", "/FitBV"};

// A destination array of a "dest" value: the value itself, or the "/D" entry of a
// dictionary (how the tool shows a named destination's value).
QJsonArray destinationArray(const QJsonValue& dest)
{
    // A dictionary without a "/D" array, or any other value, gives an empty array. That later
    // means no view and no page object.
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
    // Index 0 is the page, so the view starts at index 1. Example: ["5 0 R", "/XYZ", 106.9, 468.9,
    // null] gives ["/XYZ", 106.9, 468.9, null], while ["5 0 R", "/Fit", "x"] gives an empty view
    // and the entry falls back to the default.
    if (destination.size() < 2 || !knownViews.contains(destination.at(1).toString()))
        return {};
    QJsonArray view;
    for (int index = 1; index < destination.size(); ++index) {
        const QJsonValue part = destination.at(index);
        // The view name at index 1 was checked above; only the operands after it must be numbers
        // or nulls.
        if (index > 1 && !part.isDouble() && !part.isNull())
            return {};
        view.append(part);
    }
    return view;
}

// Builds one Bookmark and, by recursion, its whole subtree from one captured entry.
Bookmark readBookmark(const QJsonObject& item)
{
    const QJsonArray destination = destinationArray(item.value(QStringLiteral("dest")));
    Bookmark bookmark;
    bookmark.title = item.value(QStringLiteral("title")).toString();
    // A position the tool worked out wins over the destination's page object, and a negative one
    // is clamped to 0 (no page). The first array element is kept only when that position is
    // absent, to be resolved later through the page list.
    const QJsonValue worked = item.value(QStringLiteral("destpageposfrom1"));
    if (worked.isDouble())
        bookmark.page = qMax(0, worked.toInt());
    else if (!destination.isEmpty() && destination.at(0).isString())
        bookmark.pageObject = destination.at(0).toString();
    bookmark.view = viewOf(destination);
    // A missing "open" counts as open.
    bookmark.open = item.value(QStringLiteral("open")).toBool(true);
    for (const QJsonValue& kid : item.value(QStringLiteral("kids")).toArray())
        bookmark.kids.append(readBookmark(kid.toObject()));
    return bookmark;
}

// Children are placed before their parent so that a bookmark that is dropped can hand its kept
// children up into the same list. Example: if source page 3 became merged page 7, a bookmark on
// page 3 gets 7.
void placeBookmarks(const QVector<Bookmark>& bookmarks, const QHash<int, int>& mergedPosition,
                    QVector<PlannedEntry>* into)
{
    for (const Bookmark& bookmark : bookmarks) {
        QVector<PlannedEntry> kids;
        placeBookmarks(bookmark.kids, mergedPosition, &kids);
        // The default 0 also covers bookmarks without a page target, so they are dropped the same
        // way.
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
    // Counts each kid, plus the visible entries below it when that kid is open. Example: two kids,
    // the first open with 3 below and the second closed with 5 below, give (1+3)+1 = 5.
    int count = 0;
    for (const PlannedEntry& kid : entry.kids)
        count += 1 + (kid.open ? visibleBelow(kid) : 0);
    return count;
}

// Example: 12 gives "12 0 R", always with generation 0.
QString reference(int object)
{
    return QString::number(object) + QStringLiteral(" 0 R");
}

// Writes the outline's objects as members of the update's object dictionary.
class UpdateWriter
{
public:
    // Object numbers are handed out upward from firstFree. m_pageObjects is held by reference, so
    // the list passed in must outlive the writer.
    UpdateWriter(const QStringList& pageObjects, int firstFree)
        : m_pageObjects(pageObjects), m_next(firstFree)
    {
    }

    // Returns the current number and then advances, so highestObject is the last number reserved,
    // or firstFree - 1 when none was.
    int reserve() { return m_next++; }
    int highestObject() const { return m_next - 1; }
    const QByteArray& members() const { return m_members; }

    void add(int object, const QJsonObject& value) { addMember("obj:" + reference(object), value); }
    // A member whose value is JSON text already.
    void addRawMember(const QString& key, const QByteArray& valueJson)
    {
        if (!m_members.isEmpty())
            m_members += ',';
        // The key goes through QJsonDocument to get JSON escaping. {"key":0} minus its first byte
        // is "key":0}, and chopping two bytes leaves "key": ready for the raw value.
        m_members += QJsonDocument(QJsonObject{{key, 0}}).toJson(QJsonDocument::Compact).mid(1);
        m_members.chop(2);
        // valueJson is inserted without being parsed, so it must already be valid JSON text.
        m_members += "{\"value\":" + valueJson + '}';
    }
    void addMember(const QString& key, const QJsonObject& value)
    {
        // Written member by member: one large QJsonObject would grow in quadratic time.
        const QJsonObject member{{key, QJsonObject{{"value", value}}}};
        // The compact text is {"key":{"value":...}}; cutting its first and last byte leaves one
        // member that can be joined to the others with commas.
        const QByteArray text = QJsonDocument(member).toJson(QJsonDocument::Compact);
        if (!m_members.isEmpty())
            m_members += ',';
        // Without the braces around the one member.
        m_members += text.mid(1, text.size() - 2);
    }

    // Writes one list of siblings under parent; false when an entry points past the pages.
    bool writeList(const QVector<PlannedEntry>& entries, int parent, int* first, int* last)
    {
        // All sibling numbers are reserved before any child list is written, so siblings get
        // consecutive numbers and each one can name its /Prev and /Next. Children's numbers follow
        // after them.
        QVector<int> numbers;
        for (int i = 0; i < entries.size(); ++i)
            numbers << reserve();
        for (int i = 0; i < entries.size(); ++i) {
            const PlannedEntry& entry = entries[i];
            // mergedPage indexes m_pageObjects from 1. On the first entry out of range the writer
            // stops, and outlineUpdate then returns nothing.
            if (entry.mergedPage < 1 || entry.mergedPage > m_pageObjects.size())
                return false;
            QJsonArray destination{m_pageObjects.at(entry.mergedPage - 1)};
            // An entry without a known view gets /XYZ with null left, top and zoom, which PDF
            // viewers read as leaving those unchanged.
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
                // The kids are written first with this entry's number as their /Parent, so their
                // objects stand in members ahead of this one.
                if (!writeList(entry.kids, numbers[i], &kidFirst, &kidLast))
                    return false;
                // Example: an entry with 4 visible below gets /Count 4 when open and -4 when
                // closed. An entry without kids gets no /First, /Last or /Count.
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

} // namespace

// Follows the nesting of the outline query's answer byte by byte: strings (with their
// escapes), the open objects and arrays with the key each one's value belongs to. Each
// element of the top-level "outlines" and "pages" arrays is copied out and read on its
// own.
struct SourceOutlineReader::Scanner
{
    // One open object or array: its bracket, whether the next string in an object is a key, and
    // the last key read at that depth.
    struct Level
    {
        char type;
        bool expectingKey;
        QByteArray key;
    };

    explicit Scanner(int entryLimit) : entryLimit(entryLimit) {}

    // Each byte is appended to captured before it is interpreted, so an entry's closing bracket is
    // already captured when close delivers it. String bytes bypass step, so brackets, commas and
    // colons inside strings leave the nesting alone.
    bool feed(const char* data, int size, QString* error)
    {
        for (int index = 0; index < size; ++index) {
            const char c = data[index];
            if (capturing)
                captured.append(c);
            if (inString) {
                readStringByte(c);
                continue;
            }
            if (!step(c, error))
                return false;
            // The limit caps the memory of one entry; exceeding it ends the whole read.
            if (capturing && captured.size() > entryLimit) {
                *error = QStringLiteral("an entry of the tool's answer is too large to read");
                return false;
            }
        }
        return true;
    }

    bool step(char c, QString* error)
    {
        switch (c) {
        case '"':
            inString = true;
            // A string is a key only when it opens in an object that is expecting one; value
            // strings and array elements are never collected.
            stringIsKey =
                !levels.empty() && levels.back().type == '{' && levels.back().expectingKey;
            keyText.clear();
            return true;
        case ':':
            if (!levels.empty())
                levels.back().expectingKey = false;
            return true;
        case ',':
            // After a comma the next string is a key again inside an object, and never inside an
            // array.
            if (!levels.empty())
                levels.back().expectingKey = levels.back().type == '{';
            return true;
        case '{':
        case '[':
            return open(c, error);
        case '}':
        case ']':
            return close(c, error);
        default:
            // Outside the root only whitespace may appear. Bytes between tokens inside it, such as
            // numbers, true or null, are passed over unchecked.
            if (levels.empty() && !isSpace(c)) {
                *error = QStringLiteral("the tool's answer is not a JSON object");
                return false;
            }
            return true;
        }
    }

    static bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

    void readStringByte(char c)
    {
        // The byte after a backslash is taken as it stands, so an escaped quote does not end the
        // string. Key bytes are kept in their escaped form, and only plain keys like "outlines"
        // and "pages" are compared.
        if (escape) {
            escape = false;
        } else if (c == '\\') {
            escape = true;
        } else if (c == '"') {
            inString = false;
            if (stringIsKey)
                levels.back().key = keyText;
            return;
        }
        if (stringIsKey)
            keyText.append(c);
    }

    // The key under which the value at this depth stands in the answer's top-level object.
    bool inTopLevel(const char* key) const { return levels.size() >= 2 && levels[0].key == key; }

    bool open(char c, QString* error)
    {
        if (levels.empty()) {
            // A second root value, or an array as the root, is refused.
            if (c != '{' || sawRoot) {
                *error = QStringLiteral("the tool's answer is not a JSON object");
                return false;
            }
            sawRoot = true;
        } else if (levels.size() == 1 && c == '[' && levels[0].key == "outlines") {
            sawOutlines = true;
        } else if (levels.size() == 1 && c == '[' && levels[0].key == "pages") {
            sawPages = true;
        } else if (levels.size() == 2 && (inTopLevel("outlines") || inTopLevel("pages")) &&
                   levels[1].type == '[') {
            capturing = true;
            capturingPage = inTopLevel("pages");
            captured = QByteArray(1, c);
        }
        // An object starts out expecting a key; an array does not.
        levels.push_back({c, c == '{', QByteArray()});
        return true;
    }

    bool close(char c, QString* error)
    {
        const char expected = c == '}' ? '{' : '[';
        if (levels.empty() || levels.back().type != expected) {
            *error = QStringLiteral("the tool's answer is malformed");
            return false;
        }
        levels.pop_back();
        // Back at depth 2 means the captured element of the top-level array has just closed.
        if (capturing && levels.size() == 2)
            return deliver(error);
        return true;
    }

    bool deliver(QString* error)
    {
        // Each element is parsed on its own. A page entry keeps only its "object" string; a
        // bookmark entry becomes a Bookmark with its subtree.
        capturing = false;
        QJsonParseError parseError;
        const QJsonDocument entry = QJsonDocument::fromJson(captured, &parseError);
        captured.clear();
        if (parseError.error != QJsonParseError::NoError || !entry.isObject()) {
            *error = QStringLiteral("an entry in the tool's answer is not JSON: ") +
                     parseError.errorString();
            return false;
        }
        if (capturingPage)
            pageObjects << entry.object().value(QStringLiteral("object")).toString();
        else
            bookmarks.append(readBookmark(entry.object()));
        return true;
    }

    const int entryLimit;
    std::vector<Level> levels;
    bool inString = false;
    bool escape = false;
    bool stringIsKey = false;
    QByteArray keyText;
    bool sawRoot = false;
    bool sawOutlines = false;
    bool sawPages = false;
    bool capturing = false;
    bool capturingPage = false;
    QStringList pageObjects;
    QByteArray captured;
    QVector<Bookmark> bookmarks;
};

SourceOutlineReader::SourceOutlineReader(int entryLimitBytes)
    : m_scanner(new Scanner(entryLimitBytes))
{
}

SourceOutlineReader::~SourceOutlineReader()
{
    // The scanner is owned here, and copying is deleted so it is freed once.
    delete m_scanner;
}

bool SourceOutlineReader::feed(const QByteArray& piece)
{
    // Once an error is set, later pieces are ignored and each feed returns false.
    return m_error.isEmpty() && m_scanner->feed(piece.constData(), piece.size(), &m_error);
}

bool SourceOutlineReader::finish(SourceOutline* outline)
{
    if (!m_error.isEmpty())
        return false;
    // The answer must have had its root, closed every level and not ended inside a string.
    if (!m_scanner->sawRoot || !m_scanner->levels.empty() || m_scanner->inString) {
        m_error = QStringLiteral("the tool's answer ends early or is not JSON");
        return false;
    }
    // "pages" is optional; without it, hasPages is just false.
    if (!m_scanner->sawOutlines) {
        m_error = QStringLiteral("the tool's answer lacks the outline");
        return false;
    }
    outline->bookmarks = m_scanner->bookmarks;
    outline->hasPages = m_scanner->sawPages;
    outline->pageObjects = m_scanner->pageObjects;
    return true;
}

bool parseSourceOutline(const QByteArray& json, SourceOutline* outline, QString* error)
{
    SourceOutlineReader reader;
    // finish runs only when feed succeeded; in either case the reader's reason is passed on.
    const bool read = reader.feed(json) && reader.finish(outline);
    if (!read)
        *error = reader.error();
    return read;
}

namespace {

// Walks the whole tree; the set keeps each object once.
void collectPageObjects(const QVector<Bookmark>& bookmarks, QSet<QString>* objects)
{
    for (const Bookmark& bookmark : bookmarks) {
        if (!bookmark.pageObject.isEmpty())
            objects->insert(bookmark.pageObject);
        collectPageObjects(bookmark.kids, objects);
    }
}

// "page 12: 163 0 R" as the tool lists a page; the content lines below it are indented.
const QRegularExpression pageLine(QStringLiteral("^page (\\d+): (\\d+ \\d+ R)$"));
// The tool's lines are short; a longer one is not a page line.
const int longestLine = 4096;

} // namespace

QSet<QString> unresolvedPageObjects(const QVector<Bookmark>& bookmarks)
{
    QSet<QString> objects;
    collectPageObjects(bookmarks, &objects);
    return objects;
}

PageListReader::PageListReader(QSet<QString> wanted) : m_wanted(std::move(wanted)) {}

void PageListReader::feed(const QByteArray& piece)
{
    // Splits pieces at newlines and carries a partial line over in m_line to the next piece. A
    // line longer than longestLine is dropped whole: once m_lineTooLong is set, its bytes are
    // skipped until the next newline clears the flag.
    int from = 0;
    for (int end = piece.indexOf('\n'); end >= 0; end = piece.indexOf('\n', from)) {
        if (!m_lineTooLong)
            m_line.append(piece.constData() + from, end - from);
        if (!m_lineTooLong && m_line.size() <= longestLine)
            readLine(m_line);
        m_line.clear();
        m_lineTooLong = false;
        from = end + 1;
    }
    if (m_lineTooLong)
        return;
    m_line.append(piece.constData() + from, piece.size() - from);
    if (m_line.size() > longestLine) {
        m_line.clear();
        m_lineTooLong = true;
    }
}

void PageListReader::readLine(const QByteArray& line)
{
    // A cheap prefix test before the regular expression; the indented content lines fail it.
    if (!line.startsWith("page "))
        return;
    const QRegularExpressionMatch match = pageLine.match(QString::fromLatin1(line));
    if (!match.hasMatch())
        return;
    // Example: "page 12: 163 0 R" gives position 12 and object "163 0 R".
    const int position = match.captured(1).toInt();
    // The count is the highest position seen, not the number of lines.
    m_pageCount = qMax(m_pageCount, position);
    const QString object = match.captured(2);
    // If an object is listed twice, its first position is kept.
    if (m_wanted.contains(object) && !m_positions.contains(object))
        m_positions.insert(object, position);
}

void resolvePages(QVector<Bookmark>* bookmarks, const QHash<QString, int>& positions, int pageCount)
{
    // Example: with pageCount 10, a bookmark resolved to 12 becomes 0. pageCount -1 skips the
    // bound, and an object missing from positions gives 0.
    for (Bookmark& bookmark : *bookmarks) {
        if (!bookmark.pageObject.isEmpty())
            bookmark.page = positions.value(bookmark.pageObject, 0);
        if (pageCount >= 0 && bookmark.page > pageCount)
            bookmark.page = 0;
        resolvePages(&bookmark.kids, positions, pageCount);
    }
}

namespace {

QJsonObject dictionaryOf(const QByteArray& objectText, QString* error)
{
    // Text that toJson cannot convert gives an empty object; toJson has already set the reason.
    return QJsonDocument::fromJson(object_text::toJson(objectText, error)).object();
}

} // namespace

bool readMergedTrailer(const QByteArray& countAndTrailer, MergedFile* merged, int* pageCount,
                       QString* error)
{
    *merged = MergedFile();
    // The first line is the page count and the rest is the trailer. Example: "5" then a trailer
    // with /Root 1 0 R and /Size 20 gives 5 pages, rootObject "1 0 R" and maxObjectId 19.
    const int lineEnd = countAndTrailer.indexOf('\n');
    bool isCount = false;
    *pageCount = countAndTrailer.left(lineEnd).trimmed().toInt(&isCount);
    const QJsonObject trailer = dictionaryOf(countAndTrailer.mid(lineEnd + 1).trimmed(), error);
    const QString root = trailer.value(QStringLiteral("/Root")).toString();
    const int size = trailer.value(QStringLiteral("/Size")).toInt(0);
    // /Size is one more than the highest object number, so a value below 2 leaves no object to be
    // the catalog.
    if (lineEnd < 0 || !isCount || *pageCount < 1 || !root.endsWith(QLatin1String(" R")) ||
        size < 2) {
        *error = QStringLiteral("the merged file's trailer or page count could not be read");
        return false;
    }
    merged->rootObject = root;
    merged->maxObjectId = size - 1;
    return true;
}

bool readMergedCatalog(const QByteArray& catalogText, MergedFile* merged, QString* pageTree,
                       QString* error)
{
    // An outline the merged file had would give way to the new one.
    merged->rootJson = object_text::toJson(catalogText.trimmed(), error, {"/Outlines"});
    const QJsonObject catalog = QJsonDocument::fromJson(merged->rootJson).object();
    *pageTree = catalog.value(QStringLiteral("/Pages")).toString();
    if (!merged->rootJson.startsWith('{') || !pageTree->endsWith(QLatin1String(" R"))) {
        // The reason is replaced only when toJson gave text; otherwise its own reason stands.
        // Clearing rootJson makes outlineUpdate refuse this file.
        if (!merged->rootJson.isEmpty())
            *error = QStringLiteral("the merged file's catalog names no pages");
        merged->rootJson.clear();
        return false;
    }
    return true;
}

bool readMergedPageTree(const QByteArray& treeText, int pageCount, MergedFile* merged,
                        QString* error)
{
    const QJsonObject tree = dictionaryOf(treeText.trimmed(), error);
    const QJsonArray kids = tree.value(QStringLiteral("/Kids")).toArray();
    QSet<QString> seen;
    for (const QJsonValue& kid : kids) {
        const QString object = kid.toString();
        // Stops at the first kid that is not a reference or that repeats one; the size check below
        // then fails.
        if (!object.endsWith(QLatin1String(" R")) || seen.contains(object))
            break;
        seen.insert(object);
        merged->pageObjects << object;
    }
    // The tool writes the pages of a merged document as one flat list: as many pages
    // there as the tool counts in the whole tree.
    if (merged->pageObjects.size() != pageCount || kids.size() != pageCount ||
        tree.value(QStringLiteral("/Count")).toInt(-1) != pageCount) {
        merged->pageObjects.clear();
        *error = QStringLiteral("the merged document's pages are not a single list");
        return false;
    }
    return true;
}

QString entryTitle(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // Example: "/x/Report.PDF" gives "Report", and "notes.txt" stays as it is.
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
        // Example: with offset 4 and pages [2, 5, 2], page 2 maps to 5 and page 5 to 6; the second
        // 2 keeps 5. offset still grows by all three pages.
        QHash<int, int> mergedPosition;
        for (int index = 0; index < source.pages.size(); ++index)
            if (!mergedPosition.contains(source.pages[index]))
                mergedPosition.insert(source.pages[index], offset + index + 1);
        PlannedEntry entry;
        entry.title = source.title;
        // The top-level entry points at the source's first merged page.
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
    // An empty rootJson means the catalog step failed or never ran.
    if (entries.isEmpty() || merged.rootJson.isEmpty()) {
        *error = QStringLiteral("nothing to add, or the merged file's catalog is unknown");
        return {};
    }
    // New objects are numbered from maxObjectId + 1. The outline root is reserved first, so it
    // gets the lowest new number.
    UpdateWriter writer(merged.pageObjects, merged.maxObjectId + 1);
    const int root = writer.reserve();
    int first = 0;
    int last = 0;
    if (!writer.writeList(entries, root, &first, &last)) {
        *error = QStringLiteral("a bookmark points past the merged file's pages");
        return {};
    }
    // The top-level count adds one per entry, plus the visible entries below the open ones.
    // Entries from planOutline are closed, so this equals the number of sources.
    int shown = 0;
    for (const PlannedEntry& entry : entries)
        shown += 1 + (entry.open ? visibleBelow(entry) : 0);
    writer.add(root, {{"/Type", "/Outlines"},
                      {"/First", reference(first)},
                      {"/Last", reference(last)},
                      {"/Count", shown}});
    QByteArray catalog = merged.rootJson;
    // Drops the catalog's closing brace. A comma is needed only when members remain: "{}" becomes
    // "{" and then {"/Outlines":"N 0 R"}.
    catalog.chop(1);
    if (catalog.size() > 1)
        catalog += ',';
    catalog += "\"/Outlines\":\"" + reference(root).toLatin1() + "\"}";
    writer.addRawMember(QStringLiteral("obj:") + merged.rootObject, catalog);

    // maxobjectid is read after every reserve, so it covers the outline root and every entry.
    const QJsonObject header{{"jsonversion", 2},
                             {"pushedinheritedpageresources", false},
                             {"calledgetallpages", false},
                             {"maxobjectid", writer.highestObject()}};
    // The update is an array holding this header and then one object of all the written members.
    return "{\"qpdf\":[" + QJsonDocument(header).toJson(QJsonDocument::Compact) + ",{" +
           writer.members() + "}]}";
}

} // namespace outline
