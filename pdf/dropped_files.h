#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// Files handed to the program by drag and drop, free of widgets: which of them are PDF
// files, and what a dropped folder holds.

// The part of the file name from its last dot on is ".pdf" in any letter case, as the
// file dialogs' "PDF(*.pdf)" filter judges it.
bool hasPdfExtension(const QString& path);

// Names compared without regard to letter case, with runs of digits compared by their
// value: "file2" before "File10".
bool naturalLessThan(const QString& left, const QString& right);

// The local paths of the file:// URLs, in their order; other URLs are left out. The bytes
// of the URL's path are taken as the file name, so a name that is not valid UTF-8 comes
// out as such a name (with U+FFFD), not as some other file.
QStringList localPaths(const QList<QUrl>& urls);

struct DroppedFiles
{
    // The PDF files, in the order of the drop; a folder's PDFs in natural name order.
    QStringList pdfs;
    // The files that are not PDF files, dropped or found in a dropped folder.
    QStringList skipped;
};

// Dropped files as a list is given them: a folder stands for the PDF files directly inside
// it (not those in its subfolders); files that are not PDF files are skipped.
DroppedFiles expandDroppedPaths(const QStringList& paths);
