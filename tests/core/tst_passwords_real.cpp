// Password-locked files with the real tool: files locked with AES-256 and with RC4-128
// are told apart from readable and from damaged files, open with their password only,
// and merge and split with it; passwords with blanks, quotes, a leading "@", non-ASCII
// letters and 127 characters work; an owner password alone locks nothing.
#include "pdf/job_reporter.h"
#include "pdf/pdf_tool.h"
#include "pdf/split_job.h"
#include "support/fixture_pdf.h"

#include <QtTest>

// Registering both enums as metatypes lets them serve as QTest data columns, which addColumn and
// QFETCH need for any type that is not built in.
Q_DECLARE_METATYPE(FileAccess)
Q_DECLARE_METATYPE(FixturePdf::Cipher)

namespace {
// Both hold a blank, and passwordOpensOnlyItsFile derives its wrong guesses from them: the
// upper-case form and one extra trailing blank.
const QString aesPassword = QStringLiteral("aes secret");
const QString rc4Password = QStringLiteral("rc4 secret");
} // namespace

// Every case runs the real tool over the one folder that initTestCase fills. Cases that hand out
// passwords work on a copy of m_tool, so m_tool holds no password and its queries still show which
// files are locked; passwordOpensOnlyItsFile checks that a password set on a copy leaves m_tool
// unchanged.
class PasswordsRealTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void accessOfTheToolsAnswers_data();
    void accessOfTheToolsAnswers();
    void passwordOpensOnlyItsFile_data();
    void passwordOpensOnlyItsFile();
    void mergeWithUnlockedFilesKeepsThePagesInOrder();
    void splitOfAnUnlockedSource();
    void splitEveryNPagesOfAnUnlockedSource();
    void awkwardPasswords_data();
    void awkwardPasswords();
    void replacedFileNoLongerOpens();

private:
    // Joins a name to the temporary folder without touching the disk, so "missing.pdf" names a
    // file that does not exist.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    PdfTool m_tool{FixturePdf::realToolPath()};
};

// Builds the shared fixtures once, before the first case: a.pdf, b.pdf and c.pdf carry 5, 3 and 4
// pages marked A, B and C. aes.pdf is locked from a.pdf, rc4.pdf from c.pdf and owner.pdf from
// b.pdf, which is why the expected counts for the locked files are 5 and 4.
void PasswordsRealTest::initTestCase()
{
    using FixturePdf::Cipher;
    using FixturePdf::Protection;
    QVERIFY(m_dir.isValid());
    QVERIFY(FixturePdf::writeMarkedPdf(path("a.pdf"), 5, "A"));
    QVERIFY(FixturePdf::writeMarkedPdf(path("b.pdf"), 3, "B"));
    QVERIFY(FixturePdf::writeMarkedPdf(path("c.pdf"), 4, "C"));
    QVERIFY(FixturePdf::writeUserPasswordCopy(path("a.pdf"), path("aes.pdf"), aesPassword,
                                              Cipher::Aes256));
    QVERIFY(FixturePdf::writeUserPasswordCopy(path("c.pdf"), path("rc4.pdf"), rc4Password,
                                              Cipher::Rc4_128));
    QVERIFY(FixturePdf::writeOwnerPasswordOnlyCopy(path("b.pdf"), path("owner.pdf")));
    // Confirms the fixture writer really locked each copy before any case depends on it, so a
    // later mismatch points at the adapter and not at the fixture.
    QCOMPARE(FixturePdf::protectionOf(path("aes.pdf")), Protection::UserPassword);
    QCOMPARE(FixturePdf::protectionOf(path("rc4.pdf")), Protection::UserPassword);
    QCOMPARE(FixturePdf::protectionOf(path("owner.pdf")), Protection::OwnerPasswordOnly);
    // Plain text rather than a PDF, holding the same words as the invalid-password error lines in
    // the fake-tool tests; the "not a PDF" row expects Protected for it, not Locked. The file is
    // flushed and closed when notPdf leaves scope.
    QFile notPdf(path("not-a-pdf.pdf"));
    QVERIFY(notPdf.open(QIODevice::WriteOnly));
    notPdf.write("invalid password\n");
}

