// The split page and the split job: choosing the source, the checks of a split click, and
// whole splits through the real PDF tool, down to the pages inside each output file.
#include "app/info.h"
#include "app/main_window.h"
#include "pages/pdf_split_page.h"
#include "pages/split_flow.h"
#include "pdf/background_jobs.h"
#include "pdf/pdf_tool.h"
#include "support/fake_dialogs.h"
#include "support/fake_tool_control.h"
#include "support/fixture_pdf.h"
#include "support/window_waits.h"

#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

namespace {
// A job of many tool runs on a loaded machine may take a while; the wait ends as soon as
// the job does.
const int jobTimeoutMs = 120000;
const QString sourceLabel = QStringLiteral("src");
} // namespace

class SplitJobTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void choosingASourceShowsItsPageCount();
    void cancelledChoiceKeepsTheEarlierSource();
    void lockedSourceNotOpenedKeepsTheEarlierSource();
    void sourceIsCheckedWithOneQuery();
    void unstartableToolIsReported();

    void refusals_data();
    void refusals();

    void splitWritesTheNamedFiles_data();
    void splitWritesTheNamedFiles();
    void existingOutputsAreReplacedOnlyWhenAsked_data();
    void existingOutputsAreReplacedOnlyWhenAsked();
    void failedRunsAreReportedOnce_data();
    void failedRunsAreReportedOnce();
    void toolFailingPartWayKeepsTheCompleteFiles();
    void onlyCompleteProgressEndsTheBusyState();
    void busyFromTheClickToTheFinalReport();
    void secondJobStartsTheBarAtZero();
    void destroyingTheWindowStopsTheSplit();

private:
    void makeWindow(const QString& toolPath);
    QString writeSource(int pageCount, const QString& name = QStringLiteral("report.pdf"));
    QString makeOutputFolder(const QString& name = QStringLiteral("out"));
    // Chooses the source and waits until its page count has come.
    void chooseSource(const QString& path);
    void selectEveryN(int pagesPerFile);
    void selectSpecified(const QString& pages);
    // Processes events until the worker has ended and all its reports have arrived.
    void runRightAfterSplitStart(std::function<void()> work);
    void waitForSplitEnd(const QSignalSpy& progress, int reports);
    bool workingControlsEnabled() const;

    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainWindow> m_window;
};

void SplitJobTest::init()
{
    m_dialogs = std::make_unique<FakeDialogs>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("HOME", QFile::encodeName(m_dir->filePath("home")));
    qunsetenv("XDG_DATA_HOME");
    QVERIFY(QDir(m_dir->path()).mkpath("home/Quirevane"));
    QVERIFY(QDir(m_dir->path()).mkpath("sources"));
}

void SplitJobTest::cleanup()
{
    m_window.reset();
    BackgroundJobs::instance().waitForAll();
    m_dialogs.reset();
    m_dir.reset();
}

void SplitJobTest::makeWindow(const QString& toolPath)
{
    info::CMD_QPDF = toolPath;
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    m_window->on_btnPDFSplitter_clicked();
}

QString SplitJobTest::writeSource(int pageCount, const QString& name)
{
    const QString path = m_dir->filePath("sources/" + name);
    if (!FixturePdf::writeMarkedPdf(path, pageCount, sourceLabel))
        qWarning("cannot write the fixture %s", qPrintable(path));
    return path;
}

QString SplitJobTest::makeOutputFolder(const QString& name)
{
    const QString folder = m_dir->filePath(name);
    QDir().mkpath(folder);
    m_window->edtPath->setText(folder);
    return folder;
}

void SplitJobTest::chooseSource(const QString& path)
{
    m_dialogs->fileAnswers.enqueue({path});
    m_window->slotBtnPdfPathScan();
    QVERIFY(waitForSplitSource(*m_window));
}

void SplitJobTest::selectEveryN(int pagesPerFile)
{
    m_window->ui_split_page->radioButton->setChecked(true);
    m_window->ui_split_page->spinBox->setValue(pagesPerFile);
}

void SplitJobTest::selectSpecified(const QString& pages)
{
    m_window->ui_split_page->radioButton_2->setChecked(true);
    m_window->ui_split_page->leditPages->setText(pages);
}

// The click's split starts once the source's count has come back. Queued behind the job's
// start, work runs before any report of the job is handled, once.
void SplitJobTest::runRightAfterSplitStart(std::function<void()> work)
{
    auto done = std::make_shared<bool>(false);
    connect(
        m_window->splitFlow(), &SplitFlow::busyChanged, this,
        [done, work](bool busy) {
            if (!busy || *done)
                return;
            *done = true;
            work();
        },
        Qt::QueuedConnection);
}

