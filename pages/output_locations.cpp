/*
 * Hands a written file or its folder to the desktop through Dialogs::current(), after checking
 * that it is still there on disk. A warning is shown over parent when the file or folder is gone,
 * or when openUrl reports that nothing could show it.
 */
#include "pages/output_locations.h"

#include "app/dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

QString translated(const char* text)
{
    // The texts are marked with QT_TRANSLATE_NOOP in this same context, so this lookup finds their
    // translations at run time.
    return QCoreApplication::translate("OutputLocations", text);
}

void tell(QWidget* parent, const QString& text)
{
    Dialogs::current().warning(parent, translated(QT_TRANSLATE_NOOP("OutputLocations", "Warning")),
                               text);
}

} // namespace

void openOutputFile(QWidget* parent, const QString& path)
{
    const QFileInfo file(path);
    // Moved or deleted while the message was open: the desktop would say nothing useful.
    if (!file.isFile()) {
        tell(parent, translated(QT_TRANSLATE_NOOP("OutputLocations",
                                                  "%1 is no longer in %2: it was moved or "
                                                  "deleted."))
                         .arg(file.fileName(), QDir::toNativeSeparators(file.path())));
        return;
    }
    // A false result from openUrl is read as no program for PDF files being found.
    if (!Dialogs::current().openUrl(QUrl::fromLocalFile(file.absoluteFilePath())))
        tell(parent, translated(QT_TRANSLATE_NOOP("OutputLocations",
                                                  "%1 could not be opened: no program to show "
                                                  "PDF files was found."))
                         .arg(file.fileName()));
}

void openOutputFolder(QWidget* parent, const QString& folder)
{
    const QFileInfo place(folder);
    // The folder is shown with the platform's own separators in both messages.
    const QString shown = QDir::toNativeSeparators(folder);
    if (!place.isDir()) {
        tell(parent,
             translated(QT_TRANSLATE_NOOP("OutputLocations", "The folder %1 no longer exists."))
                 .arg(shown));
        return;
    }
    if (!Dialogs::current().openUrl(QUrl::fromLocalFile(place.absoluteFilePath())))
        tell(parent, translated(QT_TRANSLATE_NOOP("OutputLocations",
                                                  "The folder %1 could not be opened: no file "
                                                  "manager was found."))
                         .arg(shown));
}
