// The split page's third mode in the window: the bookmark row, disabled with its reason
// until the source's bookmarks are known; the preview of the parts with Split and Cancel;
// the overwrite question; and the message naming the bookmarks that started no file.
#include "app/info.h"
#include "app/main_window.h"
#include "pages/bookmark_split_preview.h"
#include "pages/pdf_split_page.h"
#include "pages/split_flow.h"
#include "pdf/background_jobs.h"
#include "support/fake_dialogs.h"
#include "support/fake_tool_control.h"
#include "support/fixture_pdf.h"
#include "support/window_waits.h"

#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using Target = FixturePdf::Bookmark::Target;

namespace {

const int jobTimeoutMs = 120000;
// How long a killed run may take to be seen gone.
const int killWaitMs = 30000;

// Eight pages: a title page, two chapters (the first with a section), a web link.
const QVector<FixturePdf::Bookmark> bookOutline{
    {QStringLiteral("Chapter 1"),
     2,
     Target::GoToNamed,
     true,
     {{QStringLiteral("Section 1.1"), 3, Target::DestArray, true, {}}}},
    {QStringLiteral("Homepage"), 1, Target::WebLink, true, {}},
    {QStringLiteral("Chapter 2: The End"), 6, Target::DestNamed, true, {}}};

} // namespace

class SplitBookmarksWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rowTellsWhyItCannotBeUsed_data();
    void rowTellsWhyItCannotBeUsed();
    void sourceWithoutBookmarksLeavesTheMode();
    void previewListsThePartsBeforeAnythingIsWritten_data();
    void previewListsThePartsBeforeAnythingIsWritten();
    void cancelKeepsThePartsFinishedBefore();
    void slowBookmarkReadIsKilledByANewSourceAndByClosing();

private:
    void makeWindow(const QString& toolPath);
    QString writeSource(const QString& name, const QVector<FixturePdf::Bookmark>& outline);
    // Chooses the source and waits until its bookmarks are known.
    void chooseSource(const QString& path);
    PDFSplitPage* page() const { return m_window->ui_split_page; }

    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainWindow> m_window;
};

void SplitBookmarksWindowTest::init()
{
    m_dialogs = std::make_unique<FakeDialogs>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("HOME", QFile::encodeName(m_dir->filePath("home")));
    QVERIFY(QDir(m_dir->path()).mkpath("home/Quirevane"));
    QVERIFY(QDir(m_dir->path()).mkpath("out"));
}

void SplitBookmarksWindowTest::cleanup()
{
    m_window.reset();
    BackgroundJobs::instance().waitForAll();
    m_dialogs.reset();
    m_dir.reset();
}

void SplitBookmarksWindowTest::makeWindow(const QString& toolPath)
{
    info::CMD_QPDF = toolPath;
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    m_window->on_btnPDFSplitter_clicked();
    m_window->edtPath->setText(m_dir->filePath("out"));
}

QString SplitBookmarksWindowTest::writeSource(const QString& name,
                                              const QVector<FixturePdf::Bookmark>& outline)
{
    FixturePdf::Extras extras;
    extras.outline = outline;
    const QString path = m_dir->filePath(name);
    if (!FixturePdf::writeMarkedPdf(path, 8, QStringLiteral("B"), extras))
        qWarning("cannot write the fixture %s", qPrintable(path));
    return path;
}

void SplitBookmarksWindowTest::chooseSource(const QString& path)
{
    QSignalSpy known(m_window->splitFlow(), &SplitFlow::outlineKnown);
    m_dialogs->fileAnswers.enqueue({path});
    m_window->slotBtnPdfPathScan();
    QCOMPARE(page()->leditPdfPath->text(), path);
    QTRY_COMPARE_WITH_TIMEOUT(known.count(), 1, jobTimeoutMs);
}

