/*
 * Builds the command lines for the PDF tool and for a page renderer. Most builders gather a list
 * of arguments, each marked secret or not, and pass it to toolCommand. toolCommand returns the
 * argv, plus standard-input bytes that the tool reads as an argument file, so that no password
 * appears in argv. fileArgument rewrites any path the tool would otherwise read as an option or as
 * an argument file. Builders that never take a password return a plain QStringList, and
 * withWriteProgress adds an option to a command that is already built.
 */
#include "pdf/tool_commands.h"

#include "pdf/secret_bytes.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

const QString pagesOption = QStringLiteral("--pages");
// The tool reads further arguments from the file named after "@", "-" being standard input.
const QString argumentsFromStandardInput = QStringLiteral("@-");
const QString passwordOption = QStringLiteral("--password=");

// A NUL counts as well, because it would also break a line of the argument file.
bool holdsLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
           text.contains(QChar(0));
}

// Why an argument cannot be a line of the argument file. A password is not quoted. The
// texts are the adapter's, looked up under its context.
QString argumentFileProblem(const ToolArgument& argument)
{
    // The message for a secret argument leaves out the argument's text, so no password reaches it.
    if (argument.secret)
        return QCoreApplication::translate(
            "PdfTool", "A password holds a line break; the PDF tool cannot be given it.");
    return QCoreApplication::translate(
               "PdfTool",
               "\"%1\" holds a line break; it cannot be given to the PDF tool together with "
               "a password.")
        .arg(argument.text);
}

// No password is given for a file that needs none: its command line stays as it is.
ToolArguments fileArguments(const QString& path, const QString& password, bool passwordFirst)
{
    // The path comes first; the password then goes before it or after it, depending on
    // passwordFirst.
    ToolArguments arguments{{fileArgument(path), false}};
    if (password.isEmpty())
        return arguments;
    const ToolArgument passwordArgument{passwordOption + password, true};
    if (passwordFirst)
        arguments.prepend(passwordArgument);
    else
        arguments.append(passwordArgument);
    return arguments;
}

// "--empty --pages", then each source's path, password and range.
ToolArguments mergePagesArguments(const QString& program, const FilePasswords& passwords,
                                  const MergeList& sources)
{
    // For example, a.pdf with a password and range 1-3, then b.pdf with range z, gives: program
    // --empty --pages a.pdf --password=… 1-3 b.pdf z.
    ToolArguments arguments = plainArguments({program, QStringLiteral("--empty"), pagesOption});
    for (const MergeSource& source : sources) {
        arguments += pagesFileArguments(passwords, source.path);
        arguments.append({source.range, false});
    }
    return arguments;
}

} // namespace

QString fileArgument(const QString& path)
{
    // For example, "-x.pdf" becomes "./-x.pdf" and "@list" becomes "./@list", while a lone "-"
    // stays unchanged.
    const bool readAsOption = path.startsWith(QLatin1Char('-')) && path != QLatin1String("-");
    const bool readAsArgumentFile = path.startsWith(QLatin1Char('@'));
    return readAsOption || readAsArgumentFile ? QStringLiteral("./") + path : path;
}

ToolCommand::~ToolCommand()
{
    // The bytes may hold passwords, so they are wiped before the buffer is freed.
    wipeBytes(&standardInput);
}

