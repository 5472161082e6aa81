/*
 * Hands a window drag to the window system, or to the function a test set through setSystemMove.
 */
#include "app/window_drag.h"

#include <QWindow>

namespace {

SystemMove& replacedMove()
{
    static SystemMove move;
    return move;
}

} // namespace

bool startSystemMove(QWindow* window)
{
    if (replacedMove())
        return replacedMove()(window);
    return window && window->startSystemMove();
}

void setSystemMove(SystemMove move)
{
    replacedMove() = std::move(move);
}
