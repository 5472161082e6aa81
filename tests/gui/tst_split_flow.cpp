// The split page's workflow driven without the main window: the page form in a plain
// area, the real PDF tool, and the hooks the window would wire (password prompt,
// protected-file warning, busy state). The worker's reports come straight to the flow.
#include "pages/page_thumbnails.h"
#include "pages/page_view_window.h"
#include "pages/pdf_split_page.h"
#include "pages/split_flow.h"
#include "pdf/background_jobs.h"
#include "pdf/pdf_tool.h"
#include "support/bad_files.h"
#include "support/fake_dialogs.h"
#include "support/fake_tool_control.h"
#include "support/fixture_pdf.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
const int jobTimeoutMs = 120000;
const QString protectedText = QStringLiteral("the protected-file warning");
const QString startFolder = QStringLiteral("/start/here");
} // namespace

class SplitFlowTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sourceChoice_data();
    void sourceChoice();
    void refusedInputsStartNothing_data();
    void refusedInputsStartNothing();
    void splitEndsWithItsOutcome_data();
    void splitEndsWithItsOutcome();
    void jobStartedDuringTheClickCountStopsTheSplit();
    void endMessageOpensTheFolder_data();
    void endMessageOpensTheFolder();
    void showPages_data();
    void showPages();

private:
    QString writeSource(const QString& name, int pageCount);
    // Chooses the source and waits until its page count, read in the background, has come.
    void chooseSource(const QString& path);
    bool waitForSourceRead();
    QString outputFolder() const { return m_dir->filePath("out"); }

    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QWidget> m_area;
    PDFSplitPage* m_page = nullptr;
    PdfTool m_tool;
    std::unique_ptr<SplitFlow> m_flow;
    // The files the password prompt was asked about, and whether it opens them.
    QStringList m_prompted;
    bool m_promptOpens = false;
};

void SplitFlowTest::initTestCase()
{
    qRegisterMetaType<JobOutcome>();
}

void SplitFlowTest::init()
{
    m_dialogs = std::make_unique<FakeDialogs>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath("out"));
    m_tool = PdfTool(FixturePdf::realToolPath());
    // The form builds its widgets into the area, as the window applies it.
    m_area = std::make_unique<QWidget>();
    m_page = new PDFSplitPage(m_area.get());
    m_page->hide();
    m_page->setupUi(m_area.get());
    m_prompted.clear();
    m_promptOpens = false;
    m_flow = std::make_unique<SplitFlow>(m_page, m_tool, m_area.get());
    m_flow->setStartFolder(startFolder);
    m_flow->setProtectedWarning([] { return protectedText; });
    m_flow->setPasswordPrompt([this](const QString& path, QString* pageCount) {
        m_prompted << path;
        if (m_promptOpens)
            *pageCount = QStringLiteral("2");
        return m_promptOpens;
    });
}

void SplitFlowTest::cleanup()
{
    m_flow.reset();
    BackgroundJobs::instance().waitForAll();
    m_area.reset();
    m_dialogs.reset();
    m_dir.reset();
}

QString SplitFlowTest::writeSource(const QString& name, int pageCount)
{
    const QString path = m_dir->filePath(name);
    if (!FixturePdf::writeMarkedPdf(path, pageCount, QStringLiteral("S")))
        qWarning("cannot write the fixture %s", qPrintable(path));
    return path;
}

void SplitFlowTest::chooseSource(const QString& path)
{
    m_flow->chooseSource(path);
    QVERIFY(waitForSourceRead());
}

bool SplitFlowTest::waitForSourceRead()
{
    return QTest::qWaitFor([this] { return !m_flow->isReadingSource(); }, jobTimeoutMs);
}

