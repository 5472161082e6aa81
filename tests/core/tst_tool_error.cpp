// Reading the PDF tool's standard error: which line is the error, and how much of a long
// stream is kept for the details of a message (the runner's bound, as the adapter tells it).
#include "pdf/stream_capture.h"
#include "pdf/tool_error.h"
#include "pdf/tool_process.h"

#include <QtTest>

namespace {

// Returns count lines of the form prefix followed by the number and '\n', numbered from first to
// first + count - 1. For example ("p", 3, 2) gives "p3\np4\n", and count 0 gives an empty array.
QByteArray numberedLines(const char* prefix, int first, int count)
{
    QByteArray bytes;
    for (int i = first; i < first + count; ++i)
        bytes += prefix + QByteArray::number(i) + '\n';
    return bytes;
}

// Keeps an error stream as the runner does, within its default limits.
StreamCapture errorCapture()
{
    // A default-constructed ToolOutputLimits supplies the runner's default head and tail sizes, so
    // these tests follow any change to those defaults.
    const ToolOutputLimits limits;
    StreamCapture capture;
    capture.setLimits(limits.errorHeadBytes, limits.errorTailBytes);
    return capture;
}

// What the runner keeps of an error stream that arrives in pieces of pieceBytes (0: in
// one piece).
StreamCapture keptErrorStream(const QByteArray& stream, int pieceBytes)
{
    StreamCapture capture = errorCapture();
    // With pieceBytes 0 the stream is appended once, and the loop below does not run because its
    // condition needs pieceBytes > 0. With 7, a 20-byte stream goes in as 7, 7 and 6 bytes, since
    // mid clips the last piece.
    if (pieceBytes == 0)
        capture.append(stream);
    for (int at = 0; pieceBytes > 0 && at < stream.size(); at += pieceBytes)
        capture.append(stream.mid(at, pieceBytes));
    return capture;
}

// The kept stream as the adapter reports it.
QString errorText(StreamCapture& capture)
{
    // Passes the held bytes, the tail kept beyond them, and whether anything was dropped. The
    // tests below expect a "\n[...]\n" mark in the text exactly when bytes were dropped.
    return toolErrorText(capture.held(), capture.tailBeyondKept(), capture.dropped() > 0);
}

} // namespace

class ToolErrorTest : public QObject
{
    Q_OBJECT
private slots:
    void errorLine_data();
    void errorLine();
    void reasonAboutAFile_data();
    void reasonAboutAFile();
    void shortOutputIsKeptWhole();
    void outputUpToHeadAndTailIsKeptWhole_data();
    void outputUpToHeadAndTailIsKeptWhole();
    void longOutputKeepsItsBeginningAndItsEnd_data();
    void longOutputKeepsItsBeginningAndItsEnd();
};

// toolReasonAbout drops "qpdf: <path>: " when the line names the given file, either as given or in
// its "./" form, and keeps only the reason. For another file only the program prefix goes, and the
// trailing blank is trimmed.
void ToolErrorTest::reasonAboutAFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("reason");
    QTest::newRow("the file's path") << "/in/a.pdf"
                                     << "qpdf: /in/a.pdf: not a PDF file"
                                     << "not a PDF file";
    // The line shows "./-a.pdf", the form the builders give the tool, while the caller still knows
    // the file as "-a.pdf".
    QTest::newRow("the form the tool was given") << "-a.pdf"
                                                 << "qpdf: ./-a.pdf: not a PDF file"
                                                 << "not a PDF file";
    QTest::newRow("as given") << "@a.pdf"
                              << "qpdf: @a.pdf: not a PDF file"
                              << "not a PDF file";
    QTest::newRow("another file") << "/in/a.pdf"
                                  << "qpdf: /in/b.pdf: not a PDF file "
                                  << "/in/b.pdf: not a PDF file";
}

void ToolErrorTest::reasonAboutAFile()
{
    QFETCH(QString, path);
    QFETCH(QString, line);
    QFETCH(QString, reason);
    QCOMPARE(toolReasonAbout(path, line), reason);
}

