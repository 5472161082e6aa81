// Files handed over by drag and drop, before the window lists them: which URLs are local
// files, which files are PDF files, the natural order of a folder's files, and what a
// dropped folder stands for.
#include "pdf/dropped_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

// Qt Test runs each private slot as a test. A slot with a matching "_data" slot runs once for each
// row that slot adds, and reads the row's values through QFETCH.
class DroppedFilesTest : public QObject
{
    Q_OBJECT
private slots:
    void pdfExtension_data();
    void pdfExtension();
    void naturalOrder_data();
    void naturalOrder();
    void onlyFileUrlsAreLocalPaths();
    void fileUrlsOfOtherMachinesAreLeftOut_data();
    void fileUrlsOfOtherMachinesAreLeftOut();
    void undecodableNameStaysUndecodable();
    void foldersStandForThePdfsDirectlyInside();

private:
    // Creates an empty file at path, or empties an existing one. It returns false when the file
    // cannot be opened for writing, for example when its parent folder is missing.
    static bool touch(const QString& path);
};

bool DroppedFilesTest::touch(const QString& path)
{
    QFile file(path);
    // QFile closes the file when it goes out of scope, leaving an empty file on disk for the
    // folder test.
    return file.open(QIODevice::WriteOnly);
}

void DroppedFilesTest::pdfExtension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("pdf");
    QTest::newRow("lower case") << "/a/report.pdf" << true;
    QTest::newRow("upper case") << "/a/REPORT.PDF" << true;
    QTest::newRow("mixed case") << "/a/Report.Pdf" << true;
    QTest::newRow("two dots") << "/a/report.v2.pdf" << true;
    QTest::newRow("text file") << "/a/notes.txt" << false;
    // Only the last suffix counts, so ".pdf" followed by ".bak" is not a PDF.
    QTest::newRow("pdf then more") << "/a/report.pdf.bak" << false;
    QTest::newRow("no dot") << "/a/pdf" << false;
    // A ".pdf" ending in a folder name does not count; only the file's own name is judged.
    QTest::newRow("dot in the folder only") << "/a.pdf/report" << false;
}

void DroppedFilesTest::pdfExtension()
{
    QFETCH(QString, path);
    QFETCH(bool, pdf);
    QCOMPARE(hasPdfExtension(path), pdf);
}

