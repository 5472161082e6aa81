#pragma once

#include "pdf/file_passwords.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

struct OutlineAnswer;

// The PDF tool's command lines: one function per kind of run, each with the command line
// it gives in the notation of the tool's manual, so the two can be read side by side.
// These functions only build; starting a run and reading its answer is the adapter's
// (PdfTool). A new kind of run is a new function here and one call of the adapter's
// queryRun, jobRun or boundedQuery where it is needed.
//
// program is the tool's path, the first element of every command line. A file the tool
// opens is given with the password that passwords holds for it, when there is one. A
// password reaches the tool on standard input only, through the tool's argument file
// "@-" (see toolCommand), never on the command line. A file without a password has
// exactly the command line it would have without passwords.

// One argument of a tool run. A secret one (a password) is passed on standard input.
struct ToolArgument
{
    QString text;
    bool secret = false;
};
using ToolArguments = QVector<ToolArgument>;

// A tool run as it is started: its command line and the bytes of its standard input.
struct ToolCommand
{
    // The argument file may hold passwords: see wipeBytes.
    ~ToolCommand();

    QStringList argv;
    QByteArray standardInput;
    // Why the arguments cannot be given in this form (an argument that must go to
    // standard input holds a line break); empty when they can. Such a run is not made.
    QString problem;
};

// The secret arguments, and whatever lies between the first and the last of them, go
// one a line into the argument file on standard input, in place of a single "@-" (the
// tool reads standard input only once); all other arguments stay on the command line.
// Without secret arguments the command line is the arguments unchanged.
ToolCommand toolCommand(const ToolArguments& arguments);
ToolArguments plainArguments(const QStringList& arguments);

// One file of a merge and the page-range text taken from it.
struct MergeSource
{
    QString path;
    QString range;
    // The file's page count as its check found it when the merge started; -1 when not
    // known. Only the bookmark step reads it, and a count that no longer holds shows there
    // as a merged document of another length.
    int pageCount = -1;
    // What the merge click's check of a small file read for the bookmark step
    // (pdf/outline_queries.h), which then asks nothing more of it; null when the check read
    // the page count alone.
    std::shared_ptr<const OutlineAnswer> checkedOutline = nullptr;
};
using MergeList = QVector<MergeSource>;

// A file's name as the tool is given it. The tool reads an argument that starts with "-"
// as one of its options, also after "--", and one that starts with "@" as a file of
// further arguments: such a name gets "./" before it, which names the same file. Every
// file argument of the commands here takes this form; the tool's messages then name the
// file so (see mergeFaultOf and toolReasonAbout), and the names shown to the user stay
// as they were given. "-" alone stays: the tool's name for standard output.
QString fileArgument(const QString& path);

// A file the tool opens as its main input (a query, a run that reads one file):
//   [--password=PASSWORD] FILE
ToolArguments inputFileArguments(const FilePasswords& passwords, const QString& path);
// A file named inside "--pages":
//   FILE [--password=PASSWORD]
ToolArguments pagesFileArguments(const FilePasswords& passwords, const QString& path);

// Queries: the answer is on standard output.

// The number of pages of a file, printed as one line of digits:
//   qpdf --show-npages [--password=PASSWORD] FILE
ToolCommand pageCountCommand(const QString& program, const FilePasswords& passwords,
                             const QString& file);
// The same for a file without a password, as a plain argument vector.
QStringList pageCountArguments(const QString& program, const QString& file);

// A source's bookmarks as JSON. A bookmark whose target the tool works out has its page
// position; a named destination shows only its page object, found with pageListCommand,
// or in the answer itself when withPages asks for the pages (which lists every image of
// every page: only for files of a few pages):
//   qpdf --json=2 [--json-key=pages] --json-key=outlines [--password=PASSWORD] FILE
ToolCommand outlineQueryCommand(const QString& program, const FilePasswords& passwords,
                                const QString& file, bool withPages = false);

// A file's page objects in page order as text, one "page N: OBJ GEN R" line each, with
// the content streams of each page below it (but not its images):
//   qpdf --show-pages [--password=PASSWORD] FILE
ToolCommand pageListCommand(const QString& program, const FilePasswords& passwords,
                            const QString& file);

