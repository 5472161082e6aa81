#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// Files that an Add, a drop or a merge's checks found the program cannot read, told in one
// message that says which are which: locked files open with their password; damaged files
// and files that are not PDFs cannot be opened at all, and the tool's reason says why.
struct UnreadableFiles
{
    struct Damaged
    {
        QString path;
        // The tool's reason, without its name and the file's path.
        QString reason;
    };

    QStringList locked;
    QVector<Damaged> damaged;

    bool isEmpty() const { return locked.isEmpty() && damaged.isEmpty(); }
    bool namesDamaged(const QString& path) const
    {
        for (const Damaged& file : damaged)
            if (file.path == path)
                return true;
        return false;
    }
};

// The message as rich text. lockedHelp is the window's rich-text help about locked files,
// shown when there is a locked file; the names follow it. Damaged files get no word about
// passwords.
QString unreadableFilesText(const UnreadableFiles& files, const QString& lockedHelp);

// The tip and screen-reader words of a damaged row's marker.
QString damagedFileTip(const QString& reason);