void SplitFlowTest::sourceChoice_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("promptOpens");
    // Whether the chosen file becomes the source (otherwise the earlier one stays), the
    // label then, whether the password prompt was asked, and the message shown.
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("prompted");
    QTest::addColumn<QString>("message");

    const QString stillEarlier = QStringLiteral("\nThe source is still earlier.pdf.");
    QTest::newRow("readable") << "readable" << false << true << "Pages(3)" << false << QString();
    QTest::newRow("locked, the password opens it")
        << "locked" << true << true << "Pages(2)" << true << QString();
    QTest::newRow("locked, the user gives up")
        << "locked" << false << false << "Pages(4)" << true
        << "locked.pdf is locked with a password and was not opened." + stillEarlier;
    QTest::newRow("not a PDF inside")
        << "damaged" << false << false << "Pages(4)" << false
        << "damaged.pdf cannot be split: it is damaged or is not a PDF file (unable to find "
           "trailer dictionary while recovering damaged file)." +
               stillEarlier;
    // Reading it would take more memory than a query may: damaged, and the user is told why.
    QTest::newRow("too large to read")
        << "inflating" << false << false << "Pages(4)" << false
        << "inflating.pdf cannot be split: it is damaged or is not a PDF file (too large to "
           "read)." +
               stillEarlier;
}

// The open button takes the first file chosen; a locked one asks for its password; a file
// that cannot be used leaves the earlier source in place and says what happened, in words
// about that file (a damaged file with the tool's reason, no word of passwords).
void SplitFlowTest::sourceChoice()
{
    QFETCH(QString, kind);
    QFETCH(bool, promptOpens);
    QFETCH(bool, taken);
    QFETCH(QString, label);
    QFETCH(bool, prompted);

    // Every query goes to the real tool through the stand-in, which holds them on demand.
    FakeToolControl fake(m_dir->path());
    fake.passOnExcept(FixturePdf::realToolPath(), {QStringLiteral("--answered-by-the-stand-in")});
    m_tool = PdfTool(FakeToolControl::path());
    const QString earlier = writeSource("earlier.pdf", 4);
    QString chosen = writeSource("chosen.pdf", 3);
    if (kind == QLatin1String("locked")) {
        const QString readable = chosen;
        chosen = m_dir->filePath("locked.pdf");
        QVERIFY(FixturePdf::writeUserPasswordCopy(readable, chosen));
    } else if (kind == QLatin1String("damaged")) {
        chosen = m_dir->filePath("damaged.pdf");
        QFile file(chosen);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("no PDF here\n") > 0);
    } else if (kind == QLatin1String("inflating")) {
        chosen = m_dir->filePath("inflating.pdf");
        QVERIFY(BadFiles::writeInflatingPdf(chosen, 160 * 1024 * 1024));
        m_tool.setQueryMemoryLimitBytes(qint64(96) * 1024 * 1024);
    }
    m_promptOpens = promptOpens;
    QSignalSpy changes(m_flow.get(), &SplitFlow::sourceChanged);
    m_dialogs->fileAnswers.enqueue({earlier});
    m_flow->chooseSourceByDialog();
    QVERIFY(waitForSourceRead());
    // While the chosen file's query is held, the page says it is reading that file; no
    // password is asked and nothing is told before the answer comes.
    fake.holdRuns();
    m_dialogs->fileAnswers.enqueue({chosen, earlier});
    m_flow->chooseSourceByDialog();
    const auto chosenQueried = [&fake, &chosen] {
        const QList<QStringList> runs = fake.loggedRuns();
        return std::any_of(runs.cbegin(), runs.cend(),
                           [&chosen](const QStringList& run) { return run.last() == chosen; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(chosenQueried(), jobTimeoutMs);
    QVERIFY(m_flow->isReadingSource());
    QCOMPARE(m_page->leditPdfPath->text(), chosen);
    QCOMPARE(m_page->labPageCount->text(), QStringLiteral("Reading\u2026"));
    QCOMPARE(m_page->labPageCount->accessibleName(),
             QStringLiteral("Reading %1\u2026").arg(QFileInfo(chosen).fileName()));
    QVERIFY(m_prompted.isEmpty());
    QVERIFY(m_dialogs->messages.isEmpty());
    QCOMPARE(changes.count(), 1);
    fake.releaseRuns();
    QVERIFY(waitForSourceRead());
    QVERIFY(m_page->labPageCount->accessibleName().isEmpty());

    QCOMPARE(m_dialogs->fileDialogCalls.size(), 2);
    QCOMPARE(m_dialogs->fileDialogCalls.last().folder, startFolder);
    QCOMPARE(m_dialogs->fileDialogCalls.last().filter, QStringLiteral("PDF(*.pdf)"));
    QCOMPARE(m_page->leditPdfPath->text(), taken ? chosen : earlier);
    QCOMPARE(m_page->labPageCount->text(), label);
    QVERIFY(!m_page->labPageCount->isHidden());
    QCOMPARE(m_prompted, prompted ? QStringList{chosen} : QStringList());
    QCOMPARE(changes.count(), taken ? 2 : 1);
    QFETCH(QString, message);
    if (message.isEmpty()) {
        QVERIFY(m_dialogs->messages.isEmpty());
    } else {
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_dialogs->messages.first().kind, QStringLiteral("information"));
        QCOMPARE(m_dialogs->messages.first().text, message);
    }
}

void SplitFlowTest::refusedInputsStartNothing_data()
{
    QTest::addColumn<bool>("everyN");
    QTest::addColumn<int>("pagesPerFile");
    QTest::addColumn<QString>("pages");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pagesLeft");

    QTest::newRow("more pages per file than the source has")
        << true << 6 << QString() << "warning"
        << "A file for every 6 pages cannot be made: report.pdf has 5 pages." << QString();
    QTest::newRow("falling range") << false << 1 << "5-3"
                                   << "warning"
                                   << "Pages must rise: 5-3."
                                   << "5-3";
    QTest::newRow("range past the last page") << false << 1 << "1-9"
                                              << "warning"
                                              << "Page 9 is past the end: report.pdf has 5 pages."
                                              << "1-9";
}

void SplitFlowTest::refusedInputsStartNothing()
{
    QFETCH(bool, everyN);
    QFETCH(int, pagesPerFile);
    QFETCH(QString, pages);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, pagesLeft);

    chooseSource(writeSource("report.pdf", 5));
    (everyN ? m_page->radioButton : m_page->radioButton_2)->setChecked(true);
    m_page->spinBox->setValue(pagesPerFile);
    m_page->leditPages->setText(pages);
    QSignalSpy busy(m_flow.get(), &SplitFlow::busyChanged);
    m_flow->split(outputFolder());
    QVERIFY(waitForSourceRead());

    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().kind, kind);
    QCOMPARE(m_dialogs->messages.first().text, text);
    QCOMPARE(m_page->leditPages->text(), pagesLeft);
    QCOMPARE(busy.count(), 0);
    QCOMPARE(BackgroundJobs::instance().runningCount(), 0);
    QVERIFY(QDir(outputFolder()).isEmpty());
}

