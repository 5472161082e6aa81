// The page-selection dialog as a merge-list row opens it: what it starts with, what the
// user's choices give back to the row, and which messages refuse a typed range; its
// "Show pages…" button and what the page window gives back.
#include "pages/dlgMerge.h"
#include "pages/page_thumbnails.h"
#include "pages/page_view_window.h"
#include "pages/pdf_merge_page.h"
#include "support/fake_dialogs.h"
#include "support/stand_in_renderer.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

// QtTest runs each private slot as a test function, and init and cleanup give every function, and
// every data row of a data-driven one, a fresh FakeDialogs and CellControl.
class PageSelectionTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formMatchesItsLayout();
    void opensOnTheRowsRange_data();
    void opensOnTheRowsRange();
    void outcomes_data();
    void outcomes();
    void switchingToAllPagesKeepsTheTypedText();
    void dialogIsGoneAfterTheClick();
    void showPages_data();
    void showPages();
    void showPagesIsOffWithoutAFile();

private:
    // The test sets onExec to receive each dialog the row runs and to hand back its result code.
    // Its messages list records every message box shown, in order.
    std::unique_ptr<FakeDialogs> dialogs;
    // The merge-list row under test. Its pushButton opens the page-selection dialog, lineEdit
    // holds the row's range text, and setMaxPage sets the page count that a typed range is checked
    // against.
    std::unique_ptr<CellControl> cell;
};

// The skin images reach Qt's resource system as in the program's start-up.
void PageSelectionTest::initTestCase()
{
    // This runs once before all test functions, so the style sheet and icon images checked below
    // resolve to loaded resources.
    Q_INIT_RESOURCE(rc_main_window_rc);
}

void PageSelectionTest::init()
{
    // Fresh objects per case keep an onExec hook or recorded messages from one data row out of the
    // next.
    dialogs = std::make_unique<FakeDialogs>();
    cell = std::make_unique<CellControl>();
}

void PageSelectionTest::cleanup()
{
    // Released in the reverse of the order init made them.
    cell.reset();
    dialogs.reset();
}

void PageSelectionTest::formMatchesItsLayout()
{
    // Equal size, minimumSize and maximumSize of 578x265 mean the dialog cannot be resized.
    CDlgMerge dialog;
    QCOMPARE(dialog.objectName(), QString("dlgMerge"));
    QCOMPARE(dialog.size(), QSize(578, 265));
    QCOMPARE(dialog.minimumSize(), QSize(578, 265));
    QCOMPARE(dialog.maximumSize(), QSize(578, 265));
    QCOMPARE(dialog.windowTitle(), QString("Merge Method"));
    QCOMPARE(dialog.ui.gboxMerge->geometry(), QRect(20, 10, 541, 201));
    QCOMPARE(dialog.ui.gboxMerge->title(), QString("Merge Method"));
    // Both radio buttons sit inside the group box, so their geometry is relative to gboxMerge, not
    // to the dialog.
    QCOMPARE(dialog.ui.radioBtnAll->parentWidget(), dialog.ui.gboxMerge);
    QCOMPARE(dialog.ui.radioBtnAll->geometry(), QRect(40, 33, 391, 21));
    QCOMPARE(dialog.ui.radioBtnAll->text(),
             QString("All pages(Merge the entire PDF with other files in the list)"));
    QCOMPARE(dialog.ui.radioBtnSpecified->parentWidget(), dialog.ui.gboxMerge);
    QCOMPARE(dialog.ui.radioBtnSpecified->geometry(), QRect(40, 62, 481, 51));
    QCOMPARE(dialog.ui.radioBtnSpecified->text(),
             QString("Specified pages(Extract specified pages from different PDF files and "
                     "merge\nthem into one PDF)"));
    QCOMPARE(dialog.ui.editPages->geometry(), QRect(56, 121, 451, 20));
    QCOMPARE(dialog.ui.labelExample->geometry(), QRect(57, 146, 341, 31));
    // Only the styled span holding the sample range "1,3-5,7" is checked, not the whole rich-text
    // label.
    QVERIFY(dialog.ui.labelExample->text().contains("color:#aa0000;\">1,3-5,7</span>"));
    QCOMPARE(dialog.ui.btnOK->geometry(), QRect(380, 230, 75, 23));
    QCOMPARE(dialog.ui.btnOK->text(), QString("OK"));
    QCOMPARE(dialog.ui.btnCancel->geometry(), QRect(470, 230, 75, 23));
    QCOMPARE(dialog.ui.btnCancel->text(), QString("Cancel"));
    QCOMPARE(dialog.styleSheet(),
             QString("QRadioButton::indicator::checked {image: url(:/images/radioChecked.png);}\n"
                     "QRadioButton::indicator::unchecked {image: "
                     "url(:/images/radioUchecked.png);}"));
}

