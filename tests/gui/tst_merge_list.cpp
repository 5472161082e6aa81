// The merge list on the merge page: adding readable and protected PDFs with the real
// tool, deleting selections, moving rows, the enabling of the list buttons and the size
// text of a row.
#include "app/info.h"
#include "app/main_window.h"
#include "app/skins.h"
#include "pages/merge_flow.h"
#include "pages/pdf_merge_page.h"
#include "support/fake_dialogs.h"
#include "support/fixture_pdf.h"
#include "support/window_waits.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Style sheet that rowSummary compares a row's lock button against to report "lock"; it has to
// match, character for character, what the page sets on a password-protected row.
const QString lockSkin = "QPushButton#btnLock{border-image: url(:/images/lock.png);}";
// Style every readable row's lock button is expected to carry, so the lock is invisible on rows
// that need no password.
const QString noLockSkin = "#btnLock{background-color: transparent;}";
// Style the edit button of a locked row's range cell carries next to being disabled.
const QString disabledEditSkin =
    "QPushButton#pushButton{border-image: url(:/images/edit-disabled.png);}";

// Builds the expected size text on its own, in kilobytes rounded up: 1025 bytes gives 1 + 1 = "2
// KB", 2048 gives exactly "2 KB" and 0 gives "0 KB".
QString sizeTextOf(const QString& path)
{
    // QFileInfo reports 0 for a file that does not exist, so a missing file also reads "0 KB";
    // qint64 keeps sizes over 4 GB whole.
    const qint64 bytes = QFileInfo(path).size();
    // The remainder test adds one kilobyte for any partial kilobyte, so one byte already shows as
    // "1 KB".
    return QString::number(bytes / 1024 + (bytes % 1024 ? 1 : 0)) + " KB";
}

} // namespace

// Each test slot gets a new window, fake dialogs and home folder from init, while the fixture PDFs
// are written once for the whole run.
class MergeListTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before all tests and writes the shared fixture files.
    void initTestCase();
    // Runs before every test and builds a fresh window, so no test sees another's rows.
    void init();
    // Runs after every test and tears down what init built.
    void cleanup();

    void tableIsSetUp();
    void readableFilesAreNumberedWithTheirPageCounts();
    void oneFileEnablesDeleteOnly();
    void cancelledAddStillUpdatesTheButtons();
    void protectedFilesAreMarkedAndWarnedOncePerAdd();
    void onlyPdfExtensionsAreListed();
    void toolThatCannotStartIsReportedOncePerAdd();
    void listIsOnScreenBehindMessagesAndAfterAdd_data();
    void listIsOnScreenBehindMessagesAndAfterAdd();
    void addKeepsTheListsKeyboardFocus();
    void deleteRemovesTheSelectedRows_data();
    void deleteRemovesTheSelectedRows();
    void rowsMoveWithTheirOwnCells_data();
    void rowsMoveWithTheirOwnCells();
    void movedRowKeepsWorking();
    void sizeText_data();
    void sizeText();
    void currentCellHasNoFocusFrame();
    void emptyListShowsAHintThatLetsClicksThrough();
    void captionsClickTheirButtons_data();
    void captionsClickTheirButtons();
    void newRowsAreScrolledIntoView();
    void namesShowTheirWholePath();

private:
    // Holds the fixtures for the whole run, plus scratch copies that single tests create and
    // remove.
    QTemporaryDir files;
    // file1.pdf to file5.pdf, with 1, 3, 5, 2 and 4 pages; those counts come back as each row's
    // page bound.
    QString readable[5];
    // locked.pdf, a password copy of the 3-page file2.pdf.
    QString protectedFile;
    // locked2.pdf, a password copy of the 5-page file3.pdf.
    QString secondProtectedFile;
    // A new home folder per test; held by pointer so init can make one and cleanup can drop it.
    std::unique_ptr<QTemporaryDir> home;
    // Stands in for the file dialog, message boxes and exec: it answers from a queue and hooks,
    // and records calls and messages for the tests to check.
    std::unique_ptr<FakeDialogs> dialogs;
    // The window under test, rebuilt by toolThatCannotStartIsReportedOncePerAdd to change the tool
    // path.
    std::unique_ptr<MainWindow> window;

    // Sets the tool path and shows a new window.
    void makeWindow(const QString& toolPath);
    // Columns as the tests use them: 0 the number and lock widget, 1 the path, 2 the size, 3 the
    // page count, 4 the range widget.
    QTableWidget* table() const { return window->ui_merge_page->tabwidgetMerge; }
    // Adds a batch through the Add button as the dialog's answer; an empty list stands for a
    // cancelled dialog.
    void add(const QStringList& paths);
    // Range widget of a row, or null when the row has none.
    CellControl* rangeCell(int row) const;
    // Number-and-lock widget of a row, or null when the row has none.
    CellRowindex* indexCell(int row) const;
    // One line per row: path | number | lock | range | bound | edit button | red.
    QStringList rowSummaries() const;
    // Summary of one row; the existing comment above rowSummaries gives its fields.
    QString rowSummary(int row) const;
    // Rows fully selected, in ascending order.
    QList<int> selectedRows() const;
    // Sets a row's page range the way a user does, by clicking its edit button.
    void confirmRange(int row, const QString& typed);
};

// Writes the five readable fixtures and two password copies; each QVERIFY stops the whole run if a
// fixture cannot be written.
void MergeListTest::initTestCase()
{
    QVERIFY(files.isValid());
    // These counts are the bounds the tests expect, for example 5 for file3.pdf.
    const int pageCounts[5] = {1, 3, 5, 2, 4};
    for (int i = 0; i < 5; ++i) {
        readable[i] = files.filePath(QString("file%1.pdf").arg(i + 1));
        // Each file gets its own mark argument, so no two fixtures are the same file.
        QVERIFY(FixturePdf::writeMarkedPdf(readable[i], pageCounts[i], QString("f%1").arg(i)));
    }
    protectedFile = files.filePath("locked.pdf");
    secondProtectedFile = files.filePath("locked2.pdf");
    // Locked copies keep their size, but their pages cannot be counted, so their rows show 0.
    QVERIFY(FixturePdf::writeUserPasswordCopy(readable[1], protectedFile));
    QVERIFY(FixturePdf::writeUserPasswordCopy(readable[2], secondProtectedFile));
}