void SplitFlowTest::splitEndsWithItsOutcome_data()
{
    QTest::addColumn<bool>("everyN");
    QTest::addColumn<int>("pagesPerFile");
    QTest::addColumn<QString>("pages");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<int>("failedRuns");
    // The end message: its kind and its first line ("<out>" for the output folder).
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");

    QTest::newRow("every 2 pages of 5")
        << true << 2 << QString()
        << QStringList{"report_1-2.pdf", "report_3-4.pdf", "report_5-5.pdf"} << 0 << "information"
        << "Split report.pdf into 3 files in <out>.";
    // A chain of ranges passes the page-range check, but the tool refuses it.
    QTest::newRow("specified, one range the tool refuses")
        << false << 1 << "1-2-3, 4" << QStringList{"report_4.pdf"} << 1 << "warning"
        << "Split report.pdf into 1 file in <out>.";
}

// One value tells how the job ended: the files written in order, the files not written;
// a failure is told once, and the working controls are locked from the click to the end.
void SplitFlowTest::splitEndsWithItsOutcome()
{
    QFETCH(bool, everyN);
    QFETCH(int, pagesPerFile);
    QFETCH(QString, pages);
    QFETCH(QStringList, written);
    QFETCH(int, failedRuns);
    QFETCH(QString, kind);
    QFETCH(QString, message);

    chooseSource(writeSource("report.pdf", 5));
    (everyN ? m_page->radioButton : m_page->radioButton_2)->setChecked(true);
    m_page->spinBox->setValue(pagesPerFile);
    m_page->leditPages->setText(pages);
    QSignalSpy busy(m_flow.get(), &SplitFlow::busyChanged);
    QSignalSpy ended(m_flow.get(), &SplitFlow::splitEnded);

    m_flow->split(outputFolder());
    QVERIFY(waitForSourceRead());
    QVERIFY(!m_page->progressBar->isHidden());
    QCOMPARE(busy.count(), 1);
    QCOMPARE(busy.first().first().toBool(), true);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, jobTimeoutMs);
    BackgroundJobs::instance().waitForAll();
    QCoreApplication::processEvents();

    const auto outcome = qvariant_cast<JobOutcome>(ended.first().first());
    QStringList writtenPaths;
    for (const QString& name : written)
        writtenPaths << outputFolder() + QLatin1Char('/') + name;
    QCOMPARE(outcome.outputFiles, writtenPaths);
    QCOMPARE(outcome.failedFiles(), failedRuns);
    QCOMPARE(outcome.succeeded, failedRuns == 0);
    QCOMPARE(QDir(outputFolder()).entryList(QDir::Files, QDir::Name), written);
    QCOMPARE(FixturePdf::readPageMarkers(writtenPaths.first()),
             everyN ? FixturePdf::markers("S", 1, 2) : FixturePdf::markers("S", 4, 4));
    QCOMPARE(m_page->progressBar->value(), 100);
    QCOMPARE(busy.last().first().toBool(), false);
    QCOMPARE(ended.count(), 1);
    // Told once, at the end, with the folder a click away.
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().kind, kind);
    QCOMPARE(m_dialogs->messages.first().text.section('\n', 0, 0),
             message.replace(QStringLiteral("<out>"), outputFolder()));
    QCOMPARE(m_dialogs->messages.first().actions, QStringList{"Open folder"});
    if (failedRuns > 0) {
        QVERIFY(!outcome.firstError().isEmpty());
        // The tool's reason, without its name in front.
        QVERIFY(outcome.firstError().startsWith(QStringLiteral("qpdf: ")));
        QVERIFY2(m_dialogs->messages.first().text.contains(QStringLiteral("report_1-2-3.pdf: ") +
                                                           outcome.firstError().mid(6)),
                 qPrintable(m_dialogs->messages.first().text));
    }
}