// Rows show the rule. The last line starting with "qpdf:" wins over warnings and earlier errors.
// Failing that, the first non-blank line not starting with "WARNING:" is taken. Results are
// trimmed, with CR removed, and warnings or blanks alone give an empty string.
void ToolErrorTest::errorLine_data()
{
    QTest::addColumn<QString>("stream");
    QTest::addColumn<QString>("line");

    // What the tool writes when a merge of a damaged and a broken file fails.
    QTest::newRow("warnings, then the error")
        << "WARNING: /d/other.pdf: file is damaged\n"
           "WARNING: /d/other.pdf (offset 924): xref not found\n"
           "WARNING: /d/other.pdf: Attempting to reconstruct cross-reference table\n"
           "qpdf: /d/loop.pdf (object 3 0): Loop detected in /Pages structure (getAllPages)\n"
        << "qpdf: /d/loop.pdf (object 3 0): Loop detected in /Pages structure (getAllPages)";
    QTest::newRow("an error without warnings") << "qpdf: /d/locked.pdf: invalid password\n"
                                               << "qpdf: /d/locked.pdf: invalid password";
    // Exit status 3: the run succeeded; there is no error to tell.
    QTest::newRow("only a warning") << "WARNING: a.pdf: file is damaged\n"
                                    << "";
    QTest::newRow("only warnings, without the last line feed")
        << "WARNING: a.pdf: file is damaged\nWARNING: a.pdf: xref not found"
        << "";
    // "  qpdf --help=usage" starts with the program name but has no colon after it, so it is not
    // taken as the error.
    QTest::newRow("blank lines around the error, then usage help")
        << "\n\nqpdf: error in numeric range\n\nFor help:\n  qpdf --help=usage\n"
        << "qpdf: error in numeric range";
    // The earlier "qpdf:" line loses to the later one, even with a warning between them.
    QTest::newRow("the last of two error lines")
        << "qpdf: first complaint\nWARNING: x.pdf: damaged\nqpdf: the fatal error\n"
        << "qpdf: the fatal error";
    QTest::newRow("CRLF line ends")
        << "WARNING: a.pdf: file is damaged\r\nqpdf: b.pdf: not a PDF file\r\n"
        << "qpdf: b.pdf: not a PDF file";
    QTest::newRow("no error line: the first line that is no warning")
        << "WARNING: a.pdf: damaged\n\n  out of memory \ndetails\n"
        << "out of memory";
    // Only a line that begins with "WARNING:" counts as a warning.
    QTest::newRow("a line that only mentions WARNING is not a warning")
        << "the word WARNING: inside\n"
        << "the word WARNING: inside";
    // The bare "qpdf:" line is the expected result, not the line that follows it.
    QTest::newRow("the program name alone is not the error") << "qpdf:\nreal reason\n"
                                                             << "qpdf:";
    QTest::newRow("blank lines only") << "\n \r\n\t\n"
                                      << "";
    QTest::newRow("an empty stream") << ""
                                     << "";
}

void ToolErrorTest::errorLine()
{
    QFETCH(QString, stream);
    QFETCH(QString, line);
    QCOMPARE(toolErrorLine(stream), line);
}

void ToolErrorTest::shortOutputIsKeptWhole()
{
    const QByteArray stream = "WARNING: a.pdf: damaged\r\nqpdf: b.pdf: Loop detected \xc3\xa4\n";
    // Delivered in pieces, as a pipe delivers it, split inside a character.
    StreamCapture capture = errorCapture();
    // The three pieces are 30, 14 and 11 bytes long; the last takes the rest of the 55-byte
    // stream.
    capture.append(stream.left(30));
    capture.append(stream.mid(30, 14));
    capture.append(stream.mid(44));
    // A stream this short stays within both limits, so nothing is dropped and the text must equal
    // the whole stream.
    QCOMPARE(capture.dropped(), qint64(0));
    QCOMPARE(errorText(capture), QString::fromUtf8(stream));
}

// The head and the tail overlap until the stream outgrows both: no byte is told twice,
// none is left out, and the first byte more is marked as a gap.
void ToolErrorTest::outputUpToHeadAndTailIsKeptWhole_data()
{
    // The rows sit at the boundaries. Up to head plus tail bytes nothing is dropped; one byte more
    // makes a cut.
    const ToolOutputLimits limits;
    QTest::addColumn<int>("streamBytes");
    QTest::addColumn<bool>("cut");
    QTest::newRow("shorter than the tail") << limits.errorTailBytes - 1 << false;
    QTest::newRow("longer than the head") << limits.errorHeadBytes + 1 << false;
    QTest::newRow("head and tail meet") << limits.errorHeadBytes + limits.errorTailBytes << false;
    QTest::newRow("one byte between") << limits.errorHeadBytes + limits.errorTailBytes + 1 << true;
}