void MergeListTest::init()
{
    // A fresh home for each test, so folders and settings left under it cannot leak into the next
    // test.
    home = std::make_unique<QTemporaryDir>();
    // HOME points at the new folder; QDir::homePath then returns it, and
    // readableFilesAreNumberedWithTheirPageCounts expects the file dialog to open there.
    qputenv("HOME", QFile::encodeName(home->path()));
    // Creates the folder named here inside the new home before the window is built.
    QVERIFY(QDir(home->path()).mkdir("Quirevane"));
    dialogs = std::make_unique<FakeDialogs>();
    // The real tool comes from the environment, so the file checks run against actual PDFs.
    makeWindow(qEnvironmentVariable("QUIREVANE_TEST_QPDF"));
}

// Drops in reverse order of creation: the window goes before the fakes it calls and the home it
// may use.
void MergeListTest::cleanup()
{
    window.reset();
    dialogs.reset();
    home.reset();
}

void MergeListTest::makeWindow(const QString& toolPath)
{
    // A global set before construction; to use another path,
    // toolThatCannotStartIsReportedOncePerAdd builds a new window instead of changing this on the
    // old one.
    info::CMD_QPDF = toolPath;
    window = std::make_unique<MainWindow>();
    // Shown and exposed, so the visibility, viewport geometry and painting checks see a real
    // on-screen list.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void MergeListTest::add(const QStringList& paths)
{
    // Queued before the click, because the click opens the fake file dialog, which takes the next
    // answer from this queue.
    dialogs->fileAnswers.enqueue(paths);
    QTest::mouseClick(window->ui_merge_page->btnAdd, Qt::LeftButton);
    // The file checks run after the click returns; waiting here means rows and messages are final
    // when add returns.
    QVERIFY(waitForFileChecks(*window));
}

CellControl* MergeListTest::rangeCell(int row) const
{
    // qobject_cast gives null when the cell holds no widget or another kind, and rowSummary turns
    // that into a marker line.
    return qobject_cast<CellControl*>(table()->cellWidget(row, 4));
}

CellRowindex* MergeListTest::indexCell(int row) const
{
    return qobject_cast<CellRowindex*>(table()->cellWidget(row, 0));
}

// Tests compare whole lists of these lines, so one comparison covers name, order, lock, range,
// bound, edit state and colour of every row.
QString MergeListTest::rowSummary(int row) const
{
    const CellRowindex* index = indexCell(row);
    const CellControl* range = rangeCell(row);
    // The marker names the row and never equals an expected line, so a row that lost a cell fails
    // with a readable difference.
    if (!index || !range || !table()->item(row, 1))
        return QString("row %1 incomplete").arg(row);
    // Red is read from the path item only; protectedFilesAreMarkedAndWarnedOncePerAdd checks the
    // other columns separately.
    const bool red = table()->item(row, 1)->foreground().color() == QColor("red");
    // Only the file name is kept, so the temporary folder does not appear in the expected lines;
    // m_maxPage is the page bound, 0 on locked rows.
    return QStringList{QFileInfo(table()->item(row, 1)->text()).fileName(),
                       index->labRow->text(),
                       index->btnLock->styleSheet() == lockSkin ? "lock" : "-",
                       range->lineEdit->text(),
                       QString::number(range->m_maxPage),
                       range->pushButton->isEnabled() ? "edit" : "no-edit",
                       red ? "red" : "-"}
        .join(" | ");
}

QStringList MergeListTest::rowSummaries() const
{
    QStringList rows;
    for (int row = 0; row < table()->rowCount(); ++row)
        rows << rowSummary(row);
    return rows;
}

// selectedRows lists only rows selected in every column, and sorting makes the result independent
// of the order rows were selected.
QList<int> MergeListTest::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : table()->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Confirms a typed range through the row's edit button and the page-selection dialog.
void MergeListTest::confirmRange(int row, const QString& typed)
{
    // The hook runs instead of the dialog's exec: it picks the specified-pages option, types the
    // range, presses OK and returns the dialog's result as the user's answer.
    dialogs->onExec = [typed](QDialog* dialog) {
        dialog->findChild<QRadioButton*>("radioBtnSpecified")->click();
        dialog->findChild<QLineEdit*>("editPages")->setText(typed);
        dialog->findChild<QPushButton*>("btnOK")->click();
        return dialog->result();
    };
    // The hook must be set before this click, because the click opens the dialog at once.
    QTest::mouseClick(rangeCell(row)->pushButton, Qt::LeftButton);
    // Cleared so that a later dialog is not answered with this range.
    dialogs->onExec = nullptr;
}

// Checks the list's fixed setup: whole rows selected, shift and ctrl selection allowed, no
// in-place editing and the no-focus delegate.
void MergeListTest::tableIsSetUp()
{
    QTableWidget* list = table();
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    QVERIFY(list->verticalHeader()->isHidden());
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!list->horizontalHeader()->highlightSections());
    QVERIFY(qobject_cast<NoFocusDelegate*>(list->itemDelegate()));
    // The table is the delegate's parent, so the delegate is deleted with the table.
    QCOMPARE(list->itemDelegate()->parent(), list);
    // Only the first four widths are fixed; the range column is not checked.
    QCOMPARE(list->columnWidth(0), 50);
    QCOMPARE(list->columnWidth(1), 320);
    QCOMPARE(list->columnWidth(2), 65);
    QCOMPARE(list->columnWidth(3), 90);
    QStringList headers;
    for (int column = 0; column < list->columnCount(); ++column)
        headers << list->horizontalHeaderItem(column)->text();
    QCOMPARE(headers,
             QStringList({"Item", "File Name", "Size", "Total Pages", "Merge Selected Pages"}));
    const PDFMergePage* page = window->ui_merge_page;
    // With an empty list only Add works, and the other buttons show their disabled images.
    QVERIFY(page->btnAdd->isEnabled());
    QVERIFY(!page->btnDel->isEnabled());
    QCOMPARE(page->btnDel->styleSheet(), skin::disabled(skin::del));
    QCOMPARE(page->btnUp->styleSheet(), skin::disabled(skin::up));
    QCOMPARE(page->btnDown->styleSheet(), skin::disabled(skin::down));
}

