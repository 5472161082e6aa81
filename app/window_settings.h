#pragma once

#include <QString>

// What the window remembers between runs: each page's output folder and the folder the
// file dialogs opened last. Kept in an INI file under the user's configuration folder
// (settingsFilePath), read when asked and written only when a value changes. The file's
// place is worked out at each use, so a test that gives itself another home or
// configuration folder gets settings of its own.
class WindowSettings
{
public:
    enum class Folder {
        MergeOutput,
        SplitOutput,
        // Where Add's and the split source's file dialogs open.
        FileDialogs,
    };

    // The remembered folder, or an empty text when none is remembered or it no longer
    // exists (the caller then uses its default, without a word to the user).
    static QString folder(Folder which);
    // Remembers folder; nothing is written when it is already the remembered one.
    static void setFolder(Folder which, const QString& folder);

    // <configuration folder>/Quirevane/Quirevane.ini
    static QString settingsFilePath();
};
