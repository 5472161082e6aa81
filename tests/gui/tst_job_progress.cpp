// Long jobs as the user sees them, with the stand-in tool (handing runs on to the real
// tool where a stage needs real answers): the merge's progress dialog with its stages and
// the tool's percentages, Cancel at each stage of a merge and in the middle of a split,
// and closing the window while a job runs, answered both ways.
#include "app/focus_ring.h"
#include "app/info.h"
#include "app/main_window.h"
#include "app/window_keys.h"
#include "pages/merge_flow.h"
#include "pages/pdf_merge_page.h"
#include "pages/pdf_split_page.h"
#include "pages/split_flow.h"
#include "pdf/background_jobs.h"
#include "pdf/outline_queries.h"
#include "support/fake_dialogs.h"
#include "support/fake_tool_control.h"
#include "support/fixture_pdf.h"
#include "support/window_waits.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

const int waitMs = 60000;
// A run told to take this long is only ever ended by the job's stop.
const int endlessMs = 600000;

} // namespace

class JobProgressTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void mergeProgressMovesOnlyForwardAndEndsWithTheFile();
    void cancelAtEachStageOfAMergeLeavesNothing_data();
    void cancelAtEachStageOfAMergeLeavesNothing();
    void cancelledSplitKeepsExactlyTheFinishedFiles();
    void cancelButtonOfTheSplitIsSkinnedAndReachable();
    void closingDuringAMergeAsksFirst();
    void closingDuringASplitAsksFirst();

private:
    void makeWindow();
    QString fixture(const QString& name, int pages);
    // Two files too large for their checks to read their bookmarks as well: the merge's
    // own queries read them, in its bookmark stage.
    QStringList twoFiles();
    // Lists the files and starts a merge with the progress dialog showing.
    QProgressDialog* startMerge(const QStringList& files);
    // A split of the six-page source into one file a page, held by the stand-in after its
    // third file: the first two are in place.
    void startHeldSplit();
    void waitForJobsToEnd();
    QString outputFolder() const { return m_dir->filePath(QStringLiteral("out")); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<FakeToolControl> m_fake;
    std::unique_ptr<MainWindow> m_window;
    struct DialogAtStart
    {
        QString label;
        int minimum = -1;
        int maximum = -1;
        bool visible = false;
    } m_atStart;
};

void JobProgressTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("home"))));
    qunsetenv("XDG_DATA_HOME");
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("home/Quirevane")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("out")));
    m_dialogs = std::make_unique<FakeDialogs>();
    m_fake = std::make_unique<FakeToolControl>(m_dir->filePath(QStringLiteral("home")));
    info::CMD_QPDF = FakeToolControl::path();
}

void JobProgressTest::cleanup()
{
    m_window.reset();
    BackgroundJobs::instance().waitForAll();
    m_fake.reset();
    m_dialogs.reset();
    m_dir.reset();
}