void MergeListTest::readableFilesAreNumberedWithTheirPageCounts()
{
    // Three readable files in one batch, listed in the order the dialog returned them.
    add({readable[0], readable[1], readable[2]});

    // One dialog for the whole batch, with its caption, the home folder from init and the PDF
    // filter.
    QCOMPARE(dialogs->fileDialogCalls.size(), 1);
    QCOMPARE(dialogs->fileDialogCalls[0].caption, QString("Select Files"));
    QCOMPARE(dialogs->fileDialogCalls[0].folder, QDir::homePath());
    QCOMPARE(dialogs->fileDialogCalls[0].filter, QString("PDF(*.pdf)"));
    QVERIFY(dialogs->messages.isEmpty());
    // Numbers start at 1, and the bounds 1, 3 and 5 are the page counts written in initTestCase.
    QCOMPARE(rowSummaries(), QStringList({"file1.pdf | 1 | - | All Pages | 1 | edit | -",
                                          "file2.pdf | 2 | - | All Pages | 3 | edit | -",
                                          "file3.pdf | 3 | - | All Pages | 5 | edit | -"}));
    // The window's own count must agree with the table.
    QCOMPARE(window->listedRowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        // Column 1 holds the full path; the summaries show only the name.
        QCOMPARE(table()->item(row, 1)->text(), readable[row]);
        QCOMPARE(table()->item(row, 2)->text(), sizeTextOf(readable[row]));
        for (int column : {2, 3})
            QCOMPARE(table()->item(row, column)->textAlignment(),
                     int(Qt::AlignVCenter | Qt::AlignCenter));
        // The cells that show widgets hold no text of their own: only the words a screen
        // reader reads for them.
        for (int column : {0, 4})
            QVERIFY(!table()->item(row, column) || table()->item(row, column)->text().isEmpty());
        // Readable rows carry the lock style that hides the lock.
        QCOMPARE(indexCell(row)->btnLock->styleSheet(), noLockSkin);
        // The range is changed only through the edit button, never by typing into the field.
        QVERIFY(rangeCell(row)->lineEdit->isReadOnly());
        QVERIFY(rangeCell(row)->lineEdit->styleSheet().startsWith("#lineEdit{border-style"));
    }
    const PDFMergePage* page = window->ui_merge_page;
    // A button counts as open when it is enabled and also shows the three-state images, not the
    // disabled ones.
    const auto enabledWithSkin = [](const QPushButton* button, const skin::ButtonImages& images) {
        return button->isEnabled() && button->styleSheet() == skin::threeState(images);
    };
    // Nothing is selected after an Add: Delete, Up and Down wait for a row.
    for (QPushButton* listButton : {page->btnDel, page->btnUp, page->btnDown})
        QVERIFY(!listButton->isEnabled());
    QCOMPARE(page->btnDel->styleSheet(), skin::disabled(skin::del));
    // The middle row can go and move either way.
    table()->selectRow(1);
    QVERIFY(enabledWithSkin(page->btnDel, skin::del));
    QVERIFY(enabledWithSkin(page->btnUp, skin::up));
    QVERIFY(enabledWithSkin(page->btnDown, skin::down));
}

// A single row can be deleted but has no neighbour to swap with.
void MergeListTest::oneFileEnablesDeleteOnly()
{
    // Row 0 is selected next, before the buttons are read.
    add({readable[0]});
    const PDFMergePage* page = window->ui_merge_page;
    table()->selectRow(0);
    QVERIFY(page->btnDel->isEnabled());
    QCOMPARE(page->btnDel->styleSheet(), skin::threeState(skin::del));
    QVERIFY(!page->btnUp->isEnabled());
    QVERIFY(!page->btnDown->isEnabled());
    QCOMPARE(page->btnUp->styleSheet(), skin::disabled(skin::up));

    // A second row below the selected one: it can move down now, still not up.
    add({readable[1]});
    QVERIFY(!page->btnUp->isEnabled());
    QVERIFY(page->btnDown->isEnabled());
    // Selecting the new last row flips the buttons: Up opens and Down closes.
    table()->selectRow(1);
    QVERIFY(page->btnUp->isEnabled());
    QVERIFY(!page->btnDown->isEnabled());
}

// An empty answer is a cancelled dialog; the button states are computed again all the same.
void MergeListTest::cancelledAddStillUpdatesTheButtons()
{
    const PDFMergePage* page = window->ui_merge_page;
    // Cancelled with nothing listed: Delete stays off.
    add({});
    QVERIFY(!page->btnDel->isEnabled());
    add({readable[0], readable[1]});
    // Delete down to one row disables Up and Down; a cancelled Add leaves them so, with the
    // row left selected.
    table()->selectRow(0);
    // Deleting row 0 of two leaves one row.
    QTest::mouseClick(page->btnDel, Qt::LeftButton);
    QVERIFY(!page->btnUp->isEnabled());
    // The second cancel must not change the row count or reopen Up or Down.
    add({});
    QCOMPARE(table()->rowCount(), 1);
    QVERIFY(page->btnDel->isEnabled());
    QVERIFY(!page->btnUp->isEnabled());
    QVERIFY(!page->btnDown->isEnabled());
}

