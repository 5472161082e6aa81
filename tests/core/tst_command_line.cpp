// The program's arguments: the window's files and page, the merge and split commands with
// their options, file names holding colons (a file that exists wins over a range after
// the colon), "--" ending the options, and every way of asking wrongly.
#include "app/command_line.h"

#include <QtTest>

namespace {

// Any start page other than Merge or Split is written "unchanged", so rows that name no page
// expect "window unchanged: …".
QString pageName(StartPage page)
{
    switch (page) {
    case StartPage::Merge:
        return QStringLiteral("merge");
    case StartPage::Split:
        return QStringLiteral("split");
    default:
        return QStringLiteral("unchanged");
    }
}

// Each source is its path, then "|" and its range when one was read. The bar stands apart from a
// colon, so a row shows whether a colon became a range: "b.pdf:1,3-5" reads as "b.pdf|1,3-5",
// while an existing file "scan:2" stays "scan:2".
QString sourcesText(const MergeList& sources)
{
    QStringList parts;
    for (const MergeSource& source : sources)
        parts << (source.range.isEmpty() ? source.path
                                         : source.path + QLatin1Char('|') + source.range);
    return parts.join(QLatin1Char(' '));
}

// Options are added in one fixed order (force, quiet, passwords), each with a leading blank,
// whatever order the arguments gave them in; with none set nothing is added.
QString optionsText(const CommandLine& line)
{
    QString text;
    if (line.force)
        text += QStringLiteral(" force");
    if (line.quiet)
        text += QStringLiteral(" quiet");
    if (!line.passwordFile.isEmpty())
        text += QStringLiteral(" passwords=") + line.passwordFile;
    return text;
}

// Everything the reading found, in one line a table row can name.
QString describe(const CommandLine& line)
{
    // A split shows pagesPerFile when it splits by EveryN and the range text otherwise. Help,
    // version and usage error carry no detail, so their rows compare only the mode.
    switch (line.mode) {
    case ProgramMode::Window:
        return QStringLiteral("window %1: %2")
            .arg(pageName(line.page), line.files.join(QLatin1Char(' ')));
    case ProgramMode::Merge:
        return QStringLiteral("merge into %1: %2").arg(line.output, sourcesText(line.sources)) +
               optionsText(line);
    case ProgramMode::Split:
        return QStringLiteral("split %1 into %2 by %3")
                   .arg(line.input, line.output,
                        line.splitBy == SplitBy::EveryN ? QString::number(line.pagesPerFile)
                                                        : line.ranges) +
               optionsText(line);
    case ProgramMode::Help:
        return QStringLiteral("help");
    case ProgramMode::Version:
        return QStringLiteral("version");
    case ProgramMode::UsageError:
        return QStringLiteral("usage error");
    }
    // Reached only for a mode value outside the enumerators; the empty text then fails every row.
    return QString();
}

} // namespace

class CommandLineTest : public QObject
{
    Q_OBJECT
private slots:
    void readsTheArguments_data();
    void readsTheArguments();
    void usageErrorsSayWhatIsWrong_data();
    void usageErrorsSayWhatIsWrong();
    void decidesTheWindowBeforeAnyApplicationObject_data();
    void decidesTheWindowBeforeAnyApplicationObject();
    void givenPathsBecomeAbsolute();
};

