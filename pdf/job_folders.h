#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The private folders jobs write into, inside the output folder (so that a finished file
// is moved into place by a rename): readable by this user only, named ".quirevane-merge-"
// or ".quirevane-split-" and six letters or digits, each holding a record of the process
// that made it. A program killed during a job leaves its folder behind, and for a locked
// source it holds decrypted pages; the record lets a later start of the program remove it
// once that process is gone, and nothing else.

enum class JobFolderKind {
    Merge,
    Split,
};

// Who made a job folder: enough for another process, later, to tell whether that process
// still runs, also when its number has been given to another process since.
struct FolderOwner
{
    // The machine (a folder may be shared over the network): its id, or its host name.
    QString machine;
    // The system's boot (Linux); empty where the system does not tell.
    QString boot;
    qint64 pid = 0;
    // When the process started, in the system's clock ticks since boot (Linux); empty
    // where the system does not tell.
    QString started;

    static FolderOwner thisProcess();
    // The record's text, and back: false for anything that is not such a record.
    QByteArray record() const;
    static bool fromRecord(const QByteArray& text, FolderOwner* owner);
};

enum class OwnerState {
    Running,
    // Sure to have ended: the machine has started again since, or no process runs under
    // its number, or the one that does started at another time.
    Gone,
    // Not to be told from here (another machine, a record without the boot): kept.
    Unknown,
};
OwnerState ownerState(const FolderOwner& owner);

// The name of the owner record inside a job folder.
QString folderOwnerRecordName();

// A job's private folder, made at construction: first the leftovers of killed runs in the
// output folder go (removeLeftoverJobFolders), then the new folder is made with its record.
// Removed with everything in it when the object goes; its contents are removed without
// following a symbolic link.
class JobFolder
{
public:
    JobFolder(const QString& outputFolder, JobFolderKind kind);
    ~JobFolder();
    JobFolder(const JobFolder&) = delete;
    JobFolder& operator=(const JobFolder&) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    // Why the folder could not be made; empty when it was.
    QString errorString() const { return m_error; }
    QString path() const { return m_path; }
    QString filePath(const QString& name) const;
    // Removes the folder now; path() is empty afterwards.
    void remove();

private:
    QString m_path;
    QString m_error;
};

// Removes from folder (not below it) every job folder whose owner is gone: an entry named
// like one, a real folder of this user (never a symbolic link, nor one followed), holding
// an owner record that is a plain file of this user and says whose it was. A folder of a
// running program, one without a record or with a record that cannot be read, and any
// file that only looks like a job folder stay. The names removed, in no fixed order.
QStringList removeLeftoverJobFolders(const QString& folder);

// Whether a name is that of a job folder, as the jobs make them.
bool isJobFolderName(const QString& name);
