// A 2,000-page source split every page: one run of the tool writes the 2,000 files, and
// the job moves each into place under its name. The check is in two parts:
// - the whole split through the window at full size, with the real tool behind a stand-in
//   that logs each command line: one split run, 2,000 files named 1 to 2,000 and nothing
//   else, one report per file, a sample of the files read back page by page;
// - chunks from the start, the middle and the end of the same source, and every 500
//   pages, read back page by page.
#include "app/info.h"
#include "app/main_window.h"
#include "pages/pdf_split_page.h"
#include "pdf/background_jobs.h"
#include "pdf/pdf_tool.h"
#include "support/bad_files.h"
#include "support/fake_dialogs.h"
#include "support/fixture_pdf.h"
#include "support/window_waits.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// A loaded machine of two cores: generous, and each wait ends as soon as the job does.
const int jobTimeoutMs = 480000;
const int pageCount = 2000;
const QString label = QStringLiteral("big");

int openFileDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::NoDotAndDotDot | QDir::System | QDir::AllEntries)
        .size();
}

} // namespace

class LargeSplitTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void everyPageInOneRun();
    void realToolCutsTheRightPages_data();
    void realToolCutsTheRightPages();

private:
    QString outputFolder() const { return m_dir->filePath(QStringLiteral("out")); }
    void makeWindow();
    void startSplit(bool everyN, int pagesPerFile, const QString& pages);
    void waitForSplitEnd();
    // The one message at the end of a split that wrote every one of its files.
    void verifySplitMessage(int files);

    QTemporaryDir m_sources;
    QString m_source;
    BadFiles::FolderRecord m_sourceRecord;
    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainWindow> m_window;
};

void LargeSplitTest::initTestCase()
{
    QVERIFY(m_sources.isValid());
    m_source = m_sources.filePath(QStringLiteral("big.pdf"));
    QVERIFY(FixturePdf::writeMarkedPdf(m_source, pageCount, label));
    m_sourceRecord = BadFiles::recordFolder(m_sources.path());
}

void LargeSplitTest::cleanupTestCase()
{
    // No run changed the source.
    QCOMPARE(BadFiles::differences(m_sourceRecord, BadFiles::recordFolder(m_sources.path())),
             QStringList());
}

void LargeSplitTest::init()
{
    m_dialogs = std::make_unique<FakeDialogs>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("home"))));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("home/Quirevane")));
    QVERIFY(QDir().mkpath(outputFolder()));
}

void LargeSplitTest::cleanup()
{
    m_window.reset();
    BackgroundJobs::instance().waitForAll();
    m_dialogs.reset();
    m_dir.reset();
}

void LargeSplitTest::makeWindow()
{
    info::CMD_QPDF = FixturePdf::realToolPath();
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_window->on_btnPDFSplitter_clicked();
    m_dialogs->folderAnswers.enqueue(outputFolder());
    m_window->btnScan->click();
    m_dialogs->fileAnswers.enqueue({m_source});
    m_window->ui_split_page->btnPdfPathScan->click();
    QVERIFY(waitForSplitSource(*m_window));
    QCOMPARE(m_window->ui_split_page->labPageCount->text(),
             QStringLiteral("Pages(%1)").arg(pageCount));
}

void LargeSplitTest::startSplit(bool everyN, int pagesPerFile, const QString& pages)
{
    if (everyN) {
        m_window->ui_split_page->radioButton->setChecked(true);
        m_window->ui_split_page->spinBox->setValue(pagesPerFile);
    } else {
        m_window->ui_split_page->radioButton_2->setChecked(true);
        m_window->ui_split_page->leditPages->setText(pages);
    }
    m_window->btnSplit->click();
    QVERIFY(waitForSplitSource(*m_window));
}

void LargeSplitTest::waitForSplitEnd()
{
    QTRY_VERIFY_WITH_TIMEOUT(BackgroundJobs::instance().runningCount() == 0 &&
                                 m_window->ui_split_page->progressBar->value() == 100 &&
                                 m_window->btnSplit->isEnabled(),
                             jobTimeoutMs);
    QCoreApplication::processEvents();
}

void LargeSplitTest::verifySplitMessage(int files)
{
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.first().kind, QStringLiteral("information"));
    QCOMPARE(m_dialogs->messages.first().text,
             QStringLiteral("Split big.pdf into %1 files in %2.").arg(files).arg(outputFolder()));
}

