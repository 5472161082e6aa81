// The merge and split commands of the program itself, run as a script would run them,
// without a display, with the real tool: the pages written, the exit statuses, locked
// files with a password file, damaged and missing files, and outputs that already exist;
// Ctrl+C and SIGTERM while a job runs (with the stand-in tool holding the run); and a
// missing tool, whose diagnostic stays out of the file names on standard output.
#include "support/bad_files.h"
#include "support/fake_tool_control.h"
#include "support/fixture_pdf.h"

#include <QtTest>
#include <csignal>
#include <sys/types.h>

namespace {

const QString secret = QStringLiteral("open sesame");

struct Run
{
    int exitStatus = -1;
    QString out;
    QString error;
};

} // namespace

class ScriptRunTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void merge_data();
    void merge();
    void existingMergeOutputNeedsForce();
    void mergeKeepsBookmarksBesideLaterPages();
    void split_data();
    void split();
    void existingSplitOutputsNeedForce();
    void splitAtBookmarks();
    void bookmarksBesideAFormlessWidget();
    void namesThatStartWithADash();
    void unreadableInputIsToldInPlainWords_data();
    void unreadableInputIsToldInPlainWords();
    void usageErrorShowsTheUsage();
    void helpAndVersion();
    void signalStopsTheJobAndLeavesNothingBegun_data();
    void signalStopsTheJobAndLeavesNothingBegun();
    void diagnosticsGoToStandardError_data();
    void diagnosticsGoToStandardError();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // The search path and the folder of the tool the program finds there.
    Run run(const QStringList& arguments) const;
    void startProgram(QProcess& process, const QStringList& arguments,
                      const QString& toolFolder) const;
    static Run ended(QProcess& process);
    // A folder of this test's own that holds the stand-in tool under the name "qpdf", for
    // a search path.
    QString standInFolder() const;

    QTemporaryDir m_dir;
    QString m_work;
};

void ScriptRunTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(FixturePdf::writeMarkedPdf(path("a.pdf"), 3, "A"));
    QVERIFY(FixturePdf::writeMarkedPdf(path("b.pdf"), 5, "B"));
    QVERIFY(FixturePdf::writeMarkedPdf(path("c.pdf"), 2, "C"));
    QVERIFY(FixturePdf::writeUserPasswordCopy(path("c.pdf"), path("locked.pdf"), secret));
    QVERIFY(FixturePdf::writeUserPasswordCopy(path("b.pdf"), path("locked2.pdf"), "other"));
    QVERIFY(BadFiles::writeTruncatedPdf(path("damaged.pdf"), 2, "D"));
    QVERIFY(BadFiles::writeBytes(path("right.txt"), (secret + "\n").toUtf8()));
    QVERIFY(BadFiles::writeBytes(path("both.txt"), (secret + "\r\nother\r\n").toUtf8()));
    QVERIFY(BadFiles::writeBytes(path("wrong.txt"), "not it\n"));
    QVERIFY(BadFiles::writeBytes(path("empty.txt"), ""));
    // A file whose name looks like a range after a colon.
    QVERIFY(FixturePdf::writeMarkedPdf(path("scan:2"), 2, "S"));
}

void ScriptRunTest::init()
{
    // Each run writes into a folder of its own.
    m_work = path(QStringLiteral("work-") + QTest::currentDataTag());
    QDir(m_work).removeRecursively();
    QVERIFY(QDir().mkpath(m_work));
}

Run ScriptRunTest::run(const QStringList& arguments) const
{
    QProcess process;
    startProgram(process, arguments,
                 QFileInfo(FixturePdf::realToolPath()).absolutePath() + ":" +
                     qEnvironmentVariable("PATH"));
    return ended(process);
}

// The program with this search path, on which it finds its tool, as an installed program
// does.
void ScriptRunTest::startProgram(QProcess& process, const QStringList& arguments,
                                 const QString& searchPath) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No display of any kind: a window's application object would end the program.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    environment.insert("PATH", searchPath);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_dir.path());
    // Not a terminal: a locked file without a password file cannot be asked for.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QUIREVANE_PROGRAM, arguments);
}

