// The merge page's workflow on its own, without the main window: a merge page form, the
// real tool and the dialog seam. The rows' state is the flow's list: what Add lists,
// which range a row has, where a move takes it, and how a merge ends, all read from the
// list and seen in the table.
#include "pages/merge_flow.h"
#include "pages/merge_row_preview.h"
#include "pages/pdf_merge_page.h"
#include "pdf/background_jobs.h"
#include "pdf/outline_queries.h"
#include "pdf/pdf_tool.h"
#include "support/bad_files.h"
#include "support/fake_dialogs.h"
#include "support/fake_tool_control.h"
#include "support/fixture_pdf.h"

#include <QColor>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

Q_DECLARE_METATYPE(ListedState)

namespace {

const int jobTimeoutMs = 120000;
const QString protectedWarning = QStringLiteral("<p>protected</p>");
const QString lockSkin =
    QStringLiteral("QPushButton#btnLock{border-image: url(:/images/lock.png);}");

} // namespace

class MergeFlowTest : public QObject
{
    Q_OBJECT
private slots:
    void cancelledAddTellsBothCounts_data();
    void cancelledAddTellsBothCounts();
    void initTestCase();
    void init();
    void cleanup();

    void addListsEveryFileWithItsState();
    void fileTooLargeToReadIsListedDamagedWithTheReason();
    void rowButtonsRestWhileTheMergeChecksRun();
    void theMergeReadsTheListNotTheCells();
    void smallFilesAreAskedOnceAtTheClickAndKeepTheirBookmarks();
    void movesKeepEachRowWithItsCells_data();
    void movesKeepEachRowWithItsCells();
    void failedMergeLeavesItsFileOutAndMergesTheOthers();
    void mergeThatWroteNoFileIsToldAsAFailure_data();
    void mergeThatWroteNoFileIsToldAsAFailure();
    void rowTipShowsTheFirstPage();

private:
    QString workPath(const QString& name) const { return m_work->filePath(name); }
    QString outputFolder() const { return workPath(QStringLiteral("out")); }
    QString marked(const QString& label, int pages, const FixturePdf::Extras& extras = {});
    QString locked(const QString& label, int pages);
    QString damaged(const QString& label);
    QTableWidget* table() const { return m_page->tabwidgetMerge; }
    void add(const QStringList& paths);
    // Clicks Merge and waits until the job has handed back the working controls.
    void mergeAndWait(int messages);
    QStringList listedPaths() const;
    QStringList tablePaths() const;
    QStringList outputFiles() const;

    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<QWidget> m_window;
    PDFMergePage* m_page = nullptr;
    std::unique_ptr<PdfTool> m_tool;
    std::unique_ptr<MergeFlow> m_flow;
    // Each busyChanged, in order.
    QList<bool> m_busy;
};

void MergeFlowTest::initTestCase()
{
    Q_INIT_RESOURCE(rc_main_window_rc);
}

void MergeFlowTest::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
    QVERIFY(QDir(m_work->path()).mkpath(QStringLiteral("out")));
    m_dialogs = std::make_unique<FakeDialogs>();
    m_window = std::make_unique<QWidget>();
    auto* area = new QWidget(m_window.get());
    m_page = new PDFMergePage(m_window.get());
    m_page->setupUi(area);
    m_tool = std::make_unique<PdfTool>(FixturePdf::realToolPath());
    MergeFlowContext context;
    context.window = m_window.get();
    context.page = m_page;
    context.tool = m_tool.get();
    context.protectedWarning = protectedWarning;
    context.startFolder = m_work->path();
    context.outputFolder = [this] { return outputFolder(); };
    m_flow = std::make_unique<MergeFlow>(context);
    m_busy.clear();
    connect(m_flow.get(), &MergeFlow::busyChanged, this, [this](bool busy) { m_busy << busy; });
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void MergeFlowTest::cleanup()
{
    BackgroundJobs::instance().waitForAll();
    m_flow.reset();
    m_window.reset();
    m_tool.reset();
    m_dialogs.reset();
    m_work.reset();
}

