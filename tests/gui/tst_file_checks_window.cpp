// Files checked on worker threads, as the window shows it: an Add whose answers come back
// in any order, one query per file, the busy state while the checks run, the progress
// dialog with its Cancel, and Merge's second check of every row. A stand-in tool
// (fake_qpdf) answers with chosen or random delays.
#include "app/focus_ring.h"
#include "app/info.h"
#include "app/main_window.h"
#include "app/skins.h"
#include "pages/merge_flow.h"
#include "pages/pdf_merge_page.h"
#include "pages/pdf_split_page.h"
#include "pdf/background_jobs.h"
#include "pdf/file_check_batch.h"
#include "support/fake_dialogs.h"
#include "support/fake_tool_control.h"
#include "support/window_waits.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {

const QByteArray passwordError = "qpdf: invalid password\n";

struct Button
{
    const char* name;
    const skin::ButtonImages* images;
};

// The working controls whose face goes with their state; btnScan keeps its face.
const Button facedButtons[] = {{"btnMerge", &skin::merge}, {"btnSplit", &skin::split},
                               {"btnAdd", &skin::add},     {"btnDel", &skin::del},
                               {"btnUp", &skin::up},       {"btnDown", &skin::down}};

} // namespace

class FileChecksWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rowsFollowTheChosenOrderWhateverOrderTheAnswersCome();
    void exactlyOneQueryPerFileAtAdd();
    void busyStateWhileFilesAreChecked_data();
    void busyStateWhileFilesAreChecked();
    void cancelHalfWayKeepsTheRowsDoneAndStartsNoMoreRuns();
    void cancellingMergesCheckWritesNothing();
    void mergeChecksRowsInParallelAndKeepsListOrder();

private:
    QStringList makeFiles(int count, const QString& prefix = QStringLiteral("file"));
    void clickAdd(const QStringList& paths);
    QTableWidget* table() const { return m_window->ui_merge_page->tabwidgetMerge; }
    QStringList listedPaths() const;
    QPushButton* button(const char* name) const;
    // Waits until the progress dialog of the checks shows.
    QProgressDialog* waitForProgressDialog();
    QStringList jobRuns() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<FakeToolControl> m_fake;
    std::unique_ptr<MainWindow> m_window;
};

void FileChecksWindowTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("home"))));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("home/Quirevane")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("out")));
    m_dialogs = std::make_unique<FakeDialogs>();
    m_fake = std::make_unique<FakeToolControl>(m_dir->path());
    m_fake->setStdout("4\n");
    info::CMD_QPDF = FakeToolControl::path();
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void FileChecksWindowTest::cleanup()
{
    m_window.reset();
    BackgroundJobs::instance().waitForAll();
    m_fake.reset();
    m_dialogs.reset();
    m_dir.reset();
}

QStringList FileChecksWindowTest::makeFiles(int count, const QString& prefix)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = m_dir->filePath(QStringLiteral("%1%2.pdf").arg(prefix).arg(i + 1));
        QFile file(path);
        // The stand-in never reads them; the rows show their size.
        if (!file.open(QIODevice::WriteOnly) || file.write("%PDF-1.4\n") != 9)
            qWarning("cannot write %s", qPrintable(path));
        paths << path;
    }
    return paths;
}

void FileChecksWindowTest::clickAdd(const QStringList& paths)
{
    m_dialogs->fileAnswers.enqueue(paths);
    QTest::mouseClick(m_window->ui_merge_page->btnAdd, Qt::LeftButton);
}

QStringList FileChecksWindowTest::listedPaths() const
{
    QStringList paths;
    for (int row = 0; row < table()->rowCount(); ++row)
        paths << (table()->item(row, 1) ? table()->item(row, 1)->text() : QString());
    return paths;
}

QPushButton* FileChecksWindowTest::button(const char* name) const
{
    return m_window->findChild<QPushButton*>(QLatin1String(name));
}

QProgressDialog* FileChecksWindowTest::waitForProgressDialog()
{
    QProgressDialog* dialog = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            dialog = m_window->fileCheckDialog();
            return dialog && dialog->isVisible();
        },
        30000);
    return shown ? dialog : nullptr;
}

// The merge runs of the stand-in, as one line each.
QStringList FileChecksWindowTest::jobRuns() const
{
    QStringList runs;
    for (const QStringList& run : m_fake->loggedRuns())
        if (run.contains(QStringLiteral("--pages")))
            runs << run.mid(1).join(QLatin1Char(' '));
    return runs;
}

