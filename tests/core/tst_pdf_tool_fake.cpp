// The PDF tool adapter with a stand-in tool (fake_qpdf): exact command lines, how the
// answers of a query run are read and decoded, how job results are judged and what they
// leave on disk, tools that cannot be started, runs on worker threads, and that no run
// leaves a child process behind.
#include "pdf/pdf_tool.h"
#include "support/fake_tool_control.h"

#include <QtTest>

#include <memory>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Prefix of each diagnostic line the adapter writes to standard output when it cannot use a run's
// answer; the reason follows it, e.g. "the output is larger than 4096 bytes".
const QString diagnosticStart = QStringLiteral("Subprocess: read output line failed ");

// Redirects the program's standard output (file descriptor 1) into a file while alive,
// so a test can see the diagnostic lines the adapter writes there.
class StandardOutputCapture
{
public:
    // Flushes stdio first so text buffered earlier still goes to the real output, saves descriptor
    // 1 with dup, then points it at the file, truncated so each capture starts empty. The opened
    // descriptor is closed once dup2 has copied it, since descriptor 1 now keeps the file open.
    explicit StandardOutputCapture(const QString& filePath) : m_path(filePath)
    {
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        const int fd =
            ::open(QFile::encodeName(filePath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
    // Restores on destruction too, so a check that returns early still gives the test its standard
    // output back.
    ~StandardOutputCapture() { restore(); }

    // Restores before reading so that output still buffered in stdio is flushed into the file
    // first.
    QByteArray finish()
    {
        restore();
        QFile file(m_path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

private:
    // Does nothing after the first call, as m_saved is then -1; finish followed by the destructor
    // restores only once.
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QString m_path;
    int m_saved = -1;
};

// Every process whose parent is this test process, as "pid state" texts.
QStringList childProcesses()
{
    // Works on Linux's /proc only. Entries that are not processes have no stat file and are
    // skipped, as are processes that end between the listing and the read.
    QStringList children;
    const QString self = QString::number(QCoreApplication::applicationPid());
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const QByteArray line = stat.readAll();
        // Traced: "1234 (fake qpdf) S 999 ..." becomes "S 999 ..." after skipping past the last ")
        // ", so fields[0] is the state and fields[1] the parent pid; with 999 as this process the
        // entry adds "1234 S", and an unreaped child shows state Z.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == self.toLatin1())
            children << entry + ' ' + fields.at(0);
    }
    return children;
}

// About 250 KB of lines: far more than the 64 KiB a pipe holds by default.
const int linesBeyondPipeCapacity = 20000;

// manyLines("warning ", 3) gives "warning 0\nwarning 1\nwarning 2\n".
QByteArray manyLines(const char* prefix, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += prefix + QByteArray::number(i) + '\n';
    return bytes;
}

} // namespace

// Each case gets a fresh folder and a fresh FakeToolControl from init, configures the fake through
// its setters, runs m_tool or its own PdfTool, and reads back what the fake logged or wrote;
// cleanup then checks that no child process outlived the case.
class PdfToolFakeTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void commandLinesReachTheToolUnchanged();
    void queryReadsFirstLineOfEachStream_data();
    void queryReadsFirstLineOfEachStream();
    void processAnswersOnlyForQueries();
    void jobResult_data();
    void jobResult();
    void failedRunKeepsALinkAtTheOutputPath_data();
    void failedRunKeepsALinkAtTheOutputPath();
    void toolThatCannotStart_data();
    void toolThatCannotStart();
    void bareToolNameIsLookedUpOnTheSearchPath();
    void splitPagesRunWorksInItsFolder_data();
    void splitPagesRunWorksInItsFolder();
    void startFailureTextNamesPathAndRemedy();
    void hungQueryIsEndedAtTheLimit_data();
    void hungQueryIsEndedAtTheLimit();
    void queryWithOutputBeyondItsLimitFails_data();
    void queryWithOutputBeyondItsLimitFails();
    void boundedQueryFailsBeyondItsOutputLimit_data();
    void boundedQueryFailsBeyondItsOutputLimit();
    void jobFloodingItsErrorStreamNamesTheFatalError_data();
    void jobFloodingItsErrorStreamNamesTheFatalError();
    void jobOnPlainWorkerThreadWhileQueryRuns();
    void toolRunsAskForHugePages_data();
    void toolRunsAskForHugePages();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }

    // Held by pointer so init can create a new folder and fake for every case and cleanup can
    // destroy them in a chosen order.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeToolControl> m_fake;
    // Built once for the whole test object and never reconfigured; cases that need other limits
    // build their own PdfTool.
    PdfTool m_tool{FakeToolControl::path()};
};

// The fake is created over the new folder, so every case starts with no runs logged; the counts of
// logged runs checked below rely on it.
void PdfToolFakeTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_fake = std::make_unique<FakeToolControl>(m_dir->path());
}