void PasswordsRealTest::accessOfTheToolsAnswers_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<FileAccess>("access");

    QTest::newRow("readable") << "a.pdf" << FileAccess::Readable;
    QTest::newRow("AES-256 user password") << "aes.pdf" << FileAccess::Locked;
    QTest::newRow("RC4-128 user password") << "rc4.pdf" << FileAccess::Locked;
    // An owner password alone does not stop the file from opening, so it reads like a.pdf.
    QTest::newRow("owner password only") << "owner.pdf" << FileAccess::Readable;
    // A file that is not a PDF and one that does not exist both answer Protected, which keeps them
    // apart from the Locked rows.
    QTest::newRow("not a PDF") << "not-a-pdf.pdf" << FileAccess::Protected;
    QTest::newRow("missing") << "missing.pdf" << FileAccess::Protected;
}

void PasswordsRealTest::accessOfTheToolsAnswers()
{
    QFETCH(QString, file);
    QFETCH(FileAccess, access);
    // accessOf is static and judges only the text of a password-free page-count query.
    QCOMPARE(PdfTool::accessOf(m_tool.pageCountQuery(path(file)).text), access);
}

void PasswordsRealTest::passwordOpensOnlyItsFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("pageCount");

    QTest::newRow("AES-256") << "aes.pdf" << aesPassword << "5";
    QTest::newRow("RC4-128") << "rc4.pdf" << rc4Password << "4";
}

void PasswordsRealTest::passwordOpensOnlyItsFile()
{
    QFETCH(QString, file);
    QFETCH(QString, password);
    QFETCH(QString, pageCount);

    const QueryResult right = m_tool.pageCountQueryWithPassword(path(file), password);
    QCOMPARE(PdfTool::pageCountText(right.text), pageCount);
    // Three near misses: for aesPassword they are "AES SECRET", "aes secret " and "x". Each must
    // answer Locked, so neither a change of case nor a trailing blank is forgiven.
    for (const QString& wrong : {password.toUpper(), password + " ", QString("x")}) {
        const QueryResult answer = m_tool.pageCountQueryWithPassword(path(file), wrong);
        QCOMPARE(PdfTool::accessOf(answer.text), FileAccess::Locked);
    }
    // Held by the adapter, it opens the file for every later query.
    PdfTool tool = m_tool;
    // The store is keyed by the path string; getPageCount takes no password argument and finds it
    // there.
    tool.passwords().set(path(file), password);
    QCOMPARE(tool.getPageCount(path(file)), pageCount);
    // m_tool was copied before the password was set and still finds the file locked: the copy's
    // password does not reach it.
    QCOMPARE(m_tool.isEncryption(path(file)), true);
}

void PasswordsRealTest::mergeWithUnlockedFilesKeepsThePagesInOrder()
{
    // Each stored password serves every entry that names its file; aes.pdf appears twice below.
    PdfTool tool = m_tool;
    tool.passwords().set(path("aes.pdf"), aesPassword);
    tool.passwords().set(path("rc4.pdf"), rc4Password);
    const QString output = path("merged.pdf");
    // Each pair is a source and its page range, joined in list order; "1-z" takes every page.
    // Traced: B1–B3, then A2–A3 from aes.pdf, B2 from owner.pdf without any password, C1–C4 from
    // rc4.pdf and A5 from aes.pdf again, eleven pages in all.
    const JobResult result = tool.mergePDF({{path("b.pdf"), "1-z"},
                                            {path("aes.pdf"), "2-3"},
                                            {path("owner.pdf"), "2"},
                                            {path("rc4.pdf"), "1-z"},
                                            {path("aes.pdf"), "5"}},
                                           output);
    QVERIFY2(result.succeeded, qPrintable(result.firstError));
    // markers(prefix, first, last) lists an inclusive run of page markers, so ("B", 2, 2) is the
    // single page B2.
    const QStringList expected = FixturePdf::markers("B", 1, 3) + FixturePdf::markers("A", 2, 3) +
                                 FixturePdf::markers("B", 2, 2) + FixturePdf::markers("C", 1, 4) +
                                 FixturePdf::markers("A", 5, 5);
    QCOMPARE(FixturePdf::readPageMarkers(output), expected);
    // The new file is not locked.
    QCOMPARE(FixturePdf::protectionOf(output), FixturePdf::Protection::None);
}