void FileChecksWindowTest::rowsFollowTheChosenOrderWhateverOrderTheAnswersCome()
{
    const QStringList files = makeFiles(12);
    m_fake->setRandomSleepMs(80);
    // The first file answers long after the others.
    m_fake->setFileSleepMs(files[0], 500);
    for (int i = 0; i < files.size(); ++i)
        m_fake->setFileStdout(files[i], QByteArray::number(i + 1) + '\n');
    for (int locked : {2, 3, 9})
        m_fake->setFileStdout(files[locked], passwordError);

    clickAdd(files);
    QVERIFY(waitForFileChecks(*m_window));

    QCOMPARE(listedPaths(), files);
    for (int row = 0; row < files.size(); ++row) {
        const bool locked = row == 2 || row == 3 || row == 9;
        const auto* range = qobject_cast<CellControl*>(table()->cellWidget(row, 4));
        const auto* index = qobject_cast<CellRowindex*>(table()->cellWidget(row, 0));
        QVERIFY(range && index);
        QCOMPARE(index->labRow->text(), QString::number(row + 1));
        QCOMPARE(listedState(m_window->mergeFlow()->rows().at(row)),
                 locked ? ListedState::Locked : ListedState::Readable);
        QCOMPARE(index->btnLock->styleSheet().contains(QStringLiteral("lock.png")), locked);
        QCOMPARE(table()->item(row, 1)->foreground().color() == QColor(Qt::red), locked);
        QCOMPARE(table()->item(row, 3)->text(), locked ? QString("0") : QString::number(row + 1));
        QCOMPARE(range->m_maxPage, locked ? 0 : row + 1);
    }
    // One warning for the whole Add, after the help about passwords.
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].kind, QStringLiteral("about"));
    QCOMPARE(m_dialogs->messages[0].title, QStringLiteral("Warning"));
    QVERIFY(m_dialogs->messages[0].text.contains(QStringLiteral("click its lock in the list")));
    QVERIFY(m_dialogs->messages[0].text.contains(QStringLiteral("Locked with a password: <b>")));
    QCOMPARE(m_window->listedRowCount(), files.size());
}

void FileChecksWindowTest::exactlyOneQueryPerFileAtAdd()
{
    const QStringList files = makeFiles(5);
    m_fake->setFileStdout(files[1], passwordError);
    // The same file twice is two rows, and two queries.
    const QStringList chosen = files + QStringList{files[3]};
    clickAdd(chosen);
    QVERIFY(waitForFileChecks(*m_window));
    QCOMPARE(listedPaths(), chosen);

    QStringList queried;
    for (const QStringList& run : m_fake->loggedRuns()) {
        QCOMPARE(run.mid(0, 2), (QStringList{FakeToolControl::path(), "--show-npages"}));
        QCOMPARE(run.size(), 3);
        queried << run[2];
    }
    queried.sort();
    QStringList expected = chosen;
    expected.sort();
    QCOMPARE(queried, expected);
}

void FileChecksWindowTest::busyStateWhileFilesAreChecked_data()
{
    QTest::addColumn<int>("files");
    QTest::newRow("one file") << 1;
    QTest::newRow("three files") << 3;
}

void FileChecksWindowTest::busyStateWhileFilesAreChecked()
{
    QFETCH(int, files);
    m_fake->setSleepMs(400);
    const QString scanFace = m_window->btnScan->styleSheet();
    clickAdd(makeFiles(files));

    QVERIFY(m_window->checkingFiles());
    for (const Button& faced : facedButtons) {
        QVERIFY2(!button(faced.name)->isEnabled(), faced.name);
        QCOMPARE(button(faced.name)->styleSheet(), skin::disabled(*faced.images));
    }
    QVERIFY(!m_window->btnScan->isEnabled());
    QCOMPARE(m_window->btnScan->styleSheet(), scanFace);
    // Switching pages, opening the output folder and choosing a split source stay open.
    for (QPushButton* open : {m_window->btnPDFSplitter, m_window->btnPDFMerger, m_window->btnOpen,
                              m_window->btnAbout, m_window->ui_split_page->btnPdfPathScan})
        QVERIFY(open->isEnabled());
    // Nothing starts half-way.
    QTest::mouseClick(m_window->btnMerge, Qt::LeftButton);
    QVERIFY(waitForFileChecks(*m_window));
    QVERIFY(jobRuns().isEmpty());
    QCOMPARE(m_fake->loggedRuns().size(), files);
    QCOMPARE(BackgroundJobs::instance().runningCount(), 0);

    for (const Button& faced : {facedButtons[0], facedButtons[1], facedButtons[2]}) {
        QVERIFY2(button(faced.name)->isEnabled(), faced.name);
        QCOMPARE(button(faced.name)->styleSheet(), skin::threeState(*faced.images));
    }
    QVERIFY(m_window->btnScan->isEnabled());
    // Delete, Up and Down follow the selection again: nothing is selected yet.
    const PDFMergePage* page = m_window->ui_merge_page;
    for (QPushButton* listButton : {page->btnDel, page->btnUp, page->btnDown})
        QVERIFY(!listButton->isEnabled());
    QCOMPARE(page->btnUp->styleSheet(), skin::disabled(skin::up));
    // The last row can be deleted and moved up (when it has a row above it), not down.
    table()->selectRow(files - 1);
    QVERIFY(page->btnDel->isEnabled());
    QCOMPARE(page->btnUp->isEnabled(), files >= 2);
    QVERIFY(!page->btnDown->isEnabled());
    QCOMPARE(page->btnUp->styleSheet(),
             files >= 2 ? skin::threeState(skin::up) : skin::disabled(skin::up));
    table()->selectRow(0);
    QVERIFY(!page->btnUp->isEnabled());
    QCOMPARE(page->btnDown->isEnabled(), files >= 2);
}