void SplitBookmarksWindowTest::rowTellsWhyItCannotBeUsed_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<int>("levels");
    QTest::newRow("no source") << "" << false
                               << "Choose a source PDF file to split it at its bookmarks." << 1;
    QTest::newRow("no bookmarks") << "plain" << false << "book.pdf has no bookmarks." << 1;
    QTest::newRow("bookmarks unreadable")
        << "unreadable" << false
        << "The bookmarks of book.pdf cannot be read: qpdf: damaged outline" << 1;
    QTest::newRow("two levels")
        << "outlined" << true
        << "One file per bookmark of the chosen level: 1 for the top-level bookmarks, 2 for the "
           "deepest."
        << 2;
}

void SplitBookmarksWindowTest::rowTellsWhyItCannotBeUsed()
{
    QFETCH(QString, source);
    QFETCH(bool, usable);
    QFETCH(QString, tip);
    QFETCH(int, levels);
    const QString book = QStringLiteral("book.pdf");
    std::unique_ptr<FakeToolControl> fake;
    if (source == QLatin1String("unreadable")) {
        // The outline query fails; every other run is the real tool's.
        fake = std::make_unique<FakeToolControl>(m_dir->path());
        fake->passOnExcept(FixturePdf::realToolPath(), {QStringLiteral("--json-key=outlines")});
        fake->setStderr("qpdf: damaged outline\n");
        fake->setExitStatus(2);
    }
    makeWindow(fake ? FakeToolControl::path() : FixturePdf::realToolPath());
    if (!source.isEmpty())
        chooseSource(writeSource(book, source == QLatin1String("plain")
                                           ? QVector<FixturePdf::Bookmark>{}
                                           : bookOutline));

    QCOMPARE(page()->radioBtnBookmarks->isEnabled(), usable);
    QCOMPARE(page()->spinBoxLevel->isEnabled(), usable);
    QCOMPARE(page()->radioBtnBookmarks->toolTip(), tip);
    QCOMPARE(page()->spinBoxLevel->toolTip(), tip);
    QCOMPARE(page()->radioBtnBookmarks->accessibleDescription(), tip);
    QCOMPARE(page()->spinBoxLevel->maximum(), levels);
    QVERIFY(m_dialogs->messages.isEmpty());
}

// The mode checked for one source falls back to the first mode when the next source has no
// bookmarks: a split click never finds a checked row it cannot use.
void SplitBookmarksWindowTest::sourceWithoutBookmarksLeavesTheMode()
{
    makeWindow(FixturePdf::realToolPath());
    chooseSource(writeSource(QStringLiteral("outlined.pdf"), bookOutline));
    page()->radioBtnBookmarks->setChecked(true);
    chooseSource(writeSource(QStringLiteral("plain.pdf"), {}));
    QVERIFY(!page()->radioBtnBookmarks->isChecked());
    QVERIFY(page()->radioButton->isChecked());
}

void SplitBookmarksWindowTest::previewListsThePartsBeforeAnythingIsWritten_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("earlierFile");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("written");

    const QStringList levelOne{"1|Front matter|1|book_1_Front matter.pdf",
                               "2|Chapter 1|2-5|book_2_Chapter 1.pdf",
                               "3|Chapter 2: The End|6-8|book_3_Chapter 2_ The End.pdf"};
    QTest::newRow("level 1, split")
        << 1 << true << false << levelOne
        << QStringList{"book_1_Front matter.pdf", "book_2_Chapter 1.pdf",
                       "book_3_Chapter 2_ The End.pdf"};
    QTest::newRow("level 1, cancelled") << 1 << false << false << levelOne << QStringList{};
    QTest::newRow("level 2, an earlier file kept")
        << 2 << true << true
        << QStringList{"1|Front matter|1|book_1_Front matter.pdf",
                       "2|Chapter 1|2|book_2_Chapter 1.pdf",
                       "3|Section 1.1|3-5|book_3_Section 1.1.pdf",
                       "4|Chapter 2: The End|6-8|book_4_Chapter 2_ The End.pdf"}
        << QStringList{"book_1_Front matter.pdf", "book_2_Chapter 1 (2).pdf",
                       "book_2_Chapter 1.pdf", "book_3_Section 1.1.pdf",
                       "book_4_Chapter 2_ The End.pdf"};
}

