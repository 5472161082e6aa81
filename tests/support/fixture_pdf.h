#pragma once

#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// Fixture PDFs made by the tests themselves. writeMarkedPdf writes a small, valid PDF
// whose every page shows the marker text "QVMARK <label>-<page>" in an uncompressed
// content stream, so a test can tell afterwards which source page ended up where. The
// other helpers run the real PDF tool (path in QUIREVANE_TEST_QPDF) with argument lists.
namespace FixturePdf {

// The real tool for integration tests: QUIREVANE_TEST_QPDF, or "qpdf" from the search path.
QString realToolPath();

// The marker of one page as readPageMarkers returns it: "<label>-<page>".
QString marker(const QString& label, int page);
// The markers of pages first..last of a file written with label, in page order.
QStringList markers(const QString& label, int first, int last);

// One bookmark (outline entry) of a fixture, in the forms real documents use.
struct Bookmark
{
    enum class Target {
        DestArray, // /Dest [page /XYZ left top zoom]
        GoToArray, // /A << /S /GoTo /D [page /Fit] >>
        GoToNamed, // /A << /S /GoTo /D (name) >>, the name in the catalog's /Dests name
                   // tree with the value << /D [page /XYZ left top null] >>, as typeset
                   // documents write them
        DestNamed, // /Dest (name), the name's value a bare destination array
        WebLink    // /A << /S /URI /URI (...) >>: no page
    };
    QString title;
    int page = 1;
    Target target = Target::DestArray;
    // A closed entry hides its children.
    bool open = true;
    QVector<Bookmark> kids;
};

struct Extras
{
    QVector<Bookmark> outline;
    // Pages look typeset: this many bytes of text operators per page, in a compressed
    // content stream, and a page-label-like line; 0 keeps pages tiny.
    int textBytesPerPage = 0;
    // Embedded font programs (incompressible bytes standing in for real ones) of this many
    // bytes each, used by every page, as typeset documents carry them.
    int embeddedFonts = 0;
    int fontProgramBytes = 40000;
    // Rewritten by the real tool with object streams, as current typesetters write.
    bool objectStreams = false;
    // A damaged outline: a child list whose /Next chain runs in a circle. The file
    // passes the tool's check and merges, but an outline query never ends by itself.
    bool outlineLoop = false;
    // A damaged page tree that also leads back to its own root. Its page count reads (the
    // tree's count is right), but the tool fails on copying its pages: "Loop detected in
    // /Pages structure".
    bool pageTreeLoop = false;
    // The catalog's page-label number tree as written, such as
    // "<< /Nums [0 << /S /r >> 4 << /S /D >>] >>"; empty for none.
    QByteArray pageLabels;
    // A text note on every page whose /Contents is this PDF string as written, such as
    // "<FEFF0041>"; empty for none.
    QByteArray pageNote;
};

// Writes a PDF with pageCount pages (0 gives a file without pages). label must hold no
// white space. Titles may hold any character (written as UTF-16 where needed). Returns
// false when the file cannot be written.
bool writeMarkedPdf(const QString& path, int pageCount, const QString& label,
                    const Extras& extras = {});

enum class Cipher { Aes256, Rc4_128 };
// Writes an encrypted copy of source that cannot be opened without userPassword. RC4 is
// what older writers used; the tool makes it only when weak crypto is allowed.
bool writeUserPasswordCopy(const QString& source, const QString& target,
                           const QString& userPassword = QStringLiteral("user-secret"),
                           Cipher cipher = Cipher::Aes256);
// Writes an encrypted copy of source with an owner password only: it opens without any
// password, only its permissions are restricted.
bool writeOwnerPasswordOnlyCopy(const QString& source, const QString& target,
                                const QString& ownerPassword = QStringLiteral("owner-secret"));

enum class Protection { None, OwnerPasswordOnly, UserPassword, Unknown };
// How the tool sees a file's encryption, so a test can make sure its fixtures really are
// what they claim to be.
Protection protectionOf(const QString& path);

// The markers of a PDF's pages in page order, read through the tool's QDF form (which
// uncompresses every stream). A page without a marker gives an empty text. On failure
// the result is empty and *error (when given) says why.
QStringList readPageMarkers(const QString& path, QString* error = nullptr);

// Runs the real tool with the arguments; true when it ended with status 0 or 3 (success
// with warnings). *output gets its standard output, *error (when given) its standard error
// or why it did not end.
bool runRealTool(const QStringList& arguments, QByteArray* output = nullptr,
                 QString* error = nullptr);

// A file's outline as the real tool reads it, one line per entry: two blanks a level
// deeper, the title, "@" and the page position (or "none"), " closed" for a closed entry
// with children. When the query fails, one line "query failed: " and why.
QStringList readOutline(const QString& path);

// A PDF of the given objects as written, numbered from 1 (the first is the catalog),
// with the header line "%PDF-<version>" and a cross-reference table: for files in forms
// the fixture writer does not make.
QByteArray pdfOfObjects(const QByteArray& version, const QVector<QByteArray>& objects);
// A stream object: the dictionary's entries, its /Length, and the data.
QByteArray streamObjectOf(const QByteArray& dictionary, const QByteArray& data);

// The strings that follow a key ("/Contents") in a file's uncompressed form as the real
// tool writes it, hexadecimal or literal as the tool chooses, in the order of that form;
// one line "unreadable: " and why when the tool cannot write it.
QStringList stringsOfKey(const QString& path, const QString& key);

// Strings that start with a byte-order mark, as PDF strings in hexadecimal, each with the
// name of its row: the tool's JSON form (qpdf 11.3) writes such a string as the text it
// decodes, and reads some of them back in other bytes.
QVector<QPair<const char*, QByteArray>> stringsAfterAByteOrderMark();

// Every page of a file as pictures, in page order, drawn by pdftoppm into folder (made
// anew); empty when it cannot draw them.
QList<QImage> pagePictures(const QString& path, const QString& folder);

// Every entry of a folder, hidden ones included, by name: what a job left there.
QStringList folderEntries(const QString& folder);

} // namespace FixturePdf