void SplitFlowTest::endMessageOpensTheFolder_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("desktopTakesIt");
    // The output folder is moved away while the message is open.
    QTest::addColumn<bool>("folderGone");
    QTest::addColumn<bool>("opened");
    // A message after the end message ("<out>" for the output folder); empty for none.
    QTest::addColumn<QString>("warning");

    QTest::newRow("open folder") << "Open folder" << true << false << true << QString();
    QTest::newRow("close") << QString() << true << false << false << QString();
    QTest::newRow("no file manager")
        << "Open folder" << false << false << true
        << "The folder <out> could not be opened: no file manager was found.";
    QTest::newRow("folder moved away")
        << "Open folder" << true << true << false << "The folder <out> no longer exists.";
}

void SplitFlowTest::endMessageOpensTheFolder()
{
    QFETCH(QString, answer);
    QFETCH(bool, desktopTakesIt);
    QFETCH(bool, folderGone);
    QFETCH(bool, opened);
    QFETCH(QString, warning);
    chooseSource(writeSource("report.pdf", 2));
    m_page->radioButton->setChecked(true);
    m_page->spinBox->setValue(1);
    if (!answer.isEmpty())
        m_dialogs->actionAnswers.enqueue(answer);
    m_dialogs->openUrlAnswer = desktopTakesIt;
    if (folderGone)
        m_dialogs->onMessage = [this](const FakeDialogs::Message&) {
            QDir().rename(outputFolder(), m_dir->filePath("elsewhere"));
        };
    QSignalSpy ended(m_flow.get(), &SplitFlow::splitEnded);

    m_flow->split(outputFolder());
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, jobTimeoutMs);

    QCOMPARE(m_dialogs->messages.first().text,
             QStringLiteral("Split report.pdf into 2 files in %1.").arg(outputFolder()));
    QCOMPARE(m_dialogs->openedUrls,
             opened ? QList<QUrl>{QUrl::fromLocalFile(outputFolder())} : QList<QUrl>{});
    QCOMPARE(m_dialogs->messages.size(), warning.isEmpty() ? 1 : 2);
    if (!warning.isEmpty()) {
        QCOMPARE(m_dialogs->messages.last().kind, QStringLiteral("warning"));
        QCOMPARE(m_dialogs->messages.last().text,
                 warning.replace(QStringLiteral("<out>"), outputFolder()));
    }
}

