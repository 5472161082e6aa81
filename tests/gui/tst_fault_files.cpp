// Bad and unusual input files, through the whole program with the real PDF tool: protected,
// damaged, truncated, empty and non-PDF files, and readable files with awkward names or a
// very long path. Each is added to the merge list, chosen as the split source and split,
// and merged between two readable files. The program must keep working, tell the user what
// is true, and leave every input file as it was.
#include "app/info.h"
#include "app/main_window.h"
#include "pages/pdf_merge_page.h"
#include "pages/pdf_split_page.h"
#include "pdf/background_jobs.h"
#include "support/bad_files.h"
#include "support/fake_dialogs.h"
#include "support/fixture_pdf.h"
#include "support/window_waits.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Many tool runs on a loaded machine take a while; every wait ends as soon as it can.
const int jobTimeoutMs = 120000;
const int readablePages = 3;
// Marks a row whose file the program must refuse; -1 is never a real page count, so each test
// checks pages == unreadable to take the failure branch.
const int unreadable = -1;
// Label written on every page of the case file, so read-back markers can be compared with
// FixturePdf::markers(inputLabel, first, last).
const QString inputLabel = QStringLiteral("in");
// Stands for the file name of the case whose path is 4,000 characters long.
const QString longPathName = QStringLiteral("<long path>");
// makeCaseFile asks for a folder of 4000 - 9 = 3991 characters, so that folder plus "/long.pdf"
// comes to exactly 4000.
const int longPathLength = 4000;

// Rounds the size up to whole kilobytes, as the merge table's size column must show it: 0 bytes
// gives "0 KB", 1 byte gives "1 KB", 1025 bytes gives "2 KB".
QString sizeText(const QString& path)
{
    return QString::number((QFileInfo(path).size() + 1023) / 1024) + QStringLiteral(" KB");
}

// The split's output name: the source's base name without its ".pdf" ending.
QString baseNameOf(const QString& path)
{
    // chopped(4) drops the last four characters, so "-x --pages.pdf" gives "-x --pages"; every
    // case name, and "long.pdf", ends in ".pdf".
    return QFileInfo(path).fileName().chopped(4);
}

} // namespace

// Each test slot runs once per row of fileCases, with init and cleanup around every row, so no
// case sees another's files, window or messages.
class FaultFilesTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    // Order matters: the window goes first, then running jobs are waited for so none still writes
    // into the temporary folder, then the fake dialogs, and the folder last.
    void cleanup();

    // All three slots share one table, so every case file goes through listing, splitting and
    // merging.
    void listedInTheMergeList_data() { fileCases(); }
    void listedInTheMergeList();
    void chosenAndSplit_data() { fileCases(); }
    void chosenAndSplit();
    void mergedBetweenReadableFiles_data() { fileCases(); }
    void mergedBetweenReadableFiles();

private:
    static void fileCases();
    // Makes the case's file below sources/ and checks that the real tool sees it as the
    // case claims (a damaged file really is repaired with warnings, and so on).
    QString makeCaseFile(const QString& kind, const QString& name);
    // Both folders live in m_dir, so they exist only between init and cleanup.
    QString sourcesFolder() const { return m_dir->filePath(QStringLiteral("sources")); }
    QString outputFolder() const { return m_dir->filePath(QStringLiteral("out")); }
    void makeWindow();
    void waitForSplitEnd();
    void verifyMessage(int index, const QString& kind, const QString& text);

    // Answers queued file and folder choices and records every message box the program shows;
    // tests read and clear its messages list.
    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainWindow> m_window;
};

