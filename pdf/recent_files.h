#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The desktop's list of recently used files ("recently-used.xbel" in the user's data
// folder, in the freedesktop bookmark format), where file choosers find what was made
// lately under "Recent". The files a job wrote are added to it.

// Where the desktop keeps the list: the user's data folder joined with recently-used.xbel.
QString recentFilesListPath();

// Adds the files to the list at listPath, as made by this program at time now: one entry
// each, in place of an entry the list held for the same file before (a file just written
// is a new file). Every other entry, and anything else the list holds, stays as it was. The
// list is replaced in one step, so a reader sees the old list or the new one. A list that
// cannot be read as a bookmark file is left alone: false, with the reason in *error.
bool addRecentFiles(const QString& listPath, const QStringList& files,
                    const QDateTime& now = QDateTime::currentDateTimeUtc(),
                    QString* error = nullptr);
