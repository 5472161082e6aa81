/*
 * Turns key presses on the merge list into clicks of the row widgets and the page's buttons, and
 * gives the list's widget cells words for screen readers. MergeListKeys filters the list's key
 * presses. keyPressed picks an action by key and modifiers. openPages falls back to unlock, and
 * unlock acts only when isLocked finds the row locked among the flow's rows. describeRowForReaders
 * builds its words from rowStateWords and listedState, and writes them through the helpers at the
 * top only where they differ.
 */
#include "pages/merge_list_access.h"

#include "pages/merge_flow.h"
#include "pages/pdf_merge_page.h"
#include "pdf/merge_list_row.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Each change is told to accessibility tools; a list of many rows is shown often, so only
// changes are made.
void setItemRole(QTableWidgetItem* item, int role, const QString& value)
{
    if (item->data(role).toString() != value)
        item->setData(role, value);
}

void setNameOnce(QWidget* widget, const QString& name)
{
    if (widget->accessibleName() != name)
        widget->setAccessibleName(name);
}

void setDescriptionOnce(QWidget* widget, const QString& description)
{
    if (widget->accessibleDescription() != description)
        widget->setAccessibleDescription(description);
}

// The cells that show widgets hold an item without text of its own: the item carries the
// words a screen reader reads for the cell.
QTableWidgetItem* readerItem(QTableWidget* table, int row, int column)
{
    QTableWidgetItem* item = table->item(row, column);
    if (!item) {
        // A cell whose widget was set without an item gets an empty item here, owned by the table,
        // to carry the reader's words.
        item = new QTableWidgetItem;
        table->setItem(row, column, item);
    }
    return item;
}

QString withState(const QString& words, const QString& state)
{
    // An empty state adds nothing: row 0 reads "Item 1" when readable and "Item 1, locked" when
    // locked.
    return state.isEmpty() ? words : words + QStringLiteral(", ") + state;
}

} // namespace

MergeListKeys::MergeListKeys(PDFMergePage* page, const MergeFlow* flow, QObject* parent)
    : QObject(parent), m_page(page), m_flow(flow)
{
    QTableWidget* list = m_page->tabwidgetMerge;
    // Tab leaves the list instead of walking its cells.
    list->setTabKeyNavigation(false);
    // The filter sees key presses before the list does, so a key handled here never reaches the
    // list's own handling.
    list->installEventFilter(this);
}

bool MergeListKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_page->tabwidgetMerge && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A handled key is eaten. Any other key goes on to the list, which is how plain arrow keys
        // still move between rows.
        if (keyPressed(key->key(), key->modifiers()))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

bool MergeListKeys::keyPressed(int key, Qt::KeyboardModifiers modifiers)
{
    QTableWidget* list = m_page->tabwidgetMerge;
    const int row = list->currentRow();
    // The keypad's Enter carries the keypad modifier; masking it out lets it count as a plain
    // Enter.
    const Qt::KeyboardModifiers withoutKeypad = modifiers & ~Qt::KeypadModifier;
    if (withoutKeypad == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F2:
            // Even when nothing opens, the key is taken while a row is current. With no current
            // row, currentRow is -1 and the key passes on.
            return openPages(row) || row >= 0;
        case Qt::Key_Space:
            return unlock(row);
        case Qt::Key_Delete:
            // These keys go through the buttons' clicks, so a disabled button makes the key do
            // nothing, yet the key is still eaten.
            m_page->btnDel->click();
            return true;
        default:
            return false;
        }
    }
    if (withoutKeypad == Qt::AltModifier && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        (key == Qt::Key_Up ? m_page->btnUp : m_page->btnDown)->click();
        return true;
    }
    if (withoutKeypad == Qt::ControlModifier && key == Qt::Key_A) {
        list->selectAll();
        return true;
    }
    return false;
}

// A locked row's pages cannot be chosen before its password is typed, so its Enter asks
// for the password.
bool MergeListKeys::openPages(int row) const
{
    // A row without a control widget, or with its button disabled, falls through to unlock, which
    // acts only on a locked row.
    auto* control =
        qobject_cast<CellControl*>(m_page->tabwidgetMerge->cellWidget(row, RangeColumn));
    if (control && control->pushButton->isEnabled()) {
        control->pushButton->click();
        return true;
    }
    return unlock(row);
}

bool MergeListKeys::unlock(int row) const
{
    auto* rowIndex =
        qobject_cast<CellRowindex*>(m_page->tabwidgetMerge->cellWidget(row, IndexColumn));
    // The marker of a file locked with a password is the one that does something.
    if (!rowIndex || !isLocked(row))
        return false;
    rowIndex->btnLock->click();
    return true;
}

bool MergeListKeys::isLocked(int row) const
{
    // Bounds are checked before rows().at, so -1 for no current row, or a row past the flow's
    // count, reads as not locked.
    return row >= 0 && row < m_flow->rowCount() &&
           listedState(m_flow->rows().at(row)) == ListedState::Locked;
}

QString rowStateWords(const MergeListRow& row)
{
    switch (listedState(row)) {
    case ListedState::Locked:
        return QCoreApplication::translate("MergeList", "locked");
    case ListedState::Damaged:
        if (!row.damagedReason.isEmpty())
            return QCoreApplication::translate("MergeList", "damaged: %1").arg(row.damagedReason);
        return QCoreApplication::translate("MergeList", "damaged");
    case ListedState::LeftOut:
        return QCoreApplication::translate("MergeList", "left out: %1").arg(row.leftOutReason);
    // Readable rows and rows without pages fall out of the switch and get no state words.
    case ListedState::Readable:
    case ListedState::NoPages:
        break;
    }
    return QString();
}

void describeRowForReaders(QTableWidget* table, int row, const MergeListRow& listed)
{
    const QString state = rowStateWords(listed);
    const QString fileName = QFileInfo(listed.path).fileName();
    const bool locked = listedState(listed) == ListedState::Locked;

    QTableWidgetItem* number = readerItem(table, row, IndexColumn);
    setItemRole(number, Qt::AccessibleTextRole,
                withState(QCoreApplication::translate("MergeList", "Item %1").arg(row + 1), state));
    setItemRole(number, Qt::AccessibleDescriptionRole,
                locked
                    ? QCoreApplication::translate("MergeList", "Press Space to type the password")
                    : QString());

    QTableWidgetItem* range = readerItem(table, row, RangeColumn);
    setItemRole(
        range, Qt::AccessibleTextRole,
        withState(QCoreApplication::translate("MergeList", "Pages: %1").arg(listed.rangeText),
                  state));
    // Locked and damaged rows get no hint to press Enter; a locked row gets the Space hint on its
    // number cell instead.
    setItemRole(range, Qt::AccessibleDescriptionRole,
                locked || listedState(listed) == ListedState::Damaged
                    ? QString()
                    : QCoreApplication::translate("MergeList", "Press Enter to choose the pages"));

    // The lock and page buttons are named after the file name only, without its folder.
    if (auto* rowIndex = qobject_cast<CellRowindex*>(table->cellWidget(row, IndexColumn)))
        setDescriptionOnce(rowIndex->btnLock,
                           QCoreApplication::translate("MergeList", "Lock of %1").arg(fileName));
    if (auto* control = qobject_cast<CellControl*>(table->cellWidget(row, RangeColumn)))
        setNameOnce(control->pushButton,
                    QCoreApplication::translate("MergeList", "Choose pages of %1").arg(fileName));
}