void CommandLineTest::readsTheArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Paths that exist, for the colon rule.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");

    // With no path existing, every colon followed by a valid range is read as a range.
    const QStringList none;
    QTest::newRow("nothing") << QStringList() << none << "window unchanged: ";
    QTest::newRow("files for the merge list") << QStringList{"a.pdf", "folder", "b.pdf"} << none
                                              << "window unchanged: a.pdf folder b.pdf";
    QTest::newRow("the merge page")
        << QStringList{"--merge", "a.pdf"} << none << "window merge: a.pdf";
    QTest::newRow("the split page with its source")
        << QStringList{"--split", "a.pdf"} << none << "window split: a.pdf";
    QTest::newRow("the split page without a file")
        << QStringList{"--split"} << none << "window split: ";
    // Naming the same page twice is accepted; naming both pages is a usage error (see "both
    // pages").
    QTest::newRow("the page named twice alike")
        << QStringList{"--split", "--split"} << none << "window split: ";
    // The page option may come after the files.
    QTest::newRow("the option after the file")
        << QStringList{"a.pdf", "--split"} << none << "window split: a.pdf";
    // After "--", words that look like options are files, and so is a lone "-".
    QTest::newRow("-- makes options files")
        << QStringList{"--", "--split", "-x.pdf"} << none << "window unchanged: --split -x.pdf";
    QTest::newRow("a lone dash is a file") << QStringList{"-"} << none << "window unchanged: -";
    // Help wins over a window with files.
    QTest::newRow("window help") << QStringList{"a.pdf", "--help"} << none << "help";
    QTest::newRow("-h") << QStringList{"-h"} << none << "help";
    QTest::newRow("version") << QStringList{"--version"} << none << "version";
    // After "--", "merge" is a file, not the command.
    QTest::newRow("a file named merge after --")
        << QStringList{"--", "merge"} << none << "window unchanged: merge";

    QTest::newRow("merge, ranges after colons")
        << QStringList{"merge", "-o", "out.pdf", "a.pdf", "b.pdf:1,3-5", "c.pdf"} << none
        << "merge into out.pdf: a.pdf b.pdf|1,3-5 c.pdf";
    QTest::newRow("merge, the output last") << QStringList{"merge", "a.pdf", "--output", "out.pdf"}
                                            << none << "merge into out.pdf: a.pdf";
    QTest::newRow("merge, --output=")
        << QStringList{"merge", "--output=o.pdf", "a.pdf:2"} << none << "merge into o.pdf: a.pdf|2";
    // Blanks inside a range are dropped: " 1, 3 - 4" becomes "1,3-4".
    QTest::newRow("merge, blanks in a range")
        << QStringList{"merge", "-o", "o.pdf", "b.pdf: 1, 3 - 4"} << none
        << "merge into o.pdf: b.pdf|1,3-4";
    // The same file named twice stays two sources, in the given order.
    QTest::newRow("merge, one file twice")
        << QStringList{"merge", "-o", "o.pdf", "a.pdf:2", "a.pdf:1"} << none
        << "merge into o.pdf: a.pdf|2 a.pdf|1";
    // The existence check is asked for the whole argument: "scan:2" exists, so it is a file name
    // and no range.
    QTest::newRow("a file that exists wins over a range")
        << QStringList{"merge", "-o", "o.pdf", "scan:2"} << QStringList{"scan:2"}
        << "merge into o.pdf: scan:2";
    // Here only "scan" exists, so ":2" is read as a range of it.
    QTest::newRow("the same name is a range when no such file exists")
        << QStringList{"merge", "-o", "o.pdf", "scan:2"} << QStringList{"scan"}
        << "merge into o.pdf: scan|2";
    // Only the text after the last colon is tried as a range: "2-3" is one, so the path keeps its
    // other colons.
    QTest::newRow("colons in folder names, a range at the end")
        << QStringList{"merge", "-o", "o.pdf", "a:b/c:d.pdf:2-3"} << none
        << "merge into o.pdf: a:b/c:d.pdf|2-3";
    // "b.pdf" after the colon is no range, so the whole argument is the path.
    QTest::newRow("a colon before a name is no range")
        << QStringList{"merge", "-o", "o.pdf", "a:b.pdf"} << none << "merge into o.pdf: a:b.pdf";
    QTest::newRow("a colon at the end is no range")
        << QStringList{"merge", "-o", "o.pdf", "a.pdf:"} << none << "merge into o.pdf: a.pdf:";
    QTest::newRow("merge, -- makes options files")
        << QStringList{"merge", "-o", "o.pdf", "--", "-a.pdf", "--force"} << none
        << "merge into o.pdf: -a.pdf --force";
    // Options read in any order show up in describe's fixed order: force, quiet, passwords.
    QTest::newRow("merge, every option")
        << QStringList{"merge",  "--force", "-q",    "--password-file",
                       "pw.txt", "-o",      "o.pdf", "a.pdf"}
        << none << "merge into o.pdf: a.pdf force quiet passwords=pw.txt";
    QTest::newRow("merge, short and = forms")
        << QStringList{"merge", "-f", "--quiet", "--password-file=pw", "-o", "o.pdf", "a.pdf"}
        << none << "merge into o.pdf: a.pdf force quiet passwords=pw";
    QTest::newRow("merge help") << QStringList{"merge", "--help"} << none << "help";

    QTest::newRow("split every 2") << QStringList{"split", "--every", "2", "-o", "parts", "in.pdf"}
                                   << none << "split in.pdf into parts by 2";
    QTest::newRow("split by ranges with blanks")
        << QStringList{"split", "--ranges", "1-3, 4,5", "-o", "parts", "in.pdf"} << none
        << "split in.pdf into parts by 1-3,4,5";
    QTest::newRow("split, = forms and options")
        << QStringList{"split", "in.pdf", "--every=10", "--output=d", "--force", "-q"} << none
        << "split in.pdf into d by 10 force quiet";
    // The split input may be named like an option once it follows "--".
    QTest::newRow("split, a file named like an option")
        << QStringList{"split", "--every", "1", "-o", "d", "--", "--every"} << none
        << "split --every into d by 1";
    QTest::newRow("split help") << QStringList{"split", "-h"} << none << "help";
}

