#include "pdf/file_passwords.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

bool FilePasswords::isUsable(const QString& password)
{
    for (const QChar c : password)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0))
            return false;
    return true;
}

QString FilePasswords::key(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool FilePasswords::sameFile(const QString& left, const QString& right)
{
    return key(left) == key(right);
}

void FilePasswords::set(const QString& path, const QString& password)
{
    m_byFile.insert(key(path), password);
}

bool FilePasswords::contains(const QString& path) const
{
    return m_byFile.contains(key(path));
}

QString FilePasswords::find(const QString& path) const
{
    return m_byFile.value(key(path));
}

void FilePasswords::forget(const QString& path)
{
    m_byFile.remove(key(path));
}

void FilePasswords::keepOnly(const QStringList& paths)
{
    QSet<QString> kept;
    for (const QString& path : paths)
        kept.insert(key(path));
    for (auto it = m_byFile.begin(); it != m_byFile.end();) {
        if (kept.contains(it.key()))
            ++it;
        else
            it = m_byFile.erase(it);
    }
}