void FaultFilesTest::fileCases()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    // Page count the program must find, or `unreadable`.
    QTest::addColumn<int>("pages");

    QTest::newRow("user password") << "user password"
                                   << "locked.pdf" << unreadable;
    // An owner password alone does not stop reading, so this file must behave like a readable
    // three-page file.
    QTest::newRow("owner password only") << "owner password only"
                                         << "restricted.pdf" << readablePages;
    QTest::newRow("damaged, repaired with warnings") << "repairable"
                                                     << "damaged.pdf" << readablePages;
    QTest::newRow("truncated") << "truncated"
                               << "cut off.pdf" << unreadable;
    QTest::newRow("zero bytes") << "empty"
                                << "empty.pdf" << unreadable;
    QTest::newRow("not a PDF") << "text"
                               << "notes.pdf" << unreadable;
    // The plain rows are the readable three-page file under an awkward name, so any difference
    // from a readable result comes from how the name is handled.
    QTest::newRow("blanks") << "plain"
                            << "  two  blanks\tand a tab .pdf" << readablePages;
    QTest::newRow("quotes") << "plain"
                            << "it's a \"quoted\" `name`.pdf" << readablePages;
    QTest::newRow("leading dash") << "plain"
                                  << "-x --pages.pdf" << readablePages;
    QTest::newRow("non-ASCII letters") << "plain"
                                       << "Übersicht čšž 日本語 ñ.pdf" << readablePages;
    // This name is not a file name: makeCaseFile sees it and builds a path of longPathLength
    // characters instead.
    QTest::newRow("4,000-character path") << "plain" << longPathName << readablePages;
}

QString FaultFilesTest::makeCaseFile(const QString& kind, const QString& name)
{
    QString path = QDir(sourcesFolder()).filePath(name);
    // Failing to build the long folder only warns here; the later rename then decides whether the
    // case file exists.
    if (name == longPathName) {
        const QString folder =
            BadFiles::makeLongFolder(sourcesFolder(), longPathLength - int(qstrlen("/long.pdf")));
        path = folder + QStringLiteral("/long.pdf");
        if (folder.isEmpty() || path.size() != longPathLength)
            qWarning("cannot make a folder for a path of %d characters", longPathLength);
    }
    // Written beside sources/, not inside it, so this scratch file never appears in the folder
    // record taken before each test.
    const QString readable = m_dir->filePath(QStringLiteral("readable.pdf"));
    bool made = FixturePdf::writeMarkedPdf(readable, readablePages, inputLabel);
    if (kind == QLatin1String("plain")) {
        // The plain case is just the readable file moved under the case's name.
        made = made && QFile::rename(readable, path);
    } else if (kind == QLatin1String("user password")) {
        // Writing the copy is not enough: protectionOf must confirm that the file really carries
        // the claimed protection.
        made = made && FixturePdf::writeUserPasswordCopy(readable, path) &&
               FixturePdf::protectionOf(path) == FixturePdf::Protection::UserPassword;
    } else if (kind == QLatin1String("owner password only")) {
        made = made && FixturePdf::writeOwnerPasswordOnlyCopy(readable, path) &&
               FixturePdf::protectionOf(path) == FixturePdf::Protection::OwnerPasswordOnly;
    } else if (kind == QLatin1String("repairable")) {
        // Exit status 3: the tool read the file and warned that it had to repair it.
        made = BadFiles::writeRepairablePdf(path, readablePages, inputLabel) &&
               BadFiles::toolExitStatus({QStringLiteral("--show-npages"), path}) == 3;
    } else if (kind == QLatin1String("truncated")) {
        // Exit status 2 confirms that the tool fails on the cut-off file instead of repairing it.
        made = BadFiles::writeTruncatedPdf(path, readablePages, inputLabel) &&
               BadFiles::toolExitStatus({QStringLiteral("--show-npages"), path}) == 2;
    } else if (kind == QLatin1String("empty")) {
        // The empty and text cases are checked only by what they contain, not by running the tool.
        made = BadFiles::writeBytes(path, QByteArray());
    } else if (kind == QLatin1String("text")) {
        made = BadFiles::writeBytes(path, "Shopping list: paper, ink.\n");
    } else {
        made = false;
    }
    // Runs on every branch; after a plain rename nothing is left to remove.
    QFile::remove(readable);
    // An empty result makes every caller fail at its QVERIFY(!path.isEmpty()).
    if (!made) {
        qWarning("cannot make the %s file %s", qPrintable(kind), qPrintable(path));
        return QString();
    }
    return path;
}