void JobProgressTest::makeWindow()
{
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

QString JobProgressTest::fixture(const QString& name, int pages)
{
    const QString path = m_dir->filePath(name);
    if (!FixturePdf::writeMarkedPdf(path, pages, name))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

QStringList JobProgressTest::twoFiles()
{
    const int pages = smallFilePages + 8;
    return {fixture(QStringLiteral("a.pdf"), pages), fixture(QStringLiteral("b.pdf"), pages + 1)};
}

QProgressDialog* JobProgressTest::startMerge(const QStringList& files)
{
    m_dialogs->fileAnswers.enqueue(files);
    m_window->ui_merge_page->btnAdd->click();
    if (!waitForFileChecks(*m_window))
        return nullptr;
    m_window->edtPath->setText(outputFolder());
    // What the dialog shows as the job starts, before any of its reports has come.
    const QMetaObject::Connection hook =
        connect(m_window.get(), &MainWindow::fileChecksFinished, this, [this] {
            if (QProgressDialog* dialog = m_window->dlgMergeProgress)
                m_atStart = {dialog->labelText(), dialog->minimum(), dialog->maximum(),
                             dialog->isVisible()};
        });
    m_window->btnMerge->click();
    const bool checked = waitForFileChecks(*m_window);
    disconnect(hook);
    if (!checked || !m_window->mergeFlow()->jobRunning())
        return nullptr;
    return m_window->dlgMergeProgress;
}

void JobProgressTest::waitForJobsToEnd()
{
    QVERIFY(QTest::qWaitFor([] { return BackgroundJobs::instance().runningCount() == 0; }, waitMs));
}

// The stand-in writes the merged file in ten steps, printing the tool's lines: the bar
// follows them up to 99 and shows 100 only once the file stands under its name.
void JobProgressTest::mergeProgressMovesOnlyForwardAndEndsWithTheFile()
{
    m_fake->passOnExcept(FixturePdf::realToolPath(), {QStringLiteral("--progress")});
    m_fake->setOutput(QByteArray(20000, 'm'));
    m_fake->setWriteStepMs(30);
    makeWindow();
    QPointer<QProgressDialog> dialog = startMerge(twoFiles());
    QVERIFY(dialog);
    QVERIFY(m_atStart.visible);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Merge"));
    QCOMPARE(m_atStart.label, QStringLiteral("Reading 2 files\u2026"));
    // Busy: the reading stage has no values.
    QCOMPARE(m_atStart.minimum, 0);
    QCOMPARE(m_atStart.maximum, 0);
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->parentWidget(), m_window.get());
    auto* cancel = dialog->findChild<QPushButton*>();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    // The keyboard's place in the dialog shows as in the window.
    auto* ring = dialog->findChild<FocusRing*>();
    QVERIFY(ring);
    QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog.data(), Qt::Key_Tab);
    QCOMPARE(ring->target(), static_cast<QWidget*>(cancel));
    auto* bar = dialog->findChild<QProgressBar*>();
    QVERIFY(bar);

    struct Seen
    {
        int value;
        bool filePlaced;
        QString label;
    };
    QVector<Seen> seen;
    QStringList labels{m_atStart.label};
    const auto placed = [this] {
        return !QDir(outputFolder())
                    .entryList({QStringLiteral("merge*.pdf")}, QDir::Files)
                    .isEmpty();
    };
    connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
        seen.append({value, placed(), dialog->labelText()});
    });
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (dialog && labels.last() != dialog->labelText())
                labels << dialog->labelText();
            return !m_window->mergeFlow()->jobRunning();
        },
        waitMs));
    waitForJobsToEnd();

    QVERIFY(placed());
    const QString name =
        QDir(outputFolder()).entryList({QStringLiteral("merge*.pdf")}, QDir::Files).value(0);
    QCOMPARE(labels.last(), QStringLiteral("Writing %1\u2026").arg(name));
    // The tool's percentages, in order, held below the end until the file is in place.
    QVector<int> values;
    for (const Seen& value : seen)
        values << value.value;
    QVector<int> expected{10, 20, 30, 40, 50, 60, 70, 80, 90, 99, 100};
    // The tool's 0 changes nothing on a bar that starts at 0; the dialog resets at its end.
    while (!values.isEmpty() && values.last() != 100)
        values.removeLast();
    while (!values.isEmpty() && values.first() <= 0)
        values.removeFirst();
    QCOMPARE(values, expected);
    // The end only with the file in place (the tool's own 100 came before its rename).
    for (const Seen& value : seen) {
        if (value.value == 100)
            QVERIFY(value.filePlaced);
        else if (value.value > 0)
            QCOMPARE(value.label, QStringLiteral("Writing %1\u2026").arg(name));
    }
    QVERIFY(!dialog->isVisible());
}

void JobProgressTest::cancelAtEachStageOfAMergeLeavesNothing_data()
{
    QTest::addColumn<QString>("heldRun");
    QTest::addColumn<QString>("label");
    // The run the stand-in holds; every other run is the real tool's.
    QTest::newRow("reading") << QStringLiteral("--empty")
                             << QStringLiteral("Reading 2 files\u2026");
    QTest::newRow("bookmarks") << QStringLiteral("--json-key=outlines")
                               << QStringLiteral("Preparing bookmarks\u2026");
    QTest::newRow("writing") << QStringLiteral("--progress") << QStringLiteral("Writing");
}

