// Passwords of locked files on their way to the tool, with a stand-in tool that records
// its own command line as every other process sees it (/proc/self/cmdline) and what it
// read on standard input: queries, merges and splits never carry a password in their
// arguments; runs on files without a password keep their command lines. Also the child
// runner's standard input, the table of locked and protected answers, and the password
// store.
#include "pdf/file_passwords.h"
#include "pdf/pdf_tool.h"
#include "pdf/tool_process.h"
#include "support/fake_tool_control.h"

#include <QtTest>

#include <QFile>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// The second field false marks text that may stand in the command line as it is.
ToolArgument plain(const QString& text)
{
    return {text, false};
}

// The second field true marks a secret: toolCommand moves it, and what lies up to the last secret,
// to standard input behind "@-".
ToolArgument secret(const QString& text)
{
    return {text, true};
}

// About 4 MiB: far beyond what a pipe holds (64 KiB by default).
QByteArray bytesBeyondPipeCapacity()
{
    QByteArray bytes;
    // The loop stops at the first line that brings the size to 4 * 1024 * 1024 or more, so the
    // result slightly exceeds 4 MiB.
    for (int i = 0; bytes.size() < 4 * 1024 * 1024; ++i)
        bytes += "input line " + QByteArray::number(i) + '\n';
    return bytes;
}

bool sigpipePending()
{
    // sigpending reports signals raised but not delivered because they are blocked. This only sees
    // a SIGPIPE that arrived while blocked, and sigismember gives 1 when it is in the set.
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

// Where needle stands in this process's readable memory, the copy at skip apart: every
// mapping is read through /proc/self/mem.
int tracesInMemory(const QByteArray& needle, const char* skip)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // Returns -1 when /proc/self/maps or /proc/self/mem cannot be opened; the caller's comparison
    // with 0 then fails.
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (memory < 0)
        return -1;
    int found = 0;
    // A maps line reads "start-end perms offset dev inode path". simplified() collapses runs of
    // blanks so fields split on single spaces, and fields[1] holds the permissions.
    const QList<QByteArray> lines = maps.readAll().split('\n');
    QByteArray chunk;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Mappings without read permission are skipped, as are [vvar] and [vsyscall].
        if (fields.size() < 2 || !fields[1].startsWith('r') || line.contains("[vvar]") ||
            line.contains("[vsyscall]"))
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        // Addresses are hexadecimal. value() yields an empty array for a missing half, which
        // converts to 0 instead of indexing past the list.
        const quint64 start = range.value(0).toULongLong(nullptr, 16);
        const quint64 end = range.value(1).toULongLong(nullptr, 16);
        // A sanitizer build reserves shadow memory of terabytes, readable and all but
        // empty; the program's own heap, stacks and data lie in far smaller mappings.
        const quint64 largestScanned = quint64(1) << 32;
        if (end - start > largestScanned)
            continue;
        // Reads in 1 MiB steps. Each read takes the step plus the needle's length, clipped at the
        // mapping's end.
        const quint64 step = 1 << 20;
        // Chunks overlap by the needle's length, so nothing is missed at their seams.
        for (quint64 at = start; at < end; at += step) {
            const quint64 length = qMin<quint64>(end - at, step + quint64(needle.size()));
            // length is at most 1 MiB plus the needle's size, so it fits in an int.
            chunk.resize(int(length));
            // With /proc/self/mem, the file offset is the virtual address. A failed or empty read
            // ends the scan of this mapping; the rest of it is skipped.
            const ssize_t got = ::pread(memory, chunk.data(), size_t(length), off_t(at));
            if (got <= 0)
                break;
            // Hits at or past got lie in bytes this read did not fill, so only positions below got
            // are considered.
            for (int hit = chunk.indexOf(needle); hit >= 0 && hit < got;
                 hit = chunk.indexOf(needle, hit + 1)) {
                const quint64 address = at + quint64(hit);
                // The scan's own buffer holds what it read last: no trace of the run.
                const quint64 buffer = quint64(reinterpret_cast<quintptr>(chunk.constData()));
                const bool inBuffer = address >= buffer && address < buffer + quint64(chunk.size());
                // Only hits starting in the first step bytes count; hits in the overlap are
                // counted by the next chunk. For example, a hit at 1 MiB + 3 in this chunk
                // reappears at offset 3 in the next and is counted there once. skip excludes the
                // caller's own copy of the needle.
                if (hit < qMin<qint64>(got, qint64(step)) && !inBuffer &&
                    address != quint64(reinterpret_cast<quintptr>(skip)))
                    ++found;
            }
        }
    }
    ::close(memory);
    return found;
}

} // namespace

