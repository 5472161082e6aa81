#include "app/window_keys.h"

#include "app/focus_ring.h"
#include "app/main_window.h"
#include "pages/merge_flow.h"
#include "pages/merge_list_access.h"
#include "pages/pdf_merge_page.h"
#include "pages/pdf_split_page.h"

#include <QProgressDialog>
#include <QShortcut>
#include <algorithm>

namespace {

// The page's widgets in the order given, then any other widget of the page that takes
// the focus, in the order it was made: a control added to a page later still gets a stop.
QList<QWidget*> pageOrder(QWidget* page, const QList<QWidget*>& listed)
{
    QList<QWidget*> order = listed;
    const auto isPartOfListed = [&listed](const QWidget* child) {
        return std::any_of(listed.begin(), listed.end(), [child](const QWidget* w) {
            return w == child || w->isAncestorOf(child);
        });
    };
    for (QWidget* child : page->findChildren<QWidget*>()) {
        if (child->focusPolicy() & Qt::TabFocus && !child->focusProxy() &&
            child->window() == page->window() && !isPartOfListed(child))
            order.append(child);
    }
    return order;
}

// "Merge (Ctrl+Return)": what the button does, and its key.
void tellKey(QWidget* widget, const QString& what, const QKeySequence& keys)
{
    const QString tip =
        QStringLiteral("%1 (%2)").arg(what, keys.toString(QKeySequence::NativeText));
    widget->setToolTip(tip);
    if (widget->accessibleDescription().isEmpty())
        widget->setAccessibleDescription(tip);
}

} // namespace

WindowKeys::WindowKeys(MainWindow* window) : QObject(window), m_window(window)
{
    applyTabOrder();
    addShortcuts();
    nameForReaders();
    new MergeListKeys(m_window->ui_merge_page, m_window->mergeFlow(), this);
    // The window gets its ring when it is first shown, as every window does. Asked for here
    // as well as at the program's start, so that whatever builds the window (a test, the
    // picture renderer) has the rings too; asking again changes nothing.
    FocusRing::giveEveryWindowOne();
}

FocusRing* WindowKeys::focusRing() const
{
    return FocusRing::of(m_window);
}

QList<QWidget*> WindowKeys::tabOrder(const MainWindow& window)
{
    const PDFMergePage& merge = *window.ui_merge_page;
    const PDFSplitPage& split = *window.ui_split_page;
    QList<QWidget*> order{window.btnPDFMerger, window.btnPDFSplitter};
    // Cell widgets of the list take no focus: the whole list is one stop.
    order += pageOrder(window.merge_page, {merge.tabwidgetMerge, merge.btnAdd, merge.btnDel,
                                           merge.btnUp, merge.btnDown});
    // Show pages stands at the right end of the bookmarks row, after the level.
    order += pageOrder(window.split_page,
                       {split.leditPdfPath, split.btnPdfPathScan, split.radioButton, split.spinBox,
                        split.radioButton_2, split.leditPages, split.radioBtnBookmarks,
                        split.spinBoxLevel, split.btnShowPages, split.btnCancelSplit});
    order += QList<QWidget*>{window.edtPath,  window.btnScan,  window.btnOpen, window.btnMerge,
                             window.btnSplit, window.btnAbout, window.btnMin,  window.btnClose};
    return order;
}

