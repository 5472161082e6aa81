// The keyboard focus in the program's dialogs: each one, opened as the program opens it
// (modal, the message boxes through the real dialog seam), shows the focus ring around the
// control the Tab key moved to, the ring follows every further Tab, and it hides at a mouse
// press as in the main window. Tab reaches every control, and each has a name for screen
// readers. The rings come from the application, as at the program's start: a dialog that
// makes none has one all the same.
#include "app/dialogs.h"
#include "app/focus_ring.h"
#include "pages/bookmark_split_preview.h"
#include "pages/dlgMerge.h"
#include "pages/dlgPassword.h"
#include "pages/page_view_window.h"
#include "pdf/bookmark_split.h"

#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplashScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

using Opener = std::function<void(QWidget* parent)>;
// Done to the shown dialog before its keys are tried (a box's details shown, say).
using Preparation = std::function<void(QDialog* dialog)>;

// Draws no page: the tiles stay grey, which is all the focus needs.
class BlankRenderer : public PageRenderer
{
public:
    bool render(const PageRenderRequest&, const Cancelled&, const ImageReady&, QString*) override
    {
        return true;
    }
};

template <typename DialogType>
Opener execDialog(const std::function<std::unique_ptr<DialogType>(QWidget*)>& make)
{
    return [make](QWidget* parent) { make(parent)->exec(); };
}

std::unique_ptr<CDlgMerge> pageSelection(QWidget* parent)
{
    auto dialog = std::make_unique<CDlgMerge>(parent);
    dialog->setMaxPage(12);
    dialog->setFileName(QStringLiteral("report.pdf"));
    PageViewSource source;
    source.path = QStringLiteral("/nowhere/report.pdf");
    dialog->setPageSource(source);
    return dialog;
}

std::unique_ptr<CDlgPassword> passwordDialog(QWidget* parent)
{
    auto dialog = std::make_unique<CDlgPassword>(parent);
    dialog->setFilePath(QStringLiteral("/nowhere/secret.pdf"));
    return dialog;
}

std::unique_ptr<BookmarkSplitPreview> bookmarkPreview(QWidget* parent)
{
    BookmarkSplitJob job;
    job.sourcePath = QStringLiteral("/nowhere/book.pdf");
    BookmarkPart first;
    first.title = QStringLiteral("Introduction");
    first.firstPage = 1;
    first.lastPage = 3;
    BookmarkPart second;
    second.title = QStringLiteral("Methods");
    second.firstPage = 4;
    second.lastPage = 9;
    job.parts = {first, second};
    job.outputPaths = QStringList{QStringLiteral("/nowhere/out/1 Introduction.pdf"),
                                  QStringLiteral("/nowhere/out/2 Methods.pdf")};
    return std::make_unique<BookmarkSplitPreview>(job, 1, parent);
}

// A dialog as a new one of the program's would be written, making no ring of its own.
std::unique_ptr<QDialog> plainDialog(QWidget* parent)
{
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setWindowTitle(QStringLiteral("Rename"));
    auto* layout = new QVBoxLayout(dialog.get());
    auto* name = new QLineEdit(QStringLiteral("report.pdf"));
    name->setAccessibleName(QStringLiteral("New name"));
    layout->addWidget(name);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    return dialog;
}

std::unique_ptr<PageViewWindow> pageWindow(QWidget* parent)
{
    PageViewSource source;
    source.path = QStringLiteral("/nowhere/report.pdf");
    source.pageCount = 6;
    source.renderer = std::make_shared<BlankRenderer>();
    auto window = std::make_unique<PageViewWindow>(source, parent);
    window->resize(600, 420);
    return window;
}

// Shows the details of a message box, as its "Show Details..." button does.
void showDetails(QDialog* dialog)
{
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (box && box->buttonRole(button) == QMessageBox::ActionRole &&
            button->text().startsWith(QLatin1String("Show Details")))
            button->click();
    }
}

// Controls of the dialog that the Tab key is to reach: those shown, on, and taking the
// focus by Tab (a field inside a spin box goes with the spin box).
QList<QWidget*> tabControls(QDialog* dialog)
{
    QList<QWidget*> controls;
    for (QWidget* widget : dialog->findChildren<QWidget*>()) {
        if (widget->isVisibleTo(dialog) && widget->isEnabled() &&
            widget->focusPolicy() & Qt::TabFocus && !widget->focusProxy())
            controls << widget;
    }
    return controls;
}