QString MergeFlowTest::marked(const QString& label, int pages, const FixturePdf::Extras& extras)
{
    const QString path = workPath(label + QStringLiteral(".pdf"));
    if (!FixturePdf::writeMarkedPdf(path, pages, label, extras))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

QString MergeFlowTest::locked(const QString& label, int pages)
{
    const QString path = workPath(QStringLiteral("locked ") + label + QStringLiteral(".pdf"));
    if (!FixturePdf::writeUserPasswordCopy(marked(QStringLiteral("plain-") + label, pages), path))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

QString MergeFlowTest::damaged(const QString& label)
{
    const QString path = workPath(label + QStringLiteral(".pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("%PDF-1.4\nnothing more\n") < 0)
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

void MergeFlowTest::add(const QStringList& paths)
{
    m_dialogs->fileAnswers.enqueue(paths);
    // The window connects the buttons; here the flow is driven directly.
    m_flow->add();
    QVERIFY(QTest::qWaitFor([this] { return !m_flow->checkingFiles(); }, jobTimeoutMs));
}

void MergeFlowTest::mergeAndWait(int messages)
{
    m_flow->merge();
    QTRY_VERIFY_WITH_TIMEOUT(!m_flow->checkingFiles() && m_dialogs->messages.size() >= messages &&
                                 BackgroundJobs::instance().runningCount() == 0 &&
                                 !m_busy.isEmpty() && !m_busy.last(),
                             jobTimeoutMs);
    QCoreApplication::processEvents();
    QCOMPARE(m_dialogs->messages.size(), messages);
}

QStringList MergeFlowTest::listedPaths() const
{
    QStringList paths;
    for (const MergeListRow& row : m_flow->rows())
        paths << QFileInfo(row.path).fileName();
    return paths;
}

QStringList MergeFlowTest::tablePaths() const
{
    QStringList paths;
    for (int row = 0; row < table()->rowCount(); ++row)
        paths << QFileInfo(table()->item(row, PathColumn)->text()).fileName();
    return paths;
}

QStringList MergeFlowTest::outputFiles() const
{
    return QDir(outputFolder()).entryList(QDir::Files, QDir::Name);
}

void MergeFlowTest::addListsEveryFileWithItsState()
{
    const QStringList files{marked(QStringLiteral("A"), 2), locked(QStringLiteral("L"), 3),
                            damaged(QStringLiteral("D")), marked(QStringLiteral("Z"), 0)};
    int checksFinished = 0;
    connect(m_flow.get(), &MergeFlow::fileChecksFinished, this, [&] { ++checksFinished; });
    add(files);

    QCOMPARE(checksFinished, 1);
    QCOMPARE(m_busy, (QList<bool>{true, false}));
    // One warning for the Add: the context's help about locked files, the locked file
    // named after it, then the damaged one with the tool's reason.
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages[0].kind, QStringLiteral("about"));
    const QString text = m_dialogs->messages[0].text;
    const int help = text.indexOf(protectedWarning);
    const int lockedName =
        text.indexOf(QStringLiteral("Locked with a password: <b>locked L.pdf</b>."));
    const int damagedName = text.indexOf(QStringLiteral("<b>D.pdf</b>: unable to find trailer"));
    QVERIFY2(help >= 0 && help < lockedName && lockedName < damagedName, qPrintable(text));
    QVERIFY(!text.mid(damagedName).contains(QStringLiteral("assword")));

    struct Expected
    {
        ListedState state;
        QString pages;
        bool red;
        // The marker's image: none, the lock, or the damaged file's own.
        QString marker;
    };
    const Expected expected[] = {{ListedState::Readable, "2", false, QString()},
                                 {ListedState::Locked, "0", true, "lock.png"},
                                 {ListedState::Damaged, "0", true, "damaged.png"},
                                 {ListedState::NoPages, "0", false, QString()}};
    QCOMPARE(m_flow->rowCount(), 4);
    QCOMPARE(table()->rowCount(), 4);
    for (int row = 0; row < 4; ++row) {
        const MergeListRow& listed = m_flow->rows().at(row);
        QCOMPARE(listed.path, files[row]);
        QCOMPARE(listedState(listed), expected[row].state);
        QCOMPARE(listed.rangeText, QStringLiteral("All Pages"));
        QCOMPARE(listed.sizeText, fileSizeText(files[row]));
        // The table shows the list.
        QCOMPARE(table()->item(row, PathColumn)->text(), files[row]);
        QCOMPARE(table()->item(row, SizeColumn)->text(), listed.sizeText);
        QCOMPARE(table()->item(row, PagesColumn)->text(), expected[row].pages);
        QCOMPARE(table()->item(row, PathColumn)->foreground().color() == QColor(Qt::red),
                 expected[row].red);
        const auto* index = qobject_cast<CellRowindex*>(table()->cellWidget(row, IndexColumn));
        const auto* range = qobject_cast<CellControl*>(table()->cellWidget(row, RangeColumn));
        QVERIFY(index && range);
        QCOMPARE(index->labRow->text(), QString::number(row + 1));
        QCOMPARE(index->btnLock->styleSheet() == lockSkin, expected[row].marker == "lock.png");
        QCOMPARE(index->btnLock->styleSheet().contains("damaged.png"),
                 expected[row].marker == "damaged.png");
        QCOMPARE(range->lineEdit->text(), QStringLiteral("All Pages"));
        QCOMPARE(range->pushButton->isEnabled(), !expected[row].red);
        QCOMPARE(range->m_maxPage, pageBound(listed));
    }
    QCOMPARE(m_flow->listedPaths(), files);
    // Delete, Up and Down wait for a selected row.
    QVERIFY(!m_page->btnDel->isEnabled());
    m_page->tabwidgetMerge->selectRow(1);
    QVERIFY(m_page->btnDel->isEnabled());
    QVERIFY(m_page->btnUp->isEnabled());
}

// A small file whose reading needs more memory than a query may take: its row is damaged
// and says why, on sight and to screen readers; the files around it are listed as usual.
void MergeFlowTest::fileTooLargeToReadIsListedDamagedWithTheReason()
{
    const QString inflating = workPath(QStringLiteral("inflating.pdf"));
    QVERIFY(BadFiles::writeInflatingPdf(inflating, 160 * 1024 * 1024));
    m_tool->setQueryMemoryLimitBytes(qint64(96) * 1024 * 1024);
    const QStringList files{marked(QStringLiteral("A"), 2), inflating,
                            marked(QStringLiteral("B"), 1)};
    add(files);

    QCOMPARE(m_flow->rowCount(), 3);
    const QVector<MergeListRow>& rows = m_flow->rows();
    QCOMPARE(listedState(rows[0]), ListedState::Readable);
    QCOMPARE(listedState(rows[1]), ListedState::Damaged);
    QCOMPARE(listedState(rows[2]), ListedState::Readable);
    QCOMPARE(rows[1].unreadableReason, QStringLiteral("too large to read"));
    QVERIFY(rows[0].unreadableReason.isEmpty());
    // The name's tip is the whole path, over the reason when there is one.
    QCOMPARE(table()->item(1, PathColumn)->toolTip(),
             QDir::toNativeSeparators(files[1]) +
                 QStringLiteral("\nDamaged or not a PDF file: too large to read"));
    QCOMPARE(table()->item(1, SizeColumn)->toolTip(),
             QStringLiteral("Damaged or not a PDF file: too large to read"));
    QCOMPARE(table()->item(0, PathColumn)->toolTip(), QDir::toNativeSeparators(files[0]));
    QVERIFY(table()->item(0, SizeColumn)->toolTip().isEmpty());
    QVERIFY(table()
                ->item(1, IndexColumn)
                ->data(Qt::AccessibleTextRole)
                .toString()
                .endsWith(QStringLiteral("Damaged or not a PDF file: too large to read")));
}

// A password typed while Merge's checks run would be lost to the job fixed at the click
// (and the file left out of a merge told as a success): the rows' lock and pages buttons
// rest until the checks have ended.
void MergeFlowTest::rowButtonsRestWhileTheMergeChecksRun()
{
    add({marked(QStringLiteral("A"), 2), locked(QStringLiteral("L"), 3)});
    const auto lockOf = [this](int row) {
        return qobject_cast<CellRowindex*>(table()->cellWidget(row, IndexColumn))->btnLock;
    };
    const auto pagesOf = [this](int row) {
        return qobject_cast<CellControl*>(table()->cellWidget(row, RangeColumn))->pushButton;
    };
    QVERIFY(lockOf(1)->isEnabled());
    QVERIFY(pagesOf(0)->isEnabled());
    int passwordDialogs = 0;
    m_dialogs->onExec = [&](QDialog*) {
        ++passwordDialogs;
        return int(QDialog::Rejected);
    };

    m_flow->merge();
    QVERIFY(m_flow->checkingFiles());
    QVERIFY(!lockOf(1)->isEnabled());
    QVERIFY(!pagesOf(0)->isEnabled());
    lockOf(1)->click();
    QCOMPARE(passwordDialogs, 0);

    QTRY_VERIFY_WITH_TIMEOUT(!m_flow->checkingFiles() &&
                                 BackgroundJobs::instance().runningCount() == 0 &&
                                 !m_busy.isEmpty() && !m_busy.last(),
                             jobTimeoutMs);
    QVERIFY(lockOf(1)->isEnabled());
    QVERIFY(pagesOf(0)->isEnabled());
    // The locked row's pages stay out of reach until it is opened.
    QVERIFY(!pagesOf(1)->isEnabled());
}

void MergeFlowTest::theMergeReadsTheListNotTheCells()
{
    add({marked(QStringLiteral("A"), 3), marked(QStringLiteral("B"), 4),
         marked(QStringLiteral("C"), 2)});
    QVERIFY(m_dialogs->messages.isEmpty());

    // A range given to the flow is what the row shows.
    m_flow->setRowRange(0, QStringLiteral("2-3"));
    auto* first = qobject_cast<CellControl*>(table()->cellWidget(0, RangeColumn));
    QCOMPARE(first->lineEdit->text(), QStringLiteral("2-3"));
    // A range chosen in the row's page-selection dialog reaches the list.
    m_dialogs->onExec = [](QDialog* dialog) {
        dialog->findChild<QRadioButton*>(QStringLiteral("radioBtnSpecified"))->click();
        dialog->findChild<QLineEdit*>(QStringLiteral("editPages"))->setText(QStringLiteral("4, 1"));
        dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        return dialog->result();
    };
    auto* second = qobject_cast<CellControl*>(table()->cellWidget(1, RangeColumn));
    QTest::mouseClick(second->pushButton, Qt::LeftButton);
    m_dialogs->onExec = nullptr;
    // "4, 1" is refused (not rising): the row keeps its range, and says why.
    QCOMPARE(m_flow->rows().at(1).rangeText, QStringLiteral("All Pages"));
    QCOMPARE(m_dialogs->messages.size(), 1);
    m_dialogs->messages.clear();
    m_dialogs->onExec = [](QDialog* dialog) {
        dialog->findChild<QRadioButton*>(QStringLiteral("radioBtnSpecified"))->click();
        dialog->findChild<QLineEdit*>(QStringLiteral("editPages"))->setText(QStringLiteral("1, 4"));
        dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        return dialog->result();
    };
    QTest::mouseClick(second->pushButton, Qt::LeftButton);
    m_dialogs->onExec = nullptr;
    QCOMPARE(m_flow->rows().at(1).rangeText, QStringLiteral("1,4"));
    QCOMPARE(second->lineEdit->text(), QStringLiteral("1,4"));
    // Text put into a cell by anything else is only shown: the merge takes the list's.
    qobject_cast<CellControl*>(table()->cellWidget(2, RangeColumn))
        ->lineEdit->setText(QStringLiteral("2"));
    QCOMPARE(m_flow->rows().at(2).rangeText, QStringLiteral("All Pages"));

    QProgressDialog* progress = nullptr;
    connect(m_flow.get(), &MergeFlow::mergeProgressShown, this,
            [&progress](QProgressDialog* shown) { progress = shown; });
    m_busy.clear();
    mergeAndWait(1);

    QVERIFY(progress);
    QCOMPARE(progress->windowTitle(), QStringLiteral("Merge"));
    QCOMPARE(m_busy, (QList<bool>{true, false}));
    QCOMPARE(m_dialogs->messages[0].kind, QStringLiteral("information"));
    QCOMPARE(m_dialogs->messages[0].title, QStringLiteral("Information"));
    const JobOutcome& outcome = m_flow->lastOutcome();
    QVERIFY(outcome.succeeded);
    QCOMPARE(outcome.leftOutFiles, QStringList());
    QCOMPARE(outcome.errorLine, QString());
    QCOMPARE(outputFiles().size(), 1);
    // 2 + 2 + 2 pages, read from the list's ranges.
    QCOMPARE(m_dialogs->messages[0].text, QStringLiteral("Merged 3 files (6 pages) into %1 in %2.")
                                              .arg(outputFiles()[0], outputFolder()));
    QCOMPARE(m_dialogs->messages[0].actions, (QStringList{"Open file", "Show in folder"}));
    QCOMPARE(outcome.outputFiles, QStringList{QDir(outputFolder()).filePath(outputFiles()[0])});
    const QStringList expected = FixturePdf::markers(QStringLiteral("A"), 2, 3) +
                                 QStringList{FixturePdf::marker(QStringLiteral("B"), 1),
                                             FixturePdf::marker(QStringLiteral("B"), 4)} +
                                 FixturePdf::markers(QStringLiteral("C"), 1, 2);
    QCOMPARE(FixturePdf::readPageMarkers(outcome.outputFiles[0]), expected);
}

// The merge click's check of a file listed with few pages reads its bookmarks too: the
// job asks such a file nothing more, and its bookmarks are in the merged file. A file
// listed with more pages gets the page-count query at the click and its outline query
// in the job.
void MergeFlowTest::smallFilesAreAskedOnceAtTheClickAndKeepTheirBookmarks()
{
    FixturePdf::Extras extras;
    extras.outline = {
        {QStringLiteral("Start"), 2, FixturePdf::Bookmark::Target::GoToNamed, true, {}}};
    const QString small = marked(QStringLiteral("small"), 3, extras);
    extras.outline.first().title = QStringLiteral("Later");
    const QString large = marked(QStringLiteral("large"), smallFilePages + 1, extras);
    add({small, large});
    FakeToolControl fake(m_work->path());
    fake.passOnExcept(FixturePdf::realToolPath(), {QStringLiteral("--no-run-is-chosen")});
    *m_tool = PdfTool(FakeToolControl::path());
    mergeAndWait(1);
    // Every bookmark kept: the message has no note about them.
    QCOMPARE(m_dialogs->messages[0].kind, QStringLiteral("information"));
    QVERIFY2(m_dialogs->messages[0].text.startsWith(QStringLiteral("Merged 2 files (36 pages)")) &&
                 !m_dialogs->messages[0].text.contains(QStringLiteral("bookmarks")),
             qPrintable(m_dialogs->messages[0].text));

    QStringList queries;
    for (const QStringList& run : fake.loggedRuns()) {
        const QString file = QFileInfo(run.last()).fileName();
        // The merge run, and the runs on the merged file in the job's private folder.
        if (run.contains(QStringLiteral("--empty")) ||
            !run.filter(QStringLiteral("/.quirevane-merge-")).isEmpty())
            continue;
        if (run.contains(QStringLiteral("--show-npages")))
            queries << QStringLiteral("count ") + file;
        else if (run.contains(QStringLiteral("--json-key=outlines")))
            queries << (run.contains(QStringLiteral("--json-key=pages")) ? "outline with pages "
                                                                         : "outline ") +
                           file;
        else
            queries << QStringLiteral("other ") + run.join(QLatin1Char(' '));
    }
    queries.sort();
    // The large file's named target needs the page list too.
    QStringList expected{"count large.pdf", "outline large.pdf", "outline with pages small.pdf",
                         "other " + FakeToolControl::path() + " --show-pages " + large};
    expected.sort();
    QCOMPARE(queries, expected);
    const QStringList written = outputFiles();
    QCOMPARE(written.size(), 1);
    QCOMPARE(FixturePdf::readOutline(QDir(outputFolder()).filePath(written.first())),
             (QStringList{QStringLiteral("small @1 closed"), QStringLiteral("  Start @2"),
                          QStringLiteral("large @4 closed"), QStringLiteral("  Later @5")}));
}

void MergeFlowTest::movesKeepEachRowWithItsCells_data()
{
    // Steps: "up:<row>" and "down:<row>" make the row current and move it up or down;
    // "move:<from>:<to>" moves a row directly.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<int>("current");

    QTest::newRow("the last row up") << QStringList{"up:2"} << QStringList{"A", "C", "L"} << 1;
    QTest::newRow("the locked row down")
        << QStringList{"down:1"} << QStringList{"A", "C", "L"} << 2;
    QTest::newRow("the first row down twice")
        << QStringList{"down:0", "down:1"} << QStringList{"L", "C", "A"} << 2;
    QTest::newRow("up then down restores")
        << QStringList{"up:1", "down:0"} << QStringList{"A", "L", "C"} << 1;
    QTest::newRow("a direct move") << QStringList{"move:0:1"} << QStringList{"L", "A", "C"} << 1;
    QTest::newRow("up on the first row does nothing")
        << QStringList{"up:0"} << QStringList{"A", "L", "C"} << 0;
    QTest::newRow("a move of more than one place does nothing")
        << QStringList{"move:0:2"} << QStringList{"A", "L", "C"} << -1;
}

void MergeFlowTest::movesKeepEachRowWithItsCells()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, order);
    QFETCH(int, current);
    const QMap<QString, QString> files{{"A", marked(QStringLiteral("A"), 3)},
                                       {"L", locked(QStringLiteral("L"), 2)},
                                       {"C", marked(QStringLiteral("C"), 5)}};
    add({files["A"], files["L"], files["C"]});
    m_flow->setRowRange(2, QStringLiteral("2-4"));
    // Each row's range cell and lock marker, as the rows were listed.
    QMap<QString, QWidget*> rangeCells;
    QMap<QString, QWidget*> indexCells;
    for (int row = 0; row < 3; ++row) {
        const QString label = QStringList{"A", "L", "C"}.at(row);
        rangeCells[label] = table()->cellWidget(row, RangeColumn);
        indexCells[label] = table()->cellWidget(row, IndexColumn);
    }
    table()->selectionModel()->clear();

    for (const QString& step : steps) {
        const QStringList parts = step.split(QLatin1Char(':'));
        if (parts[0] == QLatin1String("move")) {
            m_flow->moveRow(parts[1].toInt(), parts[2].toInt());
            continue;
        }
        table()->setCurrentCell(parts[1].toInt(), PathColumn);
        if (parts[0] == QLatin1String("up"))
            m_flow->moveCurrentRowUp();
        else
            m_flow->moveCurrentRowDown();
    }
    // Cells dropped by a move are deleted later; the rows' own cells must survive that.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QStringList expectedPaths;
    for (const QString& label : order)
        expectedPaths << QFileInfo(files[label]).fileName();
    QCOMPARE(listedPaths(), expectedPaths);
    QCOMPARE(tablePaths(), expectedPaths);
    if (current >= 0)
        QCOMPARE(table()->currentRow(), current);
    for (int row = 0; row < order.size(); ++row) {
        const QString& label = order[row];
        const MergeListRow& listed = m_flow->rows().at(row);
        QCOMPARE(table()->cellWidget(row, RangeColumn), rangeCells[label]);
        QCOMPARE(table()->cellWidget(row, IndexColumn), indexCells[label]);
        const auto* range = qobject_cast<CellControl*>(rangeCells[label]);
        const auto* index = qobject_cast<CellRowindex*>(indexCells[label]);
        QCOMPARE(index->labRow->text(), QString::number(row + 1));
        QCOMPARE(range->lineEdit->text(), listed.rangeText);
        QCOMPARE(listed.rangeText,
                 label == "C" ? QStringLiteral("2-4") : QStringLiteral("All Pages"));
        QCOMPARE(listedState(listed), label == "L" ? ListedState::Locked : ListedState::Readable);
        QCOMPARE(index->btnLock->styleSheet() == lockSkin, label == "L");
        QCOMPARE(table()->item(row, PagesColumn)->text(), shownPageCount(listed));
    }
    QCOMPARE(table()->findChildren<CellControl*>().size(), 3);
}

// The merge fails on a file whose page tree loops: the outcome says so and names it, its
// rows are left out, and "Merge without it" merges the others once the failed job has
// handed back the working controls; the second outcome names the file left out.
void MergeFlowTest::failedMergeLeavesItsFileOutAndMergesTheOthers()
{
    FixturePdf::Extras loop;
    loop.pageTreeLoop = true;
    const QString broken = marked(QStringLiteral("X"), 2, loop);
    add({marked(QStringLiteral("A"), 1), broken, marked(QStringLiteral("B"), 2)});
    QVERIFY(m_dialogs->messages.isEmpty());

    // The failed merge's outcome, as the flow holds it while it tells the user.
    JobOutcome failed;
    m_dialogs->onMessage = [&](const FakeDialogs::Message&) {
        if (m_dialogs->messages.size() == 1)
            failed = m_flow->lastOutcome();
    };
    m_dialogs->actionAnswers.enqueue(QStringLiteral("Merge without it"));
    m_busy.clear();
    mergeAndWait(2);

    QVERIFY(!failed.succeeded);
    QVERIFY2(failed.errorLine.startsWith(QStringLiteral("qpdf: ") + broken),
             qPrintable(failed.errorLine));
    QVERIFY(failed.errorDetails.contains(failed.errorLine));
    QCOMPARE(failed.outputFiles, QStringList());
    // The broken file's row is left out, shown so, and its pages can be chosen again.
    const MergeListRow& brokenRow = m_flow->rows().at(1);
    QCOMPARE(listedState(brokenRow), ListedState::LeftOut);
    QVERIFY(brokenRow.leftOutReason.contains(QStringLiteral("Loop detected")));
    const FakeDialogs::Message& warning = m_dialogs->messages[0];
    QCOMPARE(warning.kind, QStringLiteral("warning"));
    QCOMPARE(warning.text, QStringLiteral("Merge pdf failed.\n") +
                               mergeFaultText(broken, brokenRow.leftOutReason));
    QCOMPARE(warning.details, failed.errorDetails);
    QCOMPARE(warning.actions, QStringList{QStringLiteral("Merge without it")});
    QCOMPARE(table()->item(1, PathColumn)->foreground().color(), QColor(Qt::red));
    QVERIFY(table()->item(1, PathColumn)->toolTip().contains(brokenRow.leftOutReason));

    // The second merge, without it.
    const JobOutcome& merged = m_flow->lastOutcome();
    QVERIFY(merged.succeeded);
    QCOMPARE(merged.leftOutFiles, QStringList{broken});
    QCOMPARE(m_dialogs->messages[1].text,
             QStringLiteral("Merged 2 files (3 pages) into %1 in %2.\n"
                            "1 listed file was left out.\n"
                            "An earlier merge failed on this file: choose its pages again to try "
                            "it once more, or delete it from the list.\n")
                     .arg(QFileInfo(merged.outputFiles.value(0)).fileName(), outputFolder()) +
                 QDir::toNativeSeparators(broken));
    QCOMPARE(FixturePdf::readPageMarkers(merged.outputFiles.value(0)),
             FixturePdf::markers(QStringLiteral("A"), 1, 1) +
                 FixturePdf::markers(QStringLiteral("B"), 1, 2));
    // Busy from the first click to the second job's end, handed back after each job.
    QCOMPARE(m_busy, (QList<bool>{true, false, true, false}));

    // Choosing its pages again takes the row back.
    m_flow->setRowRange(1, QStringLiteral("1-z"));
    QCOMPARE(listedState(m_flow->rows().at(1)), ListedState::Readable);
    QVERIFY(!table()->item(1, PathColumn)->data(Qt::ForegroundRole).isValid());
    QCOMPARE(table()->item(1, PathColumn)->toolTip(), QDir::toNativeSeparators(broken));
}

// Pointing at a row shows the file's name over a small picture of its first page, drawn
// by the real renderer; a file that cannot be read gets no picture.
void MergeFlowTest::rowTipShowsTheFirstPage()
{
    FixturePdf::Extras typeset;
    typeset.textBytesPerPage = 3000;
    add({damaged(QStringLiteral("broken")), marked(QStringLiteral("Guide"), 3, typeset)});
    QCOMPARE(table()->rowCount(), 2);
    MergeRowPreview* preview = m_flow->rowPreview();
    QVERIFY(preview);
    QSignalSpy ready(preview, &MergeRowPreview::pictureReady);
    for (int row = 0; row < 2; ++row) {
        const QPoint at = table()->visualRect(table()->model()->index(row, PathColumn)).center();
        QHelpEvent tip(QEvent::ToolTip, at, table()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table()->viewport(), &tip);
    }
    QVERIFY(ready.wait(jobTimeoutMs));
    QCOMPARE(ready.size(), 1);
    QCOMPARE(ready.first().first().toInt(), 1);
    QVERIFY(preview->tipOf(0).isEmpty());

    const QString text = preview->tipOf(1);
    QVERIFY2(text.contains(QStringLiteral("Guide.pdf")), qPrintable(text.left(200)));
    const QRegularExpressionMatch image =
        QRegularExpression(QStringLiteral("data:image/png;base64,([A-Za-z0-9+/=]+)")).match(text);
    QVERIFY(image.hasMatch());
    const QImage page = QImage::fromData(QByteArray::fromBase64(image.captured(1).toLatin1()));
    QCOMPARE(page.height(), MergeRowPreview::pictureSize);
    int inked = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            inked += qGray(page.pixel(x, y)) < 200 ? 1 : 0;
    QVERIFY2(inked > page.width() * page.height() / 100, "the first page is drawn blank");
}

void MergeFlowTest::cancelledAddTellsBothCounts_data()
{
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("notAdded");
    QTest::addColumn<QString>("text");
    QTest::newRow("some of each") << 3 << 5
                                  << "Adding was cancelled: 3 files were added, 5 were not.";
    QTest::newRow("one added") << 1 << 2 << "Adding was cancelled: 1 file was added, 2 were not.";
    QTest::newRow("one not added")
        << 4 << 1 << "Adding was cancelled: 4 files were added, 1 was not.";
    QTest::newRow("none added") << 0 << 7 << "Adding was cancelled: no file was added, 7 were not.";
}

void MergeFlowTest::cancelledAddTellsBothCounts()
{
    QFETCH(int, added);
    QFETCH(int, notAdded);
    QFETCH(QString, text);
    QCOMPARE(MergeFlow::cancelledAddText(added, notAdded), text);
}

void MergeFlowTest::mergeThatWroteNoFileIsToldAsAFailure_data()
{
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<bool>("writesEmptyFile");
    QTest::addColumn<bool>("crashes");
    // The reason that follows "Merge pdf failed.".
    QTest::addColumn<QString>("reason");

    QTest::newRow("success said, nothing written")
        << 0 << false << false << "the PDF tool wrote no output file";
    QTest::newRow("success said, an empty file written")
        << 0 << true << false << "the output file is empty";
    QTest::newRow("the tool's error") << 2 << false << false << "qpdf: out of disk space";
    QTest::newRow("a crash") << 0 << false << true << "the PDF tool stopped abnormally";
}

// Whatever the merge run claims, only a merged file in place is told as a success.
void MergeFlowTest::mergeThatWroteNoFileIsToldAsAFailure()
{
    QFETCH(int, exitStatus);
    QFETCH(bool, writesEmptyFile);
    QFETCH(bool, crashes);
    QFETCH(QString, reason);
    add({marked(QStringLiteral("A"), 2), marked(QStringLiteral("B"), 1)});
    QVERIFY(m_dialogs->messages.isEmpty());
    // The checks and the bookmark reads go to the real tool, the merge run to the stand-in.
    QVERIFY(QDir(m_work->path()).mkpath(QStringLiteral("fake")));
    FakeToolControl fake(workPath(QStringLiteral("fake")));
    fake.passOnExcept(FixturePdf::realToolPath(), {QStringLiteral("--empty")});
    fake.setExitStatus(exitStatus);
    fake.setCrash(crashes);
    if (writesEmptyFile)
        fake.setOutput(QByteArray());
    if (exitStatus != 0)
        fake.setStderr("qpdf: out of disk space\n");
    *m_tool = PdfTool(FakeToolControl::path());

    mergeAndWait(1);

    const FakeDialogs::Message& told = m_dialogs->messages.first();
    QCOMPARE(told.kind, QStringLiteral("warning"));
    QCOMPARE(told.title, QStringLiteral("Warning"));
    QCOMPARE(told.text, QStringLiteral("Merge pdf failed.\n") + reason);
    QVERIFY(told.actions.isEmpty());
    QVERIFY(!m_flow->lastOutcome().succeeded);
    QCOMPARE(QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(m_dialogs->openedUrls, QList<QUrl>());
}

QTEST_MAIN(MergeFlowTest)
#include "tst_merge_flow.moc"