// Declared so that ToolArguments and FileAccess can serve as QTest data columns and be read back
// with QFETCH.
Q_DECLARE_METATYPE(ToolArguments)
Q_DECLARE_METATYPE(FileAccess)

class ToolPasswordsTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void toolCommand_data();
    void toolCommand();
    void argumentThatCannotBeALine_data();
    void argumentThatCannotBeALine();

    void passwordReachesTheToolOnStandardInputOnly_data();
    void passwordReachesTheToolOnStandardInputOnly();
    void runsOnFilesWithoutPasswordKeepTheirCommandLines();
    void mergeWithALineBreakBetweenPasswordsIsNotRun();

    void accessOf_data();
    void accessOf();

    void filePasswordsByFile();
    void usablePasswords_data();
    void usablePasswords();

    void standardInputReachesTheChild_data();
    void standardInputReachesTheChild();
    void childThatDoesNotReadItsInput();
    void passwordLeavesNoTraceInMemory_data();
    void passwordLeavesNoTraceInMemory();

private:
    // Builds a file name inside the temporary folder created afresh for the current test function.
    QString path(const QString& name) const { return m_dir->filePath(name); }

    // init recreates this and m_fake for each test function. cleanup destroys the fake first,
    // since it was made with this folder's path, and then removes the folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeToolControl> m_fake;
};

void ToolPasswordsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The tests set the fake's answers through this object (setStdout, setOutput, setIgnoreStdin,
    // setSleepMs) and read back loggedRuns and loggedInputs.
    m_fake = std::make_unique<FakeToolControl>(m_dir->path());
}

void ToolPasswordsTest::cleanup()
{
    m_fake.reset();
    m_dir.reset();
}

// Without secrets, argv is unchanged and standard input empty. Otherwise the first secret becomes
// "@-", and every argument from it through the last secret goes to standard input, one per line.
void ToolPasswordsTest::toolCommand_data()
{
    QTest::addColumn<ToolArguments>("arguments");
    QTest::addColumn<QStringList>("argv");
    QTest::addColumn<QByteArray>("standardInput");

    QTest::newRow("no secret: unchanged")
        << ToolArguments{plain("qpdf"), plain("--show-npages"), plain("/a b.pdf")}
        << QStringList{"qpdf", "--show-npages", "/a b.pdf"} << QByteArray();
    QTest::newRow("query: password before the file")
        << ToolArguments{plain("qpdf"), plain("--show-npages"), secret("--password=pw"),
                         plain("/a.pdf")}
        << QStringList{"qpdf", "--show-npages", "@-", "/a.pdf"} << QByteArray("--password=pw\n");
    QTest::newRow("pages: password after the file")
        << ToolArguments{plain("qpdf"),   plain("--empty"),        plain("--pages"),
                         plain("/a.pdf"), secret("--password=pw"), plain("1-z"),
                         plain("--"),     plain("/out.pdf")}
        << QStringList{"qpdf", "--empty", "--pages", "/a.pdf", "@-", "1-z", "--", "/out.pdf"}
        << QByteArray("--password=pw\n");
    QTest::newRow("two passwords: what lies between goes along")
        << ToolArguments{plain("qpdf"),          plain("--empty"),
                         plain("--pages"),       plain("/a.pdf"),
                         secret("--password=1"), plain("1-z"),
                         plain("/b.pdf"),        plain("2"),
                         plain("/c.pdf"),        secret("--password=2"),
                         plain("3-4"),           plain("--"),
                         plain("/out.pdf")}
        << QStringList{"qpdf", "--empty", "--pages", "/a.pdf", "@-", "3-4", "--", "/out.pdf"}
        << QByteArray("--password=1\n1-z\n/b.pdf\n2\n/c.pdf\n--password=2\n");
    // The expected bytes are the UTF-8 form of the password in the same row, followed by a line
    // feed.
    QTest::newRow("non-ASCII password as UTF-8")
        << ToolArguments{plain("qpdf"), secret(QStringLiteral("--password=Grüße 日本")),
                         plain("/a.pdf")}
        << QStringList{"qpdf", "@-", "/a.pdf"}
        << QByteArray("--password=Gr\xc3\xbc\xc3\x9f"
                      "e \xe6\x97\xa5\xe6\x9c\xac\n");
}

