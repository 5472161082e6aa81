/*
 * Tests object_text::toJson, which turns the tool's text of one PDF object into the tool's JSON
 * form while keeping string bytes exactly. Each _data slot feeds rows to the test slot of the same
 * name, and QFETCH reads the current row. One table pairs texts with the expected JSON bytes, and
 * the other pairs texts with the ending of the reason given when a text is refused. A third
 * argument names dictionary keys to leave out. The round-trip test writes a fixture file, has the
 * real tool show object 4, feeds the converted value back through the tool's JSON update, and
 * expects the tool to show the same text again.
 */
#include "pdf/object_text.h"

#include "support/fixture_pdf.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// The tool's text form of an object turned into its JSON form: every string by its
// exact bytes, and what the JSON form cannot hold refused with a reason.
class ObjectTextTest : public QObject
{
    Q_OBJECT

private slots:
    void valuesInTheToolsJsonForm_data();
    void valuesInTheToolsJsonForm();
    void textsTheJsonCannotHoldAreRefused_data();
    void textsTheJsonCannotHoldAreRefused();
    void leftOutMembersAreNotWritten();
    void toolReadsTheValueBackUnchanged_data();
    void toolReadsTheValueBackUnchanged();
};

void ObjectTextTest::valuesInTheToolsJsonForm_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("json");
    // Dictionary keys keep their written order. A reference such as 2 0 R becomes the string "2 0
    // R", and a name stays a string with its slash. Integers, true and null become bare JSON
    // values.
    QTest::newRow("a dictionary of the tool's kinds")
        << QByteArray("<< /Pages 2 0 R /Type /Catalog /N 12 /B true /Z null /A [ 1 -2 3 0 R ] >>")
        << QByteArray(R"({"/Pages":"2 0 R","/Type":"/Catalog","/N":12,"/B":true,"/Z":null,)"
                      R"("/A":[1,-2,"3 0 R"]})");
    // Strings become "b:" followed by their bytes in lowercase hexadecimal. A leading byte-order
    // mark does not make them be read as text, so the bytes after it come through as they are.
    QTest::newRow("a hexadecimal string with a byte-order mark")
        << QByteArray("<feffD8000041>") << QByteArray(R"("b:feffd8000041")");
    // A final unpaired digit is completed with 0, as PDF reads it, so feff1 gives the bytes fe ff
    // 10.
    QTest::newRow("an odd hexadecimal digit")
        << QByteArray("<feff1>") << QByteArray(R"("b:feff10")");
    QTest::newRow("a literal string with every escape")
        << QByteArray(R"((a\(b\) \\ \n\r\t\b\f\101\0\7777 (nested) \q))")
        << QByteArray(R"("b:61286229205c200a0d09080c4100ff3720286e6573746564292071")");
    // CR LF inside the string becomes the single byte 0a. A backslash before a line end is dropped
    // together with that line end, so b and c join, giving 61 0a 62 63.
    QTest::newRow("a line end inside a literal string")
        << QByteArray("(a\r\nb\\\nc)") << QByteArray(R"("b:610a6263")");
    // Each #xx is replaced by its byte, and those bytes go into the JSON string as they are; this
    // is why a name that is not UTF-8 is refused in the next table.
    QTest::newRow("a name with escaped bytes")
        << QByteArray("/A#20B#c3#a4") << QByteArray("\"/A B\xc3\xa4\"");
    // A quote and a backslash in a name are escaped by the JSON writing, since the name's own
    // rules leave them bare.
    QTest::newRow("a name with a quote and a backslash")
        << QByteArray("/a\"b\\c") << QByteArray(R"("/a\"b\\c")");
    // Number forms JSON has no syntax for are rewritten: a bare leading or trailing dot gets a
    // zero, the plus sign and leading zeros go, and the sign of -0.0 is kept.
    QTest::newRow("reals JSON lacks") << QByteArray("[ 612. +1.0 -.5 .25 007 -0.0 ]")
                                      << QByteArray("[612.0,1.0,-0.5,0.25,7,-0.0]");
    // Only the last two integers before R form a reference, so 1 stays a number in the array.
    QTest::newRow("numbers that are not a reference")
        << QByteArray("[ 1 0 2 R ]") << QByteArray(R"([1,"0 2 R"])");
    QTest::newRow("an empty dictionary and array")
        << QByteArray("<< /A [ ] >>") << QByteArray(R"({"/A":[]})");
}

void ObjectTextTest::valuesInTheToolsJsonForm()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, json);
    QString error;
    QCOMPARE(object_text::toJson(text, &error), json);
    // Success also leaves the error text empty.
    QCOMPARE(error, QString());
}