void FileChecksWindowTest::cancelHalfWayKeepsTheRowsDoneAndStartsNoMoreRuns()
{
    // More files than the checks run at once, whatever the number of cores. The first two
    // answer at once; every later one would run for far longer than the test waits, so the
    // checks can end only if the Cancel kills them.
    const int parallel = FileCheckBatch::machineParallelQueries();
    const QStringList files = makeFiles(std::max(16, parallel + 8));
    for (int i = 2; i < files.size(); ++i)
        m_fake->setFileSleepMs(files[i], 10 * 60000);
    m_fake->watchRunsAtOnce();
    clickAdd(files);

    QProgressDialog* dialog = waitForProgressDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->parentWidget(), m_window.get());
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Add"));
    QCOMPARE(dialog->maximum(), files.size());
    QCOMPARE(dialog->labelText(),
             QStringLiteral("Checking files: %1 of %2").arg(dialog->value()).arg(files.size()));
    const auto* bar = dialog->findChild<QProgressBar*>();
    QVERIFY(bar);
    QCOMPARE(bar->styleSheet(), skin::progressBar());
    auto* cancel = dialog->findChild<QPushButton*>();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    // The keyboard's place in the dialog shows as in the window.
    auto* ring = dialog->findChild<FocusRing*>();
    QVERIFY(ring);
    QApplication::setActiveWindow(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Tab);
    QCOMPARE(ring->target(), static_cast<QWidget*>(cancel));
    QVERIFY(
        QTest::qWaitFor([&] { return dialog->value() == 2 && m_fake->runsMarked() > 2; }, 30000));
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The slow queries were killed: the window is idle well before any of them could end.
    QVERIFY(waitForFileChecks(*m_window, 30000));
    QCOMPARE(m_fake->runsStillGoing(), 0);
    QCOMPARE(m_fake->runsKilled(), m_fake->runsMarked() - 2);

    // The files whose checks had ended are listed, in the chosen order; the killed ones,
    // never checked, are not.
    const int runs = m_fake->loggedRuns().size();
    QVERIFY2(runs > 2 && runs <= parallel + 2 && runs < files.size(),
             qPrintable(QString::number(runs)));
    QCOMPARE(listedPaths(), files.mid(0, 2));
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].kind, QStringLiteral("information"));
    QCOMPARE(m_dialogs->messages[0].title, QStringLiteral("Information"));
    QCOMPARE(m_dialogs->messages[0].text,
             QStringLiteral("Adding was cancelled: 2 files were added, %1 were not.")
                 .arg(files.size() - 2));
    QVERIFY(!m_window->fileCheckDialog());
    QVERIFY(m_window->ui_merge_page->btnAdd->isEnabled());
    // No run starts after the cancel.
    QTest::qWait(600);
    QCOMPARE(m_fake->loggedRuns().size(), runs);
}