void SplitJobTest::waitForSplitEnd(const QSignalSpy& progress, int reports)
{
    QTRY_VERIFY_WITH_TIMEOUT(BackgroundJobs::instance().runningCount() == 0 &&
                                 progress.count() == reports,
                             jobTimeoutMs);
    // The window's own progress signal reaches the bar one delivery later.
    QTRY_VERIFY(workingControlsEnabled() && m_window->ui_split_page->progressBar->value() == 100);
}

bool SplitJobTest::workingControlsEnabled() const
{
    return m_window->btnSplit->isEnabled() && m_window->btnMerge->isEnabled() &&
           m_window->btnScan->isEnabled();
}

void SplitJobTest::choosingASourceShowsItsPageCount()
{
    makeWindow(FixturePdf::realToolPath());
    const QString first = writeSource(4, "first.pdf");
    m_dialogs->fileAnswers.enqueue({first, writeSource(9, "second.pdf")});
    m_window->slotBtnPdfPathScan();
    QVERIFY(waitForSplitSource(*m_window));

    QCOMPARE(m_window->ui_split_page->leditPdfPath->text(), first);
    QCOMPARE(m_window->ui_split_page->labPageCount->text(), QStringLiteral("Pages(4)"));
    QVERIFY(!m_window->ui_split_page->labPageCount->isHidden());
    QVERIFY(m_dialogs->messages.isEmpty());
    QCOMPARE(m_dialogs->fileDialogCalls.size(), 1);
    QCOMPARE(m_dialogs->fileDialogCalls.first().caption, QStringLiteral("Select Files"));
    QCOMPARE(m_dialogs->fileDialogCalls.first().folder, QDir::toNativeSeparators(QDir::homePath()));
    QCOMPARE(m_dialogs->fileDialogCalls.first().filter, QStringLiteral("PDF(*.pdf)"));
}

void SplitJobTest::cancelledChoiceKeepsTheEarlierSource()
{
    makeWindow(FixturePdf::realToolPath());
    const QString source = writeSource(3);
    chooseSource(source);
    m_window->slotBtnPdfPathScan(); // no answer queued: the dialog is cancelled

    QCOMPARE(m_window->ui_split_page->leditPdfPath->text(), source);
    QCOMPARE(m_window->ui_split_page->labPageCount->text(), QStringLiteral("Pages(3)"));
    QVERIFY(m_dialogs->messages.isEmpty());
}

void SplitJobTest::lockedSourceNotOpenedKeepsTheEarlierSource()
{
    makeWindow(FixturePdf::realToolPath());
    const QString readable = writeSource(3);
    const QString locked = m_dir->filePath("sources/locked.pdf");
    QVERIFY(FixturePdf::writeUserPasswordCopy(readable, locked));
    chooseSource(readable);
    chooseSource(locked);

    QCOMPARE(m_window->ui_split_page->leditPdfPath->text(), readable);
    QCOMPARE(m_window->ui_split_page->labPageCount->text(), QStringLiteral("Pages(3)"));
    QVERIFY(!m_window->ui_split_page->labPageCount->isHidden());
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().kind, QStringLiteral("information"));
    QCOMPARE(m_dialogs->messages.first().title, QStringLiteral("Warning"));
    // The page has no list: the message speaks of the file and of the source that stays.
    QCOMPARE(m_dialogs->messages.first().text,
             QStringLiteral("locked.pdf is locked with a password and was not opened.\n"
                            "The source is still %1.")
                 .arg(QFileInfo(readable).fileName()));
}

void SplitJobTest::sourceIsCheckedWithOneQuery()
{
    FakeToolControl fake(m_dir->path());
    fake.setStdout("7\n");
    makeWindow(FakeToolControl::path());
    const QString source = m_dir->filePath("sources/any name.pdf");
    chooseSource(source);

    const QStringList pageCountRun{FakeToolControl::path(), "--show-npages", source};
    // The protection test and the page count come from the same answer; the source's
    // bookmarks are read after it, in the background.
    QTRY_VERIFY(!m_window->splitFlow()->isReadingOutline());
    QCOMPARE(fake.loggedRuns(),
             (QList<QStringList>{
                 pageCountRun,
                 outlineQueryCommand(FakeToolControl::path(), FilePasswords(), source).argv}));
    QCOMPARE(m_window->ui_split_page->labPageCount->text(), QStringLiteral("Pages(7)"));
    QCOMPARE(m_window->ui_split_page->leditPdfPath->text(), source);
}

