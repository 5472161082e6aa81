#include "pdf/job_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <climits>
#include <vector>

namespace {

const char recordHeading[] = "quirevane job folder";
// A record is a few short lines; anything longer is not one.
const qint64 longestRecord = 4096;
// The jobs make one level of folders inside theirs; a deeper tree is not descended.
const int deepestLevel = 8;

QString folderPrefix(JobFolderKind kind)
{
    return kind == JobFolderKind::Merge ? QStringLiteral(".quirevane-merge-")
                                        : QStringLiteral(".quirevane-split-");
}

// The six characters QTemporaryDir puts in place of its "XXXXXX".
const int randomPartLength = 6;

QByteArray firstLineOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readLine(256).trimmed();
}

// The machine, and on Linux the process-number space: a folder shared with another machine
// or container tells nothing about its processes here.
QString machineIdentity()
{
    const QByteArray id = QSysInfo::machineUniqueId();
    QString identity = id.isEmpty() ? QStringLiteral("host:") + QSysInfo::machineHostName()
                                    : QStringLiteral("id:") + QString::fromLatin1(id);
#if defined(Q_OS_LINUX)
    char target[128] = {};
    const ssize_t length = ::readlink("/proc/self/ns/pid", target, sizeof target - 1);
    if (length > 0)
        identity += QStringLiteral(" ") + QString::fromLatin1(target, int(length));
#endif
    return identity;
}

QString bootIdentity()
{
#if defined(Q_OS_LINUX)
    return QString::fromLatin1(firstLineOf(QStringLiteral("/proc/sys/kernel/random/boot_id")));
#else
    return QString();
#endif
}

// A process's start time and its state letter, from the system's table; false where it
// cannot be read.
bool processStart(qint64 pid, QString* started, char* state)
{
#if defined(Q_OS_LINUX)
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold blanks and parentheses itself.
    const int nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return false;
    const QList<QByteArray> fields = line.mid(nameEnd + 1).simplified().split(' ');
    // From the state (the third field) on: the start time is the 22nd.
    const int startField = 22 - 3;
    if (fields.size() <= startField || fields.first().isEmpty())
        return false;
    *state = fields.first().at(0);
    *started = QString::fromLatin1(fields.at(startField));
    return true;
#else
    Q_UNUSED(pid)
    Q_UNUSED(started)
    Q_UNUSED(state)
    return false;
#endif
}