QString describe(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("(nothing)");
    const QString name = widget->objectName();
    return QStringLiteral("%1 \"%2\"")
        .arg(QLatin1String(widget->metaObject()->className()),
             name.isEmpty() ? widget->property("text").toString() : name);
}

} // namespace

Q_DECLARE_METATYPE(Opener)
Q_DECLARE_METATYPE(std::function<QWidget*(QWidget*)>)
Q_DECLARE_METATYPE(Preparation)

class DialogFocusTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void ringFollowsTheTabKey_data();
    void ringFollowsTheTabKey();
    void dialogOpenedByKeyShowsTheRingAtOnce_data();
    void dialogOpenedByKeyShowsTheRingAtOnce();
    void qtFileDialogGetsARing();
    void ringsGoToWindowsAndDialogsOnly_data();
    void ringsGoToWindowsAndDialogsOnly();

private:
    // What the keys found wrong in the shown dialog; empty when all was well.
    QStringList tryKeys(QDialog* dialog);
    QStringList tabWalk(QDialog* dialog, QList<QWidget*>* stops);
    // Opens a dialog and runs look on it once it is up and active; false when it never was.
    static bool whileShown(const Opener& open, QWidget* parent,
                           const std::function<void(QDialog*)>& look);

    std::unique_ptr<QWidget> m_parent;
};

void DialogFocusTest::initTestCase()
{
    // The real boxes, not a test's stand-ins.
    Dialogs::install(nullptr);
    // As the program does at its start.
    FocusRing::giveEveryWindowOne();
    m_parent = std::make_unique<QWidget>();
    m_parent->resize(640, 480);
    m_parent->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_parent.get()));
}

void DialogFocusTest::cleanupTestCase()
{
    m_parent.reset();
}

void DialogFocusTest::ringFollowsTheTabKey_data()
{
    QTest::addColumn<Opener>("open");
    QTest::addColumn<Preparation>("prepare");
    const Preparation nothing = [](QDialog*) {};
    const auto seam = [](const std::function<void(Dialogs&, QWidget*)>& call) -> Opener {
        return [call](QWidget* parent) {
            Dialogs real;
            call(real, parent);
        };
    };
    const QString title = QStringLiteral("Information");
    const QString text = QStringLiteral("Merged 3 files into /nowhere/out/merged.pdf.");
    const QString details = QStringLiteral("report.pdf: 2 pages\nsheet.pdf: 4 pages");

    QTest::newRow("page selection") << execDialog<CDlgMerge>(pageSelection) << nothing;
    QTest::newRow("page selection, typed range") << execDialog<CDlgMerge>([](QWidget* parent) {
        auto dialog = pageSelection(parent);
        dialog->setEditPage(QStringLiteral("2-4"));
        return dialog;
    }) << nothing;
    QTest::newRow("password") << execDialog<CDlgPassword>(passwordDialog) << nothing;
    QTest::newRow("bookmark split preview")
        << execDialog<BookmarkSplitPreview>(bookmarkPreview) << nothing;
    QTest::newRow("page window") << execDialog<PageViewWindow>(pageWindow) << nothing;
    QTest::newRow("a dialog that makes no ring") << execDialog<QDialog>(plainDialog) << nothing;
    QTest::newRow("information") << seam([=](Dialogs& d, QWidget* p) {
        d.information(p, title, text);
    }) << nothing;
    QTest::newRow("information with details shown") << seam([=](Dialogs& d, QWidget* p) {
        d.informationWithActions(p, title, text, details, {});
    }) << Preparation(showDetails);
    QTest::newRow("information with actions") << seam([=](Dialogs& d, QWidget* p) {
        d.informationWithActions(p, title, text, details,
                                 {QStringLiteral("Open"), QStringLiteral("Show in folder")});
    }) << nothing;
    QTest::newRow("warning") << seam([=](Dialogs& d, QWidget* p) {
        d.warning(p, QStringLiteral("Warning"), text);
    }) << nothing;
    QTest::newRow("warning with details and actions shown") << seam([=](Dialogs& d, QWidget* p) {
        d.warningWithDetails(p, QStringLiteral("Warning"), text, details,
                             {QStringLiteral("Retry")});
    }) << Preparation(showDetails);
    QTest::newRow("about") << seam([=](Dialogs& d, QWidget* p) {
        d.about(p, QStringLiteral("About"), text);
    }) << nothing;
    QTest::newRow("question") << seam([=](Dialogs& d, QWidget* p) {
        d.question(
            p, QStringLiteral("Quirevane"), text,
            {QStringLiteral("Create"), QStringLiteral("Choose another"), QStringLiteral("Cancel")});
    }) << nothing;
    QTest::newRow("stop the job and close") << seam([](Dialogs& d, QWidget* p) {
        d.stopJobAndClose(p, QStringLiteral("A merge is running. Stop it and close?"));
    }) << nothing;
}