// Every run waits for its child's end, so after any test no child may be left, neither
// running nor as an unreaped zombie.
void PdfToolFakeTest::cleanup()
{
    // The fake goes before the folder it was created over; only then is /proc searched for
    // leftover children.
    m_fake.reset();
    m_dir.reset();
    QCOMPARE(childProcesses(), QStringList());
}

// Paths with blanks, non-ASCII letters and a dash, and ranges with a blank or leading zeros, must
// each reach the tool as one argument, unaltered. getPageCount and isEncryption both log the same
// --show-npages run, so the protection check is a page-count query; split and merge both use
// --empty --pages, merge listing its pairs in order.
void PdfToolFakeTest::commandLinesReachTheToolUnchanged()
{
    const QString tool = FakeToolControl::path();
    const QString unusual = path(QStringLiteral("folder with blanks/Über fünf – файл.pdf"));
    const QString output = path(QStringLiteral("out put/ergebnis ü.pdf"));
    const MergeList sources{{path("a.pdf"), "1-z"}, {unusual, "2,4-6"}, {path("c.pdf"), "01-03"}};

    m_tool.getPageCount(unusual);
    m_tool.isEncryption(unusual);
    m_tool.splitPDF(unusual, output, "1 2");
    m_tool.mergePDF(sources, output);
    // process runs a prepared argument list as it stands; here it logs the same shape of split
    // command as splitPDF.
    m_tool.process(splitArguments(m_tool.toolPath(), path("a.pdf"), output, "3"));

    const QList<QStringList> expected{
        {tool, "--show-npages", unusual},
        {tool, "--show-npages", unusual},
        {tool, "--empty", "--pages", unusual, "1 2", "--", output},
        {tool, "--empty", "--pages", path("a.pdf"), "1-z", unusual, "2,4-6", path("c.pdf"), "01-03",
         "--", output},
        {tool, "--empty", "--pages", path("a.pdf"), "3", "--", output},
    };
    QCOMPARE(m_fake->loggedRuns(), expected);
}

// Each row sets both streams of the fake and which is written first, then names the query's text
// (the first line of each stream, standard output's first), the page count read from it,
// isEncryption's answer and whether diagnostic lines appear.
void PdfToolFakeTest::queryReadsFirstLineOfEachStream_data()
{
    QTest::addColumn<QByteArray>("standardOutput");
    QTest::addColumn<QByteArray>("standardError");
    QTest::addColumn<bool>("errorFirst");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pageCount");
    QTest::addColumn<bool>("protectedFile");
    QTest::addColumn<bool>("diagnostic");

    const QByteArray noBytes;
    QTest::newRow("page count") << QByteArray("12\n") << noBytes << false << "12\n"
                                << "12" << false << false;
    QTest::newRow("CRLF line end") << QByteArray("12\r\n") << noBytes << false << "12\r\n"
                                   << "12" << false << false;
    // Two empty streams give empty text and count as protected, with no diagnostic.
    QTest::newRow("both streams empty") << noBytes << noBytes << false << ""
                                        << "" << true << false;
    QTest::newRow("error line only") << noBytes << QByteArray("qpdf: a.pdf: invalid password\n")
                                     << false << "qpdf: a.pdf: invalid password\n"
                                     << "qpdf: a.pdf: invalid password" << true << false;
    // Only the first line of each stream counts: "second" and "warning two" are dropped.
    QTest::newRow("first lines only")
        << QByteArray("7\nsecond\n") << QByteArray("warning one\nwarning two\n") << false
        << "7\nwarning one\n"
        << "7" << false << false;
    // Without line ends the two streams run together as "7warning", which is no page count, so the
    // file counts as protected.
    QTest::newRow("no line ends") << QByteArray("7") << QByteArray("warning") << false << "7warning"
                                  << "7warning" << true << false;
    // Zero is still a page count, so the file is not protected.
    QTest::newRow("zero pages") << QByteArray("0\n") << noBytes << false << "0\n"
                                << "0" << false << false;
    QTest::newRow("non-ASCII error line")
        << noBytes
        << QByteArray("qpdf: \xc3\x9c"
                      "ber.pdf: not found\n")
        << false << QStringLiteral("qpdf: Über.pdf: not found\n")
        << QStringLiteral("qpdf: Über.pdf: not found") << true << false;
    // Invalid UTF-8 drops standard output's part and writes a diagnostic; only the error line
    // remains.
    QTest::newRow("invalid UTF-8 on standard output")
        << QByteArray("\xff\xfe"
                      "7\n")
        << QByteArray("reason\n") << false << "reason\n"
        << "reason" << true << true;
    // A UTF-8 sequence cut off at the end makes the line invalid just the same.
    QTest::newRow("cut UTF-8 sequence on standard output")
        << QByteArray("7\xc3") << noBytes << false << ""
        << "" << true << true;
    // The bad first line is dropped and "12" on the second line is not used in its place.
    QTest::newRow("only the first output line is dropped")
        << QByteArray("\xff\n12\n") << noBytes << false << ""
        << "" << true << true;
    // Invalid UTF-8 on standard error is left out of the text silently, without a diagnostic, and
    // the count still reads 7.
    QTest::newRow("invalid UTF-8 on standard error")
        << QByteArray("7\n") << QByteArray("qpdf: \xe9t\xe9.pdf: not found\n") << false << "7\n"
        << "7" << false << false;
    // More than a pipe holds, written before the first output line.
    QTest::newRow("large standard error first")
        << QByteArray("7\n") << manyLines("warning ", linesBeyondPipeCapacity) << true
        << "7\nwarning 0\n"
        << "7" << false << false;
    // Standard output goes on far beyond a pipe's capacity before the error line is written; a
    // tool blocked on a full pipe would never write that line, so reading must keep draining
    // standard output.
    QTest::newRow("large standard output before standard error")
        << QByteArray("7\n") + manyLines("detail ", linesBeyondPipeCapacity)
        << QByteArray("reason\n") << false << "7\nreason\n"
        << "7" << false << false;
}

