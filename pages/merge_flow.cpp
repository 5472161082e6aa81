// The merge flow's list: the table set-up, how a row is shown, Delete, Up and Down, and
// the rows' states (locked, unlocked, left out, taken back).
#include "pages/merge_flow.h"

#include "app/skins.h"
#include "pages/merge_list_access.h"
#include "pages/merge_row_preview.h"
#include "pages/password_prompt.h"
#include "pages/pdf_merge_page.h"
#include "pdf/file_check_batch.h"
#include "pdf/file_names.h"
#include "pdf/pdf_tool.h"

#include <QAbstractItemView>
#include <QBrush>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

namespace {

QTableWidgetItem* centredItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignVCenter | Qt::AlignCenter);
    return item;
}

CellRowindex* rowIndexCell(const QTableWidget* table, int row)
{
    return qobject_cast<CellRowindex*>(table->cellWidget(row, IndexColumn));
}

CellControl* rangeCell(const QTableWidget* table, int row)
{
    return qobject_cast<CellControl*>(table->cellWidget(row, RangeColumn));
}

// Makes row the only selected row and the current one.
void selectOnly(QTableWidget* table, int row, int column)
{
    if (row < 0 || row >= table->rowCount())
        return;
    table->selectionModel()->setCurrentIndex(table->model()->index(row, column),
                                             QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
}

// Cell widgets are laid out anew when the table is shown again. Hiding the list takes the
// keyboard focus from it; a keyboard user who moved or deleted rows keeps working in it.
void relayOut(QTableWidget* table)
{
    const bool focused = table->hasFocus();
    table->hide();
    table->show();
    if (focused)
        table->setFocus(Qt::OtherFocusReason);
}

// Clearing a role that was never set leaves the item as a new one is: no foreground of
// its own (the black of every readable row) and no tip. An item in the table tells the
// view of every change, so only changes are made.
void setItemRole(QTableWidgetItem* item, int role, const QVariant& value)
{
    if (item->data(role) != value)
        item->setData(role, value);
}

CellRowindex::LockMarker lockMarkerOf(ListedState state)
{
    switch (state) {
    case ListedState::Locked:
        return CellRowindex::LockMarker::Password;
    case ListedState::Damaged:
        return CellRowindex::LockMarker::Damaged;
    case ListedState::Readable:
    case ListedState::LeftOut:
    case ListedState::NoPages:
        break;
    }
    return CellRowindex::LockMarker::None;
}

} // namespace

MergeFlow::MergeFlow(const MergeFlowContext& context, QObject* parent)
    : QObject(parent), m_context(context), m_tool(*context.tool)
{
    m_rowAppender = new QTimer(this);
    m_rowAppender->setSingleShot(true);
    connect(m_rowAppender, &QTimer::timeout, this, &MergeFlow::appendCheckedSlice);
    setUpTable();
}

MergeFlow::~MergeFlow()
{
    // File checks still running are stopped and waited for before anything they report
    // to goes; their answers then reach nobody.
    delete m_fileChecks;
    m_fileChecks = nullptr;
}

QTableWidget* MergeFlow::table() const
{
    return m_context.page->tabwidgetMerge;
}

void MergeFlow::setUpTable()
{
    QTableWidget* list = table();
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->verticalHeader()->hide();
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->horizontalHeader()->setHighlightSections(false);
    list->setItemDelegate(new NoFocusDelegate(list));
    m_preview = new MergeRowPreview(
        list, [this](int row) { return previewSource(row); }, this);
    const int widths[] = {50, 320, 65, 90};
    for (int column = 0; column < 4; ++column)
        list->setColumnWidth(column, widths[column]);
    // Two deep paths that differ only near their end stay apart: the middle is left out.
    list->setTextElideMode(Qt::ElideMiddle);
    new EmptyListHint(list);
    PDFMergePage* page = m_context.page;
    new ButtonCaption(page->label, page->btnAdd);
    new ButtonCaption(page->label_2, page->btnDel);
    new ButtonCaption(page->label_3, page->btnUp);
    new ButtonCaption(page->label_4, page->btnDown);
    // Delete, Up and Down follow the selection and the place of the current row.
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MergeFlow::updateListButtons);
    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &MergeFlow::updateListButtons);
    connect(list->model(), &QAbstractItemModel::rowsInserted, this, &MergeFlow::updateListButtons);
    connect(list->model(), &QAbstractItemModel::rowsRemoved, this, &MergeFlow::updateListButtons);
    updateListButtons();
}

