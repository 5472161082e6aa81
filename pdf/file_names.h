#pragma once

#include <QString>
#include <QStringList>

// File names on Linux are bytes. Qt reads them as UTF-8 and turns bytes that are not valid
// UTF-8 into the replacement character U+FFFD; such a text no longer leads back to the
// file it came from: written out again it names another file, or none. The program works
// only on files it can name exactly, so it refuses these names.

// True when the path holds U+FFFD, the mark of a name that could not be read as text.
bool isUndecodableName(const QString& path);

// What to tell the user when chosen files or folders have such names: names them, one a
// line, and says what to do. Every place that refuses one shows this same text.
QString undecodableNameText(const QStringList& paths);
QString undecodableNameText(const QString& path);

// The one rule for "the same file": two spellings of one path ("a//b", "a/./b", a relative
// and an absolute path) give the same key.
QString sameFileKey(const QString& path);
bool isSameFile(const QString& left, const QString& right);