// Tab is pressed until the focus comes back to where the first press put it; at every stop
// the ring must be around the focused control.
QStringList DialogFocusTest::tabWalk(QDialog* dialog, QList<QWidget*>* stops)
{
    QStringList faults;
    auto* ring = dialog->findChild<FocusRing*>();
    for (int step = 0; step < 30; ++step) {
        QWidget* before = dialog->focusWidget();
        QTest::keyClick(before ? before : dialog, Qt::Key_Tab);
        QWidget* focused = dialog->focusWidget();
        if (!stops->isEmpty() && focused == stops->first())
            return faults;
        if (stops->contains(focused)) {
            faults << QStringLiteral("Tab came back to %1 before reaching %2 again")
                          .arg(describe(focused), describe(stops->first()));
            return faults;
        }
        stops->append(focused);
        if (!focused || ring->target() != focused) {
            faults << QStringLiteral("after Tab to %1 the ring is around %2")
                          .arg(describe(focused), describe(ring->target()));
            continue;
        }
        const QRect around(focused->mapTo(dialog, QPoint(0, 0)), focused->size());
        if (!ring->geometry().contains(around) || ring->geometry() == around)
            faults << QStringLiteral("the ring %1 does not surround %2 at %3")
                          .arg(QVariant(ring->geometry()).toString(), describe(focused),
                               QVariant(around).toString());
    }
    faults << QStringLiteral("Tab never came back to %1").arg(describe(stops->value(0)));
    return faults;
}

QStringList DialogFocusTest::tryKeys(QDialog* dialog)
{
    QStringList faults;
    auto* ring = dialog->findChild<FocusRing*>();
    if (!ring)
        return {QStringLiteral("the dialog has no focus ring")};
    // Opened, the dialog shows no ring until a key is used.
    if (ring->isVisible())
        faults << QStringLiteral("the ring shows before any key was pressed");

    QList<QWidget*> stops;
    faults += tabWalk(dialog, &stops);
    for (QWidget* control : tabControls(dialog)) {
        if (!stops.contains(control))
            faults << QStringLiteral("Tab never reaches %1").arg(describe(control));
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(control);
        if (!access || access->text(QAccessible::Name).trimmed().isEmpty())
            faults << QStringLiteral("%1 has no name for screen readers").arg(describe(control));
    }

    // A mouse press hides the ring; the next Tab brings it back.
    QTest::mousePress(dialog, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(dialog, Qt::LeftButton, {}, QPoint(2, 2));
    if (ring->isVisible())
        faults << QStringLiteral("the ring still shows after a mouse press");
    QWidget* focused = dialog->focusWidget();
    QTest::keyClick(focused ? focused : dialog, Qt::Key_Tab);
    if (!ring->isVisible() || ring->target() != dialog->focusWidget())
        faults << QStringLiteral("Tab after the mouse press does not bring the ring back");
    return faults;
}

bool DialogFocusTest::whileShown(const Opener& open, QWidget* parent,
                                 const std::function<void(QDialog*)>& look)
{
    bool looked = false;
    // The dialog runs its own event loop: it is looked at from a timer once it is up.
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isActiveWindow())
            return;
        poll.stop();
        QApplication::processEvents();
        look(dialog);
        looked = true;
        dialog->reject();
    });
    poll.start();
    open(parent);
    poll.stop();
    return looked;
}

void DialogFocusTest::ringFollowsTheTabKey()
{
    QFETCH(Opener, open);
    QFETCH(Preparation, prepare);
    QStringList faults;
    const bool shown = whileShown(open, m_parent.get(), [&](QDialog* dialog) {
        prepare(dialog);
        QApplication::processEvents();
        faults = tryKeys(dialog);
    });
    QVERIFY2(shown, "the dialog was not shown");
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

// A dialog opened from a window whose ring shows (its last input a key) shows its own ring
// around its first control before any key is pressed in it; opened after a click, it does
// not. The page-selection dialog opens the page window the same way.
void DialogFocusTest::dialogOpenedByKeyShowsTheRingAtOnce_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("opened by a key") << true;
    QTest::newRow("opened after a click") << false;
}