void MergeListTest::protectedFilesAreMarkedAndWarnedOncePerAdd()
{
    // Row count at the first message; -1 until a message arrives.
    int rowsWhenWarned = -1;
    dialogs->onMessage = [&](const FakeDialogs::Message&) {
        if (rowsWhenWarned < 0)
            rowsWhenWarned = window->listedRowCount();
    };
    // Two locked files sit between readable ones, to check that they keep their place in the
    // order.
    add({readable[0], protectedFile, secondProtectedFile, readable[1]});

    // One message for the whole batch, however many files are locked.
    QCOMPARE(dialogs->messages.size(), 1);
    QCOMPARE(dialogs->messages[0].kind, QString("about"));
    QCOMPARE(dialogs->messages[0].title, QString("Warning"));
    // One message at the end of the Add names every locked file after the help.
    const QString text = dialogs->messages[0].text;
    QVERIFY(text.contains("click its lock in the list"));
    QVERIFY(text.contains("Locked with a password: <b>locked.pdf</b>, <b>locked2.pdf</b>."));
    QVERIFY(!text.contains("file1.pdf") && !text.contains("file2.pdf"));
    QVERIFY(!text.contains("damaged"));
    // Four rows when the message came means the warning waits until every row of the batch, locked
    // ones included, is listed.
    QCOMPARE(rowsWhenWarned, 4);
    // Locked rows keep their place and number but have bound 0, no edit, the lock and red text.
    QCOMPARE(rowSummaries(), QStringList({"file1.pdf | 1 | - | All Pages | 1 | edit | -",
                                          "locked.pdf | 2 | lock | All Pages | 0 | no-edit | red",
                                          "locked2.pdf | 3 | lock | All Pages | 0 | no-edit | red",
                                          "file2.pdf | 4 | - | All Pages | 3 | edit | -"}));
    for (int column : {1, 2, 3})
        QCOMPARE(table()->item(1, column)->foreground().color(), QColor("red"));
    // The page-count column shows 0 for a locked file.
    QCOMPARE(table()->item(1, 3)->text(), QString("0"));
    // The size is still read for a locked file.
    QCOMPARE(table()->item(1, 2)->text(), sizeTextOf(protectedFile));
    const CellControl* range = rangeCell(1);
    QCOMPARE(range->lineEdit->styleSheet(), QString("QLineEdit {color:red;}"));
    QVERIFY(range->lineEdit->isReadOnly());
    QCOMPARE(range->pushButton->styleSheet(), disabledEditSkin);
    // The merge flow keeps rows in table order and marks each row's state.
    QCOMPARE(listedState(window->mergeFlow()->rows().at(1)), ListedState::Locked);
    QCOMPARE(listedState(window->mergeFlow()->rows().at(0)), ListedState::Readable);

    // A later Add that has one locked file warns again and names only that file.
    add({protectedFile});
    QCOMPARE(dialogs->messages.size(), 2);
    QVERIFY(dialogs->messages[1].text.contains("Locked with a password: <b>locked.pdf</b>."));
    // A batch with no locked file shows no message; the list now holds 4 + 1 + 1 = 6 rows.
    add({readable[2]});
    QCOMPARE(dialogs->messages.size(), 2);
    QCOMPARE(window->listedRowCount(), 6);
}

// Matching is by extension regardless of case; other names are left out with no message, and a
// file picked twice is listed twice.
void MergeListTest::onlyPdfExtensionsAreListed()
{
    const QString upper = files.filePath("UPPER.PDF");
    const QString mixed = files.filePath("Mixed.Pdf");
    const QString text = files.filePath("notes.txt");
    const QString trailing = files.filePath("file1.pdf.bak");
    const QString noDot = files.filePath("pdf");
    // Every copy is of the 3-page file2.pdf, so each listed copy has bound 3.
    for (const QString& copy : {upper, mixed, text, trailing, noDot}) {
        // QFile::copy does not overwrite, and this folder lives for the whole run, so any earlier
        // copy is removed first.
        QFile::remove(copy);
        QVERIFY(QFile::copy(readable[1], copy));
    }
    // Of seven answers only UPPER.PDF, the two file1.pdf and Mixed.Pdf are listed, in answer
    // order; "pdf" with no dot and "file1.pdf.bak" are not.
    add({text, upper, trailing, readable[0], noDot, mixed, readable[0]});

    QVERIFY(dialogs->messages.isEmpty());
    QCOMPARE(rowSummaries(), QStringList({"UPPER.PDF | 1 | - | All Pages | 3 | edit | -",
                                          "file1.pdf | 2 | - | All Pages | 1 | edit | -",
                                          "Mixed.Pdf | 3 | - | All Pages | 3 | edit | -",
                                          "file1.pdf | 4 | - | All Pages | 1 | edit | -"}));
}

// Builds a window whose tool path is in a folder that does not exist, so the tool cannot start.
void MergeListTest::toolThatCannotStartIsReportedOncePerAdd()
{
    const QString missingTool = files.filePath("no-such-dir/qpdf");
    // The old window goes first, so only one window answers the clicks.
    window.reset();
    makeWindow(missingTool);

    add({readable[0], readable[1], protectedFile});
    // One warning for the Add, not one per file, with the text toolStartFailureText builds for
    // this path.
    QCOMPARE(dialogs->messages.size(), 1);
    QCOMPARE(dialogs->messages[0].kind, QString("warning"));
    QCOMPARE(dialogs->messages[0].title, QString("Warning"));
    QCOMPARE(dialogs->messages[0].text, toolStartFailureText(missingTool));
    // Keeps the comparison above from passing with both texts empty.
    QVERIFY(!dialogs->messages[0].text.isEmpty());
    // Nothing could be checked, so nothing is listed as readable or as protected.
    QCOMPARE(table()->rowCount(), 0);
    QCOMPARE(window->listedRowCount(), 0);
    QVERIFY(!window->ui_merge_page->btnDel->isEnabled());

    // The next Add warns again: once per Add, not once per window.
    add({readable[2]});
    QCOMPARE(dialogs->messages.size(), 2);
    QCOMPARE(dialogs->messages[1].kind, QString("warning"));
}

void MergeListTest::listIsOnScreenBehindMessagesAndAfterAdd_data()
{
    // Covers both ways a message can appear during an Add.
    QTest::addColumn<bool>("toolMissing");
    QTest::newRow("protected file in the batch") << false;
    QTest::newRow("tool that cannot start") << true;
}

// The list stays on the screen while a batch is added: every message has the list behind
// it.
void MergeListTest::listIsOnScreenBehindMessagesAndAfterAdd()
{
    // In the missing-tool case a first, readable file is listed before the tool is swapped, so the
    // list is not empty behind the message.
    QFETCH(bool, toolMissing);
    add({readable[0]});
    if (toolMissing) {
        // The tool is swapped on the running window, and any messages so far are dropped so that
        // only this Add's are counted.
        window->setPdfTool(PdfTool(files.filePath("no-such-dir/qpdf")));
        dialogs->messages.clear();
    }
    QList<bool> listShownAtMessage;
    // Records, for each message, whether the list was visible when it appeared.
    dialogs->onMessage = [&](const FakeDialogs::Message&) {
        listShownAtMessage << table()->isVisible();
    };
    add({readable[1], protectedFile, readable[2]});

    // Exactly one message, with the list on screen behind it.
    QCOMPARE(listShownAtMessage, QList<bool>{true});
    QVERIFY(table()->isVisible());
    // Without a working tool no file of the batch is listed, so only the first row remains;
    // otherwise 1 + 3 rows.
    QCOMPARE(table()->rowCount(), toolMissing ? 1 : 4);
}

