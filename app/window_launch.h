#pragma once

#include "app/window_server.h"

class MainWindow;
class QWidget;

// The start of the window: one window per user, to which later starts hand their files.

// Hands the request to this user's open window, or makes this process the one that listens
// for later starts. True when an open window answered: the process then ends with
// *exitStatus (0 when the window took the request, 1 when it refused it while busy, with a
// sentence on standard error).
bool handedToOpenWindow(WindowServer& server, const WindowRequest& request, int* exitStatus);

// The window takes what later starts hand over: their files as files given to it, unless
// a job holds the busy state; then it tells the user which files it did not open.
void serveWindow(WindowServer& server, MainWindow& window);

// Brings the window forward. Where the window system lets no program activate its own
// window (Wayland, with Qt 5.15), the window asks for the user's attention instead.
void bringForward(QWidget* window);
