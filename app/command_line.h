#pragma once

#include "pdf/output_files.h"
#include "pdf/tool_commands.h"

#include <QString>
#include <QStringList>

// The program's own arguments, read as a pure function of the argument list (without the
// program's name), so that every form can be checked without starting anything.
//
//   quirevane [--merge | --split] [--] [FILE...]         the window
//   quirevane merge -o OUT.pdf [options] FILE[:RANGE]...  a merge without a window
//   quirevane split (--every N | --ranges LIST) -o DIR [options] FILE
//   quirevane --help | --version

// What the arguments ask for.
enum class ProgramMode {
    Window,
    Merge,
    Split,
    Help,
    Version,
    // The arguments cannot be read; CommandLine::error says why.
    UsageError,
};

// The page the window shows for the files it was given.
enum class StartPage {
    // As it is: the merge page for a new window, whatever page an open window shows.
    Unchanged,
    Merge,
    Split,
};

enum class SplitBy {
    EveryN,
    Ranges,
};

// How a run without a window ends; scripts test it.
enum ExitStatus {
    ExitSuccess = 0,
    ExitBadUsage = 1,
    // An input file cannot be used: missing, damaged, locked without its password, or
    // without the pages asked for.
    ExitInputFault = 2,
    // The output could not be written, or would have replaced a file without --force.
    ExitOutputFault = 3,
};

struct CommandLine
{
    ProgramMode mode = ProgramMode::Window;
    QString error;

    // The window.
    StartPage page = StartPage::Unchanged;
    // Files and folders as given, in order.
    QStringList files;

    // Merge: the merged file; split: the folder of the new files.
    QString output;
    // Merge: the files in order, each with its page range (empty for the whole file).
    MergeList sources;
    // Split.
    QString input;
    SplitBy splitBy = SplitBy::EveryN;
    int pagesPerFile = 0;
    // A checked page-range expression without blanks.
    QString ranges;

    // One password a line, for the locked inputs in the order they are named.
    QString passwordFile;
    bool quiet = false;
    bool force = false;
};

// True when the arguments ask for no window: a merge or split command, help or the version.
// Decided before any application object exists, since a window's application object cannot
// be made without a display. Everything else starts the window, whose application object
// takes the toolkit's own options ("-platform ...") out of the list before it is read.
bool runsWithoutWindow(const QStringList& arguments);

// Reads the arguments. exists says whether a file stands at a path: a merge source named
// "a:1.pdf" or "b.pdf:3" is that file when it exists, and only otherwise a file with a
// page range after its last colon.
CommandLine parseCommandLine(const QStringList& arguments,
                             const FileExists& exists = fileExistsOnDisk);

// The arguments the application object left, without the program's name.
QStringList givenArguments();

// The paths made absolute against the working folder, so that they name the same files in
// another process.
QStringList absolutePaths(const QStringList& paths, const QString& workingFolder = QString());

// The usage text shown by --help and after a usage error.
QString usageText();
