/*
 * Keeps passwords in a hash keyed by sameFileKey, so that setting, finding, forgetting and
 * keepOnly all treat two spellings of one path as one file.
 */
#include "pdf/file_passwords.h"

#include "pdf/file_names.h"

#include <QSet>

bool FilePasswords::isUsable(const QString& password)
{
    for (const QChar c : password)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0))
            return false;
    return true;
}

void FilePasswords::set(const QString& path, const QString& password)
{
    // A second set for the same file replaces the earlier password.
    m_byFile.insert(sameFileKey(path), password);
}

bool FilePasswords::contains(const QString& path) const
{
    return m_byFile.contains(sameFileKey(path));
}

QString FilePasswords::find(const QString& path) const
{
    return m_byFile.value(sameFileKey(path));
}

void FilePasswords::forget(const QString& path)
{
    m_byFile.remove(sameFileKey(path));
}

void FilePasswords::keepOnly(const QStringList& paths)
{
    QSet<QString> kept;
    for (const QString& path : paths)
        kept.insert(sameFileKey(path));
    // erase returns the next entry, so the loop advances only when an entry stays.
    for (auto it = m_byFile.begin(); it != m_byFile.end();) {
        if (kept.contains(it.key()))
            ++it;
        else
            it = m_byFile.erase(it);
    }
}