void PasswordsRealTest::splitOfAnUnlockedSource()
{
    PdfTool tool = m_tool;
    tool.passwords().set(path("rc4.pdf"), rc4Password);
    // Pairs each range with the markers it must yield; "4" on its own takes just the last of the
    // source's four pages.
    const struct
    {
        QString range;
        QStringList markers;
    } chunks[] = {{"1-2", FixturePdf::markers("C", 1, 2)}, {"4", FixturePdf::markers("C", 4, 4)}};
    for (const auto& chunk : chunks) {
        const QString output = path("rc4_" + chunk.range + ".pdf");
        const JobResult result = tool.splitPDF(path("rc4.pdf"), output, chunk.range);
        QVERIFY2(result.succeeded, qPrintable(result.firstError));
        QCOMPARE(FixturePdf::readPageMarkers(output), chunk.markers);
        QCOMPARE(FixturePdf::protectionOf(output), FixturePdf::Protection::None);
    }
    // Without the password the same run fails and leaves nothing.
    const JobResult locked = m_tool.splitPDF(path("rc4.pdf"), path("nothing.pdf"), "1");
    QVERIFY(!locked.succeeded);
    QVERIFY(!QFileInfo::exists(path("nothing.pdf")));
}

// The one-run split of every N pages opens the source with its password too, and writes
// files that are not locked.
void PasswordsRealTest::splitEveryNPagesOfAnUnlockedSource()
{
    const QString folder = path("every-n");
    QVERIFY(QDir().mkpath(folder));
    // With outputPrefix folder/rc4 and the four-page source, the run writes two chunks of two
    // pages, rc4_1-2.pdf and rc4_3-4.pdf, the names the listing below expects.
    const SplitJob job{true, 2, QString(), 4, folder + "/rc4", path("rc4.pdf")};
    // Runs the split with the given tool and returns the failedFiles count of the reported
    // outcome; files stays -1 unless splitOutcome reaches the slot before threadSplit returns, so
    // -1 means no outcome was seen.
    const auto notWritten = [&job](const PdfTool& tool) {
        JobReporter reporter;
        int files = -1;
        QObject::connect(&reporter, &JobReporter::splitOutcome,
                         [&files](const JobOutcome& outcome) { files = outcome.failedFiles(); });
        threadSplit(job, tool, reporter);
        return files;
    };
    PdfTool tool = m_tool;
    tool.passwords().set(path("rc4.pdf"), rc4Password);

    QCOMPARE(notWritten(tool), 0);
    // Listing hidden entries too, sorted by name, means any leftover temporary or hidden file
    // breaks the comparison.
    QCOMPARE(
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList{"rc4_1-2.pdf", "rc4_3-4.pdf"}));
    for (const QString& range : {QStringLiteral("1-2"), QStringLiteral("3-4")}) {
        // splitOutputPath rebuilds each chunk's name from the prefix and range; section splits
        // "3-4" into 3 and 4, so the expected markers are C3 and C4.
        const QString output = splitOutputPath(job.outputPrefix, range);
        QCOMPARE(FixturePdf::readPageMarkers(output),
                 FixturePdf::markers("C", range.section('-', 0, 0).toInt(),
                                     range.section('-', 1).toInt()));
        QCOMPARE(FixturePdf::protectionOf(output), FixturePdf::Protection::None);
    }
    // Without the password nothing is written, and nothing is left in the folder.
    QVERIFY(QDir(folder).removeRecursively() && QDir().mkpath(folder));
    // Without a password both chunks fail, so the outcome reports two failed files.
    QCOMPARE(notWritten(m_tool), 2);
    QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