void SplitJobTest::unstartableToolIsReported()
{
    const QString missingTool = m_dir->filePath("plugins/qpdf");
    makeWindow(missingTool);
    chooseSource(writeSource(2));

    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().kind, QStringLiteral("warning"));
    QCOMPARE(m_dialogs->messages.first().text, toolStartFailureText(missingTool));
    QVERIFY(m_window->ui_split_page->leditPdfPath->text().isEmpty());
    QVERIFY(m_window->ui_split_page->labPageCount->isHidden());
}

void SplitJobTest::refusals_data()
{
    // "none", "missing" (chosen, then gone) or a page count for a fixture source.
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("hasOutputFolder");
    QTest::addColumn<bool>("everyN");
    QTest::addColumn<int>("pagesPerFile");
    QTest::addColumn<QString>("pages");
    // Empty kind: the click ends without a message.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pagesAfter");

    QTest::newRow("empty source") << "none" << true << true << 1 << QString() << "information"
                                  << "Warning"
                                  << "Source PDF File is empty" << QString();
    QTest::newRow("empty output folder") << "4" << false << true << 1 << QString() << "information"
                                         << "Warning"
                                         << "Output Folder is empty" << QString();
    // "<sources>" stands for the folder of the sources.
    QTest::newRow("source gone since chosen")
        << "missing" << true << true << 1 << QString() << "warning"
        << "Warning"
        << "report.pdf cannot be split: it is no longer in <sources>. Choose it again where it "
           "is now."
        << QString();
    QTest::newRow("source damaged since chosen")
        << "damaged" << true << true << 1 << QString() << "warning"
        << "Warning"
        << "report.pdf cannot be split: it is damaged or is not a PDF file (unable to find trailer "
           "dictionary while recovering damaged file)."
        << QString();
    QTest::newRow("source without pages")
        << "0" << true << true << 1 << QString() << "warning"
        << "Warning"
        << "report.pdf cannot be split: it has no pages." << QString();
    QTest::newRow("N = 0") << "4" << true << true << 0 << QString() << "warning"
                           << "Warning"
                           << "A file needs at least 1 page: choose 1 or more." << QString();
    QTest::newRow("N = P + 1") << "4" << true << true << 5 << QString() << "warning"
                               << "Warning"
                               << "A file for every 5 pages cannot be made: report.pdf has 4 pages."
                               << QString();
    QTest::newRow("falling range") << "4" << true << false << 1 << "4-2"
                                   << "warning"
                                   << "Warning"
                                   << "Pages must rise: 4-2."
                                   << "4-2";
    QTest::newRow("not an expression") << "4" << true << false << 1 << "1;2"
                                       << "warning"
                                       << "Warning"
                                       << "Use page numbers, commas and dashes, for example "
                                          "1,3-5,7."
                                       << "1;2";
    QTest::newRow("range above the page count") << "4" << true << false << 1 << "1, 3-9"
                                                << "warning"
                                                << "Warning"
                                                << "Page 9 is past the end: report.pdf has 4 pages."
                                                << "1, 3-9";
}

void SplitJobTest::refusals()
{
    QFETCH(QString, source);
    QFETCH(bool, hasOutputFolder);
    QFETCH(bool, everyN);
    QFETCH(int, pagesPerFile);
    QFETCH(QString, pages);
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, pagesAfter);

    makeWindow(FixturePdf::realToolPath());
    const QString outputFolder = makeOutputFolder();
    if (source == "missing" || source == "damaged") {
        const QString path = writeSource(4);
        chooseSource(path);
        QVERIFY(QFile::remove(path));
        if (source == "damaged") {
            QFile notPdf(path);
            QVERIFY(notPdf.open(QIODevice::WriteOnly));
            notPdf.write("not a PDF at all\n");
        }
    } else if (source != "none") {
        chooseSource(writeSource(source.toInt()));
    }
    QVERIFY(m_dialogs->messages.isEmpty());
    if (!hasOutputFolder)
        m_window->edtPath->clear();
    if (everyN)
        selectEveryN(pagesPerFile);
    else
        selectSpecified(pages);

    m_window->slotSplit();
    QVERIFY(waitForSplitSource(*m_window));

    if (kind.isEmpty()) {
        QVERIFY(m_dialogs->messages.isEmpty());
    } else {
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_dialogs->messages.first().kind, kind);
        QCOMPARE(m_dialogs->messages.first().title, title);
        QCOMPARE(m_dialogs->messages.first().text,
                 QString(text).replace(QStringLiteral("<sources>"), m_dir->filePath("sources")));
    }
    if (!everyN)
        QCOMPARE(m_window->ui_split_page->leditPages->text(), pagesAfter);
    // Nothing started: no worker, no progress bar, no file.
    QCOMPARE(BackgroundJobs::instance().runningCount(), 0);
    QVERIFY(m_window->ui_split_page->progressBar->isHidden());
    QVERIFY(QDir(outputFolder).isEmpty());
}