// One capture spans all three runs; in a diagnostic row each run writes one line, three in all.
void PdfToolFakeTest::queryReadsFirstLineOfEachStream()
{
    QFETCH(QByteArray, standardOutput);
    QFETCH(QByteArray, standardError);
    QFETCH(bool, errorFirst);
    QFETCH(QString, text);
    QFETCH(QString, pageCount);
    QFETCH(bool, protectedFile);
    QFETCH(bool, diagnostic);

    m_fake->setStdout(standardOutput);
    m_fake->setStderr(standardError);
    m_fake->setStderrFirst(errorFirst);

    // The query itself and the two operations built on it each read the answer once.
    StandardOutputCapture capture(path("stdout.txt"));
    const QueryResult result = m_tool.pageCountQuery(path("file.pdf"));
    const QString countText = m_tool.getPageCount(path("file.pdf"));
    const bool isProtected = m_tool.isEncryption(path("file.pdf"));
    const QByteArray written = capture.finish();

    QVERIFY(result.started);
    QCOMPARE(result.text, text);
    // Whatever it said, the tool ended by itself within its memory.
    QCOMPARE(int(result.limitHit), int(QueryLimitHit::None));
    QCOMPARE(PdfTool::pageCountText(result.text), pageCount);
    QCOMPARE(countText, pageCount);
    QCOMPARE(isProtected, protectedFile);
    const QByteArrayList lines = written.split('\n');
    if (diagnostic) {
        // Three newlines, one diagnostic per run; split leaves an empty fourth element after the
        // last newline, hence mid(0, 3).
        QCOMPARE(written.count('\n'), 3);
        for (const QByteArray& line : lines.mid(0, 3)) {
            QVERIFY2(line.startsWith(diagnosticStart.toUtf8()), line.constData());
            QVERIFY(line.size() > diagnosticStart.size());
        }
    } else {
        // Rows without a diagnostic write nothing at all to standard output.
        QCOMPARE(written, QByteArray());
    }
}

// A job run through process answers with an empty string although the fake wrote to both streams,
// while a page-count query answers with the first line of each stream.
void PdfToolFakeTest::processAnswersOnlyForQueries()
{
    m_fake->setStdout("5\n");
    m_fake->setStderr("note\n");
    m_fake->setOutput("%PDF-1.4 output");
    const QString output = path("out.pdf");

    QCOMPARE(m_tool.process(splitArguments(m_tool.toolPath(), path("in.pdf"), output, "1-z")),
             QString());
    QVERIFY(QFileInfo(output).size() > 0);
    QCOMPARE(m_tool.process(pageCountArguments(m_tool.toolPath(), path("in.pdf"))),
             QStringLiteral("5\nnote\n"));
}