void ToolPasswordsTest::toolCommand()
{
    QFETCH(ToolArguments, arguments);
    QFETCH(QStringList, argv);
    QFETCH(QByteArray, standardInput);

    const ToolCommand command = ::toolCommand(arguments);
    QCOMPARE(command.argv, argv);
    QCOMPARE(command.standardInput, standardInput);
    // An empty problem is how a command that could be built is told apart from a refused one.
    QCOMPARE(command.problem, QString());
}

// Each row puts a CR or LF into an argument that would travel on standard input, either a password
// or a file name between two passwords. One line per argument cannot carry such text.
void ToolPasswordsTest::argumentThatCannotBeALine_data()
{
    QTest::addColumn<ToolArguments>("arguments");
    QTest::addColumn<QString>("password");

    QTest::newRow("line feed in a password")
        << ToolArguments{plain("qpdf"), secret("--password=one\ntwo"), plain("/a.pdf")}
        << QStringLiteral("one\ntwo");
    QTest::newRow("carriage return in a password")
        << ToolArguments{plain("qpdf"), secret("--password=one\r"), plain("/a.pdf")}
        << QStringLiteral("one\r");
    QTest::newRow("line feed in a file name between passwords")
        << ToolArguments{plain("qpdf"),          plain("--pages"),        plain("/a.pdf"),
                         secret("--password=x"), plain("/odd\nname.pdf"), secret("--password=y")}
        << QStringLiteral("x");
}

void ToolPasswordsTest::argumentThatCannotBeALine()
{
    QFETCH(ToolArguments, arguments);
    QFETCH(QString, password);

    const ToolCommand command = ::toolCommand(arguments);
    // A non-empty problem means the builder refused the arguments.
    QVERIFY(!command.problem.isEmpty());
    // The reason may be shown to the user: it never quotes a password.
    QVERIFY(!command.problem.contains(password));
}

void ToolPasswordsTest::passwordReachesTheToolOnStandardInputOnly_data()
{
    QTest::addColumn<QString>("password");

    // The rows cover blanks, quotes, a leading '@' or '-', option-like text, non-ASCII text, a tab
    // and 127 characters. None may appear in any argument the fake logs.
    QTest::newRow("blanks") << QStringLiteral("  two words  ");
    QTest::newRow("quotes") << QStringLiteral("it's \"quoted\"");
    QTest::newRow("leading @") << QStringLiteral("@file");
    QTest::newRow("leading dash") << QStringLiteral("-v");
    QTest::newRow("option-like") << QStringLiteral("--decrypt");
    QTest::newRow("non-ASCII") << QStringLiteral("Grüße ñ 日本");
    QTest::newRow("backslash and tab") << QStringLiteral("a\\b\tc");
    QTest::newRow("127 characters") << QString(127, QLatin1Char('k'));
}

