#pragma once

#include "pdf/job_folders.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// Files that are not what a PDF reader hopes for, and a byte-level record of a folder, so
// a test can show that a job changed none of its inputs. Folder records and raw-name
// files use the system's own calls on byte paths: Qt neither lists nor opens a file whose
// name is not valid UTF-8.
namespace BadFiles {

// A marked PDF (see fixture_pdf.h) whose cross-reference offset points past the table.
// The tool rebuilds the table and reads every page, with warnings: its page-count query
// ends with exit status 3 (success with warnings).
bool writeRepairablePdf(const QString& path, int pageCount, const QString& label);
// The first half of a marked PDF: no trailer is left, and the tool cannot rebuild it.
bool writeTruncatedPdf(const QString& path, int pageCount, const QString& label);
bool writeBytes(const QString& path, const QByteArray& bytes);
// A valid one-page PDF whose objects sit in one compressed object stream beside a string
// of inflatedBytes bytes: a small file that the tool can only read with at least that much
// memory (a "zip bomb" of PDF).
bool writeInflatingPdf(const QString& path, int inflatedBytes);

// Exit status of one run of the real tool, or -1 when it did not end normally.
int toolExitStatus(const QStringList& arguments);

// A folder path of exactly `length` characters below `base`, made of nested folders with
// names of at most 200 characters, created on disk. Empty when it cannot be made.
QString makeLongFolder(const QString& base, int length);

// One file as a record holds it.
struct FileRecord
{
    QByteArray bytes;
    // Modification time in nanoseconds since the epoch.
    qint64 modifiedNs = 0;
    bool operator==(const FileRecord& other) const
    {
        return bytes == other.bytes && modifiedNs == other.modifiedNs;
    }
    bool operator!=(const FileRecord& other) const { return !(*this == other); }
};

// Every file below a folder, by its path relative to the folder, as raw bytes.
using FolderRecord = QMap<QByteArray, FileRecord>;
FolderRecord recordFolder(const QByteArray& folder);
inline FolderRecord recordFolder(const QString& folder)
{
    return recordFolder(folder.toUtf8());
}
// Names the files that differ between two records, one line each; empty when none does.
QStringList differences(const FolderRecord& before, const FolderRecord& after);

// Creates a file under a raw byte path (any bytes but "/" and NUL in its name).
bool writeRawNamedFile(const QByteArray& path, const QByteArray& bytes);
bool makeRawNamedFolder(const QByteArray& path);
// Removes a folder and everything below it, also names that Qt cannot list.
void removeTree(const QByteArray& folder);

// The owner record of a process that has ended: a child of this process, run and waited for.
FolderOwner endedProcess();
// A job folder at path as a run killed part-way leaves it: the owner's record, a part
// file, and a run folder holding the tool's files. False when it cannot be made.
bool makeLeftoverJobFolder(const QString& path, const FolderOwner& owner);

} // namespace BadFiles