void PageSelectionTest::opensOnTheRowsRange_data()
{
    QTest::addColumn<QString>("rowText");
    QTest::addColumn<bool>("specified");
    QTest::addColumn<QString>("field");

    // Both "All Pages" and "1-z" open on All pages with an empty field. Any other text, such as
    // "2-4", opens on Specified with that text filled in.
    QTest::newRow("never confirmed") << "All Pages" << false << "";
    QTest::newRow("all pages confirmed") << "1-z" << false << "";
    QTest::newRow("typed range") << "2-4" << true << "2-4";
}

void PageSelectionTest::opensOnTheRowsRange()
{
    QFETCH(QString, rowText);
    QFETCH(bool, specified);
    QFETCH(QString, field);

    cell->setMaxPage(7);
    cell->lineEdit->setText(rowText);
    bool ran = false;
    dialogs->onExec = [&](QDialog* shown) {
        ran = true;
        auto* dialog = qobject_cast<CDlgMerge*>(shown);
        if (!dialog)
            return int(QDialog::Rejected);
        // QCOMPARE and QVERIFY end a failing check with a plain return, which cannot compile
        // inside the int-returning hook. Wrapping them in this lambda lets a failure leave only
        // the lambda, and the hook still returns Rejected.
        [&] {
            QCOMPARE(dialog->parentWidget(), cell.get());
            // The icon shows the image it names: that image is in the resources, loads,
            // and is what the icon draws at the image's own size.
            const QString iconImage = QStringLiteral(":/images/edit-pages.png");
            QVERIFY(QFile::exists(iconImage));
            const QImage named(iconImage);
            QVERIFY(!named.isNull());
            // Comparing both images as ARGB32 removes differences in stored pixel format, so only
            // the pixels decide.
            const QPixmap shown =
                dialog->windowIcon().pixmap(named.size(), QIcon::Normal, QIcon::On);
            QCOMPARE(shown.size(), named.size());
            QCOMPARE(shown.toImage().convertToFormat(QImage::Format_ARGB32),
                     named.convertToFormat(QImage::Format_ARGB32));
            // Specified checked and an editable field go together; All pages leaves the field
            // read-only.
            QCOMPARE(dialog->ui.radioBtnSpecified->isChecked(), specified);
            QCOMPARE(dialog->ui.radioBtnAll->isChecked(), !specified);
            QCOMPARE(dialog->ui.editPages->isReadOnly(), !specified);
            QCOMPARE(dialog->ui.editPages->text(), field);
        }();
        return int(QDialog::Rejected);
    };
    // The click runs the hook before it returns, so ran is already set when it is verified.
    QTest::mouseClick(cell->pushButton, Qt::LeftButton);
    QVERIFY(ran);
    // A rejected dialog leaves the row's text exactly as it was.
    QCOMPARE(cell->lineEdit->text(), rowText);
}