void ToolPasswordsTest::passwordReachesTheToolOnStandardInputOnly()
{
    QFETCH(QString, password);
    const QString tool = FakeToolControl::path();
    const QString locked = path(QStringLiteral("locked file.pdf"));
    const QString other = path(QStringLiteral("plain.pdf"));
    const QString output = path(QStringLiteral("out.pdf"));
    PdfTool pdfTool(tool);
    pdfTool.passwords().set(locked, password);
    // The fake answers "4\n" on standard output to every run in this test.
    m_fake->setStdout("4\n");

    QCOMPARE(pdfTool.getPageCount(locked), QStringLiteral("4"));
    // The isEncryption call is expected to log the same page count run with the password as
    // getPageCount; it is the second entry of expectedRuns.
    QVERIFY(!pdfTool.isEncryption(locked));
    // The password given here is used for "other" even though none is stored for that file; this
    // is the third logged run.
    pdfTool.pageCountQueryWithPassword(other, password);
    pdfTool.splitPDF(locked, output, "2-3");
    // Four parts, two of them locked. The range "2", "other", "3" and the second locked name must
    // travel between the two password lines on standard input. Only the final "1-z" follows "@-"
    // on the command line.
    pdfTool.mergePDF({{other, "1-z"}, {locked, "2"}, {other, "3"}, {locked, "1-z"}}, output);

    const QByteArray line = "--password=" + password.toUtf8() + '\n';
    const QList<QStringList> expectedRuns{
        {tool, "--show-npages", "@-", locked},
        {tool, "--show-npages", "@-", locked},
        {tool, "--show-npages", "@-", other},
        {tool, "--empty", "--pages", locked, "@-", "2-3", "--", output},
        {tool, "--empty", "--pages", other, "1-z", locked, "@-", "1-z", "--", output},
    };
    const QList<QByteArray> expectedInputs{
        line,
        line,
        line,
        line,
        line + "2\n" + QFile::encodeName(other) + "\n3\n" + QFile::encodeName(locked) + '\n' + line,
    };
    QCOMPARE(m_fake->loggedRuns(), expectedRuns);
    QCOMPARE(m_fake->loggedInputs(), expectedInputs);
    // The test's folder has a random name, which may hold a short password by chance: it
    // is taken out of the paths before they are searched.
    const QString folder = QFileInfo(locked).path();
    for (const QStringList& argv : m_fake->loggedRuns()) {
        for (const QString& argument : argv) {
            const QString searched = QString(argument).replace(folder, QStringLiteral("<folder>"));
            QVERIFY2(!searched.contains(password), qPrintable(argument));
            // Also requires that no argument starts with "--password", whatever its value.
            QVERIFY(!argument.startsWith(QLatin1String("--password")));
        }
    }
}

void ToolPasswordsTest::runsOnFilesWithoutPasswordKeepTheirCommandLines()
{
    const QString tool = FakeToolControl::path();
    PdfTool pdfTool(tool);
    // A password for another file changes nothing for these.
    pdfTool.passwords().set(path("elsewhere.pdf"), "secret");
    const QString a = path("a.pdf");
    const QString b = path("b b.pdf");
    const QString output = path("out.pdf");

    pdfTool.getPageCount(a);
    pdfTool.splitPDF(a, output, "1");
    pdfTool.mergePDF({{a, "1-z"}, {b, "2"}}, output);

    const QList<QStringList> expectedRuns{
        {tool, "--show-npages", a},
        {tool, "--empty", "--pages", a, "1", "--", output},
        {tool, "--empty", "--pages", a, "1-z", b, "2", "--", output},
    };
    QCOMPARE(m_fake->loggedRuns(), expectedRuns);
    // Three runs, each with empty standard input: nothing goes through "@-" when no file has a
    // password.
    QCOMPARE(m_fake->loggedInputs(), (QList<QByteArray>{{}, {}, {}}));
    // The plain argument builders must give exactly the argument lists that were run.
    QCOMPARE(pageCountArguments(pdfTool.toolPath(), a), expectedRuns.at(0));
    QCOMPARE(splitArguments(pdfTool.toolPath(), a, output, "1"), expectedRuns.at(1));
}

void ToolPasswordsTest::mergeWithALineBreakBetweenPasswordsIsNotRun()
{
    PdfTool pdfTool(FakeToolControl::path());
    const QString first = path("first.pdf");
    const QString last = path("last.pdf");
    pdfTool.passwords().set(first, "one");
    pdfTool.passwords().set(last, "two");
    // The fake is set to produce output, so a missing out.pdf afterwards shows that no run took
    // place at all.
    m_fake->setOutput("%PDF-1.4 merged");

    // The name with a line break lies between two locked files, so it would have to travel on
    // standard input. The merge must be refused before anything starts.
    const JobResult result = pdfTool.mergePDF(
        {{first, "1-z"}, {path("line\nbreak.pdf"), "1-z"}, {last, "1-z"}}, path("out.pdf"));
    QVERIFY(!result.succeeded);
    // The refusal reason mentions the line break, so the user learns what blocked the merge.
    QVERIFY(result.firstError.contains(QLatin1String("line break")));
    QVERIFY(m_fake->loggedRuns().isEmpty());
    QVERIFY(!QFileInfo::exists(path("out.pdf")));
}

