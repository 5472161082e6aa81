// Files given to the program on its command line (or handed over by a second start): the
// merge page lists them as dropped files are listed, folders standing for their PDF files,
// with missing and non-PDF files named; the split page takes one PDF file as its source;
// a page named without files is shown.
#include "app/command_line.h"
#include "app/main_window.h"
#include "pages/pdf_merge_page.h"
#include "pages/pdf_split_page.h"
#include "support/main_window_fixture.h"
#include "support/window_waits.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

// Lets StartPage values be stored in the data rows of pageWithoutFiles_data and read back with
// QFETCH.
Q_DECLARE_METATYPE(StartPage)

class GivenFilesTest : public QObject, private MainWindowFixture
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void mergeListTakesFilesAndFolders();
    void splitPageTakesItsSource();
    void splitPageRefusesWhatIsNoPdfFile_data();
    void splitPageRefusesWhatIsNoPdfFile();
    void pageWithoutFiles_data();
    void pageWithoutFiles();
};

void GivenFilesTest::init()
{
    // A failed QVERIFY here skips the test function, so no test runs without a shown window.
    QVERIFY(openWindow());
}

void GivenFilesTest::cleanup()
{
    closeWindow();
}

void GivenFilesTest::mergeListTakesFilesAndFolders()
{
    // The folder itself is given, not its files; the two PDF files inside it are written by the
    // next lines.
    const QString folder = m_dir->filePath(QStringLiteral("scans"));
    // p10 is written before p2, yet the list expects p2 first: the folder's files are listed in
    // numeric name order, not in string order.
    pdf(QStringLiteral("scans/p10.pdf"), 1);
    pdf(QStringLiteral("scans/p2.pdf"), 1);
    const QString loose = pdf(QStringLiteral("loose.pdf"), 2);
    const QString photo = m_dir->filePath(QStringLiteral("photo.jpg"));
    // An empty file named photo.jpg, which the window must refuse as not a PDF file.
    QFile file(photo);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Never created, so this path names a file that does not exist.
    const QString missing = m_dir->filePath(QStringLiteral("gone.pdf"));
    // Given while the split page is shown: the merge page comes forward.
    m_window->on_btnPDFSplitter_clicked();

    // The folder's files come first and loose.pdf after them, so the list follows the given order,
    // and the two messages come in that order as well.
    m_window->openGivenFiles(StartPage::Unchanged, {folder, missing, photo, loose});
    // Page counts are read on worker threads, so the rows are complete only once the checks have
    // ended.
    QVERIFY(waitForFileChecks(*m_window));

    QVERIFY(m_window->mergerPageShown());
    QCOMPARE(listedNames(), (QStringList{"p2.pdf", "p10.pdf", "loose.pdf"}));
    // One message for each refused path; the folder and loose.pdf give none.
    QCOMPARE(m_dialogs->messages.size(), 2);
    QCOMPARE(m_dialogs->messages[0].kind, QStringLiteral("warning"));
    QCOMPARE(m_dialogs->messages[0].text,
             QStringLiteral("This file does not exist and was not added:\n") + missing);
    QCOMPARE(m_dialogs->messages[1].text,
             QStringLiteral("This file is not a PDF file and was not added:\n") + photo);
}

void GivenFilesTest::splitPageTakesItsSource()
{
    const QString source = pdf(QStringLiteral("book.pdf"), 3);
    m_window->openGivenFiles(StartPage::Split, {source});
    // The split page comes forward at once, while its source is still being read.
    QVERIFY(!m_window->mergerPageShown());
    QVERIFY(waitForSplitSource(*m_window));
    QCOMPARE(m_window->ui_split_page->leditPdfPath->text(), source);
    // Three is the page count the fixture's pdf helper wrote into book.pdf.
    QCOMPARE(m_window->ui_split_page->labPageCount->text(), QStringLiteral("Pages(3)"));
    QVERIFY(m_dialogs->messages.isEmpty());
    QCOMPARE(m_window->listedRowCount(), 0);
}

void GivenFilesTest::splitPageRefusesWhatIsNoPdfFile_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("said");
    // Unlike on the merge page, a folder is refused here even though it holds a PDF file
    // (scans/in.pdf, written by the test).
    QTest::newRow("folder") << "scans"
                            << "is not a PDF file";
    QTest::newRow("missing") << "gone.pdf"
                             << "does not exist";
    QTest::newRow("other kind") << "notes.txt"
                                << "is not a PDF file";
}

void GivenFilesTest::splitPageRefusesWhatIsNoPdfFile()
{
    QFETCH(QString, given);
    QFETCH(QString, said);
    pdf(QStringLiteral("scans/in.pdf"), 1);
    QFile notes(m_dir->filePath(QStringLiteral("notes.txt")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();
    // A valid source is set first, so the refusal can be shown to leave it in place.
    const QString source = pdf(QStringLiteral("book.pdf"), 3);
    m_window->openGivenFiles(StartPage::Split, {source});
    QVERIFY(waitForSplitSource(*m_window));

    const QString path = m_dir->filePath(given);
    m_window->openGivenFiles(StartPage::Split, {path});
    // Checked without waiting: the refusal is told before openGivenFiles returns.
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].text,
             path + QLatin1Char(' ') + said +
                 QStringLiteral("; the source PDF file is unchanged."));
    QCOMPARE(m_window->ui_split_page->leditPdfPath->text(), source);
}

void GivenFilesTest::pageWithoutFiles_data()
{
    QTest::addColumn<bool>("splitShownBefore");
    QTest::addColumn<StartPage>("page");
    QTest::addColumn<bool>("mergePageShown");
    // Each row shows the other page first, so a named page must switch, while Unchanged keeps
    // whichever page was shown.
    QTest::newRow("split page") << false << StartPage::Split << false;
    QTest::newRow("merge page") << true << StartPage::Merge << true;
    QTest::newRow("split page stays") << true << StartPage::Unchanged << false;
    QTest::newRow("merge page stays") << false << StartPage::Unchanged << true;
}

void GivenFilesTest::pageWithoutFiles()
{
    QFETCH(bool, splitShownBefore);
    QFETCH(StartPage, page);
    QFETCH(bool, mergePageShown);
    if (splitShownBefore)
        m_window->on_btnPDFSplitter_clicked();
    m_window->openGivenFiles(page, {});
    QCOMPARE(m_window->mergerPageShown(), mergePageShown);
    QVERIFY(m_dialogs->messages.isEmpty());
    // An empty list starts no file checks at all.
    QVERIFY(!m_window->checkingFiles());
}

QTEST_MAIN(GivenFilesTest)
#include "tst_given_files.moc"