// Rows set the fake's exit status, crash, output file, standard error and any file already at the
// output path, then give the expected result and what must be on disk afterwards.
void PdfToolFakeTest::jobResult_data()
{
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<bool>("crash");
    // A null array: the tool writes no output file.
    QTest::addColumn<QByteArray>("outputContent");
    QTest::addColumn<QByteArray>("standardError");
    // A null array: nothing stands at the output path before the run.
    QTest::addColumn<QByteArray>("earlierFile");
    QTest::addColumn<bool>("succeeded");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("firstError");
    // A null array: no file may be left at the output path.
    QTest::addColumn<QByteArray>("fileAfterRun");

    const QByteArray none;
    const QByteArray pdf("%PDF-1.4 joined pages");
    QTest::newRow("exit 0 with output")
        << 0 << false << pdf << none << none << true << 0 << "" << pdf;
    // Exit status 3 counts as success and keeps the output; the WARNING line does not become
    // firstError.
    QTest::newRow("exit 3 with output and warning")
        << 3 << false << pdf << QByteArray("WARNING: a.pdf: file is damaged\n") << none << true << 3
        << "" << pdf;
    // The WARNING lines about a.pdf are passed over and the CR LF ending is trimmed, so firstError
    // is the line about b.pdf.
    QTest::newRow("exit 2 after warnings about another file")
        << 2 << false << none
        << QByteArray("WARNING: a.pdf: file is damaged\r\nWARNING: a.pdf: xref not found\r\n"
                      "qpdf: b.pdf (object 3 0): Loop detected in /Pages structure\r\n")
        << none << false << 2 << "qpdf: b.pdf (object 3 0): Loop detected in /Pages structure"
        << none;
    // With only warnings, firstError falls back to a text naming the exit status.
    QTest::newRow("exit 2 with warnings only")
        << 2 << false << none << QByteArray("WARNING: a.pdf: file is damaged\n") << none << false
        << 2 << "the PDF tool ended with exit status 2" << none;
    // An empty output file fails the job even with exit 0, and the empty file is removed.
    QTest::newRow("exit 0 with empty output") << 0 << false << QByteArray("") << none << none
                                              << false << 0 << "the output file is empty" << none;
    QTest::newRow("exit 0 without output") << 0 << false << none << none << none << false << 0
                                           << "the PDF tool wrote no output file" << none;
    // A partial output file after a failure is removed.
    QTest::newRow("exit 2 after partial output")
        << 2 << false << QByteArray("%PDF-1.4 half")
        << QByteArray("qpdf: b.pdf: invalid password\n") << none << false << 2
        << "qpdf: b.pdf: invalid password" << none;
    QTest::newRow("exit 2 without a word") << 2 << false << none << none << none << false << 2
                                           << "the PDF tool ended with exit status 2" << none;
    // The leading blank line is skipped and only the first real line is taken, not the help lines
    // after it.
    QTest::newRow("blank line before the error")
        << 2 << false << none << QByteArray("\nqpdf: error in numeric range\n\nFor help:\n") << none
        << false << 2 << "qpdf: error in numeric range" << none;
    // A crash fails the job with exit code -1 and removes its output, even though the fake wrote
    // one.
    QTest::newRow("crash after output") << 0 << true << pdf << none << none << false << -1
                                        << "the PDF tool stopped abnormally" << none;
    // When the tool writes nothing, a failure leaves the file that stood there before.
    QTest::newRow("failure keeps an earlier file")
        << 2 << false << none << none << QByteArray("earlier") << false << 2
        << "the PDF tool ended with exit status 2" << QByteArray("earlier");
    // Here the tool's empty output replaces the earlier file and stays as an empty file, whereas
    // without an earlier file the empty output is removed.
    QTest::newRow("empty output over an earlier file")
        << 0 << false << QByteArray("") << none << QByteArray("earlier") << false << 0
        << "the output file is empty" << QByteArray("");
    // Lower-case "warning" lines, unlike the WARNING: lines above, are taken as an error line:
    // firstError names the first one although the job succeeds.
    QTest::newRow("large streams")
        << 0 << false << pdf << manyLines("warning ", linesBeyondPipeCapacity) << none << true << 0
        << "warning 0" << pdf;
}

void PdfToolFakeTest::jobResult()
{
    QFETCH(int, exitStatus);
    QFETCH(bool, crash);
    QFETCH(QByteArray, outputContent);
    QFETCH(QByteArray, standardError);
    QFETCH(QByteArray, earlierFile);
    QFETCH(bool, succeeded);
    QFETCH(int, exitCode);
    QFETCH(QString, firstError);
    QFETCH(QByteArray, fileAfterRun);

    const QString output = path("out.pdf");
    // A null array means no earlier file; the QFile closes and flushes at the end of this block,
    // before the run.
    if (!earlierFile.isNull()) {
        QFile earlier(output);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write(earlierFile);
    }
    m_fake->setExitStatus(exitStatus);
    m_fake->setCrash(crash);
    if (!outputContent.isNull())
        m_fake->setOutput(outputContent);
    m_fake->setStderr(standardError);
    // Large error output comes with large standard output, so both pipes must be emptied.
    const bool largeOutput = standardError.size() > 100000;
    m_fake->setStdout(manyLines("progress ", largeOutput ? linesBeyondPipeCapacity : 1));

    const JobResult result =
        m_tool.mergePDF({{path("a.pdf"), "1-z"}, {path("b.pdf"), "2"}}, output);
    QVERIFY(result.started);
    QCOMPARE(result.succeeded, succeeded);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.firstError, firstError);
    // The whole stream stays at hand for the details of a message; a long one is cut.
    if (largeOutput) {
        // The kept text is less than a quarter of the stream yet starts with its first line and
        // ends with its last, so the middle is what is cut.
        QVERIFY(result.errorOutput.size() < standardError.size() / 4);
        QVERIFY(result.errorOutput.startsWith(QStringLiteral("warning 0\n")));
        QVERIFY(result.errorOutput.endsWith(
            QStringLiteral("warning %1\n").arg(linesBeyondPipeCapacity - 1)));
    } else {
        QCOMPARE(result.errorOutput, QString::fromUtf8(standardError));
    }
    // The output path must exist exactly when fileAfterRun is not null, and then hold exactly its
    // bytes.
    QCOMPARE(QFileInfo::exists(output), !fileAfterRun.isNull());
    if (!fileAfterRun.isNull()) {
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), fileAfterRun);
    }
}

