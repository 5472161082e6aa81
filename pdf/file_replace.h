#pragma once

#include <QString>

// Puts the file at `from` in the place of `to` in one step, replacing what stood there: a
// file, or a symbolic link itself (the file it pointed to is left alone). Both names must
// be on one file system, so that the move is a rename: a reader sees the old file or the
// new one, never a part of either. False, with the system's reason, when it failed.
bool replaceFile(const QString& from, const QString& to, QString* error = nullptr);

// Gives the file at `from` the name `to` only if nothing stands there, not even a symbolic
// link that leads nowhere: the check and the move are one step of the system's, so nothing
// planted meanwhile is written through or replaced. Where the file system cannot rename
// that way, a second name is made (which fails on any entry at `to`) and the first one
// removed. The file is never copied. False, with the system's reason, when it failed; the
// file then still stands at `from`.
bool moveWithoutReplacing(const QString& from, const QString& to, QString* error = nullptr);