void PasswordsRealTest::awkwardPasswords_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<FixturePdf::Cipher>("cipher");

    using FixturePdf::Cipher;
    // Blanks at both ends and doubled inside; the password must reach the tool whole, neither
    // trimmed nor split into words.
    QTest::newRow("blanks") << "  two  words  " << Cipher::Aes256;
    QTest::newRow("quotes") << "it's \"quoted\"" << Cipher::Aes256;
    // A password that begins with "@" must still be taken as the password itself.
    QTest::newRow("leading @") << "@not-a-file" << Cipher::Aes256;
    QTest::newRow("non-ASCII") << QStringLiteral("Grüße ñ 日本") << Cipher::Aes256;
    // As C++ text this is six characters: a, backslash, b, backslash, tab, c.
    QTest::newRow("backslashes and tab") << "a\\b\\\tc" << Cipher::Aes256;
    // The tool cannot reopen an AES-256 file it encrypted with a longer password.
    QTest::newRow("127 characters") << QString(127, QLatin1Char('p')) << Cipher::Aes256;
    QTest::newRow("Latin-1 letters, RC4") << QStringLiteral("café crème") << Cipher::Rc4_128;
}

// For each row, locks b.pdf with the password and checks that it opens for a query, a merge and a
// split; b.pdf's three pages give the count 3 and markers B1 to B3.
void PasswordsRealTest::awkwardPasswords()
{
    QFETCH(QString, password);
    QFETCH(FixturePdf::Cipher, cipher);
    // The data tag names the file, e.g. "awkward blanks.pdf", so each row locks its own file and
    // every name holds a blank.
    const QString locked = path(QStringLiteral("awkward %1.pdf").arg(QTest::currentDataTag()));
    QVERIFY(FixturePdf::writeUserPasswordCopy(path("b.pdf"), locked, password, cipher));
    // Without a password the new copy must answer Locked, proving the password took effect.
    QCOMPARE(PdfTool::accessOf(m_tool.pageCountQuery(locked).text), FileAccess::Locked);

    const QueryResult unlocked = m_tool.pageCountQueryWithPassword(locked, password);
    QCOMPARE(PdfTool::pageCountText(unlocked.text), QStringLiteral("3"));
    PdfTool tool = m_tool;
    tool.passwords().set(locked, password);
    const QString merged = path("awkward-merged.pdf");
    // The merged and split files keep one name across rows and every row expects the same pages;
    // removing them first keeps a failed run from passing on the previous row's file, since a
    // failed job can leave an earlier file in place.
    QFile::remove(merged);
    const JobResult merge =
        tool.mergePDF({{locked, "3"}, {path("a.pdf"), "1"}, {locked, "1"}}, merged);
    QVERIFY2(merge.succeeded, qPrintable(merge.firstError));
    QCOMPARE(FixturePdf::readPageMarkers(merged),
             (QStringList{FixturePdf::marker("B", 3), FixturePdf::marker("A", 1),
                          FixturePdf::marker("B", 1)}));
    const QString split = path("awkward-split.pdf");
    QFile::remove(split);
    const JobResult splitRun = tool.splitPDF(locked, split, "2");
    QVERIFY2(splitRun.succeeded, qPrintable(splitRun.firstError));
    QCOMPARE(FixturePdf::readPageMarkers(split), QStringList{FixturePdf::marker("B", 2)});
}

void PasswordsRealTest::replacedFileNoLongerOpens()
{
    const QString file = path("replaced.pdf");
    // The locked copy of a.pdf, five pages, with password "first".
    QVERIFY(FixturePdf::writeUserPasswordCopy(path("a.pdf"), file, "first"));
    PdfTool tool = m_tool;
    tool.passwords().set(file, "first");
    QCOMPARE(tool.getPageCount(file), QStringLiteral("5"));

    // A different file, b.pdf locked with "second", now stands at the same path while the copy
    // still stores "first" for it.
    QVERIFY(QFile::remove(file));
    QVERIFY(FixturePdf::writeUserPasswordCopy(path("b.pdf"), file, "second"));
    // The stored password no longer opens the file: the query answers Locked and the merge below
    // fails.
    QCOMPARE(PdfTool::accessOf(tool.pageCountQuery(file).text), FileAccess::Locked);
    const JobResult merge = tool.mergePDF({{file, "1-z"}}, path("replaced-merged.pdf"));
    QVERIFY(!merge.succeeded);
}

QTEST_GUILESS_MAIN(PasswordsRealTest)
#include "tst_passwords_real.moc"
