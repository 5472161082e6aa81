/*
 * Builds small PDF fixtures byte by byte and drives the external PDF tool and the pdftoppm
 * renderer to change and inspect them. PdfWriter collects numbered objects and records where each
 * one starts, so finish can write the cross-reference table and trailer. writeMarkedPdf places
 * pages at fixed object numbers, then passes the next free number to the embedded fonts and to
 * OutlineWriter, which takes every further number from one counter. The catalog is added last
 * because its entries depend on what the outline wrote. The inspection helpers run the tool
 * through runRealTool and parse its QDF text or JSON output.
 */
#include "fixture_pdf.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QVector>

namespace FixturePdf {

namespace {

// Each wait on the tool or the renderer gives up after 60000 ms, one minute. A query that never
// ends, as on a looping outline, is then killed.
const int toolTimeoutMs = 60000;

// Appends "n 0 obj ... endobj" and remembers where it starts, for the cross-reference
// table.
class PdfWriter
{
public:
    // Every writer starts with the header lines. m_bytes only grows after that, so offsets
    // recorded earlier stay valid.
    PdfWriter() { m_bytes = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"; }

    void addObject(int number, const QByteArray& body)
    {
        // Objects may arrive in any order; writeMarkedPdf adds the loop node, say object 10,
        // before object 2. The vector grows to the highest number seen and holds each object's
        // offset in its slot, so a number that is never added keeps offset 0 in the table.
        if (m_offsets.size() < number)
            m_offsets.resize(number);
        m_offsets[number - 1] = m_bytes.size();
        m_bytes += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
    }

    QByteArray finish(int rootObject)
    {
        // The table is one subsection covering object 0, the free entry, through the highest
        // number, so /Size is that number plus one. With objects 1 to 5 it reads "0 6". startxref
        // points back at the offset recorded before "xref" is written.
        const int xrefOffset = m_bytes.size();
        m_bytes += "xref\n0 " + QByteArray::number(m_offsets.size() + 1) + "\n";
        m_bytes += "0000000000 65535 f \n";
        // Offsets are zero-padded to ten digits, so 1234 becomes 0000001234 and every entry takes
        // the fixed 20 bytes the table format expects.
        for (int offset : qAsConst(m_offsets))
            m_bytes += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        m_bytes += "trailer\n<< /Size " + QByteArray::number(m_offsets.size() + 1) + " /Root " +
                   QByteArray::number(rootObject) + " 0 R >>\nstartxref\n" +
                   QByteArray::number(xrefOffset) + "\n%%EOF\n";
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    QVector<int> m_offsets;
};

// /Length is the byte count of the content as given, since no filter is named.
QByteArray streamObject(const QByteArray& content)
{
    return "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
           "\nendstream";
}

QByteArray reference(int object)
{
    return QByteArray::number(object) + " 0 R";
}

// Pages are objects 4, 6, 8, ...; each page's content stream follows it.
int pageObjectNumber(int page)
{
    // Page 1 is object 4 with its content in 5; page 3 is object 8 with its content in 9. Numbers
    // 1 to 3 are the catalog, the page tree and the base font.
    return 4 + 2 * (page - 1);
}

// A text string: literal when it is printable ASCII, otherwise UTF-16 with a byte-order mark.
QByteArray textString(const QString& text)
{
    // Any character outside 0x20..0x7e, a control character included, sends the whole string to
    // the UTF-16 form.
    bool plain = true;
    for (const QChar c : text)
        plain = plain && c.unicode() >= 0x20 && c.unicode() < 0x7f;
    if (plain) {
        QByteArray escaped = text.toLatin1();
        // Backslashes are escaped first, so the backslashes added before the parentheses are not
        // doubled.
        escaped.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
        return '(' + escaped + ')';
    }
    QByteArray utf16("\xfe\xff");
    // Each QChar is one UTF-16 code unit, written high byte first. A character beyond the basic
    // plane arrives as two surrogate units and so comes out as a valid pair. For example, é gives
    // <feff00e9>.
    for (const QChar c : text)
        utf16 += char(c.unicode() >> 8) + QByteArray(1, char(c.unicode() & 0xff));
    return '<' + utf16.toHex() + '>';
}

QByteArray pageContent(const QString& pageMarker, int page, int textBytes)
{
    // The marker line is drawn at 24 points near the top of the page. readPageMarkers later finds
    // it by its literal form "(QVMARK ...)".
    QByteArray content = "BT /F1 24 Tf 72 700 Td " + textString("QVMARK " + pageMarker) + " Tj ET";
    if (textBytes <= 0)
        return streamObject(content);
    // Lines of running text, as a typesetter would place them, compressed as they would be.
    static const QByteArray words =
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor ";
    QByteArray text = "\nBT /F1 10 Tf 12 TL 72 660 Td";
    for (int line = 0; text.size() < textBytes; ++line)
        text += " (" + words + QByteArray::number(page * 1000 + line) + ") '";
    content += text + " ET";
    // qCompress puts the length in four bytes before the zlib stream.
    const QByteArray compressed = qCompress(content).mid(4);
    // /Length counts the compressed bytes. The zlib stream left after the four-byte prefix is
    // dropped is what FlateDecode reads.
    return "<< /Length " + QByteArray::number(compressed.size()) +
           " /Filter /FlateDecode >>\nstream\n" + compressed + "\nendstream";
}

// A TrueType font with an embedded program of programBytes incompressible bytes, as
// objects first (font), first + 1 (descriptor) and first + 2 (program).
void writeEmbeddedFont(PdfWriter& writer, int first, int number, int programBytes)
{
    // Each font gets its own base name from number, so several embedded fonts in one file stay
    // distinct.
    const QByteArray name = "/QVFont" + QByteArray::number(number);
    QByteArray widths;
    // There is one width per code from 32 to 126, 95 in all, each between 400 and 699. Code 32
    // gives 400 + 1184 % 300 = 684.
    for (int c = 32; c <= 126; ++c)
        widths += QByteArray::number(400 + (c * 37) % 300) + ' ';
    writer.addObject(first, "<< /Type /Font /Subtype /TrueType /BaseFont " + name +
                                " /FirstChar 32 /LastChar 126 /Widths [" + widths.trimmed() +
                                "] /FontDescriptor " + reference(first + 1) + " >>");
    writer.addObject(first + 1, "<< /Type /FontDescriptor /FontName " + name +
                                    " /Flags 32 /FontBBox [-100 -250 1000 900] /ItalicAngle 0 "
                                    "/Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 "
                                    "/FontFile2 " +
                                    reference(first + 2) + " >>");
    // A fixed pseudo-random sequence: the same fixture every time, and no compression
    // makes it smaller, as with a real font program.
    QByteArray program(programBytes, '\0');
    // The seed differs per font number, so each font's program differs from the others but stays
    // the same from run to run.
    quint32 state = 2463534242u + quint32(number);
    for (char& byte : program) {
        // This is a xorshift step: three shift-and-xor rounds for each output byte, keeping the
        // low eight bits.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = char(state & 0xff);
    }
    // Compressed, as typesetters store font programs; qCompress puts the length first.
    const QByteArray compressed = qCompress(program).mid(4);
    // /Length1 gives the program's size before compression; /Length gives the stored size.
    writer.addObject(first + 2, "<< /Length " + QByteArray::number(compressed.size()) +
                                    " /Length1 " + QByteArray::number(program.size()) +
                                    " /Filter /FlateDecode >>\nstream\n" + compressed +
                                    "\nendstream");
}

// Writes a fixture's outline from object number firstFree on: the outline items, the
// name tree of named destinations and their values.
class OutlineWriter
{
public:
    // m_next hands out every object number this writer uses, from firstFree on, so none collides
    // with the objects already written.
    OutlineWriter(PdfWriter& writer, int firstFree) : m_writer(writer), m_next(firstFree) {}

    // Writes everything and returns the catalog entries that point at it.
    QByteArray write(const QVector<Bookmark>& outline, bool withLoop)
    {
        // Numbers are taken in this order: the root, then one per top-level entry, then children
        // and destination values as writeList reaches them, and last the name tree. The top list
        // must not be empty, since the root names its first and last items.
        const int root = m_next++;
        QVector<Bookmark> top = outline;
        // The looping entry goes last among the top-level items. It is open and has no kids
        // listed, so writeList gives it the circular pair.
        if (withLoop)
            top.append({QStringLiteral("Circle"), 1, Bookmark::Target::DestArray, true, {}});
        const QVector<int> items = reserve(top.size());
        int visible = 0;
        // A loopParent of 0 matches no item, because numbers start above 0. visible ends as the
        // number of top-level entries plus the entries under open parents, and the root's /Count
        // carries it.
        writeList(top, items, root, &visible, withLoop ? items.last() : 0);
        m_writer.addObject(root, "<< /Type /Outlines /First " + reference(items.first()) +
                                     " /Last " + reference(items.last()) + " /Count " +
                                     QByteArray::number(visible) + " >>");
        QByteArray entries = " /Outlines " + reference(root) + " /PageMode /UseOutlines";
        // The name tree is written only when some entry used a named destination. All names sit in
        // one leaf /Names array.
        if (!m_names.isEmpty()) {
            const int tree = m_next++;
            m_writer.addObject(tree, "<< /Names [" + m_names.join(' ') + "] >>");
            entries += " /Names << /Dests " + reference(tree) + " >>";
        }
        return entries;
    }

private:
    // Takes count consecutive numbers at once, before any children are written, so siblings know
    // each other's numbers for /Prev and /Next.
    QVector<int> reserve(int count)
    {
        QVector<int> numbers;
        for (int i = 0; i < count; ++i)
            numbers << m_next++;
        return numbers;
    }

    // Writes one list of siblings; *visible counts the entries shown when the parent is
    // open. The entry numbered loopParent gets two children whose /Next chain is a circle.
    void writeList(const QVector<Bookmark>& list, const QVector<int>& numbers, int parent,
                   int* visible, int loopParent)
    {
        for (int i = 0; i < list.size(); ++i) {
            const Bookmark& entry = list[i];
            // target may itself take a number, for a named destination's value object.
            QByteArray item = "<< /Title " + textString(entry.title) + " /Parent " +
                              reference(parent) + ' ' + target(entry);
            if (i > 0)
                item += " /Prev " + reference(numbers[i - 1]);
            if (i + 1 < list.size())
                item += " /Next " + reference(numbers[i + 1]);
            int shown = 0;
            // The two circle entries point to each other by /Next: Round 0 to Round 1, and Round 1
            // back to Round 0. The parent gets /First and /Last but no /Count. shown stays 0, so
            // the pair adds nothing to any visible total.
            if (numbers[i] == loopParent) {
                const QVector<int> circle = reserve(2);
                for (int k = 0; k < 2; ++k)
                    m_writer.addObject(circle[k], "<< /Title (Round " + QByteArray::number(k) +
                                                      ") /Parent " + reference(numbers[i]) +
                                                      " /Dest [" + reference(pageObjectNumber(1)) +
                                                      " /Fit] /Next " + reference(circle[1 - k]) +
                                                      " >>");
                item += " /First " + reference(circle[0]) + " /Last " + reference(circle[1]);
            } else if (!entry.kids.isEmpty()) {
                const QVector<int> kids = reserve(entry.kids.size());
                // Children count into shown; an open entry writes +shown and a closed one -shown.
                // For an open A with kids B and C, A's /Count is 2 and A adds 3 to its parent's
                // visible count. If A is closed, its /Count is -2 and it adds 1.
                writeList(entry.kids, kids, numbers[i], &shown, 0);
                item += " /First " + reference(kids.first()) + " /Last " + reference(kids.last()) +
                        " /Count " + QByteArray::number(entry.open ? shown : -shown);
            }
            m_writer.addObject(numbers[i], item + " >>");
            *visible += 1 + (entry.open ? shown : 0);
        }
    }

    QByteArray target(const Bookmark& entry)
    {
        // WebLink ignores page. The other targets point at the page object, not at the page's
        // position.
        const QByteArray page = reference(pageObjectNumber(entry.page));
        switch (entry.target) {
        case Bookmark::Target::DestArray:
            return "/Dest [" + page + " /XYZ 72 720 null]";
        case Bookmark::Target::GoToArray:
            return "/A << /S /GoTo /D [" + page + " /Fit] >>";
        case Bookmark::Target::GoToNamed: {
            // The named value is an object of its own holding a /D dictionary, and the name tree
            // entry refers to it.
            const int value = m_next++;
            m_writer.addObject(value, "<< /D [" + page + " /XYZ 106.9 468.9 null] >>");
            return "/A << /S /GoTo /D " + addName(reference(value)) + " >>";
        }
        case Bookmark::Target::DestNamed:
            // Here the name's value is the destination array itself, written inline in the tree.
            return "/Dest " + addName("[" + page + " /XYZ 72 500 null]");
        case Bookmark::Target::WebLink:
            return "/A << /S /URI /URI (https://example.org/) >>";
        }
        // Reached only for a value outside the enum.
        return QByteArray();
    }

    // Names are numbered in order of use, so the name tree's one leaf stays sorted.
    QByteArray addName(const QByteArray& value)
    {
        // Padding to six digits keeps string order equal to numeric order. (dest.000002) sorts
        // before (dest.000010), whereas dest.2 would sort after dest.10.
        const QByteArray name =
            "(dest." + QByteArray::number(m_names.size() + 1).rightJustified(6, '0') + ')';
        m_names << name + ' ' + value;
        return name;
    }

    PdfWriter& m_writer;
    int m_next;
    // Holds "(name) value" pairs in the order the names were taken, ready to be joined into the
    // leaf's /Names array.
    QByteArrayList m_names;
};

// One entry a line, as readOutline describes them.
void describeToolOutline(const QJsonArray& items, int depth, QStringList* lines)
{
    // Reads the keys the tool's JSON gives each item: title, destpageposfrom1, open and kids. An
    // item at depth 1 titled B on page 3 becomes "  B @3"; a missing or non-number page gives
    // "@none".
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        const QJsonArray kids = item.value(QStringLiteral("kids")).toArray();
        // " closed" is added only when open is false and the item has kids.
        const QJsonValue page = item.value(QStringLiteral("destpageposfrom1"));
        *lines << QString(depth * 2, QLatin1Char(' ')) +
                      item.value(QStringLiteral("title")).toString() + QStringLiteral(" @") +
                      (page.isDouble() ? QString::number(page.toInt()) : QStringLiteral("none")) +
                      (item.value(QStringLiteral("open")).toBool() || kids.isEmpty()
                           ? QString()
                           : QStringLiteral(" closed"));
        // Children follow their parent directly, one level deeper, so the lines keep the outline's
        // depth-first order.
        describeToolOutline(kids, depth + 1, lines);
    }
}

} // namespace

bool runRealTool(const QStringList& arguments, QByteArray* output, QString* error)
{
    QProcess process;
    process.start(realToolPath(), arguments);
    // A tool that fails to start also makes waitForFinished return false, so errorString reports
    // that here too.
    if (!process.waitForFinished(toolTimeoutMs)) {
        if (error)
            *error = QStringLiteral("the tool did not end: ") + process.errorString();
        // The process is killed and waited for before returning, so it does not outlive the call.
        process.kill();
        process.waitForFinished();
        return false;
    }
    // Standard output is read only after the process has ended.
    if (output)
        *output = process.readAllStandardOutput();
    // 3 is success with warnings.
    const bool succeeded = process.exitStatus() == QProcess::NormalExit &&
                           (process.exitCode() == 0 || process.exitCode() == 3);
    // Standard error is read only on failure, and only when the caller asked for it.
    if (!succeeded && error)
        *error = QString::fromUtf8(process.readAllStandardError());
    return succeeded;
}

QStringList readOutline(const QString& path)
{
    QByteArray json;
    QString error;
    // --json-key=outlines limits the JSON to the outlines key. Output that does not parse gives an
    // empty array and so an empty list, not a failure line.
    if (!runRealTool({"--json=2", "--json-key=outlines", path}, &json, &error))
        return {QStringLiteral("query failed: ") + error};
    QStringList lines;
    describeToolOutline(
        QJsonDocument::fromJson(json).object().value(QStringLiteral("outlines")).toArray(), 0,
        &lines);
    return lines;
}

QByteArray pdfOfObjects(const QByteArray& version, const QVector<QByteArray>& objects)
{
    QByteArray bytes = "%PDF-" + version + "\n%\xe2\xe3\xcf\xd3\n";
    QVector<int> offsets;
    // Object index + 1 gets the offset at position index, so the table lists the objects in
    // numbering order with no gaps. /Root is fixed at object 1.
    for (int index = 0; index < objects.size(); ++index) {
        offsets << bytes.size();
        bytes += QByteArray::number(index + 1) + " 0 obj\n" + objects[index] + "\nendobj\n";
    }
    const int xref = bytes.size();
    bytes += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int offset : offsets)
        bytes += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    bytes += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
             " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return bytes;
}

QByteArray streamObjectOf(const QByteArray& dictionary, const QByteArray& data)
{
    // /Length follows the caller's entries and counts data exactly as given, so data that is
    // already filtered needs a /Filter in dictionary.
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" +
           data + "\nendstream";
}

QString realToolPath()
{
    // An unset or empty variable falls back to "qpdf" from the search path.
    const QString fromEnvironment = qEnvironmentVariable("QUIREVANE_TEST_QPDF");
    return fromEnvironment.isEmpty() ? QStringLiteral("qpdf") : fromEnvironment;
}

QString marker(const QString& label, int page)
{
    // With label "a" and page 3 this gives "a-3".
    return label + QLatin1Char('-') + QString::number(page);
}

QStringList markers(const QString& label, int first, int last)
{
    QStringList result;
    // A first above last gives an empty list.
    for (int page = first; page <= last; ++page)
        result << marker(label, page);
    return result;
}

bool writeMarkedPdf(const QString& path, int pageCount, const QString& label, const Extras& extras)
{
    // Objects: 1 catalog, 2 page tree, 3 font, then a page and its content per page, then
    // the node of a looping page tree, the embedded fonts, the outline and the named
    // destinations.
    PdfWriter writer;
    // The loop node takes the number a page after the last would have. With 3 pages, the pages are
    // 4, 6 and 8, their contents 5, 7 and 9, and this node is 10.
    const int loopObject = pageObjectNumber(pageCount + 1);
    QByteArray kids;
    for (int page = 1; page <= pageCount; ++page)
        kids += reference(pageObjectNumber(page)) + ' ';
    // The extra node is a kid of the root and names the root as its only kid, so a walk down the
    // tree comes back to object 2. Its /Count of 0 keeps the root's count equal to pageCount.
    if (extras.pageTreeLoop) {
        kids += reference(loopObject);
        writer.addObject(loopObject, "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 0 >>");
    }
    writer.addObject(2, "<< /Type /Pages /Kids [" + kids.trimmed() + "] /Count " +
                            QByteArray::number(pageCount) + " >>");
    writer.addObject(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // Without the loop node its number stays free, so the fonts and the outline start there.
    int nextFree = extras.pageTreeLoop ? loopObject + 1 : loopObject;
    QByteArray fonts = "/F1 3 0 R";
    // Each embedded font takes three numbers. With 10 as the first free number, fonts 1 and 2 use
    // 10 to 12 and 13 to 15, and the outline starts at 16. Every page's resources list all of them
    // as /E1, /E2 and so on.
    for (int font = 1; font <= extras.embeddedFonts; ++font, nextFree += 3) {
        fonts += " /E" + QByteArray::number(font) + ' ' + reference(nextFree);
        writeEmbeddedFont(writer, nextFree, font, extras.fontProgramBytes);
    }
    for (int page = 1; page <= pageCount; ++page) {
        const int contentObject = pageObjectNumber(page) + 1;
        // The note is inserted as written, so it must already be a PDF string.
        const QByteArray note =
            extras.pageNote.isEmpty()
                ? QByteArray()
                : " /Annots [<< /Type /Annot /Subtype /Text /Rect [20 20 60 60] /Contents " +
                      extras.pageNote + " >>]";
        writer.addObject(pageObjectNumber(page),
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources "
                         "<< /Font << " +
                             fonts + " >> >> /Contents " + reference(contentObject) + note + " >>");
        writer.addObject(contentObject,
                         pageContent(marker(label, page), page, extras.textBytesPerPage));
    }

    // The catalog is added last, after OutlineWriter has taken its numbers, because its entries
    // point at the outline and the name tree.
    QByteArray catalog = "<< /Type /Catalog /Pages 2 0 R";
    if (!extras.outline.isEmpty() || extras.outlineLoop) {
        OutlineWriter outline(writer, nextFree);
        catalog += outline.write(extras.outline, extras.outlineLoop);
    }
    if (!extras.pageLabels.isEmpty())
        catalog += " /PageLabels " + extras.pageLabels;
    writer.addObject(1, catalog + " >>");

    const QByteArray bytes = writer.finish(1);
    if (!extras.objectStreams) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    // With object streams, the bytes go to a side file that the tool rewrites into path. The side
    // file is closed before the tool reads it, and it is removed whether or not the rewrite
    // succeeded.
    const QString plain = path + QStringLiteral(".plain");
    QFile file(plain);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    file.close();
    const bool rewritten =
        written && runRealTool({"--object-streams=generate", plain, path}, nullptr, nullptr);
    QFile::remove(plain);
    return rewritten;
}

bool writeUserPasswordCopy(const QString& source, const QString& target,
                           const QString& userPassword, Cipher cipher)
{
    // The owner password is made from the user one, so the two differ: "user-secret" gives
    // "user-secret-owner".
    const QString owner = userPassword + "-owner";
    // RC4 needs --allow-weak-crypto and --use-aes=n. The other path uses a 256-bit key. In both,
    // "--" ends the encryption options.
    if (cipher == Cipher::Rc4_128)
        return runRealTool({"--allow-weak-crypto", "--encrypt", userPassword, owner, "128",
                            "--use-aes=n", "--", source, target},
                           nullptr, nullptr);
    return runRealTool({"--encrypt", userPassword, owner, "256", "--", source, target}, nullptr,
                       nullptr);
}

bool writeOwnerPasswordOnlyCopy(const QString& source, const QString& target,
                                const QString& ownerPassword)
{
    // The empty user password lets any reader open the copy. Printing is turned off, and only
    // ownerPassword lifts that.
    return runRealTool(
        {"--encrypt", QString(), ownerPassword, "256", "--print=none", "--", source, target},
        nullptr, nullptr);
}

Protection protectionOf(const QString& path)
{
    QProcess process;
    process.start(realToolPath(), {"--requires-password", path});
    // A timeout or a crash gives Unknown rather than a guess.
    if (!process.waitForFinished(toolTimeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return Protection::Unknown;
    // The tool's answer is its exit status: 0 a password is needed, 2 not encrypted,
    // 3 encrypted but opens without a password.
    switch (process.exitCode()) {
    case 0:
        return Protection::UserPassword;
    case 2:
        return Protection::None;
    case 3:
        return Protection::OwnerPasswordOnly;
    default:
        return Protection::Unknown;
    }
}

QStringList readPageMarkers(const QString& path, QString* error)
{
    QByteArray qdf;
    // --qdf with object streams disabled writes every object as plain text with uncompressed
    // streams, one entry per line. "-" sends that text to standard output.
    if (!runRealTool({"--qdf", "--object-streams=disable", path, "-"}, &qdf, error))
        return {};
    // In QDF form each page object follows a comment "%% Page <n>". A page names its
    // content stream as "/Contents <object> 0 R"; pages copied from one source page twice
    // (a file merged twice) share that stream, so markers are found per object and then
    // given to every page that names it.
    static const QRegularExpression pageComment(QStringLiteral("^%% Page (\\d+)$"));
    static const QRegularExpression objectHeader(QStringLiteral("^(\\d+) 0 obj$"));
    static const QRegularExpression contentsEntry(QStringLiteral("^  /Contents (\\d+) 0 R$"));
    static const QRegularExpression markerPattern(QStringLiteral("\\(QVMARK (\\S+)\\)"));
    QVector<int> contentsOfPage;
    QHash<int, QString> markerOfObject;
    // pendingPage holds the number from the last page comment until the next object header claims
    // it. currentPage and currentObject describe the object being read and are reset at endobj.
    int pendingPage = 0;
    int currentPage = 0;
    int currentObject = 0;
    for (const QByteArray& bytes : qdf.split('\n')) {
        const QString line = QString::fromLatin1(bytes);
        const QRegularExpressionMatch page = pageComment.match(line);
        if (page.hasMatch()) {
            pendingPage = page.captured(1).toInt();
            // The vector grows to the highest page seen. A page whose /Contents line is never
            // matched keeps object 0, under which no marker is stored, so it yields an empty text.
            contentsOfPage.resize(qMax(contentsOfPage.size(), pendingPage));
            continue;
        }
        const QRegularExpressionMatch header = objectHeader.match(line);
        if (header.hasMatch()) {
            currentObject = header.captured(1).toInt();
            currentPage = pendingPage;
            pendingPage = 0;
            continue;
        }
        if (line == QLatin1String("endobj")) {
            currentObject = 0;
            currentPage = 0;
            continue;
        }
        const QRegularExpressionMatch contents = contentsEntry.match(line);
        // Only a single reference on its own line with a two-space indent matches, and only inside
        // a page object. Any other /Contents form leaves the page at 0.
        if (contents.hasMatch() && currentPage >= 1) {
            contentsOfPage[currentPage - 1] = contents.captured(1).toInt();
            continue;
        }
        const QRegularExpressionMatch found = markerPattern.match(line);
        // Only the first marker in an object counts. The match stops at white space, which is why
        // labels must hold none.
        if (found.hasMatch() && currentObject != 0 && !markerOfObject.contains(currentObject))
            markerOfObject.insert(currentObject, found.captured(1));
    }
    QStringList result;
    // Two pages that name one stream both get its marker.
    for (int object : qAsConst(contentsOfPage))
        result << markerOfObject.value(object);
    return result;
}

QStringList stringsOfKey(const QString& path, const QString& key)
{
    QByteArray qdf;
    QString error;
    if (!runRealTool({"--qdf", "--object-streams=disable", path, "-"}, &qdf, &error))
        return QStringList{QStringLiteral("unreadable: ") + error};
    // The key is escaped as literal text and followed by one space and a string. That string is
    // either hexadecimal up to the first ">", or literal parentheses whose inner parentheses are
    // escaped. With key /Contents, the line "/Contents (a\)b)" yields "(a\)b)", and a reference
    // such as "5 0 R" is skipped.
    const QRegularExpression entry(QRegularExpression::escape(key) +
                                   QStringLiteral(" (<[^>]*>|\\((?:[^()\\\\]|\\\\.)*\\))"));
    QStringList strings;
    // Latin-1 maps each byte to one character, so the bytes of binary strings reach the match
    // unchanged.
    for (auto match = entry.globalMatch(QString::fromLatin1(qdf)); match.hasNext();)
        strings << match.next().captured(1);
    return strings;
}

QList<QImage> pagePictures(const QString& path, const QString& folder)
{
    // Without pdftoppm the test run stops at once rather than comparing nothing.
    const QString renderer = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (renderer.isEmpty())
        qFatal("pdftoppm (Debian's poppler-utils) is needed to compare what pages show");
    // Emptying the folder first keeps pictures from an earlier call out of the result.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QProcess render;
    // Pages are drawn at 40 dots per inch into PNG files whose names start with the prefix "page".
    render.start(renderer, {"-r", "40", "-png", path, QDir(folder).filePath("page")});
    // After a kill, the second wait collects the process. Any pictures written before then are
    // still read.
    if (!render.waitForFinished(toolTimeoutMs))
        render.kill();
    render.waitForFinished();
    QList<QImage> pictures;
    // Pictures come back in file-name order.
    for (const QString& name : QDir(folder).entryList({"page*.png"}, QDir::Files, QDir::Name))
        pictures << QImage(QDir(folder).filePath(name));
    return pictures;
}

QStringList folderEntries(const QString& folder)
{
    // Hidden and system entries are listed too; "." and ".." are not.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QVector<QPair<const char*, QByteArray>> stringsAfterAByteOrderMark()
{
    // Each row pairs its name with the string as written in a file, in the form Extras::pageNote
    // takes.
    return {
        {"UTF-16 outside the 8-bit text encoding", QByteArray("<FEFF4E2D6587>")},
        {"binary bytes that read as UTF-16", QByteArray("<FEFF9A3BC1D2E3F40011>")},
        {"UTF-16 that fits the 8-bit text encoding", QByteArray("<FEFF00410042>")},
        {"a lone surrogate", QByteArray("<FEFFD8000041>")},
        {"an odd byte after the mark", QByteArray("<FEFF1234AB>")},
        {"the little-endian mark", QByteArray("<FFFE4100>")},
        {"the UTF-8 mark", QByteArray("<EFBBBF41>")},
    };
}

} // namespace FixturePdf
