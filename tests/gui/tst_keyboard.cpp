// The window from the keyboard alone and through a screen reader's interface: a whole
// merge and a whole split driven by key presses only (the file dialog answered by the
// dialog seam, the page and password dialogs by keys too), the order of the Tab key on
// both pages, and the names every control and every cell of the list gives to
// accessibility tools. The real tool makes and reads the files.
#include "app/focus_ring.h"
#include "app/info.h"
#include "app/main_window.h"
#include "app/window_keys.h"
#include "pages/dlgMerge.h"
#include "pages/dlgPassword.h"
#include "pages/merge_flow.h"
#include "pages/merge_list_access.h"
#include "pages/pdf_merge_page.h"
#include "pages/pdf_split_page.h"
#include "pdf/background_jobs.h"
#include "support/fake_dialogs.h"
#include "support/fixture_pdf.h"
#include "support/window_waits.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
const int jobTimeoutMs = 60000;
const QString password = QStringLiteral("open sesame");
} // namespace

class KeyboardTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void wholeMergeAndSplitByKeys();
    void tabOrderFollowsThePage_data();
    void tabOrderFollowsThePage();
    void everyStopAndCellHasAName();
    void dialogsOpenOnTheirFirstFieldAndEscapeCancels();
    void shortcutsAreToldInTips_data();
    void shortcutsAreToldInTips();

private:
    QString workPath(const QString& name) const { return m_work->filePath(name); }
    QString outputFolder() const { return workPath(QStringLiteral("out")); }
    QString marked(const QString& label, int pages);
    QString locked(const QString& label, int pages);
    void add(const QStringList& paths);
    QTableWidget* table() const { return m_window->ui_merge_page->tabwidgetMerge; }
    QWidget* focused() const { return QApplication::focusWidget(); }
    QString focusedName() const { return focused() ? focused()->objectName() : QString(); }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void pressIn(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Shows a modal dialog, as its run would, and hands it to the keys; returns its
    // result once the keys have closed it.
    int runByKeys(QDialog* dialog, const std::function<void(QDialog*)>& keys);
    QStringList tabWalk();
    QStringList paths() const { return m_window->mergeFlow()->listedPaths(); }

    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<MainWindow> m_window;
    // What failed inside a dialog run, where a test cannot stop.
    QStringList m_dialogFaults;
};

void KeyboardTest::init()
{
    m_dialogs = std::make_unique<FakeDialogs>();
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
    QVERIFY(QDir(m_work->path()).mkpath(QStringLiteral("out")));
    QVERIFY(QDir(m_work->path()).mkpath(QStringLiteral("Quirevane")));
    qputenv("HOME", QFile::encodeName(m_work->path()));
    info::CMD_QPDF = FixturePdf::realToolPath();
    m_dialogFaults.clear();
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_window->edtPath->setText(outputFolder());
    m_window->btnPDFMerger->setFocus(Qt::TabFocusReason);
}

void KeyboardTest::cleanup()
{
    BackgroundJobs::instance().waitForAll();
    m_window.reset();
    m_dialogs.reset();
    m_work.reset();
}