Run ScriptRunTest::ended(QProcess& process)
{
    Run result;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitStatus = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.error = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

void ScriptRunTest::merge_data()
{
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitStatus");
    // The pages of the merged file; empty when none may be written.
    QTest::addColumn<QStringList>("pages");
    // A word the error must hold.
    QTest::addColumn<QString>("named");

    using FixturePdf::marker;
    using FixturePdf::markers;
    const QStringList none;
    QTest::newRow("whole files and ranges")
        << QStringList{"a.pdf", "b.pdf:1,3-5", "c.pdf"} << none << 0
        << markers("A", 1, 3) + QStringList{marker("B", 1)} + markers("B", 3, 5) +
               markers("C", 1, 2)
        << QString();
    QTest::newRow("one file twice, pages in the order asked")
        << QStringList{"a.pdf:3", "a.pdf:1-2"} << none << 0
        << QStringList{marker("A", 3), marker("A", 1), marker("A", 2)} << QString();
    QTest::newRow("a file whose name holds a colon")
        << QStringList{"scan:2", "a.pdf:2"} << none << 0
        << markers("S", 1, 2) + QStringList{marker("A", 2)} << QString();
    QTest::newRow("locked file with its password")
        << QStringList{"a.pdf:1", "locked.pdf"} << QStringList{"--password-file", "right.txt"} << 0
        << QStringList{marker("A", 1)} + markers("C", 1, 2) << QString();
    QTest::newRow("two locked files, passwords in order")
        << QStringList{"locked.pdf:2", "locked2.pdf:5"}
        << QStringList{"--password-file", "both.txt"} << 0
        << QStringList{marker("C", 2), marker("B", 5)} << QString();
    QTest::newRow("wrong password")
        << QStringList{"locked.pdf"} << QStringList{"--password-file", "wrong.txt"} << 2 << none
        << "locked.pdf";
    QTest::newRow("password file without a line for the file")
        << QStringList{"locked.pdf"} << QStringList{"--password-file", "empty.txt"} << 2 << none
        << "locked.pdf";
    QTest::newRow("locked file without a password file")
        << QStringList{"a.pdf", "locked.pdf"} << none << 2 << none << "--password-file";
    QTest::newRow("password file missing")
        << QStringList{"locked.pdf"} << QStringList{"--password-file", "none.txt"} << 2 << none
        << "none.txt";
    QTest::newRow("damaged file") << QStringList{"a.pdf", "damaged.pdf"} << none << 2 << none
                                  << "damaged.pdf";
    QTest::newRow("missing file") << QStringList{"a.pdf", "gone.pdf"} << none << 2 << none
                                  << "gone.pdf";
    QTest::newRow("range beyond the pages")
        << QStringList{"a.pdf:2-4"} << none << 2 << none << "a.pdf";
}

void ScriptRunTest::merge()
{
    QFETCH(QStringList, sources);
    QFETCH(QStringList, options);
    QFETCH(int, exitStatus);
    QFETCH(QStringList, pages);
    QFETCH(QString, named);

    const QString output = QDir(m_work).filePath("merged.pdf");
    const Run result = run(QStringList{"merge", "-o", output} + options + sources);
    QVERIFY2(result.exitStatus == exitStatus,
             qPrintable(QString::number(result.exitStatus) + ": " + result.error));
    if (pages.isEmpty()) {
        QVERIFY2(result.error.contains(named), qPrintable(result.error));
        // Nothing is left behind, not even a part file.
        QCOMPARE(QDir(m_work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        return;
    }
    QCOMPARE(FixturePdf::readPageMarkers(output), pages);
    QCOMPARE(result.out, output + "\n");
    QVERIFY2(!result.error.contains(secret), "a password was shown");
}

void ScriptRunTest::mergeKeepsBookmarksBesideLaterPages()
{
    // A file without bookmarks that gives only pages numbered beyond the merged file's
    // length: its range is read with its own page count, which the command knows.
    FixturePdf::Extras extras;
    extras.outline = {{"Opening", 2, FixturePdf::Bookmark::Target::DestArray, true, {}}};
    const QString book = QDir(m_work).filePath("book.pdf");
    QVERIFY(FixturePdf::writeMarkedPdf(book, 2, "K", extras));
    const QString output = QDir(m_work).filePath("merged.pdf");
    const Run result = run({"merge", "-o", output, book, "b.pdf:4-5"});
    QVERIFY2(result.exitStatus == 0, qPrintable(result.error));
    QCOMPARE(result.error, QString());
    QCOMPARE(FixturePdf::readPageMarkers(output),
             FixturePdf::markers("K", 1, 2) + FixturePdf::markers("B", 4, 5));
    QCOMPARE(FixturePdf::readOutline(output),
             (QStringList{"book @1 closed", "  Opening @2", "b @3"}));
}

void ScriptRunTest::existingMergeOutputNeedsForce()
{
    const QString output = QDir(m_work).filePath("merged.pdf");
    QVERIFY(FixturePdf::writeMarkedPdf(output, 1, "OLD"));
    const Run refused = run({"merge", "-o", output, "a.pdf"});
    QCOMPARE(refused.exitStatus, 3);
    QVERIFY2(refused.error.contains("--force"), qPrintable(refused.error));
    QCOMPARE(FixturePdf::readPageMarkers(output), QStringList{FixturePdf::marker("OLD", 1)});

    const Run forced = run({"merge", "--force", "-o", output, "a.pdf:2"});
    QCOMPARE(forced.exitStatus, 0);
    QCOMPARE(FixturePdf::readPageMarkers(output), QStringList{FixturePdf::marker("A", 2)});
    // The new file took the old one's place; nothing else stands beside it.
    QCOMPARE(QDir(m_work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"merged.pdf"});

    const Run noFolder = run({"merge", "-o", QDir(m_work).filePath("no/such/out.pdf"), "a.pdf"});
    QCOMPARE(noFolder.exitStatus, 3);
}

void ScriptRunTest::split_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitStatus");
    // name=markers of each file written, in order; empty when none may be written.
    QTest::addColumn<QStringList>("files");

    using FixturePdf::marker;
    const auto file = [](const QString& name, const QStringList& pages) {
        return name + "=" + pages.join(' ');
    };
    QTest::newRow("every 2") << "b.pdf" << QStringList{"--every", "2"} << 0
                             << QStringList{file("b_1-2.pdf", FixturePdf::markers("B", 1, 2)),
                                            file("b_3-4.pdf", FixturePdf::markers("B", 3, 4)),
                                            file("b_5-5.pdf", {marker("B", 5)})};
    QTest::newRow("ranges") << "b.pdf" << QStringList{"--ranges", "1-2,5"} << 0
                            << QStringList{file("b_1-2.pdf", FixturePdf::markers("B", 1, 2)),
                                           file("b_5.pdf", {marker("B", 5)})};
    QTest::newRow("locked source")
        << "locked.pdf" << QStringList{"--every", "1", "--password-file", "right.txt"} << 0
        << QStringList{file("locked_1.pdf", {marker("C", 1)}),
                       file("locked_2.pdf", {marker("C", 2)})};
    QTest::newRow("more pages per file than the source has")
        << "b.pdf" << QStringList{"--every", "6"} << 2 << QStringList();
    QTest::newRow("range beyond the pages")
        << "b.pdf" << QStringList{"--ranges", "4-6"} << 2 << QStringList();
    QTest::newRow("damaged source")
        << "damaged.pdf" << QStringList{"--every", "1"} << 2 << QStringList();
    QTest::newRow("locked source without password")
        << "locked.pdf" << QStringList{"--every", "1"} << 2 << QStringList();
}

void ScriptRunTest::split()
{
    QFETCH(QString, source);
    QFETCH(QStringList, options);
    QFETCH(int, exitStatus);
    QFETCH(QStringList, files);

    // A folder that does not exist yet is made.
    const QString folder = QDir(m_work).filePath("parts");
    const Run result = run(QStringList{"split", "-o", folder} + options + QStringList{source});
    QVERIFY2(result.exitStatus == exitStatus,
             qPrintable(QString::number(result.exitStatus) + ": " + result.error));
    if (files.isEmpty()) {
        QVERIFY2(result.error.contains(source), qPrintable(result.error));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        return;
    }
    QStringList written;
    QStringList listed;
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        written << name + "=" + FixturePdf::readPageMarkers(QDir(folder).filePath(name)).join(' ');
    }
    for (const QString& expected : files)
        listed << QDir(folder).filePath(expected.section('=', 0, 0));
    std::sort(files.begin(), files.end());
    QCOMPARE(written, files);
    QCOMPARE(result.out, listed.join('\n') + "\n");
}

void ScriptRunTest::existingSplitOutputsNeedForce()
{
    const QString taken = QDir(m_work).filePath("b_2.pdf");
    QVERIFY(FixturePdf::writeMarkedPdf(taken, 1, "OLD"));
    const Run refused = run({"split", "--ranges", "1,2", "-o", m_work, "b.pdf"});
    QCOMPARE(refused.exitStatus, 3);
    QVERIFY2(refused.error.contains(taken), qPrintable(refused.error));
    QCOMPARE(QDir(m_work).entryList(QDir::Files), QStringList{"b_2.pdf"});
    QCOMPARE(FixturePdf::readPageMarkers(taken), QStringList{FixturePdf::marker("OLD", 1)});

    const Run forced = run({"split", "--ranges", "1,2", "-o", m_work, "--force", "b.pdf"});
    QCOMPARE(forced.exitStatus, 0);
    QCOMPARE(QDir(m_work).entryList(QDir::Files), (QStringList{"b_1.pdf", "b_2.pdf"}));
    QCOMPARE(FixturePdf::readPageMarkers(taken), QStringList{FixturePdf::marker("B", 2)});

    QVERIFY(BadFiles::writeBytes(QDir(m_work).filePath("plain"), "a file"));
    const Run notFolder =
        run({"split", "--every", "1", "-o", QDir(m_work).filePath("plain"), "b.pdf"});
    QCOMPARE(notFolder.exitStatus, 3);
}

void ScriptRunTest::splitAtBookmarks()
{
    FixturePdf::Extras extras;
    extras.outline = {{"Opening", 2, FixturePdf::Bookmark::Target::DestArray, true, {}},
                      {"Closing", 4, FixturePdf::Bookmark::Target::DestArray, true, {}}};
    const QString source = QDir(m_work).filePath("book.pdf");
    QVERIFY(FixturePdf::writeMarkedPdf(source, 5, "K", extras));
    const QString folder = QDir(m_work).filePath("chapters");
    const Run result = run({"split", "--bookmarks", "1", "-o", folder, source});
    QVERIFY2(result.exitStatus == 0, qPrintable(result.error));
    const QStringList written = result.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(written.size(), 3);
    // The front matter, then one file per chapter, named after it.
    QCOMPARE(FixturePdf::readPageMarkers(written[0]), QStringList{FixturePdf::marker("K", 1)});
    QVERIFY2(written[1].contains("Opening"), qPrintable(written[1]));
    QCOMPARE(FixturePdf::readPageMarkers(written[1]), FixturePdf::markers("K", 2, 3));
    QVERIFY2(written[2].contains("Closing"), qPrintable(written[2]));
    QCOMPARE(FixturePdf::readPageMarkers(written[2]), FixturePdf::markers("K", 4, 5));

    // A bookmark that leads to no page is said, also when progress is not shown.
    FixturePdf::Extras withLink = extras;
    withLink.outline.append({"Website", 1, FixturePdf::Bookmark::Target::WebLink, true, {}});
    const QString linked = QDir(m_work).filePath("linked.pdf");
    QVERIFY(FixturePdf::writeMarkedPdf(linked, 5, "L", withLink));
    const Run quiet = run(
        {"split", "--quiet", "--bookmarks", "1", "-o", QDir(m_work).filePath("linked"), linked});
    QVERIFY2(quiet.exitStatus == 0, qPrintable(quiet.error));
    QCOMPARE(quiet.out.split('\n', Qt::SkipEmptyParts).size(), 3);
    QVERIFY2(quiet.error.contains("lead to no page") && quiet.error.contains("Website"),
             qPrintable(quiet.error));

    const Run noBookmarks = run({"split", "--bookmarks", "1", "-o", folder, "b.pdf"});
    QCOMPARE(noBookmarks.exitStatus, 2);
    QVERIFY2(noBookmarks.error.contains("b.pdf"), qPrintable(noBookmarks.error));
}

// Named after "--", such files are files to the program; the tool must not read their names
// as options either.
void ScriptRunTest::namesThatStartWithADash()
{
    QVERIFY(FixturePdf::writeMarkedPdf(path("-dash.pdf"), 2, "H"));
    const Run merged = run({"merge", "-o", "-merged.pdf", "--", "-dash.pdf:2", "a.pdf:1"});
    QVERIFY2(merged.exitStatus == 0, qPrintable(merged.error));
    QCOMPARE(FixturePdf::readPageMarkers(path("-merged.pdf")),
             (QStringList{FixturePdf::marker("H", 2), FixturePdf::marker("A", 1)}));
    // Named as the user named it.
    QCOMPARE(merged.out, QStringLiteral("-merged.pdf\n"));

    QVERIFY(QDir(m_dir.path()).mkpath("-parts"));
    const Run split = run({"split", "--every", "1", "-o", "-parts", "--", "-dash.pdf"});
    QVERIFY2(split.exitStatus == 0, qPrintable(split.error));
    QCOMPARE(FixturePdf::readPageMarkers(path("-parts/-dash_2.pdf")),
             QStringList{FixturePdf::marker("H", 2)});
    QCOMPARE(split.out, QStringLiteral("-parts/-dash_1.pdf\n-parts/-dash_2.pdf\n"));

    // A split by ranges names the source in a run of its own for each range.
    QVERIFY(QDir(m_dir.path()).mkpath("-ranges"));
    const Run ranges = run({"split", "--ranges", "1,2", "-o", "-ranges", "--", "-dash.pdf"});
    QVERIFY2(ranges.exitStatus == 0, qPrintable(ranges.error));
    QCOMPARE(FixturePdf::readPageMarkers(path("-ranges/-dash_1.pdf")),
             QStringList{FixturePdf::marker("H", 1)});
    QCOMPARE(ranges.out, QStringLiteral("-ranges/-dash_1.pdf\n-ranges/-dash_2.pdf\n"));

    // A damaged file is named as given, with the tool's reason alone.
    QVERIFY(BadFiles::writeTruncatedPdf(path("-cut.pdf"), 2, "D"));
    const Run damaged = run({"merge", "-o", "-none.pdf", "--", "a.pdf", "-cut.pdf"});
    QCOMPARE(damaged.exitStatus, 2);
    QVERIFY2(damaged.error.startsWith(QStringLiteral("quirevane: -cut.pdf ")),
             qPrintable(damaged.error));
    QVERIFY2(!damaged.error.contains(QStringLiteral("./-cut.pdf")), qPrintable(damaged.error));
}

void ScriptRunTest::unreadableInputIsToldInPlainWords_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    const QString cut = path("cut.pdf");
    QVERIFY(BadFiles::writeBytes(cut, QByteArray("%PDF-1.7\n1 0 obj\n<< /Type /Catalog")));
    QVERIFY(BadFiles::writeBytes(path("nothing.pdf"), ""));
    QVERIFY(BadFiles::writeBytes(path("note.pdf"), "just a note\n"));
    QTest::newRow("merge, cut short")
        << QStringList{"merge", "-o", "out.pdf", "a.pdf", cut} << "cut.pdf";
    QTest::newRow("merge, empty") << QStringList{"merge", "-o", "out.pdf", "nothing.pdf"}
                                  << "nothing.pdf";
    QTest::newRow("split, not a PDF")
        << QStringList{"split", "--every", "1", "-o", "parts", "note.pdf"} << "note.pdf";
}