void SplitJobTest::splitWritesTheNamedFiles_data()
{
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<bool>("everyN");
    QTest::addColumn<int>("pagesPerFile");
    QTest::addColumn<QString>("pages");
    QTest::addColumn<QString>("outputFolderName");
    // "file name:first page-last page" for every file the split must write.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QList<int>>("progress");

    QTest::newRow("every 2 of 5") << 5 << true << 2 << QString() << "out"
                                  << QStringList{"report_1-2.pdf:1-2", "report_3-4.pdf:3-4",
                                                 "report_5-5.pdf:5-5"}
                                  << QList<int>{20, 60, 100, 100};
    QTest::newRow("every 3 of 10") << 10 << true << 3 << QString() << "out"
                                   << QStringList{"report_1-3.pdf:1-3", "report_4-6.pdf:4-6",
                                                  "report_7-9.pdf:7-9", "report_10-10.pdf:10-10"}
                                   << QList<int>{10, 40, 70, 100, 100};
    QTest::newRow("every page of 3")
        << 3 << true << 1 << QString() << "out"
        << QStringList{"report_1.pdf:1-1", "report_2.pdf:2-2", "report_3.pdf:3-3"}
        << QList<int>{33, 66, 100, 100};
    QTest::newRow("N equal to P") << 5 << true << 5 << QString() << "out"
                                  << QStringList{"report_1-5.pdf:1-5"} << QList<int>{20, 100};
    QTest::newRow("every 5 of 12")
        << 12 << true << 5 << QString() << "out"
        << QStringList{"report_1-5.pdf:1-5", "report_6-10.pdf:6-10", "report_11-12.pdf:11-12"}
        << QList<int>{8, 50, 91, 100};
    QTest::newRow("every 28 of 100")
        << 100 << true << 28 << QString() << "out"
        << QStringList{"report_1-28.pdf:1-28", "report_29-56.pdf:29-56", "report_57-84.pdf:57-84",
                       "report_85-100.pdf:85-100"}
        << QList<int>{1, 28, 56, 85, 100};
    // The tool would put page numbers in place of "%d" anywhere in its output path.
    QTest::newRow("every page of 10 into a folder named with %d")
        << 10 << true << 1 << QString() << "pct%ddir"
        << QStringList{"report_1.pdf:1-1",   "report_2.pdf:2-2", "report_3.pdf:3-3",
                       "report_4.pdf:4-4",   "report_5.pdf:5-5", "report_6.pdf:6-6",
                       "report_7.pdf:7-7",   "report_8.pdf:8-8", "report_9.pdf:9-9",
                       "report_10.pdf:10-10"}
        << QList<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100};
    QTest::newRow("specified with blanks")
        << 7 << false << 0 << QStringLiteral(" 1, 3-5 ,7") << "out"
        << QStringList{"report_1.pdf:1-1", "report_3-5.pdf:3-5", "report_7.pdf:7-7"}
        << QList<int>{0, 33, 66, 100};
    QTest::newRow("specified, one page") << 3 << false << 0 << QStringLiteral("2") << "out"
                                         << QStringList{"report_2.pdf:2-2"} << QList<int>{0, 100};
    QTest::newRow("specified with leading zeros")
        << 5 << false << 0 << QStringLiteral("01-03") << "out"
        << QStringList{"report_01-03.pdf:1-3"} << QList<int>{0, 100};
}

