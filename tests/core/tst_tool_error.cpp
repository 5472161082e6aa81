// Reading the PDF tool's standard error: which line is the error, and how much of a long
// stream is kept for the details of a message.
#include "pdf/tool_error.h"

#include <QtTest>

namespace {

QByteArray numberedLines(const char* prefix, int first, int count)
{
    QByteArray bytes;
    for (int i = first; i < first + count; ++i)
        bytes += prefix + QByteArray::number(i) + '\n';
    return bytes;
}

} // namespace

class ToolErrorTest : public QObject
{
    Q_OBJECT
private slots:
    void errorLine_data();
    void errorLine();
    void shortOutputIsKeptWhole();
    void longOutputKeepsItsBeginningAndItsEnd_data();
    void longOutputKeepsItsBeginningAndItsEnd();
};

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
    QTest::newRow("blank lines around the error, then usage help")
        << "\n\nqpdf: error in numeric range\n\nFor help:\n  qpdf --help=usage\n"
        << "qpdf: error in numeric range";
    QTest::newRow("the last of two error lines")
        << "qpdf: first complaint\nWARNING: x.pdf: damaged\nqpdf: the fatal error\n"
        << "qpdf: the fatal error";
    QTest::newRow("CRLF line ends")
        << "WARNING: a.pdf: file is damaged\r\nqpdf: b.pdf: not a PDF file\r\n"
        << "qpdf: b.pdf: not a PDF file";
    QTest::newRow("no error line: the first line that is no warning")
        << "WARNING: a.pdf: damaged\n\n  out of memory \ndetails\n"
        << "out of memory";
    QTest::newRow("a line that only mentions WARNING is not a warning")
        << "the word WARNING: inside\n"
        << "the word WARNING: inside";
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
    ToolErrorOutput output;
    // Delivered in pieces, as a pipe delivers it, split inside a character.
    output.append(stream.left(30));
    output.append(stream.mid(30, 14));
    output.append(stream.mid(44));
    QVERIFY(!output.wasCut());
    QCOMPARE(output.text(), QString::fromUtf8(stream));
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
    const int warnings = 20000;
    const QByteArray fatal = "qpdf: /d/loop.pdf (object 3 0): Loop detected\n";
    const QByteArray stream =
        numberedLines("WARNING: /d/damaged.pdf: problem ", 0, warnings) + fatal;
    ToolErrorOutput output;
    if (pieceBytes == 0)
        output.append(stream);
    for (int at = 0; pieceBytes > 0 && at < stream.size(); at += pieceBytes)
        output.append(stream.mid(at, pieceBytes));

    QVERIFY(output.wasCut());
    const QString text = output.text();
    QVERIFY(text.size() <= ToolErrorOutput::headBytes + ToolErrorOutput::tailBytes + 10);
    QVERIFY(text.startsWith(QStringLiteral("WARNING: /d/damaged.pdf: problem 0\n")));
    QVERIFY(text.endsWith(QString::fromUtf8(fatal)));
    QCOMPARE(toolErrorLine(text), QString::fromUtf8(fatal).trimmed());
    // Whole lines on both sides of the gap, which is marked.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const int gap = int(lines.indexOf(QStringLiteral("[...]")));
    QVERIFY(gap > 0);
    const QRegularExpression wholeWarning(
        QStringLiteral("^WARNING: /d/damaged.pdf: problem \\d+$"));
    for (int i = 0; i < lines.size() - 1; ++i) {
        if (i != gap)
            QVERIFY2(wholeWarning.match(lines.at(i)).hasMatch(), qPrintable(lines.at(i)));
    }
    // Nothing in between is repeated or out of order.
    const int lastBeforeGap = lines.at(gap - 1).section(QLatin1Char(' '), -1).toInt();
    const int firstAfterGap = lines.at(gap + 1).section(QLatin1Char(' '), -1).toInt();
    QCOMPARE(lastBeforeGap, gap - 1);
    QCOMPARE(firstAfterGap + (lines.size() - 2 - (gap + 1)), warnings - 1);
    QVERIFY(firstAfterGap > lastBeforeGap + 1);
}

QTEST_GUILESS_MAIN(ToolErrorTest)
#include "tst_tool_error.moc"