void JobProgressTest::cancelAtEachStageOfAMergeLeavesNothing()
{
    QFETCH(QString, heldRun);
    QFETCH(QString, label);
    m_fake->passOnExcept(FixturePdf::realToolPath(), {heldRun});
    if (heldRun == QLatin1String("--progress")) {
        m_fake->setOutput(QByteArray(20000, 'm'));
        m_fake->setWriteStepMs(endlessMs / 10);
    } else {
        m_fake->setSleepMs(endlessMs);
    }
    makeWindow();
    QPointer<QProgressDialog> dialog = startMerge(twoFiles());
    QVERIFY(dialog);
    if (!QTest::qWaitFor([&] { return dialog->labelText().startsWith(label); }, 15000))
        for (const QStringList& run : m_fake->loggedRuns())
            qWarning("%s", qPrintable(run.join(' ')));
    QVERIFY2(dialog->labelText().startsWith(label), qPrintable(dialog->labelText()));
    QVERIFY(!m_window->btnMerge->isEnabled());

    dialog->findChild<QPushButton*>()->click();
    // At once: the dialog is gone and the working controls are back.
    QVERIFY(!dialog->isVisible());
    QVERIFY(!m_window->workingControlsBusy());
    QVERIFY(m_window->btnMerge->isEnabled());
    QVERIFY(m_window->ui_merge_page->btnAdd->isEnabled());
    QVERIFY(!m_window->mergeFlow()->jobRunning());

    // The held run was killed (it would sleep for minutes), and the job's thread removed
    // the part file and the private folder.
    waitForJobsToEnd();
    const int runs = m_fake->loggedRuns().size();
    QCOMPARE(FixturePdf::folderEntries(outputFolder()), QStringList());
    // Nothing more is told, and the window takes no report of the job any more.
    QTest::qWait(100);
    QCOMPARE(m_dialogs->messages.size(), 0);
    QVERIFY(m_window->btnMerge->isEnabled());
    QCOMPARE(m_fake->loggedRuns().size(), runs);
}

void JobProgressTest::startHeldSplit()
{
    m_fake->setStdout("6\n");
    m_fake->setSplitPageCount(6);
    m_fake->setSplitHoldAfter(3);
    makeWindow();
    m_window->on_btnPDFSplitter_clicked();
    const QString source = m_dir->filePath(QStringLiteral("report.pdf"));
    QFile(source).open(QIODevice::WriteOnly);
    m_dialogs->fileAnswers.enqueue({source});
    m_window->ui_split_page->btnPdfPathScan->click();
    QVERIFY(waitForSplitSource(*m_window));
    QCOMPARE(m_window->ui_split_page->leditPdfPath->text(), source);
    m_window->edtPath->setText(outputFolder());
    m_window->ui_split_page->radioButton->setChecked(true);
    m_window->ui_split_page->spinBox->setValue(1);
    m_window->btnSplit->click();
    QVERIFY(waitForSplitSource(*m_window));
    QVERIFY(m_window->splitFlow()->jobRunning());
    QVERIFY(QTest::qWaitFor(
        [this] { return m_window->ui_split_page->progressBar->text() == "2 of 6 files"; }, waitMs));
}

// The stand-in holds after its third file; the first two are in place: Cancel keeps
// exactly those and says so.
void JobProgressTest::cancelledSplitKeepsExactlyTheFinishedFiles()
{
    startHeldSplit();
    QProgressBar* bar = m_window->ui_split_page->progressBar;
    // The values of the finished files, as before, with their count.
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 33, waitMs);
    QPushButton* cancel = m_window->ui_split_page->btnCancelSplit;
    QVERIFY(cancel->isVisible());
    QVERIFY(!m_window->btnSplit->isEnabled());

    cancel->click();
    QVERIFY(!cancel->isVisible());
    QVERIFY(!m_window->workingControlsBusy());
    QVERIFY(m_window->btnSplit->isEnabled());
    QVERIFY(!m_window->splitFlow()->jobRunning());

    QVERIFY(QTest::qWaitFor([this] { return !m_dialogs->messages.isEmpty(); }, waitMs));
    waitForJobsToEnd();
    QCOMPARE(FixturePdf::folderEntries(outputFolder()),
             (QStringList{QStringLiteral("report_1.pdf"), QStringLiteral("report_2.pdf")}));
    QCOMPARE(m_dialogs->messages.size(), 1);
    const FakeDialogs::Message& message = m_dialogs->messages.first();
    QCOMPARE(message.kind, QStringLiteral("information"));
    QCOMPARE(message.title, QStringLiteral("Information"));
    QCOMPARE(message.text,
             QStringLiteral("The split was cancelled. The 2 files finished before that were "
                            "kept in %1.")
                 .arg(QDir::toNativeSeparators(outputFolder())));
    // The bar stays where the job was stopped.
    QCOMPARE(bar->text(), QStringLiteral("2 of 6 files"));
}

