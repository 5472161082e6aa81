#pragma once

class MainWindow;

// The start and the end of the program's life, shared by main and by the programs that
// measure or test it, so that they all go through the same steps.

// Before the application object exists (Qt takes the high-DPI attribute only then): the
// tool path and search path, the product folder, the skin images.
void prepareProcess();

// Before the application object exists: lets style-sheet `image` rules and icons take the
// "@2x" twins of the skin images on screens scaled beyond 100 % (border images take them
// anyway). Part of prepareProcess; programs that build the window without it call it.
void useHighDensityImages();

// Right after the application object exists: the font fallback, the focus ring every
// window gets, and the desktop entry.
void prepareApplication();

// After the event loop: the window goes first, stopping a job still running (the window
// asked the user before it closed), so that it reports to nobody; then the process waits a
// short while for the stopped job's thread, which removes what the job had begun, and for
// the start-up's removal of killed runs' leftovers. Sets window to null. False when either
// was still at it then: the caller ends the process without waiting any longer
// (endWithoutWaiting); what is left then is cleared at a later start.
bool closeDownAfterEventLoop(MainWindow*& window);
// Ends the process at once with status, its output streams flushed: no thread still
// running is waited for.
[[noreturn]] void endWithoutWaiting(int status);
