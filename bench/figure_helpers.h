#pragma once

#include "child_process.h"
#include "figures.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// What the figures of figures.cpp and page_view_figures.cpp share: rounds, folders, the
// runs of the benchmark's helper programs and what they print, and the words of a target.
namespace bench {

// The rounds of a full run, or of a quick one.
int rounds(const Setup& setup, int full, int quick);

// Stops the benchmark: a figure of a run that did not do what it should means nothing.
[[noreturn]] void fail(const QString& what);

// A path as the system's calls take it.
std::string local(const QString& text);

// A folder of the benchmark's temporary folder, created when missing.
QString subFolder(const Setup& setup, const QString& name);

// Runs argv, failing the benchmark when it cannot start or ends with an exit status
// other than 0.
ChildRun runOrFail(const std::vector<std::string>& argv, const ChildOptions& options = {});

// How the benchmark's helper programs with a window run: offscreen, with a home folder of
// the benchmark's, their standard output captured.
ChildOptions windowProgramOptions(const Setup& setup);

// The numbers a helper program printed on one line, separated by spaces; fails the
// benchmark unless there are count of them. what names the program in the message.
QStringList printedFields(const ChildRun& run, int count, const QString& what);

// "met" or "**missed**".
QString targetWord(bool met);

} // namespace bench
