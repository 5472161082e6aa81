#pragma once

// The forms ask for the family "Segoe UI". Where it is not installed, as on Linux, Qt is
// told to draw it with "Open Sans" (Debian package fonts-open-sans), a humanist sans of
// similar size and weight, instead of whatever the system's default match would be.
// Call once the application object exists; calling it again changes nothing.
void installFontFallback();
