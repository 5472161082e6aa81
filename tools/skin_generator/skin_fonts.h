#pragma once

#include <QFont>
#include <QString>

// The skin's words are drawn with Open Sans loaded from the files of the Debian package
// fonts-open-sans, so the images come out the same whatever fonts a machine has.
namespace skinfonts {

// Registers the regular, semibold and bold faces; returns false and fills `error` when a
// file is missing or Qt does not resolve the family to it.
bool load(QString* error);

// A font of the loaded family at an exact pixel size, hinted for crisp small text.
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace skinfonts