// Each case is a list of user steps inside the dialog: "all", "specified", "type:<text>"
// (select the field's text and type over it), "ok", "cancel". When the steps leave the
// dialog open, the test records the field and then cancels, as a user giving up would.
void PageSelectionTest::outcomes_data()
{
    QTest::addColumn<QString>("rowText");
    QTest::addColumn<int>("maxPage");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("rowAfter");
    QTest::addColumn<QStringList>("messages"); // "<kind>|<text>", in the order shown
    QTest::addColumn<QString>("fieldLeft");    // field text while the dialog stays open

    const QStringList noMessage;
    // The too-large refusal is an "about" box that names the page count, e.g. maxPage 5 gives
    // "...: 5".
    const QString invalid = "warning|Invalid input";
    const QString tooLarge = "about|Page index out of max page range: 5";
    // A null string, used only where the dialog has been accepted or cancelled and fieldLeft is
    // never compared.
    const QString closed; // field not looked at: the dialog has ended

    // Accepting All pages writes "1-z" whatever the field holds. In "typed, then all pages" the
    // typed 2-3 is dropped.
    QTest::newRow("all pages") << "All Pages" << 5 << QStringList{"ok"} << true << "1-z"
                               << noMessage << closed;
    QTest::newRow("all pages over a typed range")
        << "2-4" << 5 << QStringList{"all", "ok"} << true << "1-z" << noMessage << closed;
    QTest::newRow("typed, then all pages")
        << "All Pages" << 5 << QStringList{"specified", "type:2-3", "all", "ok"} << true << "1-z"
        << noMessage << closed;
    // With All pages selected the field is read-only, so typing "2" changes nothing and OK still
    // gives "1-z".
    QTest::newRow("read-only field ignores typing")
        << "All Pages" << 5 << QStringList{"type:2", "ok"} << true << "1-z" << noMessage << closed;
    QTest::newRow("range up to the page count")
        << "All Pages" << 5 << QStringList{"specified", "type:1,3-5", "ok"} << true << "1,3-5"
        << noMessage << closed;
    // Spaces are stripped: " 1, 3 - 5 " is stored as "1,3-5".
    QTest::newRow("blanks are removed")
        << "1-z" << 5 << QStringList{"specified", "type: 1, 3 - 5 ", "ok"} << true << "1,3-5"
        << noMessage << closed;
    // A row holding "2-4" opens on Specified, so typing works without a "specified" step first.
    QTest::newRow("pre-filled range changed")
        << "2-4" << 5 << QStringList{"type:2-5", "ok"} << true << "2-5" << noMessage << closed;
    // OK on an empty Specified field neither closes the dialog nor shows a message.
    QTest::newRow("empty field stays open silently")
        << "All Pages" << 5 << QStringList{"specified", "ok"} << false << "All Pages" << noMessage
        << "";
    // Three spaces are not treated as empty. They get "Invalid input", and the field keeps them.
    QTest::newRow("blanks only") << "All Pages" << 5 << QStringList{"specified", "type:   ", "ok"}
                                 << false << "All Pages" << QStringList{invalid} << "   ";
    QTest::newRow("falling order") << "2-4" << 5 << QStringList{"type:3-1", "ok"} << false << "2-4"
                                   << QStringList{invalid} << "3-1";
    // Text that is both malformed and past the page count gets only the format warning, not the
    // page-range one.
    QTest::newRow("malformed and too large")
        << "All Pages" << 5 << QStringList{"specified", "type:9,x", "ok"} << false << "All Pages"
        << QStringList{invalid} << "9,x";
    // Page 6 is past the count of 5. The about box appears and the field is emptied, unlike after
    // a format warning.
    QTest::newRow("above the page count")
        << "All Pages" << 5 << QStringList{"specified", "type:1,6", "ok"} << false << "All Pages"
        << QStringList{tooLarge} << "";
    // With a page count of 0 even page 1 is out of range, and the message reports 0.
    QTest::newRow("any page of a file counted 0")
        << "All Pages" << 0 << QStringList{"specified", "type:1", "ok"} << false << "All Pages"
        << QStringList{"about|Page index out of max page range: 0"} << "";
    QTest::newRow("cancel keeps a typed range")
        << "2-4" << 5 << QStringList{"type:1", "cancel"} << false << "2-4" << noMessage << closed;
    // Each refused OK adds one message in order, and the dialog stays open until the final cancel.
    // After "type:7" the field is empty, so "x" alone is typed next.
    QTest::newRow("cancel after refusals")
        << "2-4" << 5 << QStringList{"type:7", "ok", "type:x", "ok", "cancel"} << false << "2-4"
        << QStringList{tooLarge, invalid} << closed;
}

