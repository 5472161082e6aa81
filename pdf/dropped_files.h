#pragma once

#include <QCollator>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QUrl>

// Files handed to the program by drag and drop, free of widgets: which of them are PDF
// files, and what a dropped folder holds.

// The part of the file name from its last dot on is ".pdf" in any letter case, as the
// file dialogs' "PDF(*.pdf)" filter judges it.
bool hasPdfExtension(const QString& path);

// File names in the order a person expects in the locale's language: letters as the
// language sorts them ("Éa" between "Ea" and "Eb"), letter case aside, runs of digits by
// their value ("file2" before "File10"). Names the locale calls equal ("a07" and "a7", or
// names that differ in letter case only) are ordered by their character codes, so the
// order is total and the same on every run.
class NaturalOrder
{
public:
    // The C or POSIX locale sorts by character codes and knows no numbers; English
    // stands in for it.
    explicit NaturalOrder(const QLocale& locale = QLocale());

    bool operator()(const QString& left, const QString& right) const;

private:
    QCollator m_collator;
};

// The local paths of the file:// URLs, in their order; other URLs are left out, and so are
// file URLs with a host other than "localhost" (file://server/share/a.pdf is no file
// here, whatever its path would mean locally). The bytes
// of the URL's path are taken as the file name, so a name that is not valid UTF-8 comes
// out as such a name (with U+FFFD), not as some other file.
QStringList localPaths(const QList<QUrl>& urls);

struct DroppedFiles
{
    // The PDF files, in the order of the drop; a folder's PDFs in NaturalOrder of the
    // user's locale.
    QStringList pdfs;
    // The files that are not PDF files, dropped or found in a dropped folder.
    QStringList skipped;
};

// Dropped files as a list is given them: a folder stands for the PDF files directly inside
// it (not those in its subfolders); files that are not PDF files are skipped.
DroppedFiles expandDroppedPaths(const QStringList& paths);