void JobProgressTest::cancelButtonOfTheSplitIsSkinnedAndReachable()
{
    startHeldSplit();
    QPushButton* cancel = m_window->ui_split_page->btnCancelSplit;
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QVERIFY(!cancel->accessibleName().isEmpty());
    // Drawn with the skin's colours, beside the bar.
    QVERIFY(cancel->styleSheet().contains(QStringLiteral("#98cdf1")));
    QVERIFY(cancel->styleSheet().contains(QStringLiteral("rgb(0,153,255)")));
    const QRect bar = m_window->ui_split_page->progressBar->geometry();
    QVERIFY(cancel->geometry().left() > bar.right());
    QVERIFY(qAbs(cancel->geometry().center().y() - bar.center().y()) <= 2);
    // Its text fits.
    QVERIFY(cancel->sizeHint().width() <= cancel->width());
    QVERIFY(cancel->sizeHint().height() <= cancel->height() + 2);
    // In the Tab order, after the split page's own controls.
    const QList<QWidget*> order = WindowKeys::tabOrder(*m_window);
    const int at = order.indexOf(cancel);
    QVERIFY(at > order.indexOf(m_window->ui_split_page->spinBoxLevel));
    QVERIFY(at < order.indexOf(m_window->edtPath));
    QVERIFY(cancel->focusPolicy() & Qt::TabFocus);
    cancel->click();
    waitForJobsToEnd();
}

// "Keep working" keeps the window and the job; "Stop and close" stops the job and
// closes: nothing of the merge is left.
void JobProgressTest::closingDuringAMergeAsksFirst()
{
    m_fake->passOnExcept(FixturePdf::realToolPath(), {QStringLiteral("--progress")});
    m_fake->setOutput(QByteArray(20000, 'm'));
    m_fake->setWriteStepMs(endlessMs / 10);
    makeWindow();
    QPointer<QProgressDialog> dialog = startMerge(twoFiles());
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitFor([&] { return dialog->labelText().startsWith("Writing"); }, waitMs));

    QVERIFY(!m_window->close());
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].kind, QStringLiteral("close question"));
    QCOMPARE(m_dialogs->messages[0].text, QStringLiteral("A merge is running. Stop it and close?"));
    QCOMPARE(m_dialogs->messages[0].actions,
             (QStringList{QStringLiteral("Stop and close"), QStringLiteral("Keep working")}));
    QVERIFY(m_window->isVisible());
    QVERIFY(dialog->isVisible());
    QVERIFY(m_window->mergeFlow()->jobRunning());
    QCOMPARE(BackgroundJobs::instance().runningCount(), 1);

    m_dialogs->actionAnswers.enqueue(QStringLiteral("Stop and close"));
    QVERIFY(m_window->close());
    QVERIFY(!m_window->isVisible());
    QVERIFY(!m_window->mergeFlow()->jobRunning());
    waitForJobsToEnd();
    QCOMPARE(FixturePdf::folderEntries(outputFolder()), QStringList());
    QCOMPARE(m_dialogs->messages.size(), 2);
}

void JobProgressTest::closingDuringASplitAsksFirst()
{
    startHeldSplit();
    QVERIFY(!m_window->close());
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].kind, QStringLiteral("close question"));
    QCOMPARE(m_dialogs->messages[0].text, QStringLiteral("A split is running. Stop it and close?"));
    QVERIFY(m_window->isVisible());
    QVERIFY(m_window->splitFlow()->jobRunning());

    m_dialogs->actionAnswers.enqueue(QStringLiteral("Stop and close"));
    QVERIFY(m_window->close());
    QVERIFY(!m_window->splitFlow()->jobRunning());
    waitForJobsToEnd();
    QTest::qWait(100);
    // Only the finished files, and no message about them behind a closed window.
    QCOMPARE(FixturePdf::folderEntries(outputFolder()),
             (QStringList{QStringLiteral("report_1.pdf"), QStringLiteral("report_2.pdf")}));
    QCOMPARE(m_dialogs->messages.size(), 2);
}

QTEST_MAIN(JobProgressTest)
#include "tst_job_progress.moc"