void CommandLineTest::readsTheArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);

    // A path exists only when the row's existing list holds it exactly.
    const CommandLine line =
        parseCommandLine(arguments, [&](const QString& path) { return existing.contains(path); });
    QCOMPARE(describe(line), expected);
    // A good reading leaves no error; when one is set it is printed with the failure.
    QVERIFY2(line.error.isEmpty(), qPrintable(line.error));
}

void CommandLineTest::usageErrorsSayWhatIsWrong_data()
{
    QTest::addColumn<QStringList>("arguments");
    // A word the error must name.
    QTest::addColumn<QString>("named");

    QTest::newRow("unknown window option") << QStringList{"--bogus", "a.pdf"} << "--bogus";
    // The error names the later of the two page options.
    QTest::newRow("both pages") << QStringList{"--merge", "--split"} << "--split";
    QTest::newRow("two split sources") << QStringList{"--split", "a.pdf", "b.pdf"} << "--split";
    QTest::newRow("merge without output") << QStringList{"merge", "a.pdf"} << "-o";
    // Each row checks only that the error contains its word, here "PDF", not the message's whole
    // text.
    QTest::newRow("merge without files") << QStringList{"merge", "-o", "o.pdf"} << "PDF";
    QTest::newRow("output without its name") << QStringList{"merge", "a.pdf", "-o"} << "-o";
    QTest::newRow("empty output") << QStringList{"merge", "--output=", "a.pdf"} << "--output";
    QTest::newRow("password file without its name")
        << QStringList{"merge", "-o", "o.pdf", "a.pdf", "--password-file"} << "--password-file";
    QTest::newRow("unknown merge option")
        << QStringList{"merge", "-o", "o.pdf", "--pages", "a.pdf"} << "--pages";
    QTest::newRow("falling range") << QStringList{"merge", "-o", "o.pdf", "a.pdf:3-1"} << "3-1";
    // A range of page 0 is refused, and the error names the file whose range it was.
    QTest::newRow("page 0") << QStringList{"merge", "-o", "o.pdf", "a.pdf:0"} << "a.pdf";
    QTest::newRow("dash chain") << QStringList{"merge", "-o", "o.pdf", "a.pdf:1-2-3"} << "1-2-3";
    QTest::newRow("split without mode") << QStringList{"split", "-o", "d", "in.pdf"} << "--every";
    QTest::newRow("split with two modes")
        << QStringList{"split", "--every", "2", "--ranges", "1", "-o", "d", "in.pdf"} << "--ranges";
    QTest::newRow("every 0") << QStringList{"split", "--every", "0", "-o", "d", "in.pdf"}
                             << "--every";
    QTest::newRow("every a word") << QStringList{"split", "--every", "two", "-o", "d", "in.pdf"}
                                  << "--every";
    // 99999999999 lies beyond the largest int (2147483647), so it is refused rather than cut down.
    QTest::newRow("every beyond an int")
        << QStringList{"split", "--every", "99999999999", "-o", "d", "in.pdf"} << "--every";
    QTest::newRow("every negative")
        << QStringList{"split", "--every=-2", "-o", "d", "in.pdf"} << "--every";
    QTest::newRow("every without number")
        << QStringList{"split", "-o", "d", "in.pdf", "--every"} << "--every";
    QTest::newRow("bad ranges") << QStringList{"split", "--ranges", "3-1", "-o", "d", "in.pdf"}
                                << "--ranges";
    QTest::newRow("dash chain in ranges")
        << QStringList{"split", "--ranges", "1,2-3-4", "-o", "d", "in.pdf"} << "--ranges";
    QTest::newRow("split without output") << QStringList{"split", "--every", "1", "in.pdf"} << "-o";
    // Two inputs and none give one error, both naming "one".
    QTest::newRow("split of two files")
        << QStringList{"split", "--every", "1", "-o", "d", "a.pdf", "b.pdf"} << "one";
    QTest::newRow("split of nothing") << QStringList{"split", "--every", "1", "-o", "d"} << "one";
    QTest::newRow("unknown split option")
        << QStringList{"split", "--every", "1", "-o", "d", "--level", "2", "in.pdf"} << "--level";
}

