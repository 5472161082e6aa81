#pragma once

#include <QString>

// Puts the file at `from` in the place of `to` in one step, replacing what stood there: a
// file, or a symbolic link itself (the file it pointed to is left alone). Both names must
// be on one file system, so that the move is a rename: a reader sees the old file or the
// new one, never a part of either. False, with the system's reason, when it failed.
bool replaceFile(const QString& from, const QString& to, QString* error = nullptr);
