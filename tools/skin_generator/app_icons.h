#pragma once

#include "catalogue.h"

// The application icon for desktop menus: the skin's carton with PDF sheets, centred on the
// square canvases of the hicolor icon theme. File names are paths below the theme's parent
// folder, such as "hicolor/48x48/apps/com.ostrelle.Quirevane.png".
std::vector<SkinImage> applicationIconCatalogue();
