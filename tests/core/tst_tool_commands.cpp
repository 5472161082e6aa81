// The tool's command lines as the builders make them, for file names the tool would read
// as something else: a name starting with "-" as an option (also after "--"), one starting
// with "@" as a file of further arguments. Each such file argument gets a form that names
// the same file; the passwords stay those of the names as given.
#include "pdf/file_passwords.h"
#include "pdf/tool_commands.h"

#include <QtTest>

// Two table-driven tests: one calls ::fileArgument on its own, the other compares the argument
// list and standard input that each command builder returns for such names.
class ToolCommandsTest : public QObject
{
    Q_OBJECT
private slots:
    void fileArgument_data();
    void fileArgument();
    void fileNamesThatLookLikeOptions_data();
    void fileNamesThatLookLikeOptions();
};

// The rows show the rule the builders rely on. A relative name whose first character is '-' or '@'
// gets "./" in front. "-" alone, absolute paths, names already starting with "./" and names with
// these characters only inside pass through unchanged.
void ToolCommandsTest::fileArgument_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("argument");
    QTest::newRow("an option's look") << "-x.pdf"
                                      << "./-x.pdf";
    QTest::newRow("two dashes") << "--pages.pdf"
                                << "./--pages.pdf";
    QTest::newRow("in a folder with a dash") << "-parts/a.pdf"
                                             << "./-parts/a.pdf";
    QTest::newRow("an argument file's look") << "@list.pdf"
                                             << "./@list.pdf";
    // A lone "-" is kept, since the split row below passes it as the output name to mean standard
    // output.
    QTest::newRow("standard output stays") << "-"
                                           << "-";
    QTest::newRow("a dash inside") << "a-b.pdf"
                                   << "a-b.pdf";
    QTest::newRow("an at sign inside") << "x@y.pdf"
                                       << "x@y.pdf";
    QTest::newRow("absolute") << "/-x.pdf"
                              << "/-x.pdf";
    QTest::newRow("already relative to here") << "./-x.pdf"
                                              << "./-x.pdf";
    // An empty path comes back empty, not as "./".
    QTest::newRow("empty") << ""
                           << "";
}

void ToolCommandsTest::fileArgument()
{
    QFETCH(QString, path);
    QFETCH(QString, argument);
    // The :: is needed because this class has a slot with the same name; without it the call would
    // resolve to the slot.
    QCOMPARE(::fileArgument(path), argument);
}

