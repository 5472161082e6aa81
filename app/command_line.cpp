/*
 * Turns the program's argument list (without the program's name) into one CommandLine.
 * parseCommandLine picks a parser by the first word only: "merge" and "split" get parseMerge and
 * parseSplit, and everything else gets parseWindow. Each parser walks the rest of the list with an
 * ArgumentReader, which keeps the read position and whether "--" has ended the options. Merge and
 * split gather the first mistake in an error string, which stops the loop; usageError then
 * replaces everything read so far. A help option read before that point returns Help mode at once,
 * dropping all other fields.
 */
#include "app/command_line.h"

#include "pdf/common.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// The texts are looked up under the context "CommandLine".
class Words
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

// Reads the arguments of one mode, one at a time, the options before "--" and any
// argument after it as a file.
class ArgumentReader
{
public:
    // Keeps a reference, not a copy, so the list must outlive the reader; each parser passes its
    // own parameter, which does.
    explicit ArgumentReader(const QStringList& arguments) : m_arguments(arguments) {}

    bool atEnd() const { return m_next >= m_arguments.size(); }
    // No bounds check: callers test atEnd() first, as every loop and valueOf do.
    const QString& take() { return m_arguments.at(m_next++); }

    // True (and taken) when the next argument is "--", which makes every later argument a
    // file.
    bool takeEndOfOptions()
    {
        // Reached only when atEnd() is false. Once options have ended, a second "--" is not taken
        // here: for ["--", "--"] the first ends the options and the second becomes a file.
        if (m_optionsEnded || m_arguments.at(m_next) != QLatin1String("--"))
            return false;
        m_optionsEnded = true;
        ++m_next;
        return true;
    }
    bool isOption(const QString& argument) const
    {
        // A lone "-" is never an option (size 1), so it is read as a file name, as is every
        // argument after "--".
        return !m_optionsEnded && argument.startsWith(QLatin1Char('-')) && argument.size() > 1;
    }

    // For an option that takes a value: "--name value" or "--name=value". True when
    // argument is that option; *value is then its value and *missing tells whether none
    // was given.
    bool valueOf(const QString& argument, const QStringList& names, QString* value, bool* missing)
    {
        // The spaced form takes the next argument whatever it is, so "-o -q" makes "-q" the
        // output. The "=" form is tried only for names that start with "--", so "-o=x" matches
        // nothing and ends as an unknown option.
        for (const QString& name : names) {
            if (argument == name) {
                *missing = atEnd();
                if (!*missing)
                    *value = take();
                return true;
            }
            // "--output=" gives an empty value with missing false; callers treat an empty value as
            // an error too.
            if (name.startsWith(QLatin1String("--")) &&
                argument.startsWith(name + QLatin1Char('='))) {
                *value = argument.mid(name.size() + 1);
                *missing = false;
                return true;
            }
        }
        return false;
    }

private:
    const QStringList& m_arguments;
    int m_next = 0;
    bool m_optionsEnded = false;
};

// A new line, so fields already read (output, sources) are not carried into the error result.
CommandLine usageError(const QString& error)
{
    CommandLine line;
    line.mode = ProgramMode::UsageError;
    line.error = error;
    return line;
}

CommandLine withMode(ProgramMode mode)
{
    CommandLine line;
    line.mode = mode;
    return line;
}

bool isHelp(const QString& argument)
{
    return argument == QLatin1String("--help") || argument == QLatin1String("-h");
}

bool isVersion(const QString& argument)
{
    return argument == QLatin1String("--version");
}

// Only the characters a page range is written with.
bool looksLikeRange(const QString& text)
{
    // Blanks are allowed here; they are removed before the range is checked.
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (!c.isDigit() && c != QLatin1Char(',') && c != QLatin1Char('-') && c != QLatin1Char(' '))
            return false;
    return true;
}

// A page-range expression the tool takes: checked, and no item with two dashes
// ("1-2-3"), which the tool refuses.
bool isPageRange(const QString& range)
{
    // checkInput is tried first, on the text without blanks.
    if (!checkInput(range))
        return false;
    for (const QString& item : range.split(QLatin1Char(',')))
        if (item.count(QLatin1Char('-')) > 1)
            return false;
    return true;
}

// A positive whole number within int.
bool readCount(const QString& text, int* count)
{
    // Digits only, so a sign is refused. Empty text passes this loop but then fails toInt; text
    // too large for int sets ok false; "0" fails the > 0 test.
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    *count = text.toInt(&ok);
    return ok && *count > 0;
}