ToolCommand toolCommand(const ToolArguments& arguments)
{
    // Finds the first and the last secret argument. Everything between them, plain arguments
    // included, goes into the argument file, so the tool still sees the arguments in their
    // original order.
    int first = -1;
    int last = -1;
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i).secret) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    ToolCommand command;
    // Without a secret, argv is the texts unchanged and standardInput stays empty.
    if (first < 0) {
        for (const ToolArgument& argument : arguments)
            command.argv << argument.text;
        return command;
    }
    for (int i = 0; i < first; ++i)
        command.argv << arguments.at(i).text;
    // For example, with prog --empty --pages a.pdf --password=x 1-3 b.pdf --password=y z -- out,
    // argv becomes prog --empty --pages a.pdf @- z -- out. The four lines from --password=x to
    // --password=y become standard input.
    command.argv << argumentsFromStandardInput;
    // Room for every line at once (a character takes at most three bytes): growing the
    // buffer would leave copies of the passwords behind in memory given back.
    int room = 0;
    for (int i = first; i <= last; ++i)
        room += 3 * arguments.at(i).text.size() + 1;
    command.standardInput.reserve(room);
    for (int i = first; i <= last; ++i) {
        const ToolArgument& argument = arguments.at(i);
        // Only the first offending argument is recorded; the remaining lines are still written.
        if (holdsLineBreak(argument.text) && command.problem.isEmpty())
            command.problem = argumentFileProblem(argument);
        // Encoded as the command line would encode it; a password as UTF-8, which is
        // what the tool expects of a password.
        QByteArray line =
            argument.secret ? argument.text.toUtf8() : QFile::encodeName(argument.text);
        command.standardInput += line;
        command.standardInput += '\n';
        // Wipes the temporary copy of the line, since it may hold a password.
        wipeBytes(&line);
    }
    for (int i = last + 1; i < arguments.size(); ++i)
        command.argv << arguments.at(i).text;
    return command;
}

ToolArguments plainArguments(const QStringList& arguments)
{
    ToolArguments plain;
    for (const QString& argument : arguments)
        plain.append({argument, false});
    return plain;
}

ToolArguments inputFileArguments(const FilePasswords& passwords, const QString& path)
{
    // Here the password option goes before the path.
    return fileArguments(path, passwords.find(path), true);
}

ToolArguments pagesFileArguments(const FilePasswords& passwords, const QString& path)
{
    // Within a pages list the password option follows its file, ahead of that file's range.
    return fileArguments(path, passwords.find(path), false);
}

ToolCommand pageCountCommand(const QString& program, const FilePasswords& passwords,
                             const QString& file)
{
    ToolArguments arguments = plainArguments({program, QStringLiteral("--show-npages")});
    arguments += inputFileArguments(passwords, file);
    return toolCommand(arguments);
}

QStringList pageCountArguments(const QString& program, const QString& file)
{
    // With no passwords there is no secret argument, so argv alone is the whole command.
    return pageCountCommand(program, FilePasswords(), file).argv;
}

ToolCommand outlineQueryCommand(const QString& program, const FilePasswords& passwords,
                                const QString& file, bool withPages)
{
    QStringList options{program, QStringLiteral("--json=2")};
    // The pages key is asked for before the outlines key, and only when withPages is set.
    if (withPages)
        options << QStringLiteral("--json-key=pages");
    options << QStringLiteral("--json-key=outlines");
    ToolArguments arguments = plainArguments(options);
    arguments += inputFileArguments(passwords, file);
    return toolCommand(arguments);
}

ToolCommand pageListCommand(const QString& program, const FilePasswords& passwords,
                            const QString& file)
{
    ToolArguments arguments = plainArguments({program, QStringLiteral("--show-pages")});
    arguments += inputFileArguments(passwords, file);
    return toolCommand(arguments);
}

ToolCommand showObjectCommand(const QString& program, const FilePasswords& passwords,
                              const QString& file, const QString& object)
{
    // The object text is joined to the option exactly as given.
    ToolArguments arguments = plainArguments({program, QStringLiteral("--show-object=") + object});
    arguments += inputFileArguments(passwords, file);
    return toolCommand(arguments);
}

QStringList countAndTrailerArguments(const QString& program, const QString& file)
{
    return {program, QStringLiteral("--show-npages"), QStringLiteral("--show-object=trailer"),
            fileArgument(file)};
}