void SplitBookmarksWindowTest::previewListsThePartsBeforeAnythingIsWritten()
{
    QFETCH(int, level);
    QFETCH(bool, accept);
    QFETCH(bool, earlierFile);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, written);
    makeWindow(FixturePdf::realToolPath());
    const QString out = m_dir->filePath("out");
    if (earlierFile) {
        QFile earlier(QDir(out).filePath("book_2_Chapter 1.pdf"));
        QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier") == 7);
        m_dialogs->actionAnswers.enqueue(QStringLiteral("Keep both"));
    }
    chooseSource(writeSource(QStringLiteral("book.pdf"), bookOutline));
    page()->radioBtnBookmarks->setChecked(true);
    page()->spinBoxLevel->setValue(level);

    QStringList shown;
    QStringList buttons;
    int previews = 0;
    m_dialogs->onExec = [&](QDialog* dialog) {
        ++previews;
        auto* preview = qobject_cast<BookmarkSplitPreview*>(dialog);
        if (!preview)
            return int(QDialog::Rejected);
        QTableWidget* table = preview->table();
        for (int row = 0; row < table->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < table->columnCount(); ++column)
                cells << table->item(row, column)->text();
            shown << cells.join(QLatin1Char('|'));
        }
        for (QPushButton* button : preview->findChildren<QPushButton*>())
            buttons << button->text();
        // Nothing is written while the user looks at the list.
        if (!QDir(out).entryList(QDir::Files).isEmpty() && !earlierFile)
            shown << QStringLiteral("files written before the answer");
        return int(accept ? QDialog::Accepted : QDialog::Rejected);
    };
    QSignalSpy ended(m_window->splitFlow(), &SplitFlow::splitEnded);
    m_window->btnSplit->click();
    QVERIFY(waitForSplitSource(*m_window));

    QCOMPARE(previews, 1);
    QCOMPARE(shown, rows);
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"Cancel", "Split"}));
    if (!accept) {
        QCOMPARE(BackgroundJobs::instance().runningCount(), 0);
        QVERIFY(m_window->btnSplit->isEnabled());
        QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{});
        QVERIFY(m_dialogs->messages.isEmpty());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, jobTimeoutMs);
    QVERIFY(m_window->btnSplit->isEnabled());
    QCOMPARE(page()->progressBar->value(), 100);
    QStringList files = QDir(out).entryList(QDir::Files);
    files.sort();
    QCOMPARE(files, written);
    QCOMPARE(FixturePdf::readPageMarkers(QDir(out).filePath(written.last())),
             FixturePdf::markers("B", 6, 8));
    // The overwrite question, then the note about the web link, which starts no file.
    QStringList told;
    for (const FakeDialogs::Message& message : m_dialogs->messages)
        told << message.kind + QStringLiteral(": ") + message.text;
    QStringList expected;
    if (earlierFile)
        expected << QStringLiteral("question: 1 file of this split already exists in %1.")
                        .arg(QDir::toNativeSeparators(out));
    // One message at the end: the files written, and the web link that started none.
    expected << QStringLiteral("information: Split book.pdf into %1 files in %2.\n"
                               "These bookmarks lead to no page and start no file: Homepage")
                    .arg(rows.size())
                    .arg(QDir::toNativeSeparators(out));
    QCOMPARE(told, expected);
    QCOMPARE(m_dialogs->messages.last().actions, QStringList{"Open folder"});
}