// The window's controls were taken by another job (a merge) while the click's count was
// read: the split starts nothing beside it, and says so.
void SplitFlowTest::jobStartedDuringTheClickCountStopsTheSplit()
{
    chooseSource(writeSource("report.pdf", 3));
    m_page->radioButton->setChecked(true);
    m_page->spinBox->setValue(1);
    bool windowBusy = false;
    m_flow->setWindowBusyTest([&windowBusy] { return windowBusy; });
    QSignalSpy busy(m_flow.get(), &SplitFlow::busyChanged);

    m_flow->split(outputFolder());
    // The count's answer comes through the event loop, after this.
    QVERIFY(m_flow->isCheckingClick());
    windowBusy = true;
    QVERIFY(waitForSourceRead());

    QVERIFY(!m_flow->isCheckingClick());
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().kind, QStringLiteral("information"));
    QCOMPARE(m_dialogs->messages.first().text,
             QStringLiteral("report.pdf was not split: another job started while its page count "
                            "was read. Click Split again once that job has ended."));
    QCOMPARE(busy.count(), 0);
    QVERIFY(!m_flow->jobRunning());
    QCOMPARE(BackgroundJobs::instance().runningCount(), 0);
    QVERIFY(QDir(outputFolder()).isEmpty());
}

// "Show pages…" beside the pages field: the source's pages in the page window, opened on
// the pages typed when "Specified pages" is chosen; OK there makes its pages the specified
// ones, Cancel changes nothing. Without a source it says so and opens nothing.
void SplitFlowTest::showPages_data()
{
    QTest::addColumn<bool>("withSource");
    QTest::addColumn<bool>("specifiedBefore");
    QTest::addColumn<QString>("chosenInWindow");
    QTest::addColumn<bool>("windowOk");
    QTest::addColumn<QString>("windowOpenedWith");
    QTest::addColumn<bool>("specifiedAfter");
    QTest::addColumn<QString>("fieldAfter");

    QTest::newRow("every N, pages chosen")
        << true << false << "2,4-5" << true << "" << true << "2,4-5";
    QTest::newRow("specified, pages chosen") << true << true << "1" << true << "3-4" << true << "1";
    QTest::newRow("every N, cancelled") << true << false << "2" << false << "" << false << "3-4";
    QTest::newRow("specified, cancelled") << true << true << "2" << false << "3-4" << true << "3-4";
    QTest::newRow("no source") << false << false << "" << false << "" << false << "3-4";
}

void SplitFlowTest::showPages()
{
    QFETCH(bool, withSource);
    QFETCH(bool, specifiedBefore);
    QFETCH(QString, chosenInWindow);
    QFETCH(bool, windowOk);
    QFETCH(QString, windowOpenedWith);
    QFETCH(bool, specifiedAfter);
    QFETCH(QString, fieldAfter);

    if (withSource)
        chooseSource(writeSource("chapters.pdf", 6));
    m_dialogs->messages.clear();
    m_page->leditPages->setText("3-4");
    (specifiedBefore ? m_page->radioButton_2 : m_page->radioButton)->setChecked(true);
    int windows = 0;
    m_dialogs->onExec = [&](QDialog* shown) {
        auto* window = qobject_cast<PageViewWindow*>(shown);
        if (!window)
            return int(QDialog::Rejected);
        ++windows;
        [&] {
            QCOMPARE(window->windowTitle(), QString("Pages of chapters.pdf"));
            QCOMPARE(window->model()->rowCount(), 6);
            QCOMPARE(window->rangeField()->text(), windowOpenedWith);
        }();
        window->setRangeText(chosenInWindow);
        return int(windowOk ? QDialog::Accepted : QDialog::Rejected);
    };
    QTest::mouseClick(m_page->btnShowPages, Qt::LeftButton);
    QVERIFY(waitForSourceRead());
    QCOMPARE(windows, withSource ? 1 : 0);
    QCOMPARE(m_page->radioButton_2->isChecked(), specifiedAfter);
    QCOMPARE(m_page->leditPages->text(), fieldAfter);
    if (withSource) {
        QVERIFY(m_dialogs->messages.isEmpty());
    } else {
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_dialogs->messages.first().text, QString("Source PDF File is empty"));
    }
}

QTEST_MAIN(SplitFlowTest)
#include "tst_split_flow.moc"