void ScriptRunTest::unreadableInputIsToldInPlainWords()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    const Run result = run(arguments);
    QCOMPARE(result.exitStatus, 2);
    // What is wrong in words a user knows, the tool's own words only after them.
    QVERIFY2(result.error.contains(file + " cannot be used: it is damaged or is not a PDF file ("),
             qPrintable(result.error));
    QVERIFY(!QFileInfo::exists(path("out.pdf")));
}

// Typeset documents can carry a button on a page without a form in the catalog; the tool
// fails on the form part of a query that asks for the form fields, though the bookmarks
// read well. Every run goes to the real tool through the stand-in, which logs them: the
// bookmarks are read with one query, which asks nothing of the form.
void ScriptRunTest::bookmarksBesideAFormlessWidget()
{
    const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>";
    const QByteArray pageWithButton =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [7 0 R] >>";
    const QString book = QDir(m_work).filePath("book.pdf");
    QVERIFY(BadFiles::writeBytes(
        book, FixturePdf::pdfOfObjects(
                  "1.5", {"<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>",
                          "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", pageWithButton, page,
                          "<< /Type /Outlines /First 6 0 R /Last 8 0 R /Count 2 >>",
                          "<< /Title (Opening) /Parent 5 0 R /Next 8 0 R /Dest [3 0 R /Fit] >>",
                          "<< /Type /Annot /Subtype /Widget /FT /Btn /T (Logo) "
                          "/Rect [10 10 50 50] >>",
                          "<< /Title (Closing) /Parent 5 0 R /Prev 6 0 R /Dest [4 0 R /Fit] >>"})));
    const QString toolFolder = standInFolder();
    QVERIFY(!toolFolder.isEmpty());
    const QString searchPath = toolFolder + ":" + qEnvironmentVariable("PATH");
    const QString fakeFolder = path(QStringLiteral("fake-formless"));
    QVERIFY(QDir().mkpath(fakeFolder));
    FakeToolControl fake(fakeFolder);
    fake.passOnExcept(FixturePdf::realToolPath(), {QStringLiteral("--no-run-is-chosen")});
    // The outline queries of the book among the runs logged since the last call, and
    // whether any of those runs asked for form fields.
    int seen = 0;
    const auto outlineQueriesOfTheBook = [&](bool* askedForForms) {
        const QList<QStringList> runs = fake.loggedRuns();
        int queries = 0;
        for (int index = seen; index < runs.size(); ++index) {
            *askedForForms = *askedForForms || runs[index].contains("--json-key=acroform");
            if (runs[index].contains("--json-key=outlines") && runs[index].last() == book)
                ++queries;
        }
        seen = runs.size();
        return queries;
    };
    bool askedForForms = false;

    const QString output = QDir(m_work).filePath("merged.pdf");
    QProcess merging;
    startProgram(merging, {"merge", "-o", output, book, "a.pdf:1"}, searchPath);
    const Run merged = ended(merging);
    QVERIFY2(merged.exitStatus == 0, qPrintable(merged.error));
    QCOMPARE(merged.error, QString());
    QCOMPARE(FixturePdf::readOutline(output),
             (QStringList{"book @1 closed", "  Opening @1", "  Closing @2", "a @3"}));
    QCOMPARE(outlineQueriesOfTheBook(&askedForForms), 1);
    QVERIFY(!askedForForms);

    QProcess splitting;
    startProgram(splitting,
                 {"split", "--bookmarks", "1", "-o", QDir(m_work).filePath("parts"), book},
                 searchPath);
    const Run split = ended(splitting);
    QVERIFY2(split.exitStatus == 0, qPrintable(split.error));
    const QStringList written = split.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(written.size(), 2);
    QVERIFY2(written[0].contains("Opening"), qPrintable(written[0]));
    QVERIFY2(written[1].contains("Closing"), qPrintable(written[1]));
    QCOMPARE(outlineQueriesOfTheBook(&askedForForms), 1);
    QVERIFY(!askedForForms);
}

