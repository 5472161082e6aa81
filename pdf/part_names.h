#pragma once

#include <QString>
#include <QStringList>

// File names of the parts of a split at bookmarks: "<source name>_<nn>_<title>.pdf", the
// number zero-padded to the width of the part count, the title made safe for every common
// file system.

// The most bytes of UTF-8 a title keeps in a file name.
constexpr int partTitleMaxBytes = 120;

// The title as a piece of a file name: no / \ : * ? " < > | nor control characters (each
// becomes "_"), white space runs as one blank, no leading dot, no trailing dot or blank,
// at most maxBytes bytes of UTF-8, cut between two characters as the reader sees them (a
// letter keeps its accents, an emoji stays whole). Empty when nothing of it is left.
QString safeFileTitle(const QString& title, int maxBytes = partTitleMaxBytes);

// The names of count parts in order, from their titles (as safeFileTitle makes them; a
// part whose title leaves nothing is named "<source name>_<nn>.pdf"). No two names are the
// same, also when compared without regard to letter case: a later one that would be gets
// " (2)", " (3)", ... before ".pdf". sourceName is the source's file name without ".pdf".
QStringList partFileNames(const QString& sourceName, const QStringList& titles);

// Names made distinct without regard to letter case, as above; the first of a kind keeps
// its name.
QStringList distinctNames(const QStringList& names);