// One object of a file as text; OBJECT is "trailer" or "NUMBER,GENERATION":
//   qpdf --show-object=OBJECT [--password=PASSWORD] FILE
ToolCommand showObjectCommand(const QString& program, const FilePasswords& passwords,
                              const QString& file, const QString& object);

// A file's page count on its first line, then its trailer, for a file without a password
// (the merged file of a merge that keeps bookmarks):
//   qpdf --show-npages --show-object=trailer FILE
QStringList countAndTrailerArguments(const QString& program, const QString& file);

// The page labels of a file (its /PageLabels number tree) as JSON; see pageLabelsFromJson:
//   qpdf --json=2 --json-key=pagelabels [--password=PASSWORD] FILE
ToolCommand pageLabelsQueryCommand(const QString& program, const FilePasswords& passwords,
                                   const QString& file);

// Pictures of pages first..last of a file, drawn by the page renderer (not the PDF tool),
// the longer side of each longSide pixels, one PNG after the other on standard output
// (there is no output root, so nothing is written to disk). FILE is "-" for a PDF given
// on standard input; any other file is named by its absolute path, so a name beginning
// with a dash is never read as an option:
//   pdftoppm -png -f FIRST -l LAST -scale-to LONGSIDE FILE
QStringList renderPagesArguments(const QString& renderer, const QString& file, int first, int last,
                                 int longSide);

// Jobs: the tool writes a new file. Every job that takes pages holds "--pages".

// The pages of one file that a range names, as a new file:
//   qpdf --empty --pages FILE [--password=PASSWORD] RANGE -- OUTFILE
ToolCommand splitCommand(const QString& program, const FilePasswords& passwords,
                         const QString& infile, const QString& outfile, const QString& range);
// The same for a file without a password, as a plain argument vector.
QStringList splitArguments(const QString& program, const QString& infile, const QString& outfile,
                           const QString& range);

// The pages of several files, each with its range, one after the other in a new file:
//   qpdf --empty --pages FILE1 [--password=PASSWORD1] RANGE1 ... FILEn RANGEn -- OUTFILE
// The command with the tool's write progress asked for ("--progress" right after the
// program): while it writes a PDF the tool prints "qpdf: <output>: write progress: N%"
// lines on standard output, about one a percent; nothing while it reads.
ToolCommand withWriteProgress(ToolCommand command);

ToolCommand mergeCommand(const QString& program, const FilePasswords& passwords,
                         const MergeList& sources, const QString& outfile);

// A PDF file without a password changed by the JSON update in UPDATEFILE: the objects the
// update names are added or replaced, and every other object is written as the file holds
// it, its stream data as it stands (no decoding and encoding again):
//   qpdf FILE --decode-level=none --update-from-json=UPDATEFILE OUTFILE
QStringList updatePdfArguments(const QString& program, const QString& file,
                               const QString& updateFile, const QString& outfile);

// The pages of a PDF file without a password that a range names (its own page numbers) as
// a new file, the file changed first by the JSON update in UPDATEFILE unless updateFile is
// empty, so that the update can point at those pages' objects. The run keeps the file's
// catalog (with the update's changes) and writes nothing of it but what these pages need,
// every object as the file holds it, its stream data as it stands:
//   qpdf FILE --decode-level=none [--update-from-json=UPDATEFILE] --pages . RANGE -- OUTFILE
QStringList updatePdfPagesArguments(const QString& program, const QString& file,
                                    const QString& updateFile, const QString& range,
                                    const QString& outfile);

// A file for every N pages of a file, named after splitPagesOutputPattern() in the run's
// working directory. The source is named by its absolute path: the run starts in another
// folder, where a relative path would be looked for.
//   qpdf [--password=PASSWORD] /ABSOLUTE/FILE --split-pages=N pages-%d.pdf
ToolCommand splitPagesCommand(const QString& program, const FilePasswords& passwords,
                              const QString& infile, int pagesPerFile);

// The relative output name of a split-pages run. The tool puts the zero-padded page range
// of each file ("07" or "05-08") where the pattern holds "%d", and would do so anywhere in
// a path, folder names included: hence a bare name and a working folder.
QString splitPagesOutputPattern();

// True for a command line that takes pages from files into a new one: one that holds
// "--pages" as an argument of its own.
bool takesPages(const QStringList& argv);