// Readable comes from a page count, including 0. Locked needs the tool's own line, program name
// with or without .exe, ending in "invalid password". The phrase inside a longer message, in a
// file name, or alone gives Protected, as do empty answers and other errors.
void ToolPasswordsTest::accessOf_data()
{
    QTest::addColumn<QString>("queryText");
    QTest::addColumn<FileAccess>("access");

    QTest::newRow("page count") << "12\n" << FileAccess::Readable;
    QTest::newRow("page count, Windows line end") << "12\r\n" << FileAccess::Readable;
    QTest::newRow("no pages") << "0\n" << FileAccess::Readable;
    QTest::newRow("user password needed") << "qpdf: /home/u/locked.pdf: invalid password\n"
                                          << FileAccess::Locked;
    QTest::newRow("user password needed, Windows line end")
        << "qpdf.exe: C:\\docs\\locked.pdf: invalid password\r\n"
        << FileAccess::Locked;
    QTest::newRow("password needed after a warning on standard output")
        << "WARNING: something odd\nqpdf: /a.pdf: invalid password\n"
        << FileAccess::Locked;
    QTest::newRow("empty answer") << "" << FileAccess::Protected;
    QTest::newRow("missing file") << "qpdf: open /a.pdf: No such file or directory\n"
                                  << FileAccess::Protected;
    QTest::newRow("not a PDF")
        << "qpdf: /a.pdf: unable to find trailer dictionary while recovering damaged file\n"
        << FileAccess::Protected;
    QTest::newRow("missing file named like the message")
        << "qpdf: open /tmp/x: invalid password: No such file or directory\n"
        << FileAccess::Protected;
    QTest::newRow("damaged file named like the message")
        << "WARNING: /tmp/invalid password.pdf: file is damaged\n"
        << FileAccess::Protected;
    QTest::newRow("the words alone") << "invalid password\n" << FileAccess::Protected;
}

void ToolPasswordsTest::accessOf()
{
    QFETCH(QString, queryText);
    QFETCH(FileAccess, access);
    QCOMPARE(PdfTool::accessOf(queryText), access);
}

// Lookups match equivalent spellings ("/a//./b.pdf", "/a/x/../c.pdf"). Setting an existing file
// replaces its password, count counts files, a copy is unaffected by forget on the original, and
// keepOnly drops every file not listed while ignoring listed files it does not hold.
void ToolPasswordsTest::filePasswordsByFile()
{
    FilePasswords passwords;
    QCOMPARE(passwords.find("/a/b.pdf"), QString());
    passwords.set("/a/b.pdf", "one");
    passwords.set("/a/c.pdf", "two");
    QCOMPARE(passwords.find("/a//./b.pdf"), QStringLiteral("one"));
    QVERIFY(passwords.contains("/a/x/../c.pdf"));
    passwords.set("/a/b.pdf", "three");
    QCOMPARE(passwords.find("/a/b.pdf"), QStringLiteral("three"));
    QCOMPARE(passwords.count(), 2);

    FilePasswords copy = passwords;
    passwords.forget("/a/b.pdf");
    QVERIFY(!passwords.contains("/a/b.pdf"));
    QCOMPARE(copy.find("/a/b.pdf"), QStringLiteral("three"));

    copy.keepOnly({"/a/c.pdf", "/a/unknown.pdf"});
    QCOMPARE(copy.count(), 1);
    QCOMPARE(copy.find("/a/c.pdf"), QStringLiteral("two"));
}

// Only LF, CR and NUL make a password unusable. Tabs, blanks and quotes fit on one input line.
void ToolPasswordsTest::usablePasswords_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("usable");

    QTest::newRow("plain") << "secret" << true;
    QTest::newRow("blanks and quotes") << " it's \"x\" " << true;
    QTest::newRow("tab") << "a\tb" << true;
    QTest::newRow("line feed") << "a\nb" << false;
    QTest::newRow("carriage return") << "a\rb" << false;
    QTest::newRow("NUL") << QString("a") + QChar(0) + "b" << false;
}