QStringList MergeFlow::listedPaths() const
{
    QStringList paths;
    for (const MergeListRow& row : m_rows)
        paths << row.path;
    return paths;
}

// A row that is not merged as it stands is red: protected, or left out after a failure.
// A row without pages is shown as readable; a merge names it when it leaves it out.
void MergeFlow::showRow(int row)
{
    const MergeListRow& listed = m_rows.at(row);
    const ListedState state = listedState(listed);
    const bool unreadable = state == ListedState::Locked || state == ListedState::Damaged;
    const bool red = unreadable || !listed.leftOutReason.isEmpty();
    const QString leftOutTip =
        listed.leftOutReason.isEmpty() ? QString() : leftOutRowTip(listed.leftOutReason);
    // A damaged file's text cells say why it cannot be read.
    const QString tip =
        state == ListedState::Damaged ? damagedFileTip(listed.unreadableReason) : leftOutTip;
    const QVariant redText = QVariant::fromValue(QBrush(QColor(QStringLiteral("red"))));
    QTableWidget* list = table();
    const QString texts[] = {listed.path, listed.sizeText, shownPageCount(listed)};
    const int columns[] = {PathColumn, SizeColumn, PagesColumn};
    // The name's cell shows the whole path in its tip (the column elides the middle of a
    // long one), over the reason when the row has one.
    const QString path = QDir::toNativeSeparators(listed.path);
    const QString tips[] = {tip.isEmpty() ? path : path + QLatin1Char('\n') + tip, tip, tip};
    for (int i = 0; i < 3; ++i) {
        QTableWidgetItem* item = list->item(row, columns[i]);
        if (!item)
            continue;
        setItemRole(item, Qt::DisplayRole, texts[i]);
        setItemRole(item, Qt::ForegroundRole, red ? redText : QVariant());
        setItemRole(item, Qt::ToolTipRole, tips[i].isEmpty() ? QVariant() : QVariant(tips[i]));
    }
    if (CellControl* control = rangeCell(list, row)) {
        control->setMaxPage(pageBound(listed));
        control->setFileName(QFileInfo(listed.path).fileName());
        control->showRange(listed.rangeText, unreadable, leftOutTip);
    }
    if (CellRowindex* rowIndex = rowIndexCell(list, row))
        rowIndex->showLock(lockMarkerOf(state), listed.unreadableReason);
    showRowNumber(row);
}

void MergeFlow::showRowNumber(int row)
{
    if (CellRowindex* rowIndex = rowIndexCell(table(), row))
        rowIndex->labRow->setText(QString::number(row + 1));
    // The number is in the words a screen reader reads for the row.
    if (row < m_rows.size())
        describeRowForReaders(table(), row, m_rows.at(row));
}

int MergeFlow::rowOfCell(const QWidget* cell, int column) const
{
    for (int row = 0; row < table()->rowCount(); ++row)
        if (table()->cellWidget(row, column) == cell)
            return row;
    return -1;
}

PageViewSource MergeFlow::pageViewSource(int row) const
{
    PageViewSource source;
    if (row < 0 || row >= m_rows.size())
        return source;
    const MergeListRow& listed = m_rows.at(row);
    source.path = listed.path;
    source.pageCount = pageBound(listed);
    source.tool = PdfTool(m_context.tool->toolPath());
    const QString password = m_context.tool->passwords().find(listed.path);
    if (!password.isEmpty())
        source.tool.passwords().set(listed.path, password);
    return source;
}