// The focus may be on a row's range field; adding more rows leaves it there.
void MergeListTest::addKeepsTheListsKeyboardFocus()
{
    // One row first, so there is a range field to hold the focus.
    add({readable[0]});
    // Waits until the window is active, since a widget inside a window that is not active does not
    // report focus.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QLineEdit* rangeField = rangeCell(0)->lineEdit;
    rangeField->setFocus();
    QVERIFY(rangeField->hasFocus());

    // OnAdd is called directly, since a mouse click on Add could itself take the focus.
    dialogs->fileAnswers.enqueue({readable[1]});
    window->OnAdd();
    QVERIFY(waitForFileChecks(*window));
    QCOMPARE(table()->rowCount(), 2);
    // The field that had the focus keeps it once the new row is in.
    QVERIFY(rangeField->hasFocus());
}

void MergeListTest::deleteRemovesTheSelectedRows_data()
{
    // Rows are selected by index into the five rows file1 to file4 plus locked.pdf.
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QStringList>("remaining"); // file names, top to bottom
    // In every case with rows left, the data put the selection on the lowest deleted index, moved
    // up to the last row if needed: deleting 3 and 4 of five leaves three rows and selects row 2.
    QTest::addColumn<int>("selectedAfter");     // -1: nothing selected
    // Afterwards, for the row selected then: Delete, Up and Down.
    QTest::addColumn<bool>("deleteEnabled");
    QTest::addColumn<bool>("upEnabled");
    QTest::addColumn<bool>("downEnabled");

    // Deleting rows 1 and 2 lets file4 move up into row 1, which has rows above and below.
    QTest::newRow("rows 2 and 3 of 5")
        << QList<int>{1, 2} << QStringList{"file1.pdf", "file4.pdf", "locked.pdf"} << 1 << true
        << true << true;
    // Selection order does not matter; file2 ends up first, so Up is closed.
    QTest::newRow("scattered 1, 3, 5")
        << QList<int>{4, 0, 2} << QStringList{"file2.pdf", "file4.pdf"} << 0 << true << false
        << true;
    // Row 2 is now the last row: Up is open, Down is not.
    QTest::newRow("last two") << QList<int>{3, 4}
                              << QStringList{"file1.pdf", "file2.pdf", "file3.pdf"} << 2 << true
                              << true << false;
    // One row left: only Delete is open.
    QTest::newRow("all but the last")
        << QList<int>{0, 1, 2, 3} << QStringList{"locked.pdf"} << 0 << true << false << false;
    // An empty list leaves nothing selected and every button off.
    QTest::newRow("all") << QList<int>{0, 1, 2, 3, 4} << QStringList{} << -1 << false << false
                         << false;
    // Delete with nothing selected changes nothing, and its button is already off.
    QTest::newRow("nothing selected")
        << QList<int>{}
        << QStringList{"file1.pdf", "file2.pdf", "file3.pdf", "file4.pdf", "locked.pdf"} << -1
        << false << false << false;
}

void MergeListTest::deleteRemovesTheSelectedRows()
{
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, remaining);
    QFETCH(int, selectedAfter);
    QFETCH(bool, deleteEnabled);
    QFETCH(bool, upEnabled);
    QFETCH(bool, downEnabled);

    // Four readable files, then the locked one as the fifth row.
    add({readable[0], readable[1], readable[2], readable[3], protectedFile});
    // Gives file2 a range of its own, so the check below can see whether each kept row kept its
    // own range cell.
    confirmRange(1, "2-3");
    QStringList before = rowSummaries();
    // Rows are selected through the selection model with the Rows flag, so no row becomes current
    // here.
    table()->clearSelection();
    for (int row : selected)
        table()->selectionModel()->select(table()->model()->index(row, 1),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::mouseClick(window->ui_merge_page->btnDel, Qt::LeftButton);

    // The remaining rows keep their own cells, renumbered from 1.
    QStringList expected;
    for (const QString& line : before) {
        // Field 0 is the file name; each name is listed once here, so the name identifies the row.
        if (remaining.contains(line.section(" | ", 0, 0))) {
            QStringList parts = line.split(" | ");
            // Kept rows are numbered from 1 in their new order.
            parts[1] = QString::number(expected.size() + 1);
            expected << parts.join(" | ");
        }
    }
    // Deletes the cells queued for later deletion before reading, so a row still tied to one no
    // longer gives its line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(rowSummaries(), expected);
    QCOMPARE(window->listedRowCount(), remaining.size());
    // After a delete exactly one row is selected, or none.
    QCOMPARE(selectedRows(), selectedAfter < 0 ? QList<int>{} : QList<int>{selectedAfter});
    if (selectedAfter >= 0)
        QCOMPARE(table()->currentRow(), selectedAfter);
    const PDFMergePage* page = window->ui_merge_page;
    QCOMPARE(page->btnDel->isEnabled(), deleteEnabled);
    // The disabled images must come back together with the disabled state.
    QCOMPARE(page->btnDel->styleSheet(),
             deleteEnabled ? skin::threeState(skin::del) : skin::disabled(skin::del));
    QCOMPARE(page->btnUp->isEnabled(), upEnabled);
    QCOMPARE(page->btnDown->isEnabled(), downEnabled);
    QCOMPARE(page->btnDown->styleSheet(),
             downEnabled ? skin::threeState(skin::down) : skin::disabled(skin::down));
}

