#pragma once

#include "app/command_line.h"

#include <QStringList>

class PdfTool;

// Runs without a window, for scripts: help, the version, usage errors, and the merge and
// split commands on the core's merge and split jobs. Messages go to standard error, the
// names of the files written to standard output, one a line.

// The arguments as the system gave them, before any application object exists.
QStringList argumentsBeforeApplication(int argc, char** argv);

// The whole run: makes the tool's set-up and a QCoreApplication (no display is needed),
// reads the arguments and returns the exit status (ExitStatus).
int runWithoutWindow(int argc, char** argv);

// Help, the version or a usage error: the text on its stream, and the exit status.
int answerWithoutWindow(const CommandLine& line);

// A merge or split command with this tool; returns the exit status.
int runScriptCommand(const CommandLine& line, const PdfTool& tool);
