#pragma once

#include <functional>

class QWindow;

// Dragging the window by its background. Where the window system offers it (Wayland and
// X11), the drag is handed to it: on Wayland a window cannot place itself, so moving it
// from the program does nothing there.

// How a drag is handed over: true when the window system took it.
using SystemMove = std::function<bool(QWindow* window)>;

// Hands the drag that a press just began to the window system. False where it cannot
// take it; the window then moves itself as the pointer moves.
bool startSystemMove(QWindow* window);

// Replaces how the drag is handed over, for tests of both paths; an empty function
// restores the window system's own.
void setSystemMove(SystemMove move);