void DroppedFilesTest::naturalOrder_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("sorted");
    // An empty locale name stands for the user's locale, as the program sorts.
    const QString user;
    QTest::newRow("numbers by value") << user << QStringList{"file10.pdf", "file2.pdf", "file1.pdf"}
                                      << QStringList{"file1.pdf", "file2.pdf", "file10.pdf"};
    QTest::newRow("a2 before a10")
        << user << QStringList{"a10.pdf", "a2.pdf"} << QStringList{"a2.pdf", "a10.pdf"};
    QTest::newRow("letter case ignored")
        << user << QStringList{"beta.pdf", "Alpha.pdf", "gamma.pdf", "Delta.pdf"}
        << QStringList{"Alpha.pdf", "beta.pdf", "Delta.pdf", "gamma.pdf"};
    QTest::newRow("case and numbers together")
        << user << QStringList{"Scan 10.pdf", "scan 9.pdf", "SCAN 100.pdf"}
        << QStringList{"scan 9.pdf", "Scan 10.pdf", "SCAN 100.pdf"};
    // Digits compare by value, whatever their leading zeros: 010 is ten, so it follows 9 and comes
    // before 0011, which is eleven.
    QTest::newRow("leading zeros") << user << QStringList{"p010.pdf", "p9.pdf", "p0011.pdf"}
                                   << QStringList{"p9.pdf", "p010.pdf", "p0011.pdf"};
    QTest::newRow("several numbers")
        << user << QStringList{"v1.10.pdf", "v1.9.pdf", "v2.1.pdf", "v1.9a.pdf"}
        << QStringList{"v1.9.pdf", "v1.9a.pdf", "v1.10.pdf", "v2.1.pdf"};
    // The bare "report.pdf" comes after both numbered names, so a name does not simply sort before
    // every longer name that begins with it.
    QTest::newRow("prefix first") << user
                                  << QStringList{"report 2.pdf", "report.pdf", "report 10.pdf"}
                                  << QStringList{"report 2.pdf", "report 10.pdf", "report.pdf"};
    // These digits are far beyond any 64-bit integer, yet the order still follows value: the
    // 31-digit number comes after 99.
    QTest::newRow("numbers beyond 64 bits")
        << user << QStringList{"a123456789012345678901234567890.pdf", "a99.pdf"}
        << QStringList{"a99.pdf", "a123456789012345678901234567890.pdf"};

    // Accented letters stand beside their plain letters, not after "z".
    QTest::newRow("accented capital beside plain")
        << user << QStringList{"Eb.pdf", "F.pdf", "Éa.pdf", "Ea.pdf", "D.pdf"}
        << QStringList{"D.pdf", "Ea.pdf", "Éa.pdf", "Eb.pdf", "F.pdf"};
    QTest::newRow("accented small letter")
        << user << QStringList{"Zebra.pdf", "école.pdf", "Ecran.pdf", "eclair.pdf"}
        << QStringList{"eclair.pdf", "école.pdf", "Ecran.pdf", "Zebra.pdf"};
    // The language decides: Swedish puts "Ä" after "Z", German beside "A".
    const QStringList fruit{"Zitrone.pdf", "Äpfel.pdf", "Birne.pdf", "Apfel.pdf"};
    QTest::newRow("German") << "de_DE" << fruit
                            << QStringList{"Apfel.pdf", "Äpfel.pdf", "Birne.pdf", "Zitrone.pdf"};
    QTest::newRow("Swedish") << "sv_SE" << fruit
                             << QStringList{"Apfel.pdf", "Birne.pdf", "Zitrone.pdf", "Äpfel.pdf"};
    // The C locale would sort by character codes and ignore numbers: English stands in.
    QTest::newRow("C locale sorts as English")
        << "C" << QStringList{"a10.pdf", "Éa.pdf", "a2.pdf", "Eb.pdf", "b.pdf"}
        << QStringList{"a2.pdf", "a10.pdf", "b.pdf", "Éa.pdf", "Eb.pdf"};

    // Names the locale calls equal keep the order of their character codes.
    QTest::newRow("equal numbers and letter case")
        << user << QStringList{"a7.pdf", "a07.pdf", "A7.pdf", "a007.pdf"}
        << QStringList{"A7.pdf", "a007.pdf", "a07.pdf", "a7.pdf"};
    // Under English rules "b" and "B" tie, and 'B' (66) comes before 'b' (98). Likewise "a07"
    // comes before "a7" because '0' is lower than '7'.
    QTest::newRow("equal in the C locale")
        << "C" << QStringList{"b.pdf", "B.pdf", "a07.pdf", "a7.pdf"}
        << QStringList{"a07.pdf", "a7.pdf", "B.pdf", "b.pdf"};
}

void DroppedFilesTest::naturalOrder()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, names);
    QFETCH(QStringList, sorted);
    // The same comparator object serves std::sort and the checks below, so both test one ordering.
    const NaturalOrder lessThan = locale.isEmpty() ? NaturalOrder() : NaturalOrder(QLocale(locale));
    // std::sort needs a strict weak ordering; with any other comparator its result is undefined.
    // The loop below checks that property on every pair.
    std::sort(names.begin(), names.end(), lessThan);
    QCOMPARE(names, sorted);
    // A strict total order: nothing is less than itself, and of two different names
    // exactly one comes first.
    for (const QString& left : qAsConst(names)) {
        QVERIFY(!lessThan(left, left));
        for (const QString& right : qAsConst(names))
            if (left != right)
                QVERIFY2(lessThan(left, right) != lessThan(right, left),
                         qPrintable(left + " / " + right));
    }
}

