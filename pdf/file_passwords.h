#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The passwords that opened password-locked files in this session, by file. They are
// held in memory only: never written to a file, a log or a command line, and forgotten
// when nothing refers to their file any more. The tool adapter holds one; a job copies
// it along with the adapter.
class FilePasswords
{
public:
    // A password the tool can be given: its argument file holds one argument a line, so
    // a line break (or a NUL byte, which ends an argument) cannot be part of it.
    static bool isUsable(const QString& password);

    // Two spellings of one path ("a//b", "a/./b") name the same file.
    void set(const QString& path, const QString& password);
    bool contains(const QString& path) const;
    // The file's password, or an empty text when none is known.
    QString find(const QString& path) const;
    void forget(const QString& path);
    // Forgets the passwords of every file not named in paths.
    void keepOnly(const QStringList& paths);
    int count() const { return m_byFile.size(); }

private:
    QHash<QString, QString> m_byFile;
};