void ObjectTextTest::textsTheJsonCannotHoldAreRefused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a name of bytes that are not UTF-8")
        << QByteArray("<< /x#ffy 1 >>") << QStringLiteral("a name is not UTF-8 text");
    QTest::newRow("a stream") << QByteArray("<< /Length 0 >>\nstream\n\nendstream")
                              << QStringLiteral("it is a stream");
    QTest::newRow("an unclosed string")
        << QByteArray("(abc") << QStringLiteral("a string ends early");
    QTest::newRow("an unclosed array")
        << QByteArray("[ 1 2") << QStringLiteral("an array ends early");
    QTest::newRow("a key that is not a name")
        << QByteArray("<< (k) 1 >>") << QStringLiteral("a dictionary key is not a name");
    QTest::newRow("an unknown word")
        << QByteArray("[ obj ]") << QStringLiteral("it holds an unknown word");
    // A text must hold exactly one object; anything after it is refused rather than ignored.
    QTest::newRow("more than one object") << QByteArray("1 2") << QStringLiteral("more follows it");
    QTest::newRow("nothing") << QByteArray("  ") << QStringLiteral("it ends early");
    // A thousand opening brackets hit the depth limit before the text runs out, so the depth
    // reason is reported rather than an early end.
    QTest::newRow("nesting without end")
        << QByteArray(1000, '[') << QStringLiteral("it is nested too deeply");
}

void ObjectTextTest::textsTheJsonCannotHoldAreRefused()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    QString error;
    // A refusal returns empty bytes. The error may have more text in front of the reason, so only
    // its ending is compared.
    QCOMPARE(object_text::toJson(text, &error), QByteArray());
    QVERIFY2(error.endsWith(reason), qPrintable(error));
}

void ObjectTextTest::leftOutMembersAreNotWritten()
{
    QString error;
    // Left-out keys are dropped from the outermost dictionary only: the nested /Sub keeps its
    // /Outlines.
    QCOMPARE(object_text::toJson("<< /Outlines 5 0 R /Type /Catalog /Sub << /Outlines 1 >> >>",
                                 &error, {"/Outlines"}),
             QByteArray(R"({"/Type":"/Catalog","/Sub":{"/Outlines":1}})"));
}

void ObjectTextTest::toolReadsTheValueBackUnchanged_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("strings after byte-order marks")
        << QByteArray("[ <FEFF00410042> <FEFFD8000041> <FEFF1234AB> <FFFE4100> <EFBBBF41> ]");
    QTest::newRow("binary and text strings")
        << QByteArray("<< /T (caf\\351 \\(x\\)) /B <00ff10> /E () >>");
    QTest::newRow("names with escapes") << QByteArray("[ /A#20B /C#23D /#c3#a4 ]");
    QTest::newRow("numbers") << QByteArray("[ 1 -2 3.5 -0.25 true false null ]");
}

// The tool's own text of the object, and its text after a JSON update gave it the
// converted value, are the same.
void ObjectTextTest::toolReadsTheValueBackUnchanged()
{
    QFETCH(QByteArray, value);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QFile pdf(work.filePath(QStringLiteral("in.pdf")));
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    // Object 4 is the value under test. It is reached from the catalog's /Extra, which is how it
    // is found again in the output file.
    pdf.write(FixturePdf::pdfOfObjects(
        "1.4", {"<< /Type /Catalog /Pages 2 0 R /Extra 4 0 R >>",
                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>", value}));
    pdf.close();
    QByteArray before;
    QString error;
    QVERIFY2(FixturePdf::runRealTool({"--show-object=4", pdf.fileName()}, &before, &error),
             qPrintable(error));
    // White space around the tool's output is trimmed before conversion, while before stays as the
    // tool wrote it, for the final comparison with the tool's untrimmed output.
    const QByteArray json = object_text::toJson(before.trimmed(), &error);
    QVERIFY2(!json.isEmpty(), qPrintable(error));
    QFile update(work.filePath(QStringLiteral("update.json")));
    QVERIFY(update.open(QIODevice::WriteOnly));
    // The update holds a header in the tool's JSON version 2 with maxobjectid 4, then object 4
    // with the converted value. The tool must therefore parse that value to write the output file.
    update.write(R"({"qpdf":[{"jsonversion":2,"pushedinheritedpageresources":false,)"
                 R"("calledgetallpages":false,"maxobjectid":4},{"obj:4 0 R":{"value":)" +
                 json + "}}]}");
    update.close();
    const QString out = work.filePath(QStringLiteral("out.pdf"));
    QByteArray ignored;
    QVERIFY2(
        FixturePdf::runRealTool({pdf.fileName(), "--update-from-json=" + update.fileName(), out},
                                &ignored, &error),
        qPrintable(error));
    // The tool numbers the objects anew: the value is found through the catalog.
    QByteArray catalog;
    QVERIFY2(FixturePdf::runRealTool({"--show-object=1", out}, &catalog, &error),
             qPrintable(error));
    // Captures the object number and generation number of the value's new reference.
    const QRegularExpressionMatch extra =
        QRegularExpression(QStringLiteral("/Extra (\\d+) (\\d+) R"))
            .match(QString::fromLatin1(catalog));
    QVERIFY2(extra.hasMatch(), catalog.constData());
    QByteArray after;
    QVERIFY2(
        FixturePdf::runRealTool(
            {"--show-object=" + extra.captured(1) + "," + extra.captured(2), out}, &after, &error),
        qPrintable(error));
    // Byte-for-byte equal output shows that the JSON form lost nothing the tool shows.
    QCOMPARE(after, before);
}

QTEST_GUILESS_MAIN(ObjectTextTest)
#include "tst_object_text.moc"