// Each row holds what a builder really returned. The slot only compares that argv and
// standardInput with the expected list and bytes.
void ToolCommandsTest::fileNamesThatLookLikeOptions_data()
{
    QTest::addColumn<QStringList>("argv");
    QTest::addColumn<QByteArray>("standardInput");
    QTest::addColumn<QStringList>("expectedArgv");
    QTest::addColumn<QByteArray>("expectedInput");

    const QString q = QStringLiteral("qpdf");
    // none holds no passwords. locked keys its passwords by the names exactly as given
    // ("-locked.pdf", not "./-locked.pdf"), so a builder has to look up the original name while
    // writing the rewritten one.
    FilePasswords none;
    FilePasswords locked;
    locked.set(QStringLiteral("-locked.pdf"), QStringLiteral("pw"));
    locked.set(QStringLiteral("@other.pdf"), QStringLiteral("pw2"));
    const auto row = [](const char* name, const ToolCommand& command, const QStringList& argv,
                        const QByteArray& input = QByteArray()) {
        QTest::newRow(name) << command.argv << command.standardInput << argv << input;
    };

    row("page count", pageCountCommand(q, none, "-a.pdf"), {q, "--show-npages", "./-a.pdf"});
    // With a stored password, "@-" takes the password's place in argv and the password line goes
    // to standard input. The file argument itself still gets its "./" form.
    row("page count of a locked file", pageCountCommand(q, locked, "-locked.pdf"),
        {q, "--show-npages", "@-", "./-locked.pdf"}, "--password=pw\n");
    row("outline query", outlineQueryCommand(q, none, "@a.pdf"),
        {q, "--json=2", "--json-key=outlines", "./@a.pdf"});
    row("page list", pageListCommand(q, none, "-a.pdf"), {q, "--show-pages", "./-a.pdf"});
    row("one object", showObjectCommand(q, none, "-a.pdf", "trailer"),
        {q, "--show-object=trailer", "./-a.pdf"});
    row("page labels", pageLabelsQueryCommand(q, none, "-a.pdf"),
        {q, "--json=2", "--json-key=pagelabels", "./-a.pdf"});
    // countAndTrailerArguments yields plain arguments wrapped through plainArguments and
    // toolCommand. This checks that the same rewriting happens on that path, with nothing left for
    // standard input.
    row("count and trailer",
        toolCommand(plainArguments(countAndTrailerArguments(q, "-parts/m.pdf"))),
        {q, "--show-npages", "--show-object=trailer", "./-parts/m.pdf"});
    // The output name after "--" is rewritten as well, and the page range follows its input file
    // unchanged.
    row("split", splitCommand(q, none, "-in.pdf", "-parts/part-1.pdf", "1-2"),
        {q, "--empty", "--pages", "./-in.pdf", "1-2", "--", "./-parts/part-1.pdf"});
    row("split to standard output", splitCommand(q, none, "-in.pdf", "-", "3"),
        {q, "--empty", "--pages", "./-in.pdf", "3", "--", "-"});
    // The absolute /d/b.pdf passes as is while both relative names get "./"; each range stays
    // right after its file.
    row("merge",
        mergeCommand(q, none, {{"-a.pdf", "1-z"}, {"/d/b.pdf", "2"}, {"@c.pdf", "1"}}, "-m.pdf"),
        {q, "--empty", "--pages", "./-a.pdf", "1-z", "/d/b.pdf", "2", "./@c.pdf", "1", "--",
         "./-m.pdf"});
    // The names between two passwords go on standard input, in the same form.
    row("merge of locked files",
        mergeCommand(q, locked, {{"-locked.pdf", "1"}, {"-b.pdf", "2"}, {"@other.pdf", "3"}},
                     "/out/m.pdf"),
        {q, "--empty", "--pages", "./-locked.pdf", "@-", "3", "--", "/out/m.pdf"},
        "--password=pw\n1\n./-b.pdf\n2\n./@other.pdf\n--password=pw2\n");
    // The JSON path stays "-w/u.json" because it sits inside a single "--update-from-json="
    // argument. The "." given as the pages file is also left alone.
    row("pages with their outline added",
        toolCommand(
            plainArguments(updatePdfPagesArguments(q, "-w/g.pdf", "-w/u.json", "2-3", "-w/p.pdf"))),
        {q, "./-w/g.pdf", "--decode-level=none", "--update-from-json=-w/u.json", "--pages", ".",
         "2-3", "--", "./-w/p.pdf"});
    // An empty JSON path drops the --update-from-json argument entirely, rather than passing an
    // empty value.
    row("pages without an outline",
        toolCommand(plainArguments(updatePdfPagesArguments(q, "-w/g.pdf", "", "2-3", "-w/p.pdf"))),
        {q, "./-w/g.pdf", "--decode-level=none", "--pages", ".", "2-3", "--", "./-w/p.pdf"});
    // Without a page range, the output follows the JSON argument directly, with no "--pages" or
    // "--".
    row("outline added",
        toolCommand(plainArguments(updatePdfArguments(q, "-w/m.pdf", "-w/u.json", "-w/p.pdf"))),
        {q, "./-w/m.pdf", "--decode-level=none", "--update-from-json=-w/u.json", "./-w/p.pdf"});
    // '-' and '@' only inside a name leave it untouched, for input and output alike.
    row("names the tool reads as they are", mergeCommand(q, none, {{"a-b.pdf", "1"}}, "x@y.pdf"),
        {q, "--empty", "--pages", "a-b.pdf", "1", "--", "x@y.pdf"});
}

void ToolCommandsTest::fileNamesThatLookLikeOptions()
{
    QFETCH(QStringList, argv);
    QFETCH(QByteArray, standardInput);
    QFETCH(QStringList, expectedArgv);
    QFETCH(QByteArray, expectedInput);
    // Both argv and the standard input bytes are compared. A password left in argv, or an extra or
    // missing line on standard input, fails the row.
    QCOMPARE(argv, expectedArgv);
    QCOMPARE(standardInput, expectedInput);
}

// Runs without creating an application object; the slots only call builders and compare values.
QTEST_APPLESS_MAIN(ToolCommandsTest)
#include "tst_tool_commands.moc"