void SplitJobTest::splitWritesTheNamedFiles()
{
    QFETCH(int, pageCount);
    QFETCH(bool, everyN);
    QFETCH(int, pagesPerFile);
    QFETCH(QString, pages);
    QFETCH(QString, outputFolderName);
    QFETCH(QStringList, files);
    QFETCH(QList<int>, progress);

    makeWindow(FixturePdf::realToolPath());
    const QString outputFolder = makeOutputFolder(outputFolderName);
    chooseSource(writeSource(pageCount));
    if (everyN)
        selectEveryN(pagesPerFile);
    else
        selectSpecified(pages);
    QSignalSpy busy(m_window.get(), &MainWindow::signalBtnIsEnable);
    QSignalSpy reports(m_window.get(), &MainWindow::splitThread);

    m_window->slotSplit();
    QVERIFY(waitForSplitSource(*m_window));
    QVERIFY(m_window->ui_split_page->progressBar->isVisible());
    waitForSplitEnd(reports, progress.size());
    if (QTest::currentTestFailed())
        return;

    QList<int> received;
    for (const QList<QVariant>& report : reports)
        received << report.first().toInt();
    QCOMPARE(received, progress);
    QCOMPARE(busy.count(), 1);
    QCOMPARE(busy.first().first().toBool(), false);
    // One message at the end says what was written where, with the folder a click away.
    QCOMPARE(m_dialogs->messages.size(), 1);
    const FakeDialogs::Message& done = m_dialogs->messages.first();
    QCOMPARE(done.kind, QStringLiteral("information"));
    QCOMPARE(done.title, QStringLiteral("Information"));
    QCOMPARE(done.text, QStringLiteral("Split report.pdf into %1 in %2.")
                            .arg(files.size() == 1 ? QStringLiteral("1 file")
                                                   : QStringLiteral("%1 files").arg(files.size()),
                                 outputFolder));
    QCOMPARE(done.actions, QStringList{"Open folder"});
    QCOMPARE(done.details, QString());
    QCOMPARE(m_window->ui_split_page->leditPages->text(), pages);

    QStringList expectedNames;
    for (const QString& file : files)
        expectedNames << file.section(':', 0, 0);
    expectedNames.sort();
    // No other file or folder: the tool's temporary folder is gone.
    QCOMPARE(QDir(outputFolder)
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDir::Name),
             expectedNames);
    for (const QString& file : files) {
        const QString range = file.section(':', 1);
        QString error;
        QCOMPARE(FixturePdf::readPageMarkers(QDir(outputFolder).filePath(file.section(':', 0, 0)),
                                             &error),
                 FixturePdf::markers(sourceLabel, range.section('-', 0, 0).toInt(),
                                     range.section('-', 1).toInt()));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // File choosers list every file written under "Recent".
    QFile recent(m_dir->filePath("home/.local/share/recently-used.xbel"));
    QVERIFY(recent.open(QIODevice::ReadOnly));
    const QByteArray listed = recent.readAll();
    for (const QString& file : files)
        QVERIFY(listed.contains(
            QUrl::fromLocalFile(QDir(outputFolder).filePath(file.section(':', 0, 0))).toEncoded()));
}

void SplitJobTest::existingOutputsAreReplacedOnlyWhenAsked_data()
{
    QTest::addColumn<bool>("everyN");
    QTest::addColumn<QString>("answer");
    // The user's own files, already standing in the output folder before the split.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("question");
    // "file name:first page-last page" for every file the split must write; the user's
    // files not named here must be unchanged, byte for byte.
    QTest::addColumn<QStringList>("written");

    const QString two = QStringLiteral("2 files of this split already exist in %1.");
    const QString one = QStringLiteral("1 file of this split already exists in %1.");
    QTest::newRow("every-N, replace")
        << true << "Replace" << QStringList{"report_1-2.pdf", "report_3-4.pdf"} << two
        << QStringList{"report_1-2.pdf:1-2", "report_3-4.pdf:3-4", "report_5-5.pdf:5-5"};
    QTest::newRow("every-N, keep both")
        << true << "Keep both"
        << QStringList{"report_1-2.pdf", "report_3-4.pdf", "report_3-4 (2).pdf"} << two
        << QStringList{"report_1-2 (2).pdf:1-2", "report_3-4 (3).pdf:3-4", "report_5-5.pdf:5-5"};
    QTest::newRow("every-N, cancel")
        << true << "Cancel" << QStringList{"report_5-5.pdf"} << one << QStringList{};
    QTest::newRow("every-N, box closed")
        << true << QString() << QStringList{"report_5-5.pdf"} << one << QStringList{};
    QTest::newRow("specified, replace") << false << "Replace" << QStringList{"report_2.pdf"} << one
                                        << QStringList{"report_2.pdf:2-2", "report_4-5.pdf:4-5"};
    QTest::newRow("specified, keep both")
        << false << "Keep both" << QStringList{"report_2.pdf", "report_4-5.pdf"} << two
        << QStringList{"report_2 (2).pdf:2-2", "report_4-5 (2).pdf:4-5"};
    QTest::newRow("specified, cancel")
        << false << "Cancel" << QStringList{"report_2.pdf", "report_4-5.pdf"} << two
        << QStringList{};
}