// A symbolic link at the output path stood there before the run, whether or not it leads
// to a file; a failed run takes it away in no case. A tool that writes through a link
// that leads nowhere creates the file it names.
void PdfToolFakeTest::failedRunKeepsALinkAtTheOutputPath_data()
{
    // Whether the link's target file exists, and whether the failing tool writes partial output
    // through the link.
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("writesPartialOutput");
    QTest::newRow("dangling link, partial output") << false << true;
    QTest::newRow("dangling link, no output") << false << false;
    QTest::newRow("link to a file, partial output") << true << true;
}

void PdfToolFakeTest::failedRunKeepsALinkAtTheOutputPath()
{
    QFETCH(bool, targetExists);
    QFETCH(bool, writesPartialOutput);
    const QString target = path("target.pdf");
    if (targetExists) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4 earlier");
    }
    const QString output = path("out.pdf");
    // QFile::link(target, output) makes output a symbolic link to target, which need not exist.
    QVERIFY(QFile::link(target, output));
    m_fake->setExitStatus(2);
    if (writesPartialOutput)
        m_fake->setOutput("%PDF-1.4 half");

    const JobResult result = m_tool.splitPDF(path("in.pdf"), output, "1-z");
    QVERIFY(result.started);
    QVERIFY(!result.succeeded);
    const QFileInfo link(output);
    // After the failed run the link itself still stands and leads to the same target; QFileInfo
    // reports a link even when it leads nowhere.
    QVERIFY(link.isSymLink());
    QCOMPARE(link.symLinkTarget(), target);
}

void PdfToolFakeTest::toolThatCannotStart_data()
{
    QTest::addColumn<QString>("toolName");
    QTest::newRow("missing") << "plugins/qpdf";
    QTest::newRow("not executable") << "not-executable";
    QTest::newRow("a folder") << "folder";
}

// Covers a missing path, a script lacking the execute permission (QFile creates it without one)
// and a folder; none of them starts, and every call below must report that rather than hang or
// invent an answer.
void PdfToolFakeTest::toolThatCannotStart()
{
    QFETCH(QString, toolName);
    QFile notExecutable(path("not-executable"));
    QVERIFY(notExecutable.open(QIODevice::WriteOnly));
    notExecutable.write("#!/bin/sh\necho 12\n");
    notExecutable.close();
    QVERIFY(QDir(m_dir->path()).mkdir("folder"));

    const PdfTool tool(path(toolName));
    const QueryResult query = tool.pageCountQuery(path("a.pdf"));
    QVERIFY(!query.started);
    QVERIFY(!query.startError.isEmpty());
    QCOMPARE(query.text, QString());
    // When the tool cannot start, isEncryption answers true, so a file that cannot be checked is
    // treated as protected.
    QVERIFY(tool.isEncryption(path("a.pdf")));
    QCOMPARE(tool.getPageCount(path("a.pdf")), QString());
    QCOMPARE(tool.process(pageCountArguments(tool.toolPath(), path("a.pdf"))), QString());

    const QString output = path("out.pdf");
    const JobResult job = tool.splitPDF(path("a.pdf"), output, "1-z");
    QVERIFY(!job.started);
    QVERIFY(!job.succeeded);
    QVERIFY(!job.firstError.isEmpty());
    QCOMPARE(tool.process(splitArguments(tool.toolPath(), path("a.pdf"), output, "1")), QString());
    // The failed start creates no output file.
    QVERIFY(!QFileInfo::exists(output));
}

void PdfToolFakeTest::bareToolNameIsLookedUpOnTheSearchPath()
{
    // The start-up settings fall back to the bare name "qpdf" when they found no tool;
    // such a name is looked up on the search path, as a shell would.
    const QFileInfo fakeTool(FakeToolControl::path());
    const QByteArray savedSearchPath = qgetenv("PATH");
    // The fake's folder goes first on the search path, so its bare file name finds it.
    qputenv("PATH", QFile::encodeName(fakeTool.absolutePath()) + ':' + savedSearchPath);
    m_fake->setStdout("9\n");
    const QString found = PdfTool(fakeTool.fileName()).getPageCount(path("a.pdf"));
    // A bare name absent from the search path does not start and reports a start error.
    const QueryResult missing = PdfTool("quirevane-no-such-tool").pageCountQuery(path("a.pdf"));
    // The old search path is put back before any check, since a failing QCOMPARE returns at once
    // and would leave it changed for later cases.
    qputenv("PATH", savedSearchPath);

    QCOMPARE(found, QStringLiteral("9"));
    QVERIFY(!missing.started);
    QVERIFY(!missing.startError.isEmpty());
}