// Each case starts from four rows: file1, locked (protected, with the lock marker),
// file3 with the confirmed range "2-4", and file4 with "1-z" (shown as "All Pages"). Steps:
// "current:<row>" makes a row current and adds it to the selection (as a click does),
// "select:<row>" adds a row to the selection, "up", "down".
void MergeListTest::rowsMoveWithTheirOwnCells_data()
{
    // Steps are run in order by rowsMoveWithTheirOwnCells.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<int>>("order"); // starting rows, top to bottom, afterwards
    QTest::addColumn<int>("current");      // current row afterwards, -1 for none
    QTest::addColumn<bool>("moved");       // a move selects exactly the moved row

    // Current row 2 moves up to 1: the starting rows read 0, 2, 1, 3.
    QTest::newRow("up on the third")
        << QStringList{"current:2", "up"} << QList<int>{0, 2, 1, 3} << 1 << true;
    // A move back down returns to the start, with the current row following the moved row.
    QTest::newRow("up then down restores")
        << QStringList{"current:2", "up", "down"} << QList<int>{0, 1, 2, 3} << 2 << true;
    QTest::newRow("down on the first")
        << QStringList{"current:0", "down"} << QList<int>{1, 0, 2, 3} << 1 << true;
    // A locked row moves like any other and ends at the bottom.
    QTest::newRow("protected row moves down twice")
        << QStringList{"current:1", "down", "down"} << QList<int>{0, 2, 3, 1} << 3 << true;
    QTest::newRow("last row up to the top")
        << QStringList{"current:3", "up", "up", "up"} << QList<int>{3, 0, 1, 2} << 0 << true;
    // A move past the top changes nothing and does not count as a move.
    QTest::newRow("up on the first does nothing")
        << QStringList{"current:0", "up"} << QList<int>{0, 1, 2, 3} << 0 << false;
    QTest::newRow("down on the last does nothing")
        << QStringList{"current:3", "down"} << QList<int>{0, 1, 2, 3} << 3 << false;
    // Other selected rows stay where they are; only the current row moves.
    QTest::newRow("only the current row moves")
        << QStringList{"select:0", "select:3", "current:2", "up"} << QList<int>{0, 2, 1, 3} << 1
        << true;
    // With no current row, Up and Down are off, so the clicks do nothing.
    QTest::newRow("no current row")
        << QStringList{"up", "down"} << QList<int>{0, 1, 2, 3} << -1 << false;
    // Selecting a row without making it current is not enough to move it.
    QTest::newRow("selected without a current row")
        << QStringList{"select:2", "up", "down"} << QList<int>{0, 1, 2, 3} << -1 << false;
}

void MergeListTest::rowsMoveWithTheirOwnCells()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, order);
    QFETCH(int, current);
    QFETCH(bool, moved);

    // Starting rows file1, locked, file3 and file4.
    add({readable[0], protectedFile, readable[2], readable[3]});
    // file3 has 5 pages, so "2-4" is accepted.
    confirmRange(2, "2-4");
    // Pressing OK without choosing an option takes all pages, which the flow keeps as "1-z" and
    // the field shows as "All Pages".
    dialogs->onExec = [](QDialog* dialog) {
        dialog->findChild<QPushButton*>("btnOK")->click(); // all pages
        return dialog->result();
    };
    QTest::mouseClick(rangeCell(3)->pushButton, Qt::LeftButton);
    dialogs->onExec = nullptr;
    // The starting lines that the expected order is built from.
    const QStringList before = rowSummaries();
    QCOMPARE(before, QStringList({"file1.pdf | 1 | - | All Pages | 1 | edit | -",
                                  "locked.pdf | 2 | lock | All Pages | 0 | no-edit | red",
                                  "file3.pdf | 3 | - | 2-4 | 5 | edit | -",
                                  "file4.pdf | 4 | - | All Pages | 2 | edit | -"}));
    // The flow keeps the range as stored, not as shown.
    QCOMPARE(window->mergeFlow()->rows().at(3).rangeText, QString("1-z"));
    // clear drops both the selection and the current index, so each case begins with neither.
    table()->selectionModel()->clear();

    for (const QString& step : steps) {
        // setCurrentIndex with Select and Rows makes the row current and adds it to the selection,
        // as a click does.
        if (step.startsWith("current:"))
            table()->selectionModel()->setCurrentIndex(
                table()->model()->index(step.mid(8).toInt(), 3),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        else if (step.startsWith("select:"))
            table()->selectionModel()->select(table()->model()->index(step.mid(7).toInt(), 1),
                                              QItemSelectionModel::Select |
                                                  QItemSelectionModel::Rows);
        else if (step == "up")
            QTest::mouseClick(window->ui_merge_page->btnUp, Qt::LeftButton);
        else if (step == "down")
            QTest::mouseClick(window->ui_merge_page->btnDown, Qt::LeftButton);
    }
    // Cells dropped by a move are deleted later; the rows' own cells must survive that.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QStringList expected;
    // Builds the expected lines by reordering the starting lines: for order 0, 2, 1, 3 the file3
    // line comes second and is numbered 2.
    for (int i = 0; i < order.size(); ++i) {
        QStringList parts = before[order[i]].split(" | ");
        parts[1] = QString::number(i + 1);
        expected << parts.join(" | ");
    }
    QCOMPARE(rowSummaries(), expected);
    // The page-count column keeps its alignment after a move.
    for (int row = 0; row < table()->rowCount(); ++row) {
        QCOMPARE(table()->item(row, 3)->textAlignment(), int(Qt::AlignVCenter | Qt::AlignCenter));
        // The cells that show widgets hold no text of their own: only the words a screen
        // reader reads for them.
        for (int column : {0, 4})
            QVERIFY(!table()->item(row, column) || table()->item(row, column)->text().isEmpty());
    }
    // Moves never add or drop rows.
    QCOMPARE(window->listedRowCount(), 4);
    // The current row follows the moved row, or stays -1 when nothing moved.
    QCOMPARE(table()->currentRow(), current);
    // A move leaves the moved row the only one selected.
    if (moved)
        QCOMPARE(selectedRows(), QList<int>{current});
    // Up and Down are open where the current row can go.
    const bool anySelected = !selectedRows().isEmpty();
    // Up needs a selection and a current row above row 0; Down needs a current row above the last
    // of four, so a current row of -1 closes both.
    QCOMPARE(window->ui_merge_page->btnUp->isEnabled(), anySelected && current > 0);
    QCOMPARE(window->ui_merge_page->btnDown->isEnabled(),
             anySelected && current >= 0 && current < 3);
    // Exactly four cell widgets of each kind remain, so moves neither leak nor duplicate cells.
    QCOMPARE(table()->findChildren<CellControl*>().size(), 4);
    QCOMPARE(table()->findChildren<CellRowindex*>().size(), 4);
}