// A split whose output names are taken asks once; only "Replace" puts new files in the
// place of the user's, "Keep both" writes beside them and "Cancel" writes nothing.
void SplitJobTest::existingOutputsAreReplacedOnlyWhenAsked()
{
    QFETCH(bool, everyN);
    QFETCH(QString, answer);
    QFETCH(QStringList, existing);
    QFETCH(QString, question);
    QFETCH(QStringList, written);

    makeWindow(FixturePdf::realToolPath());
    const QString outputFolder = makeOutputFolder();
    QMap<QString, QByteArray> userFiles;
    for (const QString& name : existing) {
        const QByteArray bytes = "the user's own " + name.toUtf8();
        QFile file(QDir(outputFolder).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
        userFiles.insert(name, bytes);
    }
    chooseSource(writeSource(5));
    if (everyN)
        selectEveryN(2);
    else
        selectSpecified(QStringLiteral("2,4-5"));
    if (!answer.isEmpty())
        m_dialogs->actionAnswers.enqueue(answer);
    QSignalSpy reports(m_window.get(), &MainWindow::splitThread);

    m_window->slotSplit();
    QVERIFY(waitForSplitSource(*m_window));
    QCOMPARE(m_dialogs->messages.size(), 1);
    const FakeDialogs::Message asked = m_dialogs->messages.first();
    QCOMPARE(asked.kind, QStringLiteral("question"));
    QCOMPARE(asked.text, question.arg(QDir::toNativeSeparators(outputFolder)));
    QCOMPARE(asked.actions, (QStringList{"Replace", "Keep both", "Cancel"}));
    if (written.isEmpty()) {
        QCOMPARE(BackgroundJobs::instance().runningCount(), 0);
        QVERIFY(m_window->ui_split_page->progressBar->isHidden());
        QVERIFY(workingControlsEnabled());
    } else {
        waitForSplitEnd(reports, everyN ? 4 : 3);
        if (QTest::currentTestFailed())
            return;
        // The question, then the end message: nothing failed.
        QCOMPARE(m_dialogs->messages.size(), 2);
        QCOMPARE(m_dialogs->messages.last().text,
                 QStringLiteral("Split report.pdf into %1 files in %2.")
                     .arg(written.size())
                     .arg(outputFolder));
    }

    QStringList expectedNames;
    for (const QString& file : written) {
        const QString name = file.section(':', 0, 0);
        const QString range = file.section(':', 1);
        expectedNames << name;
        userFiles.remove(name);
        QString error;
        QCOMPARE(FixturePdf::readPageMarkers(QDir(outputFolder).filePath(name), &error),
                 FixturePdf::markers(sourceLabel, range.section('-', 0, 0).toInt(),
                                     range.section('-', 1).toInt()));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    for (auto file = userFiles.cbegin(); file != userFiles.cend(); ++file) {
        expectedNames << file.key();
        QFile kept(QDir(outputFolder).filePath(file.key()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), file.value());
    }
    expectedNames.sort();
    QCOMPARE(QDir(outputFolder)
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDir::Name),
             expectedNames);
}

void SplitJobTest::failedRunsAreReportedOnce_data()
{
    QTest::addColumn<bool>("removeOutputFolder");
    QTest::addColumn<bool>("everyN");
    QTest::addColumn<QString>("pages");
    QTest::addColumn<int>("reports");
    // The message's first two lines ("<out>" for the output folder), then the start of the
    // third: the files not written, named before their reason.
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("files");
    // A piece of that reason.
    QTest::addColumn<QString>("errorPiece");
    // A piece of the details: every file not written, with its reason, and what the tool
    // wrote in the failed run that is quoted.
    QTest::addColumn<QString>("detailsPiece");
    QTest::addColumn<QStringList>("written");

    // Every page into a folder removed after it was chosen: the tool's folder cannot be
    // made in it, so the tool does not run and no file is written. Only the final 100
    // arrives, and the warning names the folder.
    QTest::newRow("output folder removed")
        << true << true << QString() << 1
        << "report.pdf was not split: no file could be written in <out>.\n"
           "4 files were not written:"
        << "report_1.pdf, report_2.pdf, report_3.pdf, report_4.pdf: "
        << "/out: No such file or directory"
        << "report_4.pdf: the split's temporary folder cannot be made in" << QStringList();
    // A chain of ranges passes the page-range check, but the tool refuses it; the next
    // item is still written.
    QTest::newRow("range the tool refuses")
        << false << false << QStringLiteral("1-2-3,4") << 3
        << "Split report.pdf into 1 file in <out>.\n1 file was not written:"
        << "report_1-2-3.pdf: "
        << "1-2"
        << "1-2" << QStringList{"report_4.pdf"};
}

void SplitJobTest::failedRunsAreReportedOnce()
{
    QFETCH(bool, removeOutputFolder);
    QFETCH(bool, everyN);
    QFETCH(QString, pages);
    QFETCH(int, reports);
    QFETCH(QString, summary);
    QFETCH(QString, files);
    QFETCH(QString, errorPiece);
    QFETCH(QString, detailsPiece);
    QFETCH(QStringList, written);

    makeWindow(FixturePdf::realToolPath());
    const QString outputFolder = makeOutputFolder();
    chooseSource(writeSource(4));
    if (everyN)
        selectEveryN(1);
    else
        selectSpecified(pages);
    if (removeOutputFolder)
        QVERIFY(QDir(outputFolder).removeRecursively());
    QSignalSpy progress(m_window.get(), &MainWindow::splitThread);

    // The folder goes after the click's own check of the output folder (which would offer
    // to create a missing one): the split starts as the click leaves it to the page.
    if (removeOutputFolder)
        m_window->splitFlow()->split(m_window->edtPath->text());
    else
        m_window->slotSplit();
    waitForSplitEnd(progress, reports);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(m_dialogs->messages.size(), 1);
    const FakeDialogs::Message& message = m_dialogs->messages.first();
    QCOMPARE(message.kind, QStringLiteral("warning"));
    QCOMPARE(message.title, QStringLiteral("Warning"));
    const QStringList lines = message.text.split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.mid(0, 2).join('\n'), summary.replace("<out>", outputFolder));
    QVERIFY2(lines.last().startsWith(files) && lines.last().contains(errorPiece),
             qPrintable(lines.last()));
    // The tool's name does not come first in the reason.
    QVERIFY2(!lines.last().contains(QStringLiteral(": qpdf: ")), qPrintable(lines.last()));
    QVERIFY2(message.details.contains(detailsPiece), qPrintable(message.details));
    // A folder without a file of the split has nothing to show.
    QCOMPARE(message.actions, written.isEmpty() ? QStringList() : QStringList{"Open folder"});
    QCOMPARE(QDir(outputFolder).entryList(QDir::Files, QDir::Name), written);
}

