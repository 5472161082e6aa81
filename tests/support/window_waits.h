#pragma once

#include "app/main_window.h"
#include "pages/split_flow.h"

#include <QtTest>

// The window checks the files of an Add, and those of a merge about to start, on worker
// threads; these wait, with the event loop running, until it has done so and acted on the
// answers (rows listed, messages shown, a merge started or not).
inline bool waitForFileChecks(const MainWindow& window, int timeoutMs = 120000)
{
    return QTest::qWaitFor([&window] { return !window.checkingFiles(); }, timeoutMs);
}

// The split page reads a chosen source's page count in the background, and counts it again
// at a Split or "Show pages…" click; this waits, with the event loop running, until it has
// come and the file was taken or refused (password asked, message shown), or the click went
// on (split started or refused, page window shown).
inline bool waitForSplitSource(const MainWindow& window, int timeoutMs = 120000)
{
    return QTest::qWaitFor([&window] { return !window.splitFlow()->isReadingSource(); }, timeoutMs);
}
