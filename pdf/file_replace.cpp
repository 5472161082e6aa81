#include "pdf/file_replace.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

#if defined(Q_OS_LINUX)
#include <sys/syscall.h>
#endif

namespace {

#if defined(Q_OS_UNIX)
// renameat2 with RENAME_NOREPLACE (Linux 3.15 and later, on most local file systems);
// false with errno set when it failed, EINVAL or ENOSYS where it is not supported.
bool renameWithoutReplacing(const char* from, const char* to)
{
#if defined(Q_OS_LINUX) && defined(SYS_renameat2)
    const unsigned int noReplace = 1; // RENAME_NOREPLACE
    return ::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, noReplace) == 0;
#else
    Q_UNUSED(from)
    Q_UNUSED(to)
    errno = ENOSYS;
    return false;
#endif
}

// A second name, which link() never makes over an existing entry (nor through a link),
// then the first name removed.
bool linkThenUnlink(const char* from, const char* to)
{
    if (::link(from, to) != 0)
        return false;
    if (::unlink(from) == 0)
        return true;
    const int reason = errno;
    ::unlink(to);
    errno = reason;
    return false;
}
#endif

} // namespace

bool replaceFile(const QString& from, const QString& to, QString* error)
{
#ifdef Q_OS_WIN
    if (::MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                      reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()),
                      MOVEFILE_REPLACE_EXISTING))
        return true;
    const int reason = int(::GetLastError());
#else
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    const int reason = errno;
#endif
    if (error)
        *error = qt_error_string(reason);
    return false;
}

bool moveWithoutReplacing(const QString& from, const QString& to, QString* error)
{
#ifdef Q_OS_WIN
    // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing name, and without
    // MOVEFILE_COPY_ALLOWED it never copies.
    if (::MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                      reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()), 0))
        return true;
    const int reason = int(::GetLastError());
#else
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (renameWithoutReplacing(source.constData(), target.constData()))
        return true;
    if ((errno == EINVAL || errno == ENOSYS) &&
        linkThenUnlink(source.constData(), target.constData()))
        return true;
    const int reason = errno;
#endif
    if (error)
        *error = qt_error_string(reason);
    return false;
}