void LargeSplitTest::everyPageInOneRun()
{
    makeWindow();
    // The stand-in logs each command line, one a line, and hands it to the real tool.
    const QString standIn = m_dir->filePath(QStringLiteral("stand-in-qpdf"));
    const QString log = m_dir->filePath(QStringLiteral("runs.log"));
    const QByteArray script = "#!/bin/sh\n"
                              "printf '%s\\n' \"$*\" >> '" +
                              QFile::encodeName(log) + "'\nexec '" +
                              QFile::encodeName(FixturePdf::realToolPath()) + "' \"$@\"\n";
    QVERIFY(BadFiles::writeBytes(standIn, script));
    QVERIFY(QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_window->setPdfTool(PdfTool(standIn));
    QSignalSpy progress(m_window.get(), &MainWindow::splitThread);
    const int descriptorsBefore = openFileDescriptors();

    startSplit(true, 1, QString());
    waitForSplitEnd();

    verifySplitMessage(pageCount);
    QFile runs(log);
    QVERIFY(runs.open(QIODevice::ReadOnly));
    // The click's page-count check, then the one split run.
    QCOMPARE(QString::fromUtf8(runs.readAll()).split('\n', Qt::SkipEmptyParts),
             (QStringList{"--show-npages " + m_source,
                          m_source + " --split-pages=1 " + splitPagesOutputPattern()}));
    // One report per file, and 100 once more after the last, never falling.
    QCOMPARE(progress.count(), pageCount + 1);
    int previous = 0;
    for (const QList<QVariant>& report : qAsConst(progress)) {
        QVERIFY(report.first().toInt() >= previous);
        previous = report.first().toInt();
    }
    QStringList expected;
    for (int page = 1; page <= pageCount; ++page)
        expected << QStringLiteral("big_%1.pdf").arg(page);
    expected.sort();
    QCOMPARE(QDir(outputFolder())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDir::Name),
             expected);
    for (int page : {1, 2, 9, 10, 99, 100, 999, 1000, 1001, 1999, 2000}) {
        QString error;
        QCOMPARE(FixturePdf::readPageMarkers(
                     QDir(outputFolder()).filePath(QStringLiteral("big_%1.pdf").arg(page)), &error),
                 FixturePdf::markers(label, page, page));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // The run's pipes and the folder listings left no descriptor open.
    QVERIFY2(openFileDescriptors() <= descriptorsBefore + 2,
             qPrintable(QStringLiteral("%1 descriptors before, %2 after")
                            .arg(descriptorsBefore)
                            .arg(openFileDescriptors())));
}

void LargeSplitTest::realToolCutsTheRightPages_data()
{
    QTest::addColumn<bool>("everyN");
    QTest::addColumn<int>("pagesPerFile");
    QTest::addColumn<QString>("pages");
    // "first-last" page of each output file, in the order of the files' ranges.
    QTest::addColumn<QStringList>("chunks");

    QTest::newRow("single pages at the start, middle and end")
        << false << 0 << "1,2,1000,1001,1999,2000"
        << QStringList{"1-1", "2-2", "1000-1000", "1001-1001", "1999-1999", "2000-2000"};
    QTest::newRow("every 500 pages")
        << true << 500 << QString() << QStringList{"1-500", "501-1000", "1001-1500", "1501-2000"};
}

void LargeSplitTest::realToolCutsTheRightPages()
{
    QFETCH(bool, everyN);
    QFETCH(int, pagesPerFile);
    QFETCH(QString, pages);
    QFETCH(QStringList, chunks);
    makeWindow();

    startSplit(everyN, pagesPerFile, pages);
    waitForSplitEnd();

    verifySplitMessage(chunks.size());
    QCOMPARE(QDir(outputFolder()).entryList(QDir::Files).size(), chunks.size());
    for (const QString& chunk : chunks) {
        const int first = chunk.section('-', 0, 0).toInt();
        const int last = chunk.section('-', 1).toInt();
        // Single pages are named by their number alone, ranges by both ends.
        const QString range = everyN ? chunk : QString::number(first);
        const QString output =
            QDir(outputFolder()).filePath(QStringLiteral("big_%1.pdf").arg(range));
        QString error;
        QCOMPARE(FixturePdf::readPageMarkers(output, &error),
                 FixturePdf::markers(label, first, last));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
}

QTEST_MAIN(LargeSplitTest)
#include "tst_fault_large_split.moc"