PageViewSource MergeFlow::previewSource(int row) const
{
    // A row left out, locked or damaged keeps the tip that says so.
    if (row < 0 || row >= m_rows.size() || listedState(m_rows.at(row)) != ListedState::Readable)
        return PageViewSource();
    return pageViewSource(row);
}

void MergeFlow::fillRow(int n)
{
    QTableWidget* list = table();
    auto* control = new CellControl(list);
    auto* rowIndex = new CellRowindex(list);
    // The marker of every row is connected: a row may become locked at a later merge.
    connect(rowIndex->btnLock, &QPushButton::clicked, this,
            [this, rowIndex] { unlockRowOf(rowIndex); });
    connect(control, &CellControl::pagesChosen, this,
            [this, control](const QString& pages) { pagesChosen(control, pages); });
    control->pageSource = [this, control] {
        return pageViewSource(rowOfCell(control, RangeColumn));
    };
    list->setCellWidget(n, RangeColumn, control);
    list->setCellWidget(n, IndexColumn, rowIndex);
    // The items get their texts before they join the table; showRow adds the rest.
    const MergeListRow& listed = m_rows.at(n);
    list->setItem(n, PathColumn, new QTableWidgetItem(listed.path));
    list->setItem(n, SizeColumn, centredItem(listed.sizeText));
    list->setItem(n, PagesColumn, centredItem(shownPageCount(listed)));
    showRow(n);
}

void MergeFlow::setRowRange(int row, const QString& rangeText)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].rangeText = rangeText;
    // Choosing the pages again takes a left-out row back into merges.
    m_rows[row].leftOutReason.clear();
    showRow(row);
}

void MergeFlow::pagesChosen(CellControl* control, const QString& pages)
{
    if (m_rowButtonsResting)
        return;
    setRowRange(rowOfCell(control, RangeColumn), pages);
}

namespace {

void setEnabledWithSkinOnce(QPushButton* button, const skin::ButtonImages& images, bool enabled)
{
    // The selection changes at every arrow key; the skin is set again only on a change.
    const QString skin = enabled ? skin::threeState(images) : skin::disabled(images);
    if (button->isEnabled() != enabled || button->styleSheet() != skin)
        skin::setEnabledWithSkin(button, images, enabled);
}

} // namespace

void MergeFlow::updateListButtons()
{
    PDFMergePage* page = m_context.page;
    QTableWidget* list = table();
    // Add is locked with the other working controls while a job or the checks of an Add
    // hold them; these three stay locked with it.
    const bool idle = page->btnAdd->isEnabled();
    const bool selected = idle && list->selectionModel()->hasSelection();
    // Up and Down move the current row.
    const int current = list->currentRow();
    setEnabledWithSkinOnce(page->btnDel, skin::del, selected);
    setEnabledWithSkinOnce(page->btnUp, skin::up, selected && current > 0);
    setEnabledWithSkinOnce(page->btnDown, skin::down,
                           selected && current >= 0 && current < list->rowCount() - 1);
}

void MergeFlow::deleteSelectedRows()
{
    QTableWidget* list = table();
    QSet<int> selected;
    for (const QModelIndex& index : list->selectionModel()->selectedIndexes())
        selected.insert(index.row());
    if (selected.isEmpty())
        return;
    QList<int> doomed = selected.values();
    std::sort(doomed.begin(), doomed.end(), std::greater<int>());
    for (int row : qAsConst(doomed)) {
        list->removeRow(row);
        m_rows.remove(row);
    }
    for (int row = 0; row < m_rows.size(); ++row)
        showRowNumber(row);
    relayOut(list);
    emit rowsRemoved();
    const int firstRemoved = doomed.last();
    selectOnly(list, firstRemoved < list->rowCount() ? firstRemoved : m_rows.size() - 1, 0);
}