void PdfToolFakeTest::splitPagesRunWorksInItsFolder_data()
{
    QTest::addColumn<bool>("relativeTool");
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<bool>("succeeded");
    QTest::newRow("tool by absolute path") << false << 0 << true;
    // Named from the caller's folder: found although the run starts elsewhere.
    QTest::newRow("tool by relative path") << true << 0 << true;
    QTest::newRow("success with warnings") << false << 3 << true;
    QTest::newRow("failure") << false << 2 << false;
}

// The run starts in its folder and writes its files there by relative names; the source
// and the tool are still found from the caller's folder.
void PdfToolFakeTest::splitPagesRunWorksInItsFolder()
{
    QFETCH(bool, relativeTool);
    QFETCH(int, exitStatus);
    QFETCH(bool, succeeded);
    // The folder name holds "%d"; the logged command below names no folder, so the folder name
    // never becomes part of the output pattern.
    const QString folder = path("work %d");
    QVERIFY(QDir().mkpath(folder));
    // The fake reports three pages, so groups of two give pages-1-2.pdf and pages-3-3.pdf.
    m_fake->setSplitPageCount(3);
    m_fake->setExitStatus(exitStatus);
    // The leading blank line must be skipped: firstError is "qpdf: first line" in every row,
    // success or failure.
    m_fake->setStderr("\nqpdf: first line\nsecond\n");
    const QString toolPath = relativeTool
                                 ? QDir::current().relativeFilePath(FakeToolControl::path())
                                 : FakeToolControl::path();
    // A relative tool path with a "/" is taken as a path, not looked up on the search path.
    QVERIFY(!relativeTool || (toolPath.contains('/') && QFileInfo(toolPath).isRelative()));
    // Relative too, yet the logged command carries the absolute paths of the tool and the source,
    // both resolved from the caller's folder before the run starts in its folder.
    const QString relativeSource = QDir::current().relativeFilePath(path("in.pdf"));
    int calls = 0;

    const JobResult result = PdfTool(toolPath).splitPagesRun(
        relativeSource, 2, folder, [&calls] { ++calls; }, 5);

    QVERIFY(result.started);
    QCOMPARE(result.succeeded, succeeded);
    QCOMPARE(result.exitCode, exitStatus);
    QCOMPARE(result.firstError, QStringLiteral("qpdf: first line"));
    QCOMPARE(m_fake->loggedRuns(),
             (QList<QStringList>{{FakeToolControl::path(), path("in.pdf"), "--split-pages=2",
                                  splitPagesOutputPattern()}}));
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
             (QStringList{"pages-1-2.pdf", "pages-3-3.pdf"}));
}

void PdfToolFakeTest::startFailureTextNamesPathAndRemedy()
{
    const QString toolPath = QStringLiteral("/opt/some where/plugins/qpdf");
    const QString text = toolStartFailureText(toolPath);
    QVERIFY(text.contains("PDF tool could not be started"));
    QVERIFY(text.contains(toolPath));
    QVERIFY(text.contains("sudo apt install qpdf"));
}

void PdfToolFakeTest::hungQueryIsEndedAtTheLimit_data()
{
    QTest::addColumn<bool>("floodErrors");
    QTest::addColumn<QString>("text");
    QTest::newRow("silent") << false << QStringLiteral("5\n");
    // The fake tool's flood lines are 64 bytes long, dots filling them up.
    const QString floodLine =
        QStringLiteral("fake_qpdf: flooding line, written without a pause").leftJustified(63, '.');
    // floodLine is padded with dots to 63 characters; with its newline it makes one 64-byte flood
    // line. Only the first error line enters the text, however long the flood runs.
    QTest::newRow("writing warnings without a pause") << true << "5\n" + floodLine + "\n";
}

void PdfToolFakeTest::hungQueryIsEndedAtTheLimit()
{
    QFETCH(bool, floodErrors);
    QFETCH(QString, text);
    // The tool answers and then never ends, silent or busy; without the limit the run
    // would outlast the test's time-out.
    m_fake->setStdout("5\n");
    if (floodErrors)
        m_fake->setStderrFlood(-1);
    else
        m_fake->setSleepMs(3600 * 1000);
    PdfTool tool(FakeToolControl::path());
    // A 300 ms limit ends both kinds of hang.
    tool.setQueryHangLimitMs(300);

    const QueryResult result = tool.pageCountQuery(path("a.pdf"));
    QVERIFY(result.started);
    QVERIFY(!result.outputOverflowed);
    QCOMPARE(result.text, text);
    // The run is reported as ended by the time limit, with the answer it gave before still in the
    // text.
    QCOMPARE(int(result.limitHit), int(QueryLimitHit::Time));
}