void ToolPasswordsTest::usablePasswords()
{
    QFETCH(QString, password);
    QFETCH(bool, usable);
    QCOMPARE(FilePasswords::isUsable(password), usable);
}

void ToolPasswordsTest::standardInputReachesTheChild_data()
{
    QTest::addColumn<QByteArray>("input");

    QTest::newRow("none") << QByteArray();
    QTest::newRow("one line") << QByteArray("--password=x\n");
    QTest::newRow("beyond a pipe's capacity") << bytesBeyondPipeCapacity();
}

void ToolPasswordsTest::standardInputReachesTheChild()
{
    QFETCH(QByteArray, input);
    m_fake->setStdout("done\n");
    ToolProcess process;
    QString startError;
    ToolRunOptions options;
    options.standardInput = input;
    // The command line holds only the fake's path; the bytes reach the child through
    // options.standardInput.
    QVERIFY(process.start({FakeToolControl::path()}, &startError, options));
    // The child answers only after its whole input: reading the answer must feed it.
    QCOMPARE(process.readLine(ToolProcess::StandardOutput, QDeadlineTimer(60000)),
             QByteArray("done\n"));
    QVERIFY(process.waitForFinished(QDeadlineTimer(60000)));
    QCOMPARE(process.exitCode(), 0);
    // One logged input, equal byte for byte to what was given, including the row of more than 4
    // MiB.
    QCOMPARE(m_fake->loggedInputs(), QList<QByteArray>{input});
}

void ToolPasswordsTest::childThatDoesNotReadItsInput()
{
    // The child never reads its input and exits after 100 ms, while more than a pipe's capacity
    // waits to be written.
    m_fake->setIgnoreStdin(true);
    m_fake->setSleepMs(100);
    ToolProcess process;
    QString startError;
    ToolRunOptions options;
    options.standardInput = bytesBeyondPipeCapacity();
    // Checked beforehand, so a SIGPIPE pending at the end can only come from this run.
    QVERIFY(!sigpipePending());
    QVERIFY(process.start({FakeToolControl::path()}, &startError, options));
    // The writes stop at a full pipe, then fail once the child has gone; this process
    // neither waits for them nor dies of a broken pipe.
    QVERIFY(process.waitForFinished(QDeadlineTimer(60000)));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(!sigpipePending());
    // The single logged input is empty because the child read nothing.
    QCOMPARE(m_fake->loggedInputs(), QList<QByteArray>{QByteArray()});
}

void ToolPasswordsTest::passwordLeavesNoTraceInMemory_data()
{
    // Both rows run, because unread input could stay in the runner's buffers longer than input the
    // child consumed.
    QTest::addColumn<bool>("childReads");
    QTest::newRow("the tool reads its input") << true;
    QTest::newRow("the tool leaves its input unread") << false;
}

// After a password try, the argument line that carried the password is nowhere in the
// program's memory: neither the runner's bytes nor the command's nor the text encoded on
// the way survive the run, not even in memory given back to the allocator.
void ToolPasswordsTest::passwordLeavesNoTraceInMemory()
{
    QFETCH(bool, childReads);
    // The fake answers as the tool does for a wrong password, so the query runs through to the
    // end.
    m_fake->setStdout("qpdf: locked.pdf: invalid password\n");
    m_fake->setIgnoreStdin(!childReads);
    // Made at run time, so that no copy of it stands in the program's constant data.
    const QString password =
        QStringLiteral("Qv%1-wipe-%2").arg(QCoreApplication::applicationPid()).arg(childReads);
    PdfTool tool(FakeToolControl::path());
    const QueryResult result = tool.pageCountQueryWithPassword(path("locked.pdf"), password);
    // started shows a real run happened, so the scan below looks at what that run left behind.
    QVERIFY(result.started);

    // The same text as the line written to standard input, without its line feed.
    const QByteArray needle = "--password=" + password.toUtf8();
    // The needle's own bytes are passed as skip so that this copy is not counted; any other copy
    // anywhere in readable memory fails the test.
    QCOMPARE(tracesInMemory(needle, needle.constData()), 0);
}

QTEST_GUILESS_MAIN(ToolPasswordsTest)
#include "tst_tool_passwords.moc"