void ScriptRunTest::usageErrorShowsTheUsage()
{
    const Run result = run({"merge", "a.pdf"});
    QCOMPARE(result.exitStatus, 1);
    QVERIFY2(result.error.contains("Usage:"), qPrintable(result.error));
    QVERIFY(result.out.isEmpty());
}

void ScriptRunTest::helpAndVersion()
{
    const Run help = run({"--help"});
    QCOMPARE(help.exitStatus, 0);
    QVERIFY(help.out.contains("quirevane merge -o OUT.pdf"));
    const Run version = run({"--version"});
    QCOMPARE(version.exitStatus, 0);
    QCOMPARE(version.out, QStringLiteral("quirevane " QUIREVANE_PROJECT_VERSION "\n"));
}

void ScriptRunTest::signalStopsTheJobAndLeavesNothingBegun_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<QString>("message");
    // The files a stopped split keeps, in its folder.
    QTest::addColumn<QStringList>("kept");

    const QString nothing = QStringLiteral("quirevane: Stopped: nothing was written.\n");
    QTest::newRow("merge, Ctrl+C") << "merge" << SIGINT << 130 << nothing << QStringList();
    QTest::newRow("merge, SIGTERM") << "merge" << SIGTERM << 143 << nothing << QStringList();
    const QString twoKept =
        QStringLiteral("quirevane: Stopped after 2 of 5 files; they are in %1.\n");
    const QStringList two{"b_1.pdf", "b_2.pdf"};
    QTest::newRow("split, Ctrl+C") << "split" << SIGINT << 130 << twoKept << two;
    QTest::newRow("split, SIGTERM") << "split" << SIGTERM << 143 << twoKept << two;
}