// After moves the table still knows each row's cells: the range dialog of a moved row
// gets its own file's page count, and deleting the moved row takes exactly its cells.
void MergeListTest::movedRowKeepsWorking()
{
    // Rows file1, file2, file3.
    add({readable[0], readable[1], readable[2]});
    // file3 becomes current.
    table()->setCurrentCell(2, 1);
    // file3 moves to row 1, then row 0, then back to row 1, giving file1, file3, file2.
    QTest::mouseClick(window->ui_merge_page->btnUp, Qt::LeftButton);
    QTest::mouseClick(window->ui_merge_page->btnUp, Qt::LeftButton);
    QTest::mouseClick(window->ui_merge_page->btnDown, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Row 1 is now file3 with 5 pages, so page 5 is accepted without a message.
    confirmRange(1, "5");
    QVERIFY(dialogs->messages.isEmpty());
    QCOMPARE(rangeCell(1)->lineEdit->text(), QString("5"));
    // Row 0 is file1 with one page, so page 2 is refused.
    confirmRange(0, "2");
    QCOMPARE(dialogs->messages.size(), 1); // file1 has one page only
    // A refused range leaves the field as it was.
    QCOMPARE(rangeCell(0)->lineEdit->text(), QString("All Pages"));

    // Delete takes the row still selected after the moves, file3 in row 1.
    QTest::mouseClick(window->ui_merge_page->btnDel, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(rowSummaries(), QStringList({"file1.pdf | 1 | - | All Pages | 1 | edit | -",
                                          "file2.pdf | 2 | - | All Pages | 3 | edit | -"}));
    // Deleting that row removed exactly its own two widgets.
    QCOMPARE(table()->findChildren<CellControl*>().size(), 2);
    QCOMPARE(table()->findChildren<CellRowindex*>().size(), 2);
}

void MergeListTest::sizeText_data()
{
    // Each case makes a file of this size and compares the window's size text.
    QTest::addColumn<qint64>("bytes"); // -1: no such file
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << qint64(0) << "0 KB";
    QTest::newRow("one byte") << qint64(1) << "1 KB";
    QTest::newRow("exactly 1024") << qint64(1024) << "1 KB";
    QTest::newRow("1025") << qint64(1025) << "2 KB";
    QTest::newRow("exactly 2048") << qint64(2048) << "2 KB";
    // No file at all reads as size 0.
    QTest::newRow("missing file") << qint64(-1) << "0 KB";
    // Beyond what 32 bits hold, signed and unsigned: the size must stay 64-bit throughout.
    QTest::newRow("2 GB and a byte") << (qint64(1) << 31) + 1 << "2097153 KB";
    // 2^32 + 1 bytes: 4194304 full kilobytes plus one partial, so 4194305.
    QTest::newRow("4 GB and a byte") << (qint64(1) << 32) + 1 << "4194305 KB";
}

void MergeListTest::sizeText()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);

    // The same scratch path serves every case, so it is removed before and after.
    const QString path = files.filePath("sized.pdf");
    QFile::remove(path);
    if (bytes >= 0) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A sparse file: the size is set without writing gigabytes to disk.
        QVERIFY(file.resize(bytes));
    }
    // Confirms that the file has the intended size before the text is judged, with 0 for the
    // missing case.
    QCOMPARE(QFileInfo(path).size(), std::max<qint64>(bytes, 0));
    // getAttrs is the window's own size text, set against the literal in the data.
    QCOMPARE(window->getAttrs(path), text);
    QFile::remove(path);
}

// Paints one item of the list into an image, with the given delegate and state.
static QImage paintedItem(const QStyledItemDelegate& delegate, QTableWidget* table,
                          QStyle::State state)
{
    // A fixed white canvas, so two paintings can be compared pixel by pixel.
    QImage image(120, 30, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    // Takes palette and font from the table, so both delegates paint with the same settings.
    option.initFrom(table);
    option.rect = image.rect();
    option.state = state;
    // Always paints the path cell of row 0, so the list needs at least one row.
    delegate.paint(&painter, option, table->model()->index(0, 1));
    return image;
}

void MergeListTest::currentCellHasNoFocusFrame()
{
    // One row, so row 0 exists for paintedItem.
    add({readable[0]});
    const QStyle::State plain = QStyle::State_Enabled | QStyle::State_Active;
    const QStyle::State focused = plain | QStyle::State_HasFocus;
    // The plain delegate draws a focus frame here, so the comparison below can tell.
    QStyledItemDelegate standard;
    // The plain delegate draws a frame when focused; without this difference the check below would
    // prove nothing.
    QVERIFY(paintedItem(standard, table(), focused) != paintedItem(standard, table(), plain));
    auto* delegate = qobject_cast<NoFocusDelegate*>(table()->itemDelegate());
    QVERIFY(delegate);
    // The list's delegate with focus must paint exactly like the plain one without focus.
    QCOMPARE(paintedItem(*delegate, table(), focused), paintedItem(standard, table(), plain));
}

void MergeListTest::emptyListShowsAHintThatLetsClicksThrough()
{
    // The hint is found by object name on the merge page.
    auto* hint = window->merge_page->findChild<QLabel*>("labEmptyListHint");
    QVERIFY(hint);
    QCOMPARE(hint->text(), QStringLiteral("Add PDF files, or drop them here"));
    // It sits on the viewport and covers all of it, so it can be read wherever the empty list is.
    QCOMPARE(hint->parentWidget(), table()->viewport());
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->geometry(), table()->viewport()->rect());
    // Clicks and drops go by the words to the list.
    QVERIFY(hint->testAttribute(Qt::WA_TransparentForMouseEvents));
    // childAt skips widgets that let mouse events through, so the viewport's own centre gets
    // clicks.
    QCOMPARE(table()->viewport()->childAt(table()->viewport()->rect().center()),
             static_cast<QWidget*>(nullptr));

    // The hint hides as soon as the list has a row.
    add({readable[0], readable[1]});
    QVERIFY(!hint->isVisible());
    table()->selectRow(0);
    QTest::mouseClick(window->ui_merge_page->btnDel, Qt::LeftButton);
    // With one row left it stays hidden.
    QVERIFY(!hint->isVisible());
    table()->selectRow(0);
    QTest::mouseClick(window->ui_merge_page->btnDel, Qt::LeftButton);
    QCOMPARE(table()->rowCount(), 0);
    // It comes back when the last row is deleted.
    QVERIFY(hint->isVisible());
}