void DialogFocusTest::dialogOpenedByKeyShowsTheRingAtOnce()
{
    QFETCH(bool, byKey);
    QWidget opener;
    auto* button = new QPushButton(QStringLiteral("Choose pages"), &opener);
    auto* openerRing = new FocusRing(&opener);
    opener.show();
    QApplication::setActiveWindow(&opener);
    QVERIFY(QTest::qWaitForWindowActive(&opener));
    button->setFocus();
    if (byKey)
        QTest::keyClick(button, Qt::Key_Shift);
    else
        QTest::mouseClick(&opener, Qt::LeftButton, {}, QPoint(1, 1));
    QCOMPARE(openerRing->keyboardInUse(), byKey);

    QWidget* ringTarget = nullptr;
    QWidget* focused = nullptr;
    QWidget* innerRingTarget = nullptr;
    QWidget* innerFocused = nullptr;
    const bool shown =
        whileShown(execDialog<CDlgMerge>(pageSelection), &opener, [&](QDialog* dialog) {
            ringTarget = dialog->findChild<FocusRing*>()->target();
            focused = dialog->focusWidget();
            // The dialog's own window, opened from it.
            PageViewWindow pages(PageViewSource{}, dialog);
            whileShown([&](QWidget*) { pages.exec(); }, dialog,
                       [&](QDialog* inner) {
                           innerRingTarget = inner->findChild<FocusRing*>()->target();
                           innerFocused = inner->focusWidget();
                       });
        });
    QVERIFY(shown);
    QVERIFY(focused);
    QCOMPARE(ringTarget, byKey ? focused : nullptr);
    QVERIFY(innerFocused);
    QCOMPARE(innerRingTarget, byKey ? innerFocused : nullptr);
}

// Qt's own file dialog (the seam's, where the desktop offers none of its own) gets a ring
// too: it follows the Tab key and hides at a mouse press. Qt's dialog names its controls
// itself; the program does not check those names.
void DialogFocusTest::qtFileDialogGetsARing()
{
    QStringList faults;
    const bool shown = whileShown(
        [](QWidget* parent) {
            Dialogs::current().getOpenFileNames(parent, QStringLiteral("Add"), QDir::tempPath(),
                                                QStringLiteral("PDF files (*.pdf)"));
        },
        m_parent.get(),
        [&](QDialog* dialog) {
            QVERIFY(qobject_cast<QFileDialog*>(dialog));
            auto* ring = FocusRing::of(dialog);
            if (!ring) {
                faults << QStringLiteral("the dialog has no focus ring");
                return;
            }
            QList<QWidget*> stops;
            faults += tabWalk(dialog, &stops);
            QTest::mousePress(dialog, Qt::LeftButton, {}, QPoint(2, 2));
            QTest::mouseRelease(dialog, Qt::LeftButton, {}, QPoint(2, 2));
            if (ring->isVisible())
                faults << QStringLiteral("the ring still shows after a mouse press");
        });
    QVERIFY2(shown, "the file dialog was not shown");
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

// Windows and dialogs get a ring once shown; menus, tips and splash screens, which the
// keyboard does not work in the same way, get none.
void DialogFocusTest::ringsGoToWindowsAndDialogsOnly_data()
{
    using Maker = std::function<QWidget*(QWidget * parent)>;
    QTest::addColumn<Maker>("make");
    QTest::addColumn<bool>("ringed");
    QTest::newRow("a window") << Maker([](QWidget*) { return new QWidget; }) << true;
    QTest::newRow("a dialog") << Maker([](QWidget* parent) { return new QDialog(parent); }) << true;
    QTest::newRow("a menu") << Maker([](QWidget* parent) {
        auto* menu = new QMenu(parent);
        menu->addAction(QStringLiteral("Open"));
        return menu;
    }) << false;
    QTest::newRow("a tip") << Maker([](QWidget* parent) {
        return new QWidget(parent, Qt::ToolTip);
    }) << false;
    QTest::newRow("a splash screen") << Maker([](QWidget*) { return new QSplashScreen; }) << false;
}

void DialogFocusTest::ringsGoToWindowsAndDialogsOnly()
{
    using Maker = std::function<QWidget*(QWidget * parent)>;
    QFETCH(Maker, make);
    QFETCH(bool, ringed);
    std::unique_ptr<QWidget> window(make(m_parent.get()));
    QVERIFY(!FocusRing::of(window.get()));
    window->show();
    QCOMPARE(FocusRing::of(window.get()) != nullptr, ringed);
    // Shown again, it keeps its one ring.
    window->hide();
    window->show();
    QCOMPARE(window->findChildren<FocusRing*>().size(), ringed ? 1 : 0);
}

QTEST_MAIN(DialogFocusTest)
#include "tst_dialog_focus.moc"