// The stand-in holds the job's writing run (every other run is the real tool's): a merge
// while it writes the merged file into its private folder, a split after two of its five
// files. The signal must kill it, and the job clear what it had begun.
void ScriptRunTest::signalStopsTheJobAndLeavesNothingBegun()
{
    QFETCH(QString, command);
    QFETCH(int, signal);
    QFETCH(int, exitStatus);
    QFETCH(QString, message);
    QFETCH(QStringList, kept);

    const QString toolFolder = standInFolder();
    QVERIFY(!toolFolder.isEmpty());
    const QString fakeFolder = path(QStringLiteral("fake-") + QTest::currentDataTag());
    QVERIFY(QDir().mkpath(fakeFolder));
    FakeToolControl fake(fakeFolder);
    fake.watchRunsAtOnce();
    const bool merging = command == QLatin1String("merge");
    QStringList arguments;
    if (merging) {
        fake.passOnExcept(FixturePdf::realToolPath(), {"--progress"});
        fake.setOutput(QByteArray(20000, 'm'));
        // Ten pieces of ten minutes each: the run is still writing when the signal comes.
        fake.setWriteStepMs(600000);
        arguments =
            QStringList{"merge", "-o", QDir(m_work).filePath("merged.pdf"), "a.pdf", "b.pdf"};
    } else {
        fake.passOnExcept(FixturePdf::realToolPath(), {"--split-pages*"});
        fake.setSplitPageCount(5);
        // Holds for ten minutes after the third file, so the first two are in place.
        fake.setSplitHoldAfter(3);
        arguments = QStringList{"split", "-o", m_work, "--every", "1", "b.pdf"};
    }

    QProcess process;
    startProgram(process, arguments, toolFolder + ":" + qEnvironmentVariable("PATH"));
    QVERIFY(process.waitForStarted());
    const auto keptInPlace = [&] {
        QStringList names = QDir(m_work).entryList({"*.pdf"}, QDir::Files);
        return names == kept;
    };
    // The held run is going on, and what the split finished before it is in place.
    QVERIFY(QTest::qWaitFor([&] { return fake.runsMarked() == 1 && keptInPlace(); }, 60000));
    // The job's private folder is there, with what the held run has begun.
    QCOMPARE(QDir(m_work).entryList({".quirevane-*"}, QDir::Dirs | QDir::Hidden).size(), 1);
    QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
    const Run result = ended(process);

    QCOMPARE(result.exitStatus, exitStatus);
    QCOMPARE(result.error, merging ? message : message.arg(QDir::toNativeSeparators(m_work)));
    QStringList keptPaths;
    for (const QString& name : kept)
        keptPaths << QDir(m_work).filePath(name) + "\n";
    QCOMPARE(result.out, keptPaths.join(QString()));
    // The held run was killed, not waited for; nothing it or the job began is left: no
    // private folder, no part file, only the finished files of a split.
    QCOMPARE(fake.runsKilled(), 1);
    QCOMPARE(fake.runsStillGoing(), 0);
    QCOMPARE(QDir(m_work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), kept);
}