void FileChecksWindowTest::cancellingMergesCheckWritesNothing()
{
    const QStringList files = makeFiles(16);
    clickAdd(files);
    QVERIFY(waitForFileChecks(*m_window));
    QCOMPARE(m_window->listedRowCount(), files.size());
    m_window->edtPath->setText(m_dir->filePath(QStringLiteral("out")));
    // The checks are held for longer than the test waits, however many run at once: only
    // the Cancel can end them.
    m_fake->holdRuns();
    m_fake->watchRunsAtOnce();
    m_fake->setOutput("%PDF-1.4\n% a merge that must not happen\n");

    QTest::mouseClick(m_window->btnMerge, Qt::LeftButton);
    QProgressDialog* dialog = waitForProgressDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Merge"));
    QVERIFY(dialog->labelText().startsWith(QStringLiteral("Checking files: ")));
    QVERIFY(!m_window->btnMerge->isEnabled());
    QVERIFY(QTest::qWaitFor([&] { return m_fake->runsMarked() > 0; }, 30000));
    QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
    QVERIFY(waitForFileChecks(*m_window, 30000));
    // The checks' runs, and the merge run started beside them, are killed, not waited for.
    QTRY_COMPARE_WITH_TIMEOUT(m_fake->runsStillGoing(), 0, 30000);
    m_fake->releaseRuns();

    // At most the merge run started at the click, killed before it wrote anything; its
    // private folder goes once it has ended.
    QVERIFY(jobRuns().size() <= 1);
    QTRY_VERIFY_WITH_TIMEOUT(QDir(m_dir->filePath(QStringLiteral("out"))).isEmpty(), 30000);
    QVERIFY(!m_window->dlgMergeProgress);
    QCOMPARE(BackgroundJobs::instance().runningCount(), 0);
    QVERIFY(m_dialogs->messages.isEmpty());
    QVERIFY(m_window->btnMerge->isEnabled());
    // The list's buttons are back: a selected row can move.
    table()->selectRow(1);
    QVERIFY(m_window->ui_merge_page->btnUp->isEnabled());
    QCOMPARE(m_window->listedRowCount(), files.size());
}

void FileChecksWindowTest::mergeChecksRowsInParallelAndKeepsListOrder()
{
    const QStringList files = makeFiles(6);
    m_fake->setFileStdout(files[4], passwordError);
    clickAdd(files);
    QVERIFY(waitForFileChecks(*m_window));
    m_dialogs->messages.clear(); // the protected-file warning
    const QString out = m_dir->filePath(QStringLiteral("out"));
    m_window->edtPath->setText(out);
    // What a confirmed page-selection dialog leaves in the row.
    m_window->mergeFlow()->setRowRange(1, QStringLiteral("2-3"));

    // The second check answers out of order.
    m_fake->setRandomSleepMs(80);
    m_fake->setFileSleepMs(files[0], 400);
    m_fake->watchRunsAtOnce();
    // The merge run starts with the checks, beside them; the outline queries (one per
    // merged file) may come before or after it; later runs (queries about files whose
    // outline could not be read, and the run that writes the merged file) follow. Every
    // one of them writes the output to its last argument; a query writes over the file it
    // names, which no later run reads.
    const int firstPossibleMergeRun = m_fake->loggedRuns().size() + 1;
    const int mergedFiles = 5;
    for (int run = firstPossibleMergeRun;
         run <= firstPossibleMergeRun + files.size() + 3 * mergedFiles + 2; ++run)
        m_fake->setOutput("%PDF-1.4\n% merged\n", run);
    QTest::mouseClick(m_window->btnMerge, Qt::LeftButton);
    QVERIFY(waitForFileChecks(*m_window));
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialogs->messages.isEmpty(), 30000);

    // (The stand-in cannot show bookmarks, which the message may say.)
    QVERIFY2(
        m_dialogs->messages[0].text.startsWith(QStringLiteral("Merged 5 files (18 pages) into ")),
        qPrintable(m_dialogs->messages[0].text));
    // One merge run: the one started beside the checks, taken over by the job.
    const QStringList merges = jobRuns();
    QCOMPARE(merges.size(), 1);
    const QString pairs = QStringList{files[0] + " 1-z", files[1] + " 2-3", files[2] + " 1-z",
                                      files[3] + " 1-z", files[5] + " 1-z"}
                              .join(QLatin1Char(' '));
    QVERIFY2(merges[0].startsWith(QStringLiteral("--empty --pages ") + pairs + " -- "),
             qPrintable(merges[0]));
    QVERIFY2(
        merges[0].endsWith(QStringLiteral("/plain-merge.pdf")) &&
            merges[0].contains(QStringLiteral(" ") + out + QStringLiteral("/.quirevane-merge-")),
        qPrintable(merges[0]));
    QVERIFY(m_fake->mostRunsAtOnce() >= 2);
}

QTEST_MAIN(FileChecksWindowTest)
#include "tst_file_checks_window.moc"