void CommandLineTest::usageErrorsSayWhatIsWrong()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);

    // No path exists in these rows, so every colon followed by a range is read as one.
    const CommandLine line = parseCommandLine(arguments, [](const QString&) { return false; });
    QCOMPARE(describe(line), QStringLiteral("usage error"));
    QVERIFY2(line.error.contains(named), qPrintable(line.error));
}

// runsWithoutWindow decides from the raw arguments alone, before any application object exists.
void CommandLineTest::decidesTheWindowBeforeAnyApplicationObject_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("withoutWindow");

    QTest::newRow("nothing") << QStringList() << false;
    QTest::newRow("files") << QStringList{"a.pdf"} << false;
    QTest::newRow("split page") << QStringList{"--split", "a.pdf"} << false;
    QTest::newRow("merge command") << QStringList{"merge", "-o", "o.pdf", "a.pdf"} << true;
    // A split command with nothing else still runs without a window: its usage error is reported
    // there.
    QTest::newRow("split command") << QStringList{"split"} << true;
    QTest::newRow("help") << QStringList{"--help"} << true;
    QTest::newRow("-h") << QStringList{"-h"} << true;
    QTest::newRow("version") << QStringList{"--version"} << true;
    // The toolkit's options belong to a window.
    QTest::newRow("toolkit option first")
        << QStringList{"-platform", "offscreen", "merge"} << false;
    // Only the bare word "merge" as the first argument is the command; "./merge" is a file for the
    // window.
    QTest::newRow("a file named merge in a folder") << QStringList{"./merge"} << false;
    // A command word after a file is just another file.
    QTest::newRow("a command word later") << QStringList{"a.pdf", "merge"} << false;
}

void CommandLineTest::decidesTheWindowBeforeAnyApplicationObject()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, withoutWindow);
    // Compared against the row's expected answer.
    QCOMPARE(runsWithoutWindow(arguments), withoutWindow);
}

void CommandLineTest::givenPathsBecomeAbsolute()
{
    // Relative paths are resolved against the given folder and cleaned ("sub/../b.pdf" becomes
    // "/home/u/docs/b.pdf", "./c d.pdf" keeps its blank); absolute paths stay as given.
    QCOMPARE(absolutePaths({"a.pdf", "sub/../b.pdf", "/x/y.pdf", "./c d.pdf"}, "/home/u/docs"),
             (QStringList{"/home/u/docs/a.pdf", "/home/u/docs/b.pdf", "/x/y.pdf",
                          "/home/u/docs/c d.pdf"}));
}

// The tests run with a core application only, no window object.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"
