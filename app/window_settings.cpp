/*
 * Reads and writes the window's remembered folders in an INI file, opening a fresh QSettings on
 * settingsFilePath at each call, so nothing is cached between calls. keyOf maps each Folder to its
 * INI key. folder drops a stored value that no longer names a directory. setFolder leaves the file
 * untouched when the value is unchanged.
 */
#include "app/window_settings.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString keyOf(WindowSettings::Folder which)
{
    switch (which) {
    case WindowSettings::Folder::MergeOutput:
        return QStringLiteral("merge/outputFolder");
    case WindowSettings::Folder::SplitOutput:
        return QStringLiteral("split/outputFolder");
    case WindowSettings::Folder::FileDialogs:
        return QStringLiteral("dialogs/lastFolder");
    }
    // Reached only for a value outside the three enumerators; the key is then an empty string.
    return QString();
}

} // namespace

QString WindowSettings::settingsFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quirevane/Quirevane.ini");
}

QString WindowSettings::folder(Folder which)
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    const QString remembered = settings.value(keyOf(which)).toString();
    // A folder removed or renamed since it was remembered reads as none, the same as a missing
    // key.
    if (remembered.isEmpty() || !QFileInfo(remembered).isDir())
        return QString();
    return remembered;
}

void WindowSettings::setFolder(Folder which, const QString& folder)
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    const QString key = keyOf(which);
    // An unchanged value leaves the file as it is.
    if (settings.contains(key) && settings.value(key).toString() == folder)
        return;
    settings.setValue(key, folder);
}