void FaultFilesTest::init()
{
    m_dialogs = std::make_unique<FakeDialogs>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // HOME points into the temporary folder, so anything the program writes under the home folder
    // is thrown away with it; home/Quirevane is created beforehand.
    qputenv("HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("home"))));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("home/Quirevane")));
    QVERIFY(QDir().mkpath(sourcesFolder()));
    QVERIFY(QDir().mkpath(outputFolder()));
}

void FaultFilesTest::cleanup()
{
    m_window.reset();
    BackgroundJobs::instance().waitForAll();
    m_dialogs.reset();
    m_dir.reset();
}

void FaultFilesTest::makeWindow()
{
    // Set before the window is made, so the window is built with the real tool's path.
    info::CMD_QPDF = FixturePdf::realToolPath();
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void FaultFilesTest::waitForSplitEnd()
{
    // All three must hold together: no job left, the bar at 100 and the Split button enabled
    // again.
    QTRY_VERIFY_WITH_TIMEOUT(BackgroundJobs::instance().runningCount() == 0 &&
                                 m_window->ui_split_page->progressBar->value() == 100 &&
                                 m_window->btnSplit->isEnabled(),
                             jobTimeoutMs);
    // Reports sent last are delivered with the next round of events.
    QCoreApplication::processEvents();
}

void FaultFilesTest::verifyMessage(int index, const QString& kind, const QString& text)
{
    // Checked before at() so that a missing message fails the test instead of reading past the
    // list.
    QVERIFY(index < m_dialogs->messages.size());
    const FakeDialogs::Message& message = m_dialogs->messages.at(index);
    QCOMPARE(message.kind, kind);
    QCOMPARE(message.title, QStringLiteral("Warning"));
    QCOMPARE(message.text, text);
}

// Adds the single case file to the merge list and checks its row: path, size, page count, range,
// colour and the lock or damage icon, and the messages shown.
void FaultFilesTest::listedInTheMergeList()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(int, pages);
    const QString path = makeCaseFile(kind, name);
    QVERIFY(!path.isEmpty());
    // Recorded before the window exists, so any change the program makes to the inputs shows up in
    // the final comparison.
    const BadFiles::FolderRecord before = BadFiles::recordFolder(sourcesFolder());
    makeWindow();

    // Queued before the click: the fake file dialog answers that click with this list.
    m_dialogs->fileAnswers.enqueue({path});
    m_window->ui_merge_page->btnAdd->click();
    QVERIFY(waitForFileChecks(*m_window));

    QTableWidget* table = m_window->ui_merge_page->tabwidgetMerge;
    QCOMPARE(table->rowCount(), 1);
    // Column 1 holds the full path, 2 the size, 3 the page count and 4 the range control; column 0
    // holds the row index with its lock button.
    QCOMPARE(table->item(0, 1)->text(), path);
    QCOMPARE(table->item(0, 2)->text(), sizeText(path));
    auto* range = qobject_cast<CellControl*>(table->cellWidget(0, 4));
    QVERIFY(range);
    QCOMPARE(range->lineEdit->text(), QStringLiteral("All Pages"));
    const bool red = table->item(0, 1)->foreground().color() == QColor(QStringLiteral("red"));
    if (pages == unreadable) {
        // Listed red, and the user is told once: a locked file with the help about
        // passwords, any other with the tool's reason and no word of passwords.
        QCOMPARE(table->item(0, 3)->text(), QStringLiteral("0"));
        QVERIFY(red);
        QVERIFY(!range->pushButton->isEnabled());
        QCOMPARE(m_dialogs->messages.size(), 1);
        const FakeDialogs::Message& message = m_dialogs->messages.first();
        QCOMPARE(message.kind, QStringLiteral("about"));
        QCOMPARE(message.title, QStringLiteral("Warning"));
        const auto* index = qobject_cast<CellRowindex*>(table->cellWidget(0, 0));
        QVERIFY(index);
        const bool locked = kind == QLatin1String("user password");
        QCOMPARE(index->btnLock->styleSheet().contains(QStringLiteral("lock.png")), locked);
        QCOMPARE(index->btnLock->styleSheet().contains(QStringLiteral("damaged.png")), !locked);
        if (locked) {
            QVERIFY(message.text.contains(
                QStringLiteral("Locked with a password: <b>locked.pdf</b>.")));
        } else {
            // The reason must name the file in bold followed by the tool's own words.
            const QString reason = QStringLiteral("<b>%1</b>: unable to find trailer").arg(name);
            QVERIFY2(message.text.contains(reason), qPrintable(message.text));
            QVERIFY(message.text.contains(QStringLiteral("damaged or is not a PDF file")));
            // "assword" matches both "Password" and "password".
            QVERIFY(!message.text.contains(QStringLiteral("assword")));
            QVERIFY(!message.text.contains(QStringLiteral("DRM")));
            QVERIFY(table->item(0, 1)->toolTip().contains(
                QStringLiteral("\nDamaged or not a PDF file: unable to find trailer")));
        }
    } else {
        QCOMPARE(table->item(0, 3)->text(), QString::number(pages));
        QCOMPARE(range->m_maxPage, pages);
        QVERIFY(!red);
        QVERIFY(range->pushButton->isEnabled());
        QVERIFY(m_dialogs->messages.isEmpty());
    }
    // An empty list of differences means no input file was changed, added or removed.
    QCOMPARE(BadFiles::differences(before, BadFiles::recordFolder(sourcesFolder())), QStringList());
}

// Chooses the case file as the split source, then splits one page per file into outputFolder.
void FaultFilesTest::chosenAndSplit()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(int, pages);
    const QString path = makeCaseFile(kind, name);
    QVERIFY(!path.isEmpty());
    const BadFiles::FolderRecord before = BadFiles::recordFolder(sourcesFolder());
    makeWindow();
    // Switches to the split page before its controls are used.
    m_window->on_btnPDFSplitter_clicked();
    m_window->edtPath->setText(outputFolder());

    m_dialogs->fileAnswers.enqueue({path});
    m_window->ui_split_page->btnPdfPathScan->click();
    QVERIFY(waitForSplitSource(*m_window));
    m_window->ui_split_page->radioButton->setChecked(true);
    m_window->ui_split_page->spinBox->setValue(1);
    m_window->btnSplit->click();
    // Waits again because clicking Split may check the source once more before the job starts.
    QVERIFY(waitForSplitSource(*m_window));

    if (pages == unreadable) {
        // Refused, with words about this file; the split that follows has no source.
        QCOMPARE(m_dialogs->messages.size(), 2);
        if (kind == QLatin1String("user password")) {
            verifyMessage(0, QStringLiteral("information"),
                          QStringLiteral("locked.pdf is locked with a password and was not "
                                         "opened."));
        } else {
            const QString text = m_dialogs->messages.first().text;
            QVERIFY2(text.startsWith(name + QStringLiteral(" cannot be split: it is damaged or "
                                                           "is not a PDF file (unable to find "
                                                           "trailer")),
                     qPrintable(text));
        }
        verifyMessage(1, QStringLiteral("information"), QStringLiteral("Source PDF File is empty"));
        QVERIFY(m_window->ui_split_page->leditPdfPath->text().isEmpty());
        QCOMPARE(BackgroundJobs::instance().runningCount(), 0);
        // An empty output folder shows that nothing was split from the refused file.
        QVERIFY(QDir(outputFolder()).isEmpty());
    } else {
        QCOMPARE(m_window->ui_split_page->leditPdfPath->text(), path);
        QCOMPARE(m_window->ui_split_page->labPageCount->text(),
                 QStringLiteral("Pages(%1)").arg(pages));
        waitForSplitEnd();
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_dialogs->messages.first().kind, QStringLiteral("information"));
        // With three pages the text reads "Split <name> into 3 files in <out>."; only a one-page
        // source would take the singular "1 file".
        QCOMPARE(
            m_dialogs->messages.first().text,
            QStringLiteral("Split %1 into %2 in %3.")
                .arg(QFileInfo(path).fileName(),
                     pages == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(pages),
                     outputFolder()));
        QStringList expected;
        for (int page = 1; page <= pages; ++page)
            expected << baseNameOf(path) + QStringLiteral("_%1.pdf").arg(page);
        // Sorted to match entryList's QDir::Name order, so "_1", "_2", "_3" are compared in the
        // same order on both sides.
        expected.sort();
        QCOMPARE(QDir(outputFolder()).entryList(QDir::Files, QDir::Name), expected);
        for (int page = 1; page <= pages; ++page) {
            const QString output =
                QDir(outputFolder())
                    .filePath(baseNameOf(path) + QStringLiteral("_%1.pdf").arg(page));
            // Each output must hold exactly its own page, read back by its marker.
            QCOMPARE(FixturePdf::readPageMarkers(output),
                     FixturePdf::markers(inputLabel, page, page));
        }
    }
    QCOMPARE(BadFiles::differences(before, BadFiles::recordFolder(sourcesFolder())), QStringList());
}