// An answer larger than the limit is no answer: the output part is left out (the file
// counts as unreadable) and the diagnostic line says why.
void PdfToolFakeTest::queryWithOutputBeyondItsLimitFails_data()
{
    // With standard output "12\n" (3 bytes) and a 4096-byte limit, 4093 flood bytes make exactly
    // 4096 and pass; 4094 make 4097, one byte over.
    QTest::addColumn<qint64>("floodBytes");
    QTest::addColumn<bool>("overflowed");
    QTest::newRow("up to the limit") << qint64(4096 - 3) << false;
    QTest::newRow("one byte over") << qint64(4096 - 2) << true;
    QTest::newRow("10 MB") << qint64(10) * 1024 * 1024 << true;
}

void PdfToolFakeTest::queryWithOutputBeyondItsLimitFails()
{
    QFETCH(qint64, floodBytes);
    QFETCH(bool, overflowed);
    m_fake->setStdout("12\n");
    m_fake->setStdoutFlood(floodBytes);
    m_fake->setStderr("note\n");
    PdfTool tool(FakeToolControl::path());
    ToolOutputLimits limits;
    limits.outputBytes = 4096;
    tool.setOutputLimits(limits);

    // Declared outside the block so that the capture ends, giving standard output back, before the
    // checks read its file.
    QueryResult result;
    {
        StandardOutputCapture capture(path("stdout.txt"));
        result = tool.pageCountQuery(path("a.pdf"));
    }
    QCOMPARE(result.outputOverflowed, overflowed);
    // On overflow the output part is dropped and only standard error's "note" line remains, which
    // isPageCount rejects.
    QCOMPARE(result.text, overflowed ? QStringLiteral("note\n") : QStringLiteral("12\nnote\n"));
    QCOMPARE(PdfTool::isPageCount(PdfTool::pageCountText(result.text)), !overflowed);
    QFile diagnostics(path("stdout.txt"));
    QVERIFY(diagnostics.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(diagnostics.readAll()),
             overflowed ? diagnosticStart + "the output is larger than 4096 bytes\n" : QString());
}

// A query whose whole answer is read: an answer beyond the limit fails, whether the tool
// ends after it or would write forever (no time limit is set: the output limit alone
// must end the run).
void PdfToolFakeTest::boundedQueryFailsBeyondItsOutputLimit_data()
{
    // Here the limit covers the flood alone: 4096 bytes pass, 4097 fail, and -1 floods without
    // end, which the output limit alone must stop.
    QTest::addColumn<qint64>("floodBytes");
    QTest::addColumn<bool>("succeeded");
    QTest::newRow("up to the limit") << qint64(4096) << true;
    QTest::newRow("one byte over, then ends") << qint64(4097) << false;
    QTest::newRow("without end") << qint64(-1) << false;
}

void PdfToolFakeTest::boundedQueryFailsBeyondItsOutputLimit()
{
    QFETCH(qint64, floodBytes);
    QFETCH(bool, succeeded);
    m_fake->setStdoutFlood(floodBytes);
    QueryLimits limits;
    limits.outputLimitBytes = 4096;

    const CapturedOutput answer = m_tool.boundedQuery(
        ToolCommand{pageCountArguments(m_tool.toolPath(), path("a.pdf")), QByteArray(), QString()},
        limits);
    QCOMPARE(answer.succeeded, succeeded);
    // A failed answer keeps no bytes at all, not the first 4096.
    QCOMPARE(answer.output.size(), succeeded ? int(floodBytes) : 0);
    QCOMPARE(answer.error,
             succeeded ? QString() : QStringLiteral("the PDF tool's answer is too long"));
}

// Warnings without a pause, then the fatal error: the job names the error, and its error
// output keeps the beginning and the end, the error included.
void PdfToolFakeTest::jobFloodingItsErrorStreamNamesTheFatalError_data()
{
    // 640 bytes are ten 64-byte flood lines; the other two rows run past what the error output
    // keeps, so a "[...]" marks the cut.
    QTest::addColumn<qint64>("floodBytes");
    QTest::addColumn<bool>("cut");
    QTest::newRow("a few warnings") << qint64(640) << false;
    QTest::newRow("just beyond the kept head") << qint64(65 * 1024) << true;
    QTest::newRow("100 MB of warnings") << qint64(100) * 1024 * 1024 << true;
}

void PdfToolFakeTest::jobFloodingItsErrorStreamNamesTheFatalError()
{
    QFETCH(qint64, floodBytes);
    QFETCH(bool, cut);
    const QString fatal = QStringLiteral("qpdf: b.pdf: invalid password");
    m_fake->setStderrFlood(floodBytes);
    m_fake->setStderr(fatal.toUtf8() + "\n");
    m_fake->setExitStatus(2);

    const JobResult result = m_tool.splitPDF(path("in.pdf"), path("out.pdf"), "1-z");
    QVERIFY(result.started);
    QVERIFY(!result.succeeded);
    QCOMPARE(result.exitCode, 2);
    // Even after 100 MB of flood lines, firstError is the fatal line written last, so the whole
    // stream is read while only its head and tail are kept.
    QCOMPARE(result.firstError, fatal);
    QVERIFY(result.errorOutput.startsWith("fake_qpdf: flooding line"));
    QVERIFY(result.errorOutput.endsWith(fatal + "\n"));
    QCOMPARE(result.errorOutput.contains("[...]"), cut);
    QVERIFY(result.errorOutput.size() < 64 * 1024);
}

