#pragma once

#include "pdf/tool_location.h"

#include <QString>
#include <QStringList>
#include <cstdio>

// Start-up settings. There is no configuration: everything here is decided once, at the
// very start of the program, before the application object exists, and never changes.
namespace info {

extern const bool iswindows;
extern const bool isosx;
// Switches on the change of working directory on macOS.
extern const bool RELEASE;
// Path of the qpdf executable; the first element of every tool command line. The core's
// pdfToolPath under its start-up name: the set-up and the tests assign it here, and every
// PdfTool made without a path of its own reads it there.
extern QString& CMD_QPDF;

// The folder that holds the running executable.
QString executableDir();

// Where the tool lives (the core's rule, see pdf/tool_location.h).
using ::resolveToolPath;

// Platform set-up: tool path, search path, high-DPI attribute. Writes the diagnostic
// line "Failed to init dll or executable <reason>" to the stream on error: standard
// output for the window, standard error for the script commands, whose standard output
// holds the names of the files written.
void platformSetUp(std::FILE* diagnostics = stdout);

// Problems found at start-up that the user must be told about once a window exists,
// for example a product folder that could not be created.
QStringList& startUpProblems();

// Creates the folder at path when nothing exists there (only its last level). Returns
// an empty text on success, otherwise a sentence for the user that names the path.
QString ensureFolder(const QString& path);

} // namespace info

// Holds the product-wide constants and creates the product folder.
class Remover
{
public:
    Remover();

    static const QString VERSION;
    // The product folder "Quirevane" in the user's home folder.
    static QString DEFAULT_PATH;
};

// The single settings holder, created by the start-up sequence.
extern Remover* removerObj;
