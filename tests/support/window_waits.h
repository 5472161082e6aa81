#pragma once

#include "app/main_window.h"

#include <QtTest>

// The window checks the files of an Add, and those of a merge about to start, on worker
// threads; these wait, with the event loop running, until it has done so and acted on the
// answers (rows listed, messages shown, a merge started or not).
inline bool waitForFileChecks(const MainWindow& window, int timeoutMs = 120000)
{
    return QTest::qWaitFor([&window] { return !window.checkingFiles(); }, timeoutMs);
}