void PageSelectionTest::outcomes()
{
    QFETCH(QString, rowText);
    QFETCH(int, maxPage);
    QFETCH(QStringList, steps);
    QFETCH(bool, accepted);
    QFETCH(QString, rowAfter);
    QFETCH(QStringList, messages);
    QFETCH(QString, fieldLeft);

    cell->setMaxPage(maxPage);
    cell->lineEdit->setText(rowText);
    bool stillOpen = false;
    QString fieldWhileOpen;
    dialogs->onExec = [&](QDialog* shown) {
        auto* dialog = qobject_cast<CDlgMerge*>(shown);
        if (!dialog)
            return int(QDialog::Rejected);
        // An empty spy after all steps is taken to mean no step ended the dialog.
        QSignalSpy finished(dialog, &QDialog::finished);
        for (const QString& step : steps) {
            if (step == "all")
                QTest::mouseClick(dialog->ui.radioBtnAll, Qt::LeftButton);
            else if (step == "specified")
                QTest::mouseClick(dialog->ui.radioBtnSpecified, Qt::LeftButton);
            else if (step.startsWith("type:")) {
                // Selecting all first makes the typed text replace the field's contents instead of
                // adding to them.
                dialog->ui.editPages->selectAll();
                // mid(5) drops the "type:" prefix, e.g. "type:2-3" types "2-3".
                QTest::keyClicks(dialog->ui.editPages, step.mid(5));
            } else if (step == "ok")
                QTest::mouseClick(dialog->ui.btnOK, Qt::LeftButton);
            else if (step == "cancel")
                QTest::mouseClick(dialog->ui.btnCancel, Qt::LeftButton);
        }
        if (finished.isEmpty()) {
            stillOpen = true;
            fieldWhileOpen = dialog->ui.editPages->text();
            QTest::mouseClick(dialog->ui.btnCancel, Qt::LeftButton);
        }
        // result() holds the code set by the OK or Cancel click, and the fake hands it back to the
        // row as the run's result.
        return dialog->result();
    };
    QTest::mouseClick(cell->pushButton, Qt::LeftButton);

    QCOMPARE(cell->lineEdit->text(), rowAfter);
    const bool endsWithCancel = steps.last() == "cancel";
    // A case ending in "cancel" is never left open; any other case is open exactly when not
    // accepted. "cancel after refusals" is not accepted, yet stillOpen stays false.
    QCOMPARE(stillOpen, !accepted && !endsWithCancel);
    if (stillOpen)
        QCOMPARE(fieldWhileOpen, fieldLeft);
    QStringList shown;
    for (const FakeDialogs::Message& m : dialogs->messages) {
        // Every message carries the title "Warning", the "about" kind included.
        QCOMPARE(m.title, QString("Warning"));
        shown << m.kind + "|" + m.text;
    }
    // Comparing whole lists checks both the count and the order of the messages.
    QCOMPARE(shown, messages);
}

// Switching radios only toggles read-only; the typed "1-2" survives the switch both ways.
void PageSelectionTest::switchingToAllPagesKeepsTheTypedText()
{
    CDlgMerge dialog;
    QTest::mouseClick(dialog.ui.radioBtnSpecified, Qt::LeftButton);
    QVERIFY(!dialog.ui.editPages->isReadOnly());
    QTest::keyClicks(dialog.ui.editPages, "1-2");
    QTest::mouseClick(dialog.ui.radioBtnAll, Qt::LeftButton);
    QVERIFY(dialog.ui.editPages->isReadOnly());
    QCOMPARE(dialog.ui.editPages->text(), QString("1-2"));
    QTest::mouseClick(dialog.ui.radioBtnSpecified, Qt::LeftButton);
    QCOMPARE(dialog.ui.editPages->text(), QString("1-2"));
}

void PageSelectionTest::dialogIsGoneAfterTheClick()
{
    // QPointer becomes null once the dialog object is destroyed, so the check below shows it was
    // already gone when the second click returned.
    QPointer<QDialog> seen;
    int runs = 0;
    dialogs->onExec = [&](QDialog* shown) {
        seen = shown;
        ++runs;
        return int(QDialog::Rejected);
    };
    QTest::mouseClick(cell->pushButton, Qt::LeftButton);
    QTest::mouseClick(cell->pushButton, Qt::LeftButton);
    QCOMPARE(runs, 2); // one modal run per click
    QVERIFY(seen.isNull());
    // No dialog is left among the cell's children after either click.
    QVERIFY(cell->findChildren<QDialog*>().isEmpty());
}

