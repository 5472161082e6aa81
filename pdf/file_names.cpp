/*
 * Name helpers: spotting a name whose bytes did not decode, wording the request to rename it, and
 * a key by which two path texts count as the same file.
 */
#include "pdf/file_names.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

bool isUndecodableName(const QString& path)
{
    // U+FFFD is what decoding leaves wherever a name's bytes are not valid UTF-8.
    return path.contains(QChar::ReplacementCharacter);
}

QString undecodableNameText(const QStringList& paths)
{
    QStringList shown;
    for (const QString& path : paths)
        shown << QDir::toNativeSeparators(path);
    // Each text stands whole in its own lookup, so translation tools find both.
    const QString text =
        paths.size() == 1
            ? QCoreApplication::translate(
                  "FileNames",
                  "This name holds characters that cannot be read (it is not valid UTF-8 text), "
                  "so Quirevane cannot be sure to open the right file or folder:\n%1\n"
                  "Rename it, then choose it again.")
            : QCoreApplication::translate(
                  "FileNames",
                  "These names hold characters that cannot be read (they are not valid UTF-8 "
                  "text), so Quirevane cannot be sure to open the right files or folders:\n%1\n"
                  "Rename them, then choose them again.");
    // %1 is filled with one native path per line.
    return text.arg(shown.join(QLatin1Char('\n')));
}

QString undecodableNameText(const QString& path)
{
    return undecodableNameText(QStringList{path});
}

QString sameFileKey(const QString& path)
{
    // The path is made absolute, and ".", ".." and doubled separators are removed, so "a/./b.pdf"
    // and "a//b.pdf" give one key; no link is followed.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool isSameFile(const QString& left, const QString& right)
{
    return sameFileKey(left) == sameFileKey(right);
}