// Adds first.pdf, the case file and last.pdf in that order, merges them, and checks the report and
// the page order of the single output.
void FaultFilesTest::mergedBetweenReadableFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(int, pages);
    const QString path = makeCaseFile(kind, name);
    QVERIFY(!path.isEmpty());
    const QString first = QDir(sourcesFolder()).filePath(QStringLiteral("first.pdf"));
    const QString last = QDir(sourcesFolder()).filePath(QStringLiteral("last.pdf"));
    QVERIFY(FixturePdf::writeMarkedPdf(first, 2, QStringLiteral("first")));
    QVERIFY(FixturePdf::writeMarkedPdf(last, 2, QStringLiteral("last")));
    const BadFiles::FolderRecord before = BadFiles::recordFolder(sourcesFolder());
    makeWindow();
    // The fake folder dialog answers the Scan click with the output folder.
    m_dialogs->folderAnswers.enqueue(outputFolder());
    m_window->btnScan->click();
    m_dialogs->fileAnswers.enqueue({first, path, last});
    m_window->ui_merge_page->btnAdd->click();
    QVERIFY(waitForFileChecks(*m_window));
    // An unreadable file was reported when it was listed; the merge leaves it out.
    QCOMPARE(m_dialogs->messages.size(), pages == unreadable ? 1 : 0);
    // Cleared so that only the merge's own report is counted below.
    m_dialogs->messages.clear();

    m_window->btnMerge->click();
    // Waits for any message at all; the following checks require exactly one information message.
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialogs->messages.isEmpty(), jobTimeoutMs);

    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().kind, QStringLiteral("information"));
    QCOMPARE(m_dialogs->messages.first().title, QStringLiteral("Information"));
    const QStringList outputs = QDir(outputFolder()).entryList(QDir::Files);
    QCOMPARE(outputs.size(), 1);
    // The file left out is named again, with how to bring it in.
    QString told = QStringLiteral("Merged %1 files (%2 pages) into %3 in %4.")
                       .arg(pages == unreadable ? 2 : 3)
                       .arg(pages == unreadable ? 4 : 4 + pages)
                       .arg(outputs.first(), outputFolder());
    // Worked numbers: an unreadable case gives "2 files (4 pages)" from the two 2-page files, a
    // readable one gives "3 files (7 pages)".
    if (pages == unreadable)
        told += QStringLiteral("\n1 listed file was left out.\n") +
                (kind == QLatin1String("user password")
                     ? QStringLiteral("This file is locked with a password: click the lock in its "
                                      "row and type the password.\n")
                     : QStringLiteral("This file cannot be read: it is damaged, is not a PDF file, "
                                      "or was moved or deleted. Delete it from the list, or add a "
                                      "readable copy.\n")) +
                path;
    QCOMPARE(m_dialogs->messages.first().text, told);
    // Expected page order: first's pages 1 and 2, then the case file's pages if it was readable,
    // then last's pages 1 and 2.
    QStringList expected = FixturePdf::markers(QStringLiteral("first"), 1, 2);
    if (pages != unreadable)
        expected += FixturePdf::markers(inputLabel, 1, pages);
    expected += FixturePdf::markers(QStringLiteral("last"), 1, 2);
    QCOMPARE(FixturePdf::readPageMarkers(QDir(outputFolder()).filePath(outputs.first())), expected);
    QCOMPARE(BadFiles::differences(before, BadFiles::recordFolder(sourcesFolder())), QStringList());
}

QTEST_MAIN(FaultFilesTest)
#include "tst_fault_files.moc"