// "a.pdf", "a.pdf:1,3-5"; a file that exists under the whole argument is taken whole.
bool readMergeSource(const QString& argument, const FileExists& exists, MergeSource* source,
                     QString* error)
{
    // Example: "a.pdf:1,3-5" gives colon 5 and suffix "1,3-5". If no file "a.pdf:1,3-5" exists,
    // the source is {"a.pdf", "1,3-5"}. "C:\x.pdf" has suffix "\x.pdf", which fails
    // looksLikeRange, so it is taken whole. With no colon, colon is -1 and the suffix is the whole
    // argument, but colon < 0 already makes it whole.
    const int colon = argument.lastIndexOf(QLatin1Char(':'));
    const QString suffix = argument.mid(colon + 1);
    if (colon < 0 || exists(argument) || !looksLikeRange(suffix)) {
        *source = {argument, QString()};
        return true;
    }
    const QString range = removeBlanks(suffix);
    if (!isPageRange(range)) {
        *error = Words::tr("\"%1\" is not a page range such as 1,3-5,7 (for the file %2).")
                     .arg(suffix, argument.left(colon));
        return false;
    }
    *source = {argument.left(colon), range};
    return true;
}

// The options both commands share. True when argument was one of them; *error is set when
// it was given wrongly.
bool readSharedOption(ArgumentReader& reader, const QString& argument, CommandLine* line,
                      QString* error)
{
    bool missing = false;
    QString value;
    if (reader.valueOf(argument, {QStringLiteral("-o"), QStringLiteral("--output")}, &value,
                       &missing)) {
        // A repeated -o or --password-file simply replaces the earlier value.
        if (missing || value.isEmpty())
            *error = Words::tr("%1 needs the name of the output.").arg(argument);
        else
            line->output = value;
        return true;
    }
    if (reader.valueOf(argument, {QStringLiteral("--password-file")}, &value, &missing)) {
        if (missing || value.isEmpty())
            *error = Words::tr("--password-file needs the name of a file.");
        else
            line->passwordFile = value;
        return true;
    }
    if (argument == QLatin1String("-q") || argument == QLatin1String("--quiet")) {
        line->quiet = true;
        return true;
    }
    if (argument == QLatin1String("-f") || argument == QLatin1String("--force")) {
        line->force = true;
        return true;
    }
    return false;
}

QString unknownOption(const QString& argument)
{
    return Words::tr("Unknown option %1.").arg(argument);
}

CommandLine parseMerge(const QStringList& arguments, const FileExists& exists)
{
    CommandLine line = withMode(ProgramMode::Merge);
    ArgumentReader reader(arguments);
    QString error;
    while (!reader.atEnd() && error.isEmpty()) {
        if (reader.takeEndOfOptions())
            continue;
        const QString argument = reader.take();
        if (reader.isOption(argument)) {
            // Help counts only while no error has stopped the loop and before "--"; after "--",
            // "--help" is a source file.
            if (isHelp(argument))
                return withMode(ProgramMode::Help);
            if (!readSharedOption(reader, argument, &line, &error))
                error = unknownOption(argument);
            continue;
        }
        MergeSource source;
        // On failure readMergeSource has set error, which ends the loop.
        if (readMergeSource(argument, exists, &source, &error))
            line.sources << source;
    }
    // Sources are checked before the output, so an empty list reports missing files first.
    if (error.isEmpty() && line.sources.isEmpty())
        error = Words::tr("merge needs at least one PDF file.");
    if (error.isEmpty() && line.output.isEmpty())
        error = Words::tr("merge needs the merged file's name: -o OUT.pdf.");
    return error.isEmpty() ? line : usageError(error);
}

// --every N or --ranges LIST. True when argument was one of them.
bool readSplitMode(ArgumentReader& reader, const QString& argument, CommandLine* line,
                   int* modesGiven, QString* error)
{
    bool missing = false;
    QString value;
    if (reader.valueOf(argument, {QStringLiteral("--every")}, &value, &missing)) {
        // Counted before the value is checked, and a repeat of the same option counts again, so
        // "--every 2 --every 3" fails the one-mode test.
        ++*modesGiven;
        line->splitBy = SplitBy::EveryN;
        if (missing || !readCount(value, &line->pagesPerFile))
            *error = Words::tr("--every needs the number of pages per file, 1 or more.");
        return true;
    }
    if (reader.valueOf(argument, {QStringLiteral("--ranges")}, &value, &missing)) {
        ++*modesGiven;
        line->splitBy = SplitBy::Ranges;
        // Stored without blanks before the check; on failure the error discards the line anyway.
        line->ranges = removeBlanks(value);
        if (missing || !isPageRange(line->ranges))
            *error = Words::tr("--ranges needs a page range such as 1-3,4,5.");
        return true;
    }
    return false;
}

CommandLine parseSplit(const QStringList& arguments)
{
    CommandLine line = withMode(ProgramMode::Split);
    ArgumentReader reader(arguments);
    QString error;
    int modesGiven = 0;
    QStringList files;
    while (!reader.atEnd() && error.isEmpty()) {
        if (reader.takeEndOfOptions())
            continue;
        const QString argument = reader.take();
        if (!reader.isOption(argument)) {
            files << argument;
            continue;
        }
        if (isHelp(argument))
            return withMode(ProgramMode::Help);
        // Split modes are tried before the shared options; either may set error, which ends the
        // loop.
        if (!readSplitMode(reader, argument, &line, &modesGiven, &error) &&
            !readSharedOption(reader, argument, &line, &error))
            error = unknownOption(argument);
    }
    if (!error.isEmpty())
        return usageError(error);
    // After a clean loop the checks run in this order: one mode, one file, then the output.
    if (modesGiven != 1)
        return usageError(Words::tr("split needs one of --every N and --ranges LIST."));
    if (files.size() != 1)
        return usageError(Words::tr("split takes exactly one PDF file."));
    if (line.output.isEmpty())
        return usageError(Words::tr("split needs the folder of the new files: -o FOLDER."));
    line.input = files.first();
    return line;
}