void MergeListTest::captionsClickTheirButtons_data()
{
    // Object name of the caption: label is Add, label_2 Delete, label_3 Up and label_4 Down, as
    // mapped below.
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("selected");           // -1: none
    QTest::addColumn<QStringList>("namesAfter"); // file names, top to bottom
    QTest::addColumn<int>("fileDialogs");        // file dialogs opened
    // Clicking Add's caption opens one dialog and adds file3 at the end.
    QTest::newRow("Add") << "label" << -1 << QStringList{"file1.pdf", "file2.pdf", "file3.pdf"}
                         << 1;
    // Deleting row 1 of two leaves file1.
    QTest::newRow("Delete") << "label_2" << 1 << QStringList{"file1.pdf"} << 0;
    // Delete is off with nothing selected, so its caption does nothing.
    QTest::newRow("Delete, nothing selected")
        << "label_2" << -1 << QStringList{"file1.pdf", "file2.pdf"} << 0;
    // Up on row 1 swaps the two rows.
    QTest::newRow("Up") << "label_3" << 1 << QStringList{"file2.pdf", "file1.pdf"} << 0;
    // Up is off on the first row, so nothing changes.
    QTest::newRow("Up on the first row")
        << "label_3" << 0 << QStringList{"file1.pdf", "file2.pdf"} << 0;
    QTest::newRow("Down") << "label_4" << 0 << QStringList{"file2.pdf", "file1.pdf"} << 0;
}

// The words under the side buttons click like their icons, and do nothing while the
// button is disabled.
void MergeListTest::captionsClickTheirButtons()
{
    QFETCH(QString, caption);
    QFETCH(int, selected);
    QFETCH(QStringList, namesAfter);
    QFETCH(int, fileDialogs);
    add({readable[0], readable[1]});
    // Drops the dialog call of the setup Add, so the count covers only the caption's click.
    dialogs->fileDialogCalls.clear();
    table()->clearSelection();
    // Makes the row current and the only one selected, which opens the buttons for it.
    if (selected >= 0)
        table()->selectionModel()->setCurrentIndex(table()->model()->index(selected, 1),
                                                   QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    auto* label = window->merge_page->findChild<QLabel*>(caption);
    QVERIFY(label);
    // The hand shows where a click does something.
    const QPushButton* button = caption == "label"     ? window->ui_merge_page->btnAdd
                                : caption == "label_2" ? window->ui_merge_page->btnDel
                                : caption == "label_3" ? window->ui_merge_page->btnUp
                                                       : window->ui_merge_page->btnDown;
    // The cursor shows the hand only while the button can be used.
    QCOMPARE(label->cursor().shape(),
             button->isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Every case queues an answer; only the Add caption takes it.
    dialogs->fileAnswers.enqueue({readable[2]});
    // A right click is no click.
    QTest::mouseClick(label, Qt::RightButton);
    // The right click opened no dialog.
    QCOMPARE(dialogs->fileDialogCalls.size(), 0);
    QTest::mouseClick(label, Qt::LeftButton);
    QVERIFY(waitForFileChecks(*window));

    // Only the Add case opened a dialog.
    QCOMPARE(dialogs->fileDialogCalls.size(), fileDialogs);
    QStringList names;
    for (int row = 0; row < table()->rowCount(); ++row)
        names << QFileInfo(table()->item(row, 1)->text()).fileName();
    QCOMPARE(names, namesAfter);
}

void MergeListTest::newRowsAreScrolledIntoView()
{
    // 30 rows cycling through the five fixtures, more than the list shows at once.
    QStringList many;
    for (int i = 0; i < 30; ++i)
        many << readable[i % 5];
    add(many);
    QCOMPARE(table()->rowCount(), 30);
    // A row counts as on screen only when its whole path cell lies inside the viewport.
    const auto onScreen = [this](int row) {
        return table()->viewport()->rect().contains(
            table()->visualItemRect(table()->item(row, PathColumn)));
    };
    // After the Add the list has scrolled to the end: the last row shows, the first does not.
    QVERIFY(!onScreen(0));
    QVERIFY(onScreen(29));
    // After the user scrolled back up, the next Add shows its row again.
    table()->scrollToTop();
    // Scrolling to the top takes the last row out of view.
    QVERIFY(!onScreen(29));
    add({readable[0]});
    // The new row 30 is brought into view even though the user had scrolled away.
    QVERIFY(onScreen(30));
}

// Deep paths differ at their ends: the name column leaves out the middle, and the name's
// tip shows the whole path.
void MergeListTest::namesShowTheirWholePath()
{
    // Eliding the middle keeps both the start of a path and the file name.
    QCOMPARE(table()->textElideMode(), Qt::ElideMiddle);
    // A path long enough to be elided in the 320-pixel name column.
    const QString deep = files.filePath(
        QStringLiteral("a folder with a long name/another folder with a long name/yet another "
                       "level/the report of the year.pdf"));
    QVERIFY(QDir().mkpath(QFileInfo(deep).path()));
    QVERIFY(QFile::copy(readable[1], deep));
    add({deep, protectedFile});
    // The tip holds the full path in native separators, for the readable and the locked row alike.
    QCOMPARE(table()->item(0, PathColumn)->toolTip(), QDir::toNativeSeparators(deep));
    QCOMPARE(table()->item(1, PathColumn)->toolTip(), QDir::toNativeSeparators(protectedFile));
}

// Creates the application and runs every private slot with init and cleanup around each one.
QTEST_MAIN(MergeListTest)
#include "tst_merge_list.moc"