namespace {
// Global because a Qt message handler is a plain function pointer and cannot capture state.
QStringList collectedWarnings;
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Debug and info messages are ignored; every warning, critical or fatal message is kept.
    if (type != QtDebugMsg && type != QtInfoMsg)
        collectedWarnings << message;
}
} // namespace

void PdfToolFakeTest::jobOnPlainWorkerThreadWhileQueryRuns()
{
    // Run 1: a slow merge on a plain worker thread; run 2: a query while it works.
    m_fake->setSleepMs(1500, 1);
    m_fake->setOutput("%PDF-1.4 merged", 1);
    m_fake->setStdout("4\n", 2);
    const QString output = path("merged.pdf");

    collectedWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    JobResult job;
    std::thread worker([&] { job = m_tool.mergePDF({{path("a.pdf"), "1-z"}}, output); });
    // Waits, up to 60 s, until the fake has logged the merge, so the query below starts while the
    // merge still sleeps its 1.5 s.
    QTRY_COMPARE_WITH_TIMEOUT(m_fake->loggedRuns().size(), 1, 60000);
    const QString answer = m_tool.getPageCount(path("b.pdf"));
    // Joined before the old handler comes back, so messages from the worker thread are still
    // collected.
    worker.join();
    qInstallMessageHandler(previous);

    QCOMPARE(answer, QStringLiteral("4"));
    QVERIFY2(job.succeeded, qPrintable(job.firstError));
    // Neither thread may print a Qt warning or error.
    QCOMPARE(collectedWarnings, QStringList());
    QCOMPARE(m_fake->loggedRuns().size(), 2);
}

void PdfToolFakeTest::toolRunsAskForHugePages_data()
{
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QString>("seen");
    // Unset, the variable gets the hugetlb tunable alone; other tunables get it appended after a
    // colon; a hugetlb choice already made is left as it was.
    QTest::newRow("not set") << QByteArray() << "glibc.malloc.hugetlb=1";
    QTest::newRow("other tunables") << QByteArray("glibc.malloc.arena_max=2")
                                    << "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1";
    QTest::newRow("the user's choice")
        << QByteArray("glibc.malloc.hugetlb=0") << "glibc.malloc.hugetlb=0";
}

// Every run of the tool, queries and jobs alike, starts with the C library's allocator on
// transparent huge pages; a choice already in the environment is kept.
void PdfToolFakeTest::toolRunsAskForHugePages()
{
#if !defined(__GLIBC__)
    // QSKIP ends the case here when the GNU C library is not in use.
    QSKIP("the tunable belongs to the GNU C library");
#endif
    QFETCH(QByteArray, given);
    QFETCH(QString, seen);
    // A stand-in that answers with the variable it was given.
    const QString tool = m_dir->filePath(QStringLiteral("tell-tunables"));
    QFile script(tool);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script prints the variable, loops over its arguments to leave the last in $last, and
    // writes the variable to that name plus ".seen"; for the merge the last argument is the output
    // path, so merged.pdf.seen records what the job saw.
    script.write("#!/bin/sh\necho \"$GLIBC_TUNABLES\"\nfor last; do :; done\n"
                 "echo \"$GLIBC_TUNABLES\" > \"$last.seen\"\n");
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    const QByteArray before = qgetenv("GLIBC_TUNABLES");
    // An empty row means no variable at all, not an empty one.
    if (given.isEmpty())
        qunsetenv("GLIBC_TUNABLES");
    else
        qputenv("GLIBC_TUNABLES", given);

    const PdfTool pdfTool(tool);
    const QString query =
        pdfTool.queryRun(pageCountArguments(pdfTool.toolPath(), path("a.pdf"))).text;
    const QString output = path("merged.pdf");
    pdfTool.mergePDF({{path("a.pdf"), QStringLiteral("1-z")}}, output);

    // The variable is put back before any check, so a failing check cannot leave it changed.
    if (before.isNull())
        qunsetenv("GLIBC_TUNABLES");
    else
        qputenv("GLIBC_TUNABLES", before);
    // trimmed drops the newline that echo wrote.
    QCOMPARE(query.trimmed(), seen);
    QFile seenByJob(output + QStringLiteral(".seen"));
    QVERIFY(seenByJob.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(seenByJob.readAll()).trimmed(), seen);
}

// Runs the cases under a QCoreApplication, without any GUI.
QTEST_GUILESS_MAIN(PdfToolFakeTest)
#include "tst_pdf_tool_fake.moc"