void MergeFlow::createNewRow(int row)
{
    table()->insertRow(row);
    table()->setCellWidget(row, RangeColumn, new CellControl(table()));
}

void MergeFlow::moveCurrentRowUp()
{
    const int current = table()->currentRow();
    if (current > 0)
        moveRow(current, current - 1);
}

void MergeFlow::moveCurrentRowDown()
{
    const int current = table()->currentRow();
    if (current >= 0 && current < table()->rowCount() - 1)
        moveRow(current, current + 1);
}

// A new row is made where the moving row goes (above its upper neighbour, or below its
// lower one); the moving row's own cells and items move into it, and its old row goes.
void MergeFlow::moveRow(int from, int to)
{
    QTableWidget* list = table();
    if (from < 0 || from >= m_rows.size() || to < 0 || to >= m_rows.size() ||
        std::abs(from - to) != 1)
        return;
    const int column = std::max(list->currentColumn(), 0);
    QWidget* control = list->cellWidget(from, RangeColumn);
    QWidget* rowIndex = list->cellWidget(from, IndexColumn);
    const int made = to < from ? to : to + 1;
    createNewRow(made);
    const int moving = from < made ? from : from + 1;
    list->setCellWidget(made, RangeColumn, control);
    list->setCellWidget(made, IndexColumn, rowIndex);
    for (int item = 0; item < MergeListColumnCount; ++item)
        list->setItem(made, item, list->takeItem(moving, item));
    list->setCurrentCell(made, column);
    list->removeRow(moving);
    m_rows.move(from, to);
    showRowNumber(from);
    showRowNumber(to);
    relayOut(list);
    selectOnly(list, to, column);
}

void MergeFlow::unlockRowOf(CellRowindex* rowIndex)
{
    const int clicked = rowOfCell(rowIndex, IndexColumn);
    // Only the marker of a file locked with a password is a button that does something.
    if (m_rowButtonsResting || clicked < 0 ||
        m_rows.at(clicked).access != MergeListRow::Access::Locked)
        return;
    const QString path = m_rows.at(clicked).path;
    QString pageCount;
    if (!PasswordPrompt::ask(m_context.window, m_tool, path, &pageCount))
        return;
    // Every row of the file opens with the same password.
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).access == MergeListRow::Access::Locked &&
            isSameFile(m_rows.at(row).path, path)) {
            setReadable(&m_rows[row], pageCount);
            showRow(row);
        }
    }
}

void MergeFlow::relockRows(const QVector<MergeRow>& rows)
{
    for (int row = 0; row < rows.size() && row < m_rows.size(); ++row) {
        if (!rows.at(row).needsPassword)
            continue;
        // A password that no longer opens the file is of no use.
        m_tool.passwords().forget(rows.at(row).path);
        MergeListRow& listed = m_rows[row];
        if (listed.access != MergeListRow::Access::Locked &&
            isSameFile(listed.path, rows.at(row).path)) {
            listed.access = MergeListRow::Access::Locked;
            showRow(row);
        }
    }
}

void MergeFlow::markRowsLeftOut(const QString& path, const QString& reason)
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (!isSameFile(m_rows.at(row).path, path))
            continue;
        m_rows[row].leftOutReason = reason;
        showRow(row);
    }
}

void MergeFlow::showMergeRow(int row, const QString& path)
{
    if (row >= m_rows.size() || !isSameFile(m_rows.at(row).path, path)) {
        row = -1;
        for (int candidate = 0; candidate < m_rows.size() && row < 0; ++candidate)
            if (isSameFile(m_rows.at(candidate).path, path))
                row = candidate;
    }
    if (row < 0)
        return;
    selectOnly(table(), row, PathColumn);
    table()->scrollToItem(table()->item(row, PathColumn), QAbstractItemView::PositionAtCenter);
}