// Each case: the row's range, the text the page window ends with and whether it ends with
// OK; then the dialog's choice and field.
void PageSelectionTest::showPages_data()
{
    QTest::addColumn<QString>("rowText");
    QTest::addColumn<QString>("chosenInWindow");
    QTest::addColumn<bool>("windowOk");
    QTest::addColumn<QString>("windowOpenedWith");
    QTest::addColumn<bool>("specified");
    QTest::addColumn<QString>("field");

    // The window opens with an empty range here. OK with "2-3,6" moves the dialog to Specified
    // with that text.
    QTest::newRow("all pages, pages chosen") << "All Pages"
                                             << "2-3,6" << true << "" << true << "2-3,6";
    QTest::newRow("typed range, pages chosen") << "2-4"
                                               << "1" << true << "2-4" << true << "1";
    // A cancelled window leaves the dialog as it opened: All pages with an empty field.
    QTest::newRow("all pages, cancelled") << "1-z"
                                          << "5" << false << "" << false << "";
    QTest::newRow("typed range, cancelled") << "2-4"
                                            << "5" << false << "2-4" << true << "2-4";
}

void PageSelectionTest::showPages()
{
    QFETCH(QString, rowText);
    QFETCH(QString, chosenInWindow);
    QFETCH(bool, windowOk);
    QFETCH(QString, windowOpenedWith);
    QFETCH(bool, specified);
    QFETCH(QString, field);

    cell->setMaxPage(7);
    cell->lineEdit->setText(rowText);
    // The shared_ptr is captured by value, so every call of pageSource yields a source holding the
    // same renderer.
    auto renderer = std::make_shared<StandInRenderer>();
    cell->pageSource = [renderer] {
        PageViewSource source;
        source.path = QStringLiteral("/nowhere/chapter.pdf");
        source.renderer = renderer;
        return source;
    };
    int windows = 0;
    bool checked = false;
    // This hook sees two dialogs in turn. It first gets the page-selection dialog, then the page
    // window opened from that dialog's button while the first is still running.
    dialogs->onExec = [&](QDialog* shown) {
        if (auto* window = qobject_cast<PageViewWindow*>(shown)) {
            ++windows;
            [&] {
                QCOMPARE(window->windowTitle(), QString("Pages of chapter.pdf"));
                // Seven rows, the same count as setMaxPage(7) above.
                QCOMPARE(window->model()->rowCount(), 7);
                QCOMPARE(window->rangeField()->text(), windowOpenedWith);
            }();
            // setRangeText sets what the window ends with, and the returned code decides whether
            // the dialog takes it.
            window->setRangeText(chosenInWindow);
            return int(windowOk ? QDialog::Accepted : QDialog::Rejected);
        }
        auto* dialog = qobject_cast<CDlgMerge*>(shown);
        if (!dialog)
            return int(QDialog::Rejected);
        [&] {
            QVERIFY(dialog->ui.btnShowPages->isEnabled());
            QCOMPARE(dialog->ui.btnShowPages->text(), QString("Show pages…"));
            // The click runs the page window through the same hook before returning, so the
            // dialog's fields can be checked right after.
            QTest::mouseClick(dialog->ui.btnShowPages, Qt::LeftButton);
            checked = true;
            QCOMPARE(dialog->ui.radioBtnSpecified->isChecked(), specified);
            QCOMPARE(dialog->ui.editPages->isReadOnly(), !specified);
            QCOMPARE(dialog->ui.editPages->text(), field);
        }();
        // The dialog is still open: its OK confirms what the window chose.
        QTest::mouseClick(dialog->ui.btnOK, Qt::LeftButton);
        return dialog->result();
    };
    QTest::mouseClick(cell->pushButton, Qt::LeftButton);
    QVERIFY(checked);
    QCOMPARE(windows, 1);
    // On OK the row gets the field when Specified is chosen, otherwise "1-z".
    QCOMPARE(cell->lineEdit->text(), specified ? field : QString("1-z"));
    // No refusal appears: every range chosen in the window, e.g. "2-3,6", fits the 7 pages.
    QVERIFY(dialogs->messages.isEmpty());
}

void PageSelectionTest::showPagesIsOffWithoutAFile()
{
    CDlgMerge dialog;
    // The button is off until a page source is set. A default source keeps it off, and a path
    // alone, with no renderer, turns it on.
    QVERIFY(!dialog.ui.btnShowPages->isEnabled());
    PageViewSource source;
    dialog.setPageSource(source);
    QVERIFY(!dialog.ui.btnShowPages->isEnabled());
    source.path = QStringLiteral("/nowhere/chapter.pdf");
    dialog.setPageSource(source);
    QVERIFY(dialog.ui.btnShowPages->isEnabled());
}

// QTEST_MAIN creates the application object the widgets need and runs every test slot. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(PageSelectionTest)
#include "tst_page_selection.moc"