QString KeyboardTest::marked(const QString& label, int pages)
{
    const QString path = workPath(label + QStringLiteral(".pdf"));
    if (!FixturePdf::writeMarkedPdf(path, pages, label))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

QString KeyboardTest::locked(const QString& label, int pages)
{
    const QString plain = workPath(QStringLiteral("plain-") + label + QStringLiteral(".pdf"));
    const QString path = workPath(label + QStringLiteral(".pdf"));
    if (!FixturePdf::writeMarkedPdf(plain, pages, label) ||
        !FixturePdf::writeUserPasswordCopy(plain, path, password))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

void KeyboardTest::add(const QStringList& paths)
{
    m_dialogs->fileAnswers.enqueue(paths);
    m_window->ui_merge_page->btnAdd->click();
    QVERIFY(waitForFileChecks(*m_window));
}

void KeyboardTest::press(int key, Qt::KeyboardModifiers modifiers)
{
    pressIn(focused() ? focused() : m_window.get(), key, modifiers);
}

void KeyboardTest::pressIn(QWidget* widget, int key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(widget, Qt::Key(key), modifiers);
}

int KeyboardTest::runByKeys(QDialog* dialog, const std::function<void(QDialog*)>& keys)
{
    dialog->show();
    QApplication::setActiveWindow(dialog);
    if (!QTest::qWaitForWindowActive(dialog))
        m_dialogFaults << QStringLiteral("the dialog did not become active");
    keys(dialog);
    if (dialog->isVisible()) {
        m_dialogFaults << QStringLiteral("the keys left the dialog open");
        dialog->reject();
    }
    QApplication::setActiveWindow(m_window.get());
    return dialog->result();
}

// Focus starts on the first tab; Tab is pressed until focus comes back to it.
QStringList KeyboardTest::tabWalk()
{
    m_window->btnPDFMerger->setFocus(Qt::TabFocusReason);
    QStringList stops{focusedName()};
    for (int step = 0; step < 40; ++step) {
        press(Qt::Key_Tab);
        if (focused() == m_window->btnPDFMerger)
            return stops;
        stops << focusedName();
    }
    stops << QStringLiteral("(the walk never came back to the first tab)");
    return stops;
}

void KeyboardTest::wholeMergeAndSplitByKeys()
{
    const QString first = marked(QStringLiteral("first"), 4);
    const QString secret = locked(QStringLiteral("secret"), 2);
    const QString extra = marked(QStringLiteral("extra"), 1);
    const QString last = marked(QStringLiteral("last"), 2);

    // Add: Ctrl+O on the merge page, the files chosen in the file dialog.
    m_dialogs->fileAnswers.enqueue({first, secret, extra, last});
    press(Qt::Key_O, Qt::ControlModifier);
    QVERIFY(waitForFileChecks(*m_window));
    QCOMPARE(paths(), QStringList({first, secret, extra, last}));
    QCOMPARE(focusedName(), QStringLiteral("btnPDFMerger"));

    // Tab reaches the list after the tabs; the arrows move between rows.
    press(Qt::Key_Tab);
    QCOMPARE(focusedName(), QStringLiteral("btnPDFSplitter"));
    press(Qt::Key_Tab);
    QCOMPARE(focusedName(), QStringLiteral("tabwidgetMerge"));
    QCOMPARE(table()->currentRow(), 0);
    press(Qt::Key_Down);
    QCOMPARE(table()->currentRow(), 1);

    // Space on the locked row: its password dialog, on its field; typed and confirmed.
    QString passwordFocus;
    m_dialogs->onExec = [&](QDialog* dialog) {
        return runByKeys(dialog, [&](QDialog* shown) {
            passwordFocus = shown->focusWidget() ? shown->focusWidget()->objectName() : QString();
            QTest::keyClicks(shown->focusWidget(), password);
            QTest::keyClick(shown->focusWidget(), Qt::Key_Return);
            // The try runs beside the window; the dialog closes when it opened the file.
            if (!QTest::qWaitFor([shown] { return !shown->isVisible(); }, 60000))
                m_dialogFaults << QStringLiteral("the password try did not end");
        });
    };
    press(Qt::Key_Space);
    QCOMPARE(passwordFocus, QStringLiteral("editPassword"));
    QCOMPARE(listedState(m_window->mergeFlow()->rows().at(1)), ListedState::Readable);
    QCOMPARE(focusedName(), QStringLiteral("tabwidgetMerge"));

    // Enter on the first row: its page dialog, on its first choice; the arrow picks
    // "Specified pages", Tab goes to the field, Enter confirms the typed range.
    press(Qt::Key_Up);
    QString pagesFocus;
    m_dialogs->onExec = [&](QDialog* dialog) {
        return runByKeys(dialog, [&](QDialog* shown) {
            pagesFocus = shown->focusWidget() ? shown->focusWidget()->objectName() : QString();
            QTest::keyClick(shown->focusWidget(), Qt::Key_Down);
            QTest::keyClick(shown->focusWidget(), Qt::Key_Tab);
            QTest::keyClicks(shown->focusWidget(), QStringLiteral("2-3"));
            QTest::keyClick(shown->focusWidget(), Qt::Key_Return);
        });
    };
    press(Qt::Key_Return);
    QCOMPARE(pagesFocus, QStringLiteral("radioBtnAll"));
    QCOMPARE(m_window->mergeFlow()->rows().at(0).rangeText, QStringLiteral("2-3"));
    // F2 opens the same dialog; Escape leaves the range as it was.
    m_dialogs->onExec = [&](QDialog* dialog) {
        return runByKeys(
            dialog, [](QDialog* shown) { QTest::keyClick(shown->focusWidget(), Qt::Key_Escape); });
    };
    press(Qt::Key_F2);
    QCOMPARE(m_window->mergeFlow()->rows().at(0).rangeText, QStringLiteral("2-3"));
    m_dialogs->onExec = nullptr;
    QVERIFY2(m_dialogFaults.isEmpty(), qPrintable(m_dialogFaults.join(QLatin1Char('\n'))));

    // Alt+Down moves the row down, as Down does; Delete removes the selected row.
    press(Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(paths(), QStringList({secret, first, extra, last}));
    QCOMPARE(table()->currentRow(), 1);
    press(Qt::Key_Down);
    QCOMPARE(table()->currentRow(), 2);
    press(Qt::Key_Delete);
    QCOMPARE(paths(), QStringList({secret, first, last}));
    QCOMPARE(focusedName(), QStringLiteral("tabwidgetMerge"));
    // Ctrl+A selects every row.
    press(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(table()->selectionModel()->selectedRows().size(), 3);

    // Ctrl+Return merges.
    const int messagesBefore = m_dialogs->messages.size();
    press(Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(QTest::qWaitFor(
        [&] {
            return m_dialogs->messages.size() > messagesBefore && m_window->btnMerge->isEnabled();
        },
        jobTimeoutMs));
    QVERIFY(m_window->mergeFlow()->lastOutcome().succeeded);
    // The progress and the message were windows of their own; the window is active again,
    // with the focus where it was.
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QCOMPARE(focusedName(), QStringLiteral("tabwidgetMerge"));
    const QStringList merged = QDir(outputFolder()).entryList(QDir::Files);
    QCOMPARE(merged.size(), 1);
    QCOMPARE(FixturePdf::readPageMarkers(QDir(outputFolder()).filePath(merged.first())),
             QStringList({"secret-1", "secret-2", "first-2", "first-3", "last-1", "last-2"}));

    // Ctrl+2: the split page, with focus on its tab since the list is hidden now.
    press(Qt::Key_2, Qt::ControlModifier);
    QVERIFY(!m_window->mergerPageShown());
    QCOMPARE(focusedName(), QStringLiteral("btnPDFSplitter"));
    // Ctrl+O chooses the source.
    const QString source = marked(QStringLiteral("source"), 3);
    m_dialogs->fileAnswers.enqueue({source});
    press(Qt::Key_O, Qt::ControlModifier);
    QVERIFY(QTest::qWaitFor([&] { return m_window->ui_split_page->leditPdfPath->text() == source; },
                            jobTimeoutMs));
    QVERIFY(waitForSplitSource(*m_window));
    // Tab to the mode; "A file for every" 1 page is checked; Tab to its number.
    press(Qt::Key_Tab);
    QCOMPARE(focusedName(), QStringLiteral("leditPdfPath"));
    press(Qt::Key_Tab);
    QCOMPARE(focusedName(), QStringLiteral("btnPdfPathScan"));
    press(Qt::Key_Tab);
    QCOMPARE(focusedName(), QStringLiteral("radioButton"));
    press(Qt::Key_Tab);
    QCOMPARE(m_window->ui_split_page->spinBox->hasFocus(), true);
    // Ctrl+Return splits, into the split page's own output folder.
    const QDir splitFolder(m_window->splitDefaultFolder());
    QCOMPARE(m_window->edtPath->text(), splitFolder.path());
    press(Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(QTest::qWaitFor(
        [&] {
            return splitFolder.entryList(QDir::Files).size() == 3 &&
                   m_window->btnSplit->isEnabled();
        },
        jobTimeoutMs));

    // Ctrl+1 goes back; Ctrl+Q closes the window.
    press(Qt::Key_1, Qt::ControlModifier);
    QVERIFY(m_window->mergerPageShown());
    BackgroundJobs::instance().waitForAll();
    press(Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!m_window->isVisible());
}

void KeyboardTest::tabOrderFollowsThePage_data()
{
    QTest::addColumn<bool>("mergePage");
    QTest::addColumn<int>("rows");
    // The row selected before the walk, -1 for none.
    QTest::addColumn<int>("selected");
    // The split source's bookmarks were read: the level field takes the focus too.
    QTest::addColumn<bool>("bookmarks");
    QTest::addColumn<QStringList>("stops");
    const QStringList tabs{"btnPDFMerger", "btnPDFSplitter"};
    const QStringList bar{"edtPath", "btnScan", "btnOpen"};
    const QStringList corner{"btnAbout", "btnMin", "btnClose"};
    // Delete, Up and Down are disabled while they have nothing to do.
    QTest::newRow("merge page, empty list")
        << true << 0 << -1 << false
        << tabs + QStringList{"tabwidgetMerge", "btnAdd"} + bar + QStringList{"btnMerge"} + corner;
    QTest::newRow("merge page, two rows, none selected")
        << true << 2 << -1 << false
        << tabs + QStringList{"tabwidgetMerge", "btnAdd"} + bar + QStringList{"btnMerge"} + corner;
    QTest::newRow("merge page, two rows, the first selected")
        << true << 2 << 0 << false
        << tabs + QStringList{"tabwidgetMerge", "btnAdd", "btnDel", "btnDown"} + bar +
               QStringList{"btnMerge"} + corner;
    QTest::newRow("merge page, two rows, the second selected")
        << true << 2 << 1 << false
        << tabs + QStringList{"tabwidgetMerge", "btnAdd", "btnDel", "btnUp"} + bar +
               QStringList{"btnMerge"} + corner;
    QTest::newRow("split page") << false << 0 << -1 << false
                                << tabs + QStringList{"leditPdfPath", "btnPdfPathScan",
                                                      "radioButton",  "spinBox",
                                                      "leditPages",   "btnShowPages"} +
                                       bar + QStringList{"btnSplit"} + corner;
    // Left to right along the bookmarks row: the level, then the button beside it.
    QTest::newRow("split page, source with bookmarks")
        << false << 0 << -1 << true
        << tabs + QStringList{"leditPdfPath", "btnPdfPathScan", "radioButton", "spinBox",
                              "leditPages",   "spinBoxLevel",   "btnShowPages"} +
               bar + QStringList{"btnSplit"} + corner;
}

void KeyboardTest::tabOrderFollowsThePage()
{
    QFETCH(bool, mergePage);
    QFETCH(int, rows);
    QFETCH(int, selected);
    QFETCH(bool, bookmarks);
    QFETCH(QStringList, stops);
    if (!mergePage)
        m_window->btnPDFSplitter->click();
    if (bookmarks) {
        // As the split flow leaves them once a source's outline has been read.
        m_window->ui_split_page->radioBtnBookmarks->setEnabled(true);
        m_window->ui_split_page->spinBoxLevel->setEnabled(true);
    }
    QStringList files;
    for (int row = 0; row < rows; ++row)
        files << marked(QStringLiteral("row%1").arg(row), 1);
    if (rows > 0)
        add(files);
    if (selected >= 0) {
        QTableWidget* list = m_window->ui_merge_page->tabwidgetMerge;
        list->selectionModel()->setCurrentIndex(list->model()->index(selected, 0),
                                                QItemSelectionModel::ClearAndSelect |
                                                    QItemSelectionModel::Rows);
    }
    QCOMPARE(tabWalk(), stops);
    // Backtab walks the same stops the other way.
    m_window->btnPDFMerger->setFocus(Qt::TabFocusReason);
    QStringList back;
    for (int step = 0; step < stops.size(); ++step) {
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        back.prepend(focusedName());
    }
    QCOMPARE(back, stops);
    // The ring is drawn around every stop the keys reach.
    QCOMPARE(m_window->keys()->focusRing()->target(),
             static_cast<QWidget*>(m_window->btnPDFMerger));
}

void KeyboardTest::everyStopAndCellHasAName()
{
    const QString damaged = workPath(QStringLiteral("damaged.pdf"));
    {
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a PDF at all\n");
    }
    add({marked(QStringLiteral("plain"), 2), locked(QStringLiteral("secret"), 2), damaged});
    QCOMPARE(table()->rowCount(), 3);

    // Every control that takes the focus, on both pages.
    for (QWidget* widget : m_window->findChildren<QWidget*>()) {
        // A field inside a spin box is read as the spin box, which is named.
        const bool insideNamed =
            widget->parentWidget() && widget->parentWidget()->focusProxy() == widget;
        if (!(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy() || insideNamed)
            continue;
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(access);
        QVERIFY2(!access->text(QAccessible::Name).trimmed().isEmpty(),
                 qPrintable(widget->objectName()));
    }
    QAccessibleInterface* progress =
        QAccessible::queryAccessibleInterface(m_window->ui_split_page->progressBar);
    QCOMPARE(progress->text(QAccessible::Name), QStringLiteral("Split progress"));

    // Every cell of the list, the state in words.
    QAccessibleTableInterface* cells =
        QAccessible::queryAccessibleInterface(table())->tableInterface();
    QVERIFY(cells);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < MergeListColumnCount; ++column)
            QVERIFY2(!cells->cellAt(row, column)->text(QAccessible::Name).isEmpty(),
                     qPrintable(QStringLiteral("row %1, column %2").arg(row).arg(column)));
    QCOMPARE(cells->cellAt(0, IndexColumn)->text(QAccessible::Name), QStringLiteral("Item 1"));
    QCOMPARE(cells->cellAt(0, RangeColumn)->text(QAccessible::Name),
             QStringLiteral("Pages: All Pages"));
    QCOMPARE(cells->cellAt(1, IndexColumn)->text(QAccessible::Name),
             QStringLiteral("Item 2, locked"));
    QCOMPARE(cells->cellAt(2, RangeColumn)->text(QAccessible::Name),
             QStringLiteral("Pages: All Pages, Damaged or not a PDF file: unable to find trailer "
                            "dictionary while recovering damaged file"));
    // The row buttons name their file.
    auto* control = qobject_cast<CellControl*>(table()->cellWidget(0, RangeColumn));
    QCOMPARE(control->pushButton->accessibleName(), QStringLiteral("Choose pages of plain.pdf"));
    auto* index = qobject_cast<CellRowindex*>(table()->cellWidget(1, IndexColumn));
    QCOMPARE(index->btnLock->accessibleDescription(), QStringLiteral("Lock of secret.pdf"));

    // A move takes the words with the row; the numbers follow the places.
    table()->setCurrentCell(1, 1);
    m_window->ui_merge_page->btnUp->click();
    // Without a screen reader on the offscreen platform the views tell no changes, so the
    // cells' interfaces are made again, as a reader starting now would see them.
    QAccessible::deleteAccessibleInterface(
        QAccessible::uniqueId(QAccessible::queryAccessibleInterface(table())));
    cells = QAccessible::queryAccessibleInterface(table())->tableInterface();
    QCOMPARE(cells->cellAt(0, IndexColumn)->text(QAccessible::Name),
             QStringLiteral("Item 1, locked"));
    QCOMPARE(cells->cellAt(1, IndexColumn)->text(QAccessible::Name), QStringLiteral("Item 2"));
    // A row left out by a merge says why.
    MergeListRow leftOut = m_window->mergeFlow()->rows().at(1);
    leftOut.leftOutReason = QStringLiteral("the tool stopped");
    QCOMPARE(rowStateWords(leftOut), QStringLiteral("left out: the tool stopped"));
}

void KeyboardTest::dialogsOpenOnTheirFirstFieldAndEscapeCancels()
{
    CDlgMerge pages(m_window.get());
    pages.setMaxPage(5);
    pages.setEditPage(QStringLiteral("2-4"));
    const int result = runByKeys(&pages, [&](QDialog* shown) {
        QCOMPARE(shown->focusWidget(), pages.ui.editPages);
        QTest::keyClick(shown->focusWidget(), Qt::Key_Escape);
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(pages.ui.btnOK->isDefault());

    CDlgPassword asking(m_window.get());
    const int asked = runByKeys(&asking, [&](QDialog* shown) {
        QCOMPARE(shown->focusWidget(), asking.ui.editPassword);
        QTest::keyClick(shown->focusWidget(), Qt::Key_Escape);
    });
    QCOMPARE(asked, int(QDialog::Rejected));
    QVERIFY2(m_dialogFaults.isEmpty(), qPrintable(m_dialogFaults.join(QLatin1Char('\n'))));
}

void KeyboardTest::shortcutsAreToldInTips_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("keys");
    QTest::newRow("Add") << "btnAdd"
                         << "Ctrl+O";
    QTest::newRow("source") << "btnPdfPathScan"
                            << "Ctrl+O";
    QTest::newRow("Merge") << "btnMerge"
                           << "Ctrl+Return";
    QTest::newRow("Split") << "btnSplit"
                           << "Ctrl+Return";
    QTest::newRow("merge tab") << "btnPDFMerger"
                               << "Ctrl+1";
    QTest::newRow("split tab") << "btnPDFSplitter"
                               << "Ctrl+2";
    QTest::newRow("About") << "btnAbout"
                           << "F1";
    QTest::newRow("Close") << "btnClose"
                           << "Ctrl+Q";
    QTest::newRow("Delete") << "btnDel"
                            << "Del";
    QTest::newRow("Up") << "btnUp"
                        << "Alt+Up";
    QTest::newRow("Down") << "btnDown"
                          << "Alt+Down";
}

void KeyboardTest::shortcutsAreToldInTips()
{
    QFETCH(QString, button);
    QFETCH(QString, keys);
    auto* widget = m_window->findChild<QWidget*>(button);
    QVERIFY(widget);
    QVERIFY2(widget->toolTip().endsWith(QStringLiteral("(%1)").arg(keys)),
             qPrintable(widget->toolTip()));
}

QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