#if defined(Q_OS_UNIX)
// The names in an open folder, "." and ".." left out. The folder's descriptor stays open.
std::vector<QByteArray> entryNames(int folder)
{
    std::vector<QByteArray> names;
    // A copy that no child started meanwhile inherits.
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return names;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

int openFolderAt(int parent, const char* name)
{
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Whether a call that removes a name failed only because the name was gone already: another
// removal of the same leftover (the start-up's and a job's in the same output folder) took
// it first, which is what this one was to do.
bool succeededOrGone(int result)
{
    return result == 0 || errno == ENOENT;
}

// Everything in an open folder, subfolders included, except the entry named kept; a symbolic
// link is removed itself, never followed. False when something stayed.
bool removeContents(int folder, int level, const QByteArray& kept = QByteArray())
{
    bool removedAll = true;
    for (const QByteArray& name : entryNames(folder)) {
        if (name == kept)
            continue;
        struct stat entry = {};
        if (::fstatat(folder, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            removedAll = errno == ENOENT && removedAll;
            continue;
        }
        if (!S_ISDIR(entry.st_mode)) {
            removedAll = succeededOrGone(::unlinkat(folder, name.constData(), 0)) && removedAll;
            continue;
        }
        const int inner = level < deepestLevel ? openFolderAt(folder, name.constData()) : -1;
        if (inner < 0) {
            removedAll = level < deepestLevel && errno == ENOENT && removedAll;
            continue;
        }
        removedAll = removeContents(inner, level + 1) && removedAll;
        ::close(inner);
        removedAll =
            succeededOrGone(::unlinkat(folder, name.constData(), AT_REMOVEDIR)) && removedAll;
    }
    return removedAll;
}

// The folder open as `folder` under `name` in parent, emptied, then its name removed, but
// only while that name still leads to the same folder. The owner record goes last: a
// removal cut short (the program ended while at it, or something stayed) leaves a folder
// that a later start still knows for a leftover and removes.
bool removeOpenFolder(int parent, const char* name, int folder)
{
    const QByteArray record = QFile::encodeName(folderOwnerRecordName());
    if (!removeContents(folder, 1, record) ||
        !succeededOrGone(::unlinkat(folder, record.constData(), 0)))
        return false;
    struct stat opened = {};
    struct stat named = {};
    if (::fstat(folder, &opened) != 0 ||
        ::fstatat(parent, name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
        return false;
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

// The owner record in an open job folder: a plain file of this user, not a link, short.
bool readOwnerRecord(int folder, FolderOwner* owner)
{
    const QByteArray recordName = QFile::encodeName(folderOwnerRecordName());
    // Non-blocking: a pipe planted at the name must not hold the start-up.
    const int file =
        ::openat(folder, recordName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (file < 0)
        return false;
    struct stat status = {};
    QByteArray text;
    if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
        status.st_size <= longestRecord) {
        text.resize(int(status.st_size));
        qint64 done = 0;
        while (done < text.size()) {
            const ssize_t got = ::read(file, text.data() + done, size_t(text.size() - done));
            if (got <= 0)
                break;
            done += got;
        }
        text.truncate(int(done));
    }
    ::close(file);
    return FolderOwner::fromRecord(text, owner);
}

// A leftover job folder of a gone owner, removed; false when it is not one or stays.
bool removeIfLeftover(int parent, const QByteArray& name)
{
    const int folder = openFolderAt(parent, name.constData());
    if (folder < 0)
        return false;
    struct stat status = {};
    FolderOwner owner;
    const bool leftover = ::fstat(folder, &status) == 0 && S_ISDIR(status.st_mode) &&
                          status.st_uid == ::geteuid() && readOwnerRecord(folder, &owner) &&
                          ownerState(owner) == OwnerState::Gone;
    const bool removed = leftover && removeOpenFolder(parent, name.constData(), folder);
    ::close(folder);
    return removed;
}
#endif

bool removeJobFolder(const QString& path)
{
#if defined(Q_OS_UNIX)
    const QDir where = QFileInfo(path).dir();
    const int parent =
        ::open(QFile::encodeName(where.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return false;
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    const int folder = openFolderAt(parent, name.constData());
    const bool removed = folder >= 0 && removeOpenFolder(parent, name.constData(), folder);
    if (folder >= 0)
        ::close(folder);
    ::close(parent);
    return removed;
#else
    return QDir(path).removeRecursively();
#endif
}

} // namespace

FolderOwner FolderOwner::thisProcess()
{
    // Fixed for the life of the process.
    static const FolderOwner owner = [] {
        FolderOwner self;
        self.machine = machineIdentity();
        self.boot = bootIdentity();
        self.pid = QCoreApplication::applicationPid();
        char state = 0;
        if (!processStart(self.pid, &self.started, &state))
            self.started.clear();
        return self;
    }();
    return owner;
}

QByteArray FolderOwner::record() const
{
    QByteArray text = QByteArray(recordHeading) + '\n';
    text += "machine " + machine.toUtf8() + '\n';
    if (!boot.isEmpty())
        text += "boot " + boot.toUtf8() + '\n';
    text += "pid " + QByteArray::number(pid) + '\n';
    if (!started.isEmpty())
        text += "started " + started.toUtf8() + '\n';
    return text;
}

bool FolderOwner::fromRecord(const QByteArray& text, FolderOwner* owner)
{
    if (text.size() > longestRecord || !text.endsWith('\n'))
        return false;
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast();
    if (lines.isEmpty() || lines.takeFirst() != recordHeading)
        return false;
    FolderOwner read;
    for (const QByteArray& line : lines) {
        const int blank = line.indexOf(' ');
        if (blank <= 0)
            return false;
        const QByteArray key = line.left(blank);
        const QString value = QString::fromUtf8(line.mid(blank + 1));
        bool ok = true;
        if (key == "machine")
            read.machine = value;
        else if (key == "boot")
            read.boot = value;
        else if (key == "pid")
            read.pid = value.toLongLong(&ok);
        else if (key == "started")
            read.started = value;
        else
            return false;
        if (!ok)
            return false;
    }
    if (read.machine.isEmpty() || read.pid <= 0 || read.pid > INT_MAX)
        return false;
    *owner = read;
    return true;
}

OwnerState ownerState(const FolderOwner& owner)
{
#if defined(Q_OS_UNIX)
    const FolderOwner& here = FolderOwner::thisProcess();
    if (owner.machine.isEmpty() || owner.machine != here.machine || owner.pid <= 0 ||
        owner.pid > INT_MAX)
        return OwnerState::Unknown;
    // The machine has started again since: every process of that time has ended.
    if (!owner.boot.isEmpty() && !here.boot.isEmpty() && owner.boot != here.boot)
        return OwnerState::Gone;
    if (::kill(pid_t(owner.pid), 0) != 0 && errno == ESRCH)
        return OwnerState::Gone;
    QString started;
    char state = 0;
    if (owner.started.isEmpty() || !processStart(owner.pid, &started, &state))
        return OwnerState::Running;
    // Another process under the same number, or the owner ended and waits to be reaped.
    if (started != owner.started || state == 'Z' || state == 'X')
        return OwnerState::Gone;
    return OwnerState::Running;
#else
    // No way here to tell a process's end: nothing is taken for gone.
    Q_UNUSED(owner)
    return OwnerState::Unknown;
#endif
}

QString folderOwnerRecordName()
{
    return QStringLiteral("quirevane-owner");
}

bool isJobFolderName(const QString& name)
{
    for (const JobFolderKind kind : {JobFolderKind::Merge, JobFolderKind::Split}) {
        const QString prefix = folderPrefix(kind);
        if (!name.startsWith(prefix) || name.size() != prefix.size() + randomPartLength)
            continue;
        bool plain = true;
        for (const QChar c : name.mid(prefix.size()))
            plain = plain && c.unicode() < 128 && c.isLetterOrNumber();
        if (plain)
            return true;
    }
    return false;
}

QStringList removeLeftoverJobFolders(const QString& folder)
{
    QStringList removed;
#if defined(Q_OS_UNIX)
    const int parent =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return removed;
    for (const QByteArray& name : entryNames(parent)) {
        const QString decoded = QFile::decodeName(name);
        if (isJobFolderName(decoded) && removeIfLeftover(parent, name))
            removed << decoded;
    }
    ::close(parent);
#else
    Q_UNUSED(folder)
#endif
    return removed;
}

JobFolder::JobFolder(const QString& outputFolder, JobFolderKind kind)
{
    removeLeftoverJobFolders(outputFolder);
    // Readable by this user only (QTemporaryDir makes it so), on the output's file system.
    QTemporaryDir made(QDir(outputFolder).filePath(folderPrefix(kind) + QStringLiteral("XXXXXX")));
    if (!made.isValid()) {
        m_error = made.errorString();
        return;
    }
    made.setAutoRemove(false);
    QFile record(QDir(made.path()).filePath(folderOwnerRecordName()));
    const QByteArray text = FolderOwner::thisProcess().record();
    if (!record.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        record.write(text) != text.size() || !record.flush()) {
        m_error = record.errorString();
        record.close();
        removeJobFolder(made.path());
        return;
    }
    record.close();
    m_path = made.path();
}

JobFolder::~JobFolder()
{
    remove();
}

QString JobFolder::filePath(const QString& name) const
{
    return QDir(m_path).filePath(name);
}

void JobFolder::remove()
{
    if (m_path.isEmpty())
        return;
    removeJobFolder(m_path);
    m_path.clear();
}