void DroppedFilesTest::onlyFileUrlsAreLocalPaths()
{
    // The expected paths show that a space, a non-ASCII letter and a literal percent sign come
    // back as written, not percent-encoded. Only the three file URLs survive, in input order.
    const QList<QUrl> urls{QUrl::fromLocalFile("/home/sam/a b.pdf"),
                           QUrl("https://example.org/c.pdf"),
                           QUrl::fromLocalFile("/home/sam/Ü 100%.pdf"),
                           QUrl("smb://server/share/d.pdf"), QUrl::fromLocalFile("/home/sam/dir")};
    QCOMPARE(localPaths(urls),
             (QStringList{"/home/sam/a b.pdf", "/home/sam/Ü 100%.pdf", "/home/sam/dir"}));
    // "text" parses as a relative URL with no scheme, and QUrl() is empty; neither is a file URL,
    // so the result is empty.
    QVERIFY(localPaths({QUrl("text"), QUrl()}).isEmpty());
}

void DroppedFilesTest::fileUrlsOfOtherMachinesAreLeftOut_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("no host") << "file:///home/sam/a.pdf" << QStringList{"/home/sam/a.pdf"};
    QTest::newRow("localhost") << "file://localhost/home/sam/a.pdf"
                               << QStringList{"/home/sam/a.pdf"};
    // The host "localhost" counts as this machine in any letter case.
    QTest::newRow("localhost in capitals")
        << "file://LocalHost/home/sam/a.pdf" << QStringList{"/home/sam/a.pdf"};
    // The share's path means another file here, or none.
    QTest::newRow("a server") << "file://server/share/report.pdf" << QStringList{};
    QTest::newRow("an address") << "file://192.168.1.5/share/report.pdf" << QStringList{};
}

void DroppedFilesTest::fileUrlsOfOtherMachinesAreLeftOut()
{
    QFETCH(QString, url);
    QFETCH(QStringList, paths);
    // Each row hands over exactly one URL, so the expected list holds one path or none.
    QCOMPARE(localPaths({QUrl(url)}), paths);
}

void DroppedFilesTest::undecodableNameStaysUndecodable()
{
    // A file manager names such a file by its bytes, percent-encoded.
    const QList<QUrl> urls{QUrl::fromEncoded("file:///tmp/caf%E9.pdf")};
    const QStringList paths = localPaths(urls);
    QCOMPARE(paths.size(), 1);
    QVERIFY(paths[0].contains(QChar::ReplacementCharacter));
    QVERIFY(paths[0] != QStringLiteral("/tmp/caf%E9.pdf"));
}

void DroppedFilesTest::foldersStandForThePdfsDirectlyInside()
{
    // QTemporaryDir deletes the folder and everything in it when it is destroyed.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir root(dir.path());
    // mkpath creates "scans" and "scans/inner" in one call.
    QVERIFY(root.mkpath("scans/inner"));
    // The names mix letter case and number width, add a non-PDF and a PDF one level deeper inside
    // the folder, and add two loose files beside it.
    for (const char* name : {"scans/page10.pdf", "scans/Page2.PDF", "scans/page1.pdf",
                             "scans/notes.txt", "scans/inner/deep.pdf", "loose.pdf", "photo.jpg"})
        QVERIFY(touch(root.filePath(name)));

    const DroppedFiles dropped = expandDroppedPaths(
        {root.filePath("photo.jpg"), root.filePath("scans"), root.filePath("loose.pdf")});
    // The PDFs follow drop order: first the folder's PDFs in natural order (page1, Page2.PDF,
    // page10, the upper-case extension accepted), then loose.pdf. deep.pdf is absent, so
    // subfolders are not entered, and "inner" appears in neither list.
    QCOMPARE(dropped.pdfs,
             (QStringList{root.filePath("scans/page1.pdf"), root.filePath("scans/Page2.PDF"),
                          root.filePath("scans/page10.pdf"), root.filePath("loose.pdf")}));
    // Skipped files appear in the order they were met: the dropped photo.jpg first, then notes.txt
    // from inside the folder.
    QCOMPARE(dropped.skipped,
             (QStringList{root.filePath("photo.jpg"), root.filePath("scans/notes.txt")}));
    // An empty folder adds nothing and skips nothing.
    QVERIFY(root.mkpath("empty"));
    const DroppedFiles none = expandDroppedPaths({root.filePath("empty")});
    QVERIFY(none.pdfs.isEmpty() && none.skipped.isEmpty());
}

// QTEST_GUILESS_MAIN builds main() around a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(DroppedFilesTest)
#include "tst_dropped_files.moc"