CommandLine parseWindow(const QStringList& arguments)
{
    CommandLine line = withMode(ProgramMode::Window);
    ArgumentReader reader(arguments);
    bool pageGiven = false;
    // Window mode has no error string; it returns on the first wrong option. The options of merge
    // and split, such as -o, are unknown here.
    while (!reader.atEnd()) {
        if (reader.takeEndOfOptions())
            continue;
        const QString argument = reader.take();
        if (!reader.isOption(argument)) {
            line.files << argument;
            continue;
        }
        if (isHelp(argument))
            return withMode(ProgramMode::Help);
        if (isVersion(argument))
            return withMode(ProgramMode::Version);
        // Only --merge and --split are accepted. Repeating the same one is allowed; mixing them is
        // refused.
        const bool merge = argument == QLatin1String("--merge");
        if (!merge && argument != QLatin1String("--split"))
            return usageError(unknownOption(argument));
        const StartPage page = merge ? StartPage::Merge : StartPage::Split;
        if (pageGiven && line.page != page)
            return usageError(Words::tr("--merge and --split cannot be given together."));
        pageGiven = true;
        line.page = page;
    }
    // --split accepts zero files or one; the merge page accepts any number.
    if (line.page == StartPage::Split && line.files.size() > 1)
        return usageError(Words::tr("--split takes one PDF file."));
    return line;
}

} // namespace

// Only the first argument is looked at. "--merge --help" gives false here, although parseWindow
// then returns Help mode.
bool runsWithoutWindow(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return false;
    const QString& first = arguments.first();
    return first == QLatin1String("merge") || first == QLatin1String("split") || isHelp(first) ||
           isVersion(first);
}

// "merge" or "split" anywhere but first is a file for the window.
CommandLine parseCommandLine(const QStringList& arguments, const FileExists& exists)
{
    if (!arguments.isEmpty()) {
        const QString& first = arguments.first();
        if (first == QLatin1String("merge"))
            return parseMerge(arguments.mid(1), exists);
        if (first == QLatin1String("split"))
            return parseSplit(arguments.mid(1));
    }
    return parseWindow(arguments);
}

QStringList givenArguments()
{
    // Drops the program's name; an empty list stays empty.
    return QCoreApplication::arguments().mid(1);
}

QStringList absolutePaths(const QStringList& paths, const QString& workingFolder)
{
    // An empty workingFolder means the current folder at the time of the call. Example: folder
    // "/home/u" and path "../x.pdf" give "/home/x.pdf"; an absolute path keeps its place and is
    // only cleaned.
    const QDir folder(workingFolder.isEmpty() ? QDir::currentPath() : workingFolder);
    QStringList absolute;
    for (const QString& path : paths)
        absolute << QDir::cleanPath(folder.absoluteFilePath(path));
    return absolute;
}

QString usageText()
{
    // One translatable text in the "CommandLine" context. Its exit statuses match ExitStatus.
    return Words::tr(
        "Usage:\n"
        "  quirevane [--merge | --split] [--] [FILE...]\n"
        "      Opens the window with the PDF files (and the PDF files in the folders)\n"
        "      in the merge list, or with one file as the source of a split. An open\n"
        "      window takes them instead.\n"
        "  quirevane merge -o OUT.pdf [OPTIONS] FILE[:RANGE]...\n"
        "      Writes the pages of the files, in order, into OUT.pdf. RANGE chooses\n"
        "      pages, such as 1,3-5,7; without it every page is taken.\n"
        "  quirevane split (--every N | --ranges LIST) -o FOLDER [OPTIONS] FILE\n"
        "      Writes a new file for every N pages of FILE, or one for each item of\n"
        "      LIST (such as 1-3,4,5), into FOLDER.\n"
        "  quirevane --help | --version\n"
        "\n"
        "Options of merge and split:\n"
        "  -o, --output NAME       the merged file, or the folder of the split files\n"
        "  --password-file FILE    passwords of the locked files, one a line, in the\n"
        "                          order the files are named; without it they are\n"
        "                          asked for on the terminal\n"
        "  -f, --force             replace output files that already exist\n"
        "  -q, --quiet             no progress on standard error\n"
        "  --                      every later argument is a file\n"
        "\n"
        "Exit status: 0 done, 1 bad usage, 2 an input file cannot be used,\n"
        "3 the output could not be written.\n");
}