void WindowKeys::applyTabOrder()
{
    const QList<QWidget*> order = tabOrder(*m_window);
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

void WindowKeys::addShortcut(const QKeySequence& keys, const std::function<void()>& action)
{
    auto* shortcut = new QShortcut(keys, m_window);
    connect(shortcut, &QShortcut::activated, this, action);
}

// Each key clicks the button it stands for: the same path as the click, and nothing while
// the button is disabled.
void WindowKeys::addShortcuts()
{
    MainWindow* w = m_window;
    PDFMergePage* merge = w->ui_merge_page;
    PDFSplitPage* split = w->ui_split_page;
    const QKeySequence open(Qt::CTRL + Qt::Key_O);
    const QKeySequence start(Qt::CTRL + Qt::Key_Return);
    addShortcut(open, [w, merge, split] {
        (w->mergerPageShown() ? merge->btnAdd : split->btnPdfPathScan)->click();
    });
    const auto startJob = [w] { (w->mergerPageShown() ? w->btnMerge : w->btnSplit)->click(); };
    addShortcut(start, startJob);
    addShortcut(QKeySequence(Qt::CTRL + Qt::Key_Enter), startJob);
    addShortcut(QKeySequence(Qt::CTRL + Qt::Key_1), [this] { showPageByKey(true); });
    addShortcut(QKeySequence(Qt::CTRL + Qt::Key_2), [this] { showPageByKey(false); });
    addShortcut(QKeySequence(Qt::CTRL + Qt::Key_PageUp), [this] { showPageByKey(true); });
    addShortcut(QKeySequence(Qt::CTRL + Qt::Key_PageDown), [this] { showPageByKey(false); });
    addShortcut(QKeySequence(Qt::Key_F1), [w] { w->btnAbout->click(); });
    // Through close(), so whatever the window asks before it closes is asked.
    addShortcut(QKeySequence(Qt::CTRL + Qt::Key_Q), [w] { w->close(); });

    tellKey(merge->btnAdd, tr("Add PDF files"), open);
    tellKey(split->btnPdfPathScan, tr("Choose the source PDF file"), open);
    tellKey(w->btnMerge, tr("Merge"), start);
    tellKey(w->btnSplit, tr("Split"), start);
    tellKey(w->btnPDFMerger, tr("PDF Merger"), QKeySequence(Qt::CTRL + Qt::Key_1));
    tellKey(w->btnPDFSplitter, tr("PDF Splitter"), QKeySequence(Qt::CTRL + Qt::Key_2));
    tellKey(w->btnAbout, tr("About"), QKeySequence(Qt::Key_F1));
    tellKey(w->btnClose, tr("Close"), QKeySequence(Qt::CTRL + Qt::Key_Q));
    tellKey(merge->btnDel, tr("Delete the selected files"), QKeySequence(Qt::Key_Delete));
    tellKey(merge->btnUp, tr("Move the file up"), QKeySequence(Qt::ALT + Qt::Key_Up));
    tellKey(merge->btnDown, tr("Move the file down"), QKeySequence(Qt::ALT + Qt::Key_Down));
    merge->tabwidgetMerge->setAccessibleDescription(
        tr("Enter or F2: choose the pages of the file. Space: type the password of a locked "
           "file. Delete: remove the selected files. Alt+Up, Alt+Down: move the file."));
}

// The tab of the page is clicked, as with the pointer. Focus that was on the page now
// hidden goes to the tab of the page now shown, the same place whichever control had it.
void WindowKeys::showPageByKey(bool mergerPage)
{
    QWidget* const hiddenPage = mergerPage ? m_window->split_page : m_window->merge_page;
    QPushButton* const tab = mergerPage ? m_window->btnPDFMerger : m_window->btnPDFSplitter;
    const QWidget* before = m_window->focusWidget();
    const bool focusOnHiddenPage = before && hiddenPage->isAncestorOf(before);
    tab->click();
    if (focusOnHiddenPage)
        tab->setFocus(Qt::ShortcutFocusReason);
}

void WindowKeys::nameForReaders()
{
    m_window->ui_split_page->progressBar->setAccessibleName(tr("Split progress"));
    m_window->ui_split_page->btnPdfPathScan->setAccessibleName(tr("Open the source PDF file"));
    connect(m_window->mergeFlow(), &MergeFlow::mergeProgressShown, this,
            [](QProgressDialog* dialog) { dialog->setAccessibleName(tr("Merge progress")); });
}
