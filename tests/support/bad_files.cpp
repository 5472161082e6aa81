/*
 * Builds damaged or unusual PDF files and records folders byte for byte, so a test can check a job
 * against them. The repairable and truncated PDFs alter the fixture writer's bytes, read back from
 * a scratch file. The inflating PDF is built from nothing, with a compressed object stream and a
 * binary cross-reference stream. Folder records, raw-name files and removeTree use system calls on
 * byte paths, and differences compares two records. endedProcess and makeLeftoverJobFolder set up
 * the state that a killed job leaves behind.
 */
#include "bad_files.h"

#include "fixture_pdf.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BadFiles {

namespace {

// A tool run that lasts longer than this is killed and counts as -1.
const int toolTimeoutMs = 60000;
// Upper bound for one name in makeLongFolder, which keeps the header's promise of names of at most
// 200 characters.
const int longestFolderName = 200;

// Returns empty bytes when the fixture writer fails or the scratch file cannot be read back. The
// scratch name holds the process id, so test processes that run at once do not share it.
QByteArray markedPdfBytes(int pageCount, const QString& label)
{
    // Written through a scratch file so the bytes are exactly those of the fixture writer.
    const QString scratch = QDir::temp().filePath(
        QStringLiteral("quirevane-bad-files-%1.pdf").arg(QCoreApplication::applicationPid()));
    QByteArray bytes;
    if (FixturePdf::writeMarkedPdf(scratch, pageCount, label)) {
        QFile file(scratch);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    // Removed whether or not the write succeeded, so no scratch file stays in the temporary
    // folder.
    QFile::remove(scratch);
    return bytes;
}

// Loops because write may take only part of the bytes. An interrupted call is retried, and any
// other error, or a write of zero bytes, gives false.
bool writeAll(int fd, const QByteArray& bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

// Appends to bytes instead of replacing them. Returns true only when the loop stopped at end of
// file, and false after a failed read.
bool readAll(const QByteArray& path, QByteArray* bytes)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        bytes->append(buffer, int(n));
    }
    ::close(fd);
    return n == 0;
}

// Recurses with the key extended by each name, so the file c in folder/a/b is stored as "a/b/c".
// lstat keeps a symbolic link to a folder from being entered. A folder that cannot be opened adds
// nothing, and an entry whose lstat fails is skipped.
void recordInto(const QByteArray& folder, const QByteArray& relative, FolderRecord* record)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = folder + '/' + name;
        // An empty relative prefix keys top-level files by their bare names.
        const QByteArray key = relative.isEmpty() ? name : relative + '/' + name;
        struct stat status;
        if (::lstat(path.constData(), &status) != 0)
            continue;
        if (S_ISDIR(status.st_mode)) {
            recordInto(path, key, record);
            continue;
        }
        FileRecord file;
        // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005.
        file.modifiedNs = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
        // A file that cannot be read still gets an entry, so differences does not report it as
        // gone.
        if (!readAll(path, &file.bytes))
            file.bytes = "<unreadable>";
        record->insert(key, file);
    }
    ::closedir(dir);
}

} // namespace

bool writeInflatingPdf(const QString& path, int inflatedBytes)
{
    // Objects 1 to 4 in the object stream 5, found through the cross-reference stream 6.
    const QByteArrayList objects{
        "<< /Type /Catalog /Pages 2 0 R /Filler 4 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        '(' + QByteArray(inflatedBytes, 'a') + ')',
    };
    // The header pairs each object number with its offset in body: objects of 10 and 20 bytes give
    // "1 0 2 11 ", because each object is followed by a line feed.
    QByteArray header;
    QByteArray body;
    for (int i = 0; i < objects.size(); ++i) {
        header += QByteArray::number(i + 1) + ' ' + QByteArray::number(body.size()) + ' ';
        body += objects.at(i) + '\n';
    }
    // qCompress puts the length in front of the zlib stream.
    const QByteArray packed = qCompress(header + body, 9).mid(4);

    QByteArray pdf("%PDF-1.5\n");
    // Taken before object 5 is appended, so the offset points at its "5 0 obj" line.
    const qint64 streamOffset = pdf.size();
    pdf += "5 0 obj\n<< /Type /ObjStm /N " + QByteArray::number(objects.size()) + " /First " +
           QByteArray::number(header.size()) + " /Filter /FlateDecode /Length " +
           QByteArray::number(packed.size()) + " >>\nstream\n" + packed + "\nendstream\nendobj\n";
    const qint64 xrefOffset = pdf.size();
    // Entries of 1 + 4 + 2 bytes: type, then offset or object stream, then generation or index.
    QByteArray entries;
    // Writes each field most significant byte first, as /W [1 4 2] requires: type 1, offset 291
    // and generation 0 become 01 00 00 01 23 00 00.
    const auto entry = [&entries](int type, quint32 field2, quint16 field3) {
        entries += char(type);
        for (int shift = 24; shift >= 0; shift -= 8)
            entries += char((field2 >> shift) & 0xff);
        entries += char(field3 >> 8);
        entries += char(field3 & 0xff);
    };
    // Object 0 heads the free list. Objects 1 to 4 are type 2, in stream 5 at indexes 0 to 3, and
    // 5 and 6 are given by their byte offsets: seven entries in all, matching /Size 7.
    entry(0, 0, 0xffff);
    for (int i = 0; i < objects.size(); ++i)
        entry(2, 5, quint16(i));
    entry(1, quint32(streamOffset), 0);
    entry(1, quint32(xrefOffset), 0);
    pdf += "6 0 obj\n<< /Type /XRef /Size 7 /W [1 4 2] /Root 1 0 R /Length " +
           QByteArray::number(entries.size()) + " >>\nstream\n" + entries +
           "\nendstream\nendobj\nstartxref\n" + QByteArray::number(xrefOffset) + "\n%%EOF\n";
    return writeBytes(path, pdf);
}