// A stand-in tool writes two complete files, starts the third and fails: the two stay
// under their names, the rest are counted in the warning, and the temporary folder goes.
void SplitJobTest::toolFailingPartWayKeepsTheCompleteFiles()
{
    FakeToolControl fake(m_dir->path());
    fake.setStdout("4\n");
    fake.setSplitPageCount(4);
    fake.setSplitFailAfter(2);
    fake.setStderr("qpdf: out of disk space\n");
    makeWindow(FakeToolControl::path());
    const QString outputFolder = makeOutputFolder();
    chooseSource(m_dir->filePath("sources/report.pdf"));
    selectEveryN(1);
    QSignalSpy reports(m_window.get(), &MainWindow::splitThread);

    m_window->slotSplit();
    waitForSplitEnd(reports, 3);
    if (QTest::currentTestFailed())
        return;

    QList<int> received;
    for (const QList<QVariant>& report : qAsConst(reports))
        received << report.first().toInt();
    QCOMPARE(received, (QList<int>{25, 50, 100}));
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().kind, QStringLiteral("warning"));
    QCOMPARE(m_dialogs->messages.first().text,
             QStringLiteral("Split report.pdf into 2 files in %1.\n"
                            "2 files were not written:\n"
                            "report_3.pdf, report_4.pdf: out of disk space")
                 .arg(outputFolder));
    QCOMPARE(m_dialogs->messages.first().actions, QStringList{"Open folder"});
    QVERIFY(m_dialogs->messages.first().details.contains("qpdf: out of disk space"));
    QCOMPARE(QDir(outputFolder)
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDir::Name),
             (QStringList{"report_1.pdf", "report_2.pdf"}));
}

void SplitJobTest::onlyCompleteProgressEndsTheBusyState()
{
    makeWindow(FixturePdf::realToolPath());
    m_window->enable_btn(false);

    m_window->slotSplitUpdateProgress(66);
    QCOMPARE(m_window->ui_split_page->progressBar->value(), 66);
    QVERIFY(!m_window->btnSplit->isEnabled());
    QVERIFY(!m_window->btnScan->isEnabled());

    m_window->slotSplitUpdateProgress(100);
    QCOMPARE(m_window->ui_split_page->progressBar->value(), 100);
    QVERIFY(workingControlsEnabled());
    m_window->slotSplitUpdateProgress(100);
    QVERIFY(workingControlsEnabled());
    QVERIFY(m_dialogs->messages.isEmpty());
}