void ToolErrorTest::outputUpToHeadAndTailIsKeptWhole()
{
    QFETCH(int, streamBytes);
    QFETCH(bool, cut);
    // Every generated line is over 20 bytes long, so streamBytes / 20 + 1 lines always give at
    // least streamBytes bytes. For example, 100 needs 6 lines, about 160 bytes.
    const QByteArray lines = numberedLines("WARNING: a.pdf: problem ", 0, streamBytes / 20 + 1);
    // right() takes the last streamBytes bytes, so the stream may begin in the middle of a line;
    // the checks compare bytes, not lines.
    const QByteArray stream = lines.right(streamBytes);
    StreamCapture capture = keptErrorStream(stream, 4096);

    QCOMPARE(capture.dropped() > 0, cut);
    const QString text = errorText(capture);
    if (cut) {
        QVERIFY(text.contains(QStringLiteral("\n[...]\n")));
        // When cut, the text must still end with the stream's last 100 bytes, so the tail reaches
        // the reader unharmed.
        QVERIFY(text.endsWith(QString::fromLatin1(stream.right(100))));
    } else {
        // fromLatin1 is enough here because the generated lines are plain ASCII.
        QCOMPARE(text, QString::fromLatin1(stream));
    }
}

void ToolErrorTest::longOutputKeepsItsBeginningAndItsEnd_data()
{
    QTest::addColumn<int>("pieceBytes");
    QTest::newRow("in one piece") << 0;
    QTest::newRow("in pieces of 4096 bytes") << 4096;
    QTest::newRow("in pieces of 7 bytes") << 7;
}

void ToolErrorTest::longOutputKeepsItsBeginningAndItsEnd()
{
    QFETCH(int, pieceBytes);
    // 20000 lines of 34 to 39 bytes make 768,910 bytes before the fatal line. The check below
    // asserts that this is cut rather than assuming it.
    const int warnings = 20000;
    const QByteArray fatal = "qpdf: /d/loop.pdf (object 3 0): Loop detected\n";
    const QByteArray stream =
        numberedLines("WARNING: /d/damaged.pdf: problem ", 0, warnings) + fatal;
    StreamCapture capture = keptErrorStream(stream, pieceBytes);

    QVERIFY(capture.dropped() > 0);
    const QString text = errorText(capture);
    const ToolOutputLimits limits;
    // The 10 extra characters leave room for the gap mark placed between head and tail.
    QVERIFY(text.size() <= limits.errorHeadBytes + limits.errorTailBytes + 10);
    QVERIFY(text.startsWith(QStringLiteral("WARNING: /d/damaged.pdf: problem 0\n")));
    QVERIFY(text.endsWith(QString::fromUtf8(fatal)));
    // The fatal line must survive in the kept tail so that toolErrorLine still finds it in the
    // reported text; trimmed() drops its line feed.
    QCOMPARE(toolErrorLine(text), QString::fromUtf8(fatal).trimmed());
    // Whole lines on both sides of the gap, which is marked.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A gap above 0 means the head kept at least one whole warning before the mark.
    const int gap = int(lines.indexOf(QStringLiteral("[...]")));
    QVERIFY(gap > 0);
    const QRegularExpression wholeWarning(
        QStringLiteral("^WARNING: /d/damaged.pdf: problem \\d+$"));
    // The loop stops before the last line, the fatal one. Every other line except the mark must be
    // a complete warning, which shows that head and tail were both cut at line ends.
    for (int i = 0; i < lines.size() - 1; ++i) {
        if (i != gap)
            QVERIFY2(wholeWarning.match(lines.at(i)).hasMatch(), qPrintable(lines.at(i)));
    }
    // Nothing in between is repeated or out of order.
    const int lastBeforeGap = lines.at(gap - 1).section(QLatin1Char(' '), -1).toInt();
    const int firstAfterGap = lines.at(gap + 1).section(QLatin1Char(' '), -1).toInt();
    // Head lines are numbered 0 to gap - 1 in order, so the last one before the mark must carry
    // gap - 1.
    QCOMPARE(lastBeforeGap, gap - 1);
    // The tail holds lines.size() - 2 - gap warnings, which must run from firstAfterGap up to
    // 19999. For example, a tail starting at 19900 must hold exactly 100 warnings.
    QCOMPARE(firstAfterGap + (lines.size() - 2 - (gap + 1)), warnings - 1);
    // At least one warning was really left out between head and tail.
    QVERIFY(firstAfterGap > lastBeforeGap + 1);
}

QTEST_GUILESS_MAIN(ToolErrorTest)
#include "tst_tool_error.moc"