// Opening for writing only empties an existing file. The result is false when the file cannot be
// opened or when not every byte was written.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool writeRepairablePdf(const QString& path, int pageCount, const QString& label)
{
    QByteArray bytes = markedPdfBytes(pageCount, label);
    const QByteArray keyword = "startxref\n";
    const int at = bytes.lastIndexOf(keyword);
    if (at < 0)
        return false;
    // The number after the last startxref, ending at the next line feed, is the table's byte
    // offset.
    const int numberStart = at + keyword.size();
    const int numberEnd = bytes.indexOf('\n', numberStart);
    const qint64 offset = bytes.mid(numberStart, numberEnd - numberStart).toLongLong();
    // Seven bytes into the table: no "xref" keyword there, so the table must be rebuilt.
    bytes.replace(numberStart, numberEnd - numberStart, QByteArray::number(offset + 7));
    return writeBytes(path, bytes);
}

bool writeTruncatedPdf(const QString& path, int pageCount, const QString& label)
{
    const QByteArray bytes = markedPdfBytes(pageCount, label);
    // An empty fixture gives false instead of an empty file. For an odd size, the half is rounded
    // down.
    return !bytes.isEmpty() && writeBytes(path, bytes.left(bytes.size() / 2));
}

// The result is also -1 when the tool fails to start or crashes, because waitForFinished or
// exitStatus then fails. After a timeout, the process is killed and waited for, so it does not
// outlive the call.
int toolExitStatus(const QStringList& arguments)
{
    QProcess process;
    process.start(FixturePdf::realToolPath(), arguments);
    if (!process.waitForFinished(toolTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString makeLongFolder(const QString& base, int length)
{
    QString folder = QDir::cleanPath(base);
    // Each step adds "/" and a name; the last name takes what is left.
    while (folder.size() < length) {
        // Example: base "/tmp" and length 210 give room 205, so the first name has 200 characters
        // and the path is 205 long. The next room is 4, so a last name of 4 characters ends it at
        // 210.
        const int room = length - folder.size() - 1;
        // A name of one character cannot follow a step that leaves nothing for it.
        const int nameLength = room > longestFolderName ? qMin(longestFolderName, room - 2) : room;
        // Reached only when the path is one character short of length: there is no room for a
        // slash and a name.
        if (nameLength < 1)
            return QString();
        folder += QLatin1Char('/') + QString(nameLength, QLatin1Char('d'));
    }
    // A base that is already longer than length ends here with an empty result. mkpath creates
    // every missing level.
    if (folder.size() != length || !QDir().mkpath(folder))
        return QString();
    return folder;
}

FolderRecord recordFolder(const QByteArray& folder)
{
    FolderRecord record;
    recordInto(folder, QByteArray(), &record);
    return record;
}

// A file present in both records is reported once, by its first difference, checking bytes before
// modification time. QMap keeps keys sorted, so gone and changed files come first in path order,
// then new ones.
QStringList differences(const FolderRecord& before, const FolderRecord& after)
{
    QStringList lines;
    const auto printable = [](const QByteArray& name) { return QString::fromUtf8(name); };
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            lines << QStringLiteral("gone: ") + printable(it.key());
        else if (after.value(it.key()).bytes != it.value().bytes)
            lines << QStringLiteral("bytes changed: ") + printable(it.key());
        else if (after.value(it.key()).modifiedNs != it.value().modifiedNs)
            lines << QStringLiteral("modification time changed: ") + printable(it.key());
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()))
            lines << QStringLiteral("new: ") + printable(it.key());
    return lines;
}

// The mode is 0644 before the umask, and an existing file is truncated. The descriptor is closed
// even after a failed write, and a failing close also gives false.
bool writeRawNamedFile(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes);
    return ::close(fd) == 0 && written;
}

// Creates no parent folders, and fails when the folder already exists.
bool makeRawNamedFolder(const QByteArray& path)
{
    return ::mkdir(path.constData(), 0755) == 0;
}

// Works depth first, so the contents go before the folder itself. Links are unlinked, not
// followed. Errors are ignored, and the final rmdir runs even when the folder could not be opened.
void removeTree(const QByteArray& folder)
{
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            const QByteArray path = folder + '/' + name;
            struct stat status;
            if (::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode))
                removeTree(path);
            else
                ::unlink(path.constData());
        }
        ::closedir(dir);
    }
    ::rmdir(folder.constData());
}

// If the child does not start, the owner from FolderOwner::thisProcess() comes back unchanged.
// Otherwise only pid and started are replaced.
FolderOwner endedProcess()
{
    FolderOwner owner = FolderOwner::thisProcess();
    QProcess child;
    child.start(QStringLiteral("true"), QStringList());
    if (!child.waitForStarted())
        return owner;
    owner.pid = child.processId();
    child.waitForFinished();
    // Its start time is not known; that no process runs under its number tells enough.
    owner.started.clear();
    return owner;
}

// Stops at the first failed step, so a false result can leave a partly made folder. run-1 is made
// first so that merged.json has a parent.
bool makeLeftoverJobFolder(const QString& path, const FolderOwner& owner)
{
    const QDir folder(path);
    return QDir().mkpath(folder.filePath(QStringLiteral("run-1"))) &&
           writeBytes(folder.filePath(folderOwnerRecordName()), owner.record()) &&
           writeBytes(folder.filePath(QStringLiteral("merge20240131235905.pdf.part")),
                      "%PDF-1.4 unlocked pages") &&
           writeBytes(folder.filePath(QStringLiteral("run-1/merged.json")), "{}");
}

} // namespace BadFiles