// Two clicks in quick succession, before the worker has reported anything: the first
// click's split makes the working controls busy as it starts, so the second starts nothing.
// They stay busy until the final 100 arrives.
void SplitJobTest::busyFromTheClickToTheFinalReport()
{
    makeWindow(FixturePdf::realToolPath());
    const QString outputFolder = makeOutputFolder();
    chooseSource(writeSource(3));
    selectEveryN(1);
    QList<QPair<int, bool>> deliveries;
    // Queued as the window's own handling is, so each value is seen right after it.
    connect(
        m_window.get(), &MainWindow::splitThread, this,
        [&](int value) { deliveries << qMakePair(value, m_window->btnSplit->isEnabled()); },
        Qt::QueuedConnection);
    QSignalSpy reports(m_window.get(), &MainWindow::splitThread);

    bool busyAtSecondClick = false;
    int runningAfterSecondClick = -1;
    runRightAfterSplitStart([&] {
        busyAtSecondClick = !m_window->btnSplit->isEnabled() && !m_window->btnMerge->isEnabled() &&
                            !m_window->btnScan->isEnabled();
        m_window->btnSplit->click();
        runningAfterSecondClick = BackgroundJobs::instance().runningCount();
    });
    m_window->btnSplit->click();
    QTRY_VERIFY_WITH_TIMEOUT(runningAfterSecondClick >= 0, jobTimeoutMs);
    QVERIFY(busyAtSecondClick);
    QCOMPARE(runningAfterSecondClick, 1);
    waitForSplitEnd(reports, 4);
    if (QTest::currentTestFailed())
        return;

    // One job's reports; the controls are busy until the first 100.
    QCOMPARE(deliveries,
             (QList<QPair<int, bool>>{{33, false}, {66, false}, {100, true}, {100, true}}));
    QCOMPARE(QDir(outputFolder).entryList(QDir::Files, QDir::Name),
             (QStringList{"report_1.pdf", "report_2.pdf", "report_3.pdf"}));
}

void SplitJobTest::secondJobStartsTheBarAtZero()
{
    makeWindow(FixturePdf::realToolPath());
    makeOutputFolder();
    chooseSource(writeSource(4));
    selectEveryN(2);
    QSignalSpy reports(m_window.get(), &MainWindow::splitThread);
    m_window->btnSplit->click();
    waitForSplitEnd(reports, 3);
    QCOMPARE(m_window->ui_split_page->progressBar->value(), 100);

    selectEveryN(1);
    int valueAtStart = -1;
    bool visibleAtStart = false;
    runRightAfterSplitStart([&] {
        valueAtStart = m_window->ui_split_page->progressBar->value();
        visibleAtStart = m_window->ui_split_page->progressBar->isVisible();
    });
    m_window->btnSplit->click();
    QTRY_VERIFY_WITH_TIMEOUT(valueAtStart >= 0, jobTimeoutMs);
    // No report of the new job has been handled yet: the bar says it has just begun.
    QCOMPARE(valueAtStart, 0);
    QVERIFY(visibleAtStart);
    waitForSplitEnd(reports, 3 + 5);
}

// A window that goes while its split runs takes the job with it (closing it asks first):
// what is left are complete files under their names, nothing half written, no private
// folder, and no message.
void SplitJobTest::destroyingTheWindowStopsTheSplit()
{
    const int pageCount = 6;
    makeWindow(FixturePdf::realToolPath());
    const QString outputFolder = makeOutputFolder();
    chooseSource(writeSource(pageCount));
    selectEveryN(1);
    QPointer<MainWindow> window = m_window.get();

    m_window->slotSplit();
    QVERIFY(waitForSplitSource(*m_window));
    QVERIFY(m_window->splitFlow()->jobRunning());
    m_window.reset();
    BackgroundJobs::instance().waitForAll();
    // Reports still queued must find no receiver.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();

    QVERIFY(window.isNull());
    QVERIFY(m_dialogs->messages.isEmpty());
    const QStringList left =
        QDir(outputFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QVERIFY(left.size() <= pageCount);
    for (int page = 1; page <= pageCount; ++page) {
        const QString name = QStringLiteral("report_%1.pdf").arg(page);
        if (left.contains(name))
            QCOMPARE(FixturePdf::readPageMarkers(QDir(outputFolder).filePath(name)),
                     FixturePdf::markers(sourceLabel, page, page));
    }
    for (const QString& name : left)
        QVERIFY2(name.startsWith(QLatin1String("report_")), qPrintable(name));
}

QTEST_MAIN(SplitJobTest)
#include "tst_split_job.moc"