QString ScriptRunTest::standInFolder() const
{
    const QString folder = path(QStringLiteral("stand-in-") + QTest::currentDataTag());
    if (!QDir().mkpath(folder) ||
        !QFile::link(FakeToolControl::path(), QDir(folder).filePath("qpdf")))
        return QString();
    return folder;
}

void ScriptRunTest::diagnosticsGoToStandardError_data()
{
    QTest::addColumn<bool>("toolFound");
    QTest::addColumn<QString>("diagnostic");
    QTest::addColumn<int>("exitStatus");
    // The set-up finds no tool on the search path.
    QTest::newRow("missing tool") << false << "Failed to init dll or executable " << 3;
    // The tool answers the page-count query with bytes that are no text.
    QTest::newRow("undecodable answer")
        << true << "Subprocess: read output line failed the first output line is not valid UTF-8"
        << 2;
}

// The diagnostic lines go to standard error with the command's own message; standard
// output, which a script reads for the files written, stays empty, and nothing is written.
void ScriptRunTest::diagnosticsGoToStandardError()
{
    QFETCH(bool, toolFound);
    QFETCH(QString, diagnostic);
    QFETCH(int, exitStatus);

    QString searchPath = path(QStringLiteral("no-tool"));
    QVERIFY(QDir().mkpath(searchPath));
    const QString fakeFolder = path(QStringLiteral("fake-") + QTest::currentDataTag());
    QVERIFY(QDir().mkpath(fakeFolder));
    FakeToolControl fake(fakeFolder);
    if (toolFound) {
        searchPath = standInFolder();
        QVERIFY(!searchPath.isEmpty());
        fake.setStdout("\xff\xfe\n");
    }
    QProcess process;
    startProgram(process, {"merge", "-o", QDir(m_work).filePath("merged.pdf"), "a.pdf", "b.pdf"},
                 searchPath);
    const Run result = ended(process);

    QCOMPARE(result.out, QString());
    QVERIFY2(result.error.contains(diagnostic), qPrintable(result.error));
    QVERIFY2(result.error.contains("quirevane: "), qPrintable(result.error));
    QCOMPARE(result.exitStatus, exitStatus);
    QCOMPARE(QDir(m_work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

QTEST_GUILESS_MAIN(ScriptRunTest)
#include "tst_script_run.moc"