// The parts with bookmarks are held in their first run, the one that takes their group's
// pages (the stand-in answers it and takes minutes); the front matter, without bookmarks, is
// written by the real tool. Cancel keeps that one file, says so, and leaves no private folder.
void SplitBookmarksWindowTest::cancelKeepsThePartsFinishedBefore()
{
    FakeToolControl fake(m_dir->path());
    fake.passOnExcept(FixturePdf::realToolPath(), {QStringLiteral("*/group-*.pdf")});
    fake.setSleepMs(600000);
    makeWindow(FakeToolControl::path());
    const QString out = m_dir->filePath("out");
    chooseSource(writeSource(QStringLiteral("book.pdf"), bookOutline));
    page()->radioBtnBookmarks->setChecked(true);
    page()->spinBoxLevel->setValue(1);
    m_dialogs->onExec = [](QDialog*) { return int(QDialog::Accepted); };
    m_window->btnSplit->click();
    QVERIFY(waitForSplitSource(*m_window));
    QTRY_COMPARE_WITH_TIMEOUT(page()->progressBar->text(), QStringLiteral("1 of 3 files"),
                              jobTimeoutMs);
    QVERIFY(page()->btnCancelSplit->isVisible());

    page()->btnCancelSplit->click();
    QVERIFY(m_window->btnSplit->isEnabled());
    QVERIFY(!page()->btnCancelSplit->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->messages.size(), 1, jobTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(BackgroundJobs::instance().runningCount(), 0, jobTimeoutMs);
    QCOMPARE(m_dialogs->messages[0].text,
             QStringLiteral("The split was cancelled. The 1 file finished before that was kept "
                            "in %1.")
                 .arg(QDir::toNativeSeparators(out)));
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("book_1_Front matter.pdf")});
    QCOMPARE(FixturePdf::readPageMarkers(QDir(out).filePath("book_1_Front matter.pdf")),
             FixturePdf::markers(QStringLiteral("B"), 1, 1));
}

void SplitBookmarksWindowTest::slowBookmarkReadIsKilledByANewSourceAndByClosing()
{
    // Each source's bookmark read runs for as long as the test waits for anything, but
    // less than a query may take: it ends in time only when it is killed, and a read that
    // ends by itself takes its mark away.
    FakeToolControl fake(m_dir->path());
    fake.setStdout("8\n");
    fake.watchRunsAtOnce();
    const int firstRead = 2;
    const int secondRead = 4;
    fake.setSleepMs(killWaitMs, firstRead);
    fake.setSleepMs(killWaitMs, secondRead);
    makeWindow(FakeToolControl::path());
    const QString first = writeSource(QStringLiteral("first.pdf"), {});
    m_dialogs->fileAnswers.enqueue({first});
    m_window->slotBtnPdfPathScan();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->splitFlow()->isReadingSource(), killWaitMs);
    QVERIFY(m_window->splitFlow()->isReadingOutline());
    QTRY_COMPARE_WITH_TIMEOUT(fake.runsMarked(), firstRead, killWaitMs);

    // Another source: the first one's read is killed at once, and the second one's starts
    // (its page-count query comes in between).
    const QString second = writeSource(QStringLiteral("second.pdf"), {});
    m_dialogs->fileAnswers.enqueue({second});
    m_window->slotBtnPdfPathScan();
    QCOMPARE(page()->leditPdfPath->text(), second);
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->splitFlow()->isReadingSource(), killWaitMs);
    QVERIFY(m_window->splitFlow()->isReadingOutline());
    // The marks are those of the killed read and of the running one.
    QTRY_VERIFY_WITH_TIMEOUT(fake.runsMarked() == secondRead && fake.runsStillGoing() == 1 &&
                                 fake.runsKilled() == 2,
                             killWaitMs);
    QCOMPARE(fake.loggedRuns().value(secondRead - 1).value(2),
             QStringLiteral("--json-key=outlines"));

    // Closing the window kills the second read rather than waiting for it.
    m_window.reset();
    QCOMPARE(fake.runsStillGoing(), 0);
    QCOMPARE(fake.runsKilled(), 2);
    QVERIFY(m_dialogs->messages.isEmpty());
}

QTEST_MAIN(SplitBookmarksWindowTest)
#include "tst_split_bookmarks_window.moc"