QStringList updatePdfArguments(const QString& program, const QString& file,
                               const QString& updateFile, const QString& outfile)
{
    return {program, fileArgument(file), QStringLiteral("--decode-level=none"),
            QStringLiteral("--update-from-json=") + updateFile, fileArgument(outfile)};
}

QStringList updatePdfPagesArguments(const QString& program, const QString& file,
                                    const QString& updateFile, const QString& range,
                                    const QString& outfile)
{
    QStringList arguments{program, fileArgument(file), QStringLiteral("--decode-level=none")};
    // With an empty updateFile the run only selects pages and applies no update.
    if (!updateFile.isEmpty())
        arguments << QStringLiteral("--update-from-json=") + updateFile;
    // "." is the file the run reads: its own page objects stay, so the update's bookmarks
    // still lead to them.
    return arguments << pagesOption << QStringLiteral(".") << range << QStringLiteral("--")
                     << fileArgument(outfile);
}

ToolCommand pageLabelsQueryCommand(const QString& program, const FilePasswords& passwords,
                                   const QString& file)
{
    ToolArguments arguments = plainArguments(
        {program, QStringLiteral("--json=2"), QStringLiteral("--json-key=pagelabels")});
    arguments += inputFileArguments(passwords, file);
    return toolCommand(arguments);
}

QStringList renderPagesArguments(const QString& renderer, const QString& file, int first, int last,
                                 int longSide)
{
    // A lone "-" is passed unchanged; any other file name is made absolute.
    const QString named = file == QLatin1String("-") ? file : QFileInfo(file).absoluteFilePath();
    return {renderer,
            QStringLiteral("-png"),
            QStringLiteral("-f"),
            QString::number(first),
            QStringLiteral("-l"),
            QString::number(last),
            QStringLiteral("-scale-to"),
            QString::number(longSide),
            named};
}

ToolCommand splitCommand(const QString& program, const FilePasswords& passwords,
                         const QString& infile, const QString& outfile, const QString& range)
{
    ToolArguments arguments = plainArguments({program, QStringLiteral("--empty"), pagesOption});
    arguments += pagesFileArguments(passwords, infile);
    // The range is followed by "--", which ends the pages list, and then the output path.
    arguments += plainArguments({range, QStringLiteral("--"), fileArgument(outfile)});
    return toolCommand(arguments);
}

QStringList splitArguments(const QString& program, const QString& infile, const QString& outfile,
                           const QString& range)
{
    return splitCommand(program, FilePasswords(), infile, outfile, range).argv;
}

ToolCommand withWriteProgress(ToolCommand command)
{
    // The option goes right after the program name. An empty argv is returned unchanged.
    if (!command.argv.isEmpty())
        command.argv.insert(1, QStringLiteral("--progress"));
    return command;
}

ToolCommand mergeCommand(const QString& program, const FilePasswords& passwords,
                         const MergeList& sources, const QString& outfile)
{
    ToolArguments arguments = mergePagesArguments(program, passwords, sources);
    arguments += plainArguments({QStringLiteral("--"), fileArgument(outfile)});
    return toolCommand(arguments);
}

ToolCommand splitPagesCommand(const QString& program, const FilePasswords& passwords,
                              const QString& infile, int pagesPerFile)
{
    // The tool is given the absolute path, but the password is still looked up under infile as it
    // was passed in.
    const QString source = QFileInfo(infile).absoluteFilePath();
    ToolArguments arguments = plainArguments({program});
    arguments += fileArguments(source, passwords.find(infile), true);
    arguments += plainArguments(
        {QStringLiteral("--split-pages=%1").arg(pagesPerFile), splitPagesOutputPattern()});
    return toolCommand(arguments);
}

QString splitPagesOutputPattern()
{
    return QStringLiteral("pages-%d.pdf");
}

// Checks for an exact "--pages" element in argv. Every builder here places it before the first
// secret argument, so it stays in argv even when a password moves later arguments into the
// argument file.
bool takesPages(const QStringList& argv)
{
    return argv.contains(pagesOption);
}
