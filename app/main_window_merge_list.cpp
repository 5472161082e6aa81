// The merge list: adding, deleting and moving rows of the merge page's table.
#include "app/dialogs.h"
#include "app/main_window.h"
#include "app/skins.h"
#include "pages/pdf_merge_page.h"
#include "pdf/file_names.h"
#include "pdf/merge_job.h"

#include <QAbstractItemView>
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSet>
#include <algorithm>

namespace {

// The part of the file name from its last dot on, compared without case.
bool hasPdfExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && name.mid(dot).compare(QLatin1String(".pdf"), Qt::CaseInsensitive) == 0;
}

QTableWidgetItem* centredItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignVCenter | Qt::AlignCenter);
    return item;
}

CellRowindex* rowIndexCell(QTableWidget* table, int row)
{
    return qobject_cast<CellRowindex*>(table->cellWidget(row, IndexColumn));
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

QColor redText()
{
    return QColor(QStringLiteral("red"));
}

// The items of a row that are drawn red when the row is not merged.
QVector<QTableWidgetItem*> fileItems(const QTableWidget* table, int row)
{
    QVector<QTableWidgetItem*> items;
    for (int column : {PathColumn, SizeColumn, PagesColumn})
        if (QTableWidgetItem* item = table->item(row, column))
            items << item;
    return items;
}

QString rowPathText(const QTableWidget* table, int row)
{
    const QTableWidgetItem* item = table->item(row, PathColumn);
    return item ? item->text() : QString();
}

CellControl* rangeCell(const QTableWidget* table, int row)
{
    return qobject_cast<CellControl*>(table->cellWidget(row, RangeColumn));
}

// Cell widgets are laid out anew when the table is shown again.
void relayOut(QTableWidget* table)
{
    table->hide();
    table->show();
}

// Shows or hides a widget for the life of the object, then puts it back as it was. (Qt
// gives the keyboard focus back to a widget that had it when it was hidden.)
class ShownState
{
public:
    ShownState(QWidget* widget, bool shown)
        : m_widget(widget), m_shown(shown), m_changed(widget->isHidden() == shown)
    {
        if (m_changed)
            m_widget->setVisible(shown);
    }
    ~ShownState()
    {
        if (m_changed)
            m_widget->setVisible(!m_shown);
    }
    ShownState(const ShownState&) = delete;
    ShownState& operator=(const ShownState&) = delete;

private:
    QWidget* m_widget;
    bool m_shown;
    bool m_changed;
};

} // namespace

void MainWindow::setUpMergeTable()
{
    QTableWidget* table = ui_merge_page->tabwidgetMerge;
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setHighlightSections(false);
    table->setItemDelegate(new NoFocusDelegate(table));
    const int widths[] = {50, 320, 65, 90};
    for (int column = 0; column < 4; ++column)
        table->setColumnWidth(column, widths[column]);
    skin::setEnabledWithSkin(ui_merge_page->btnDel, skin::del, false);
    skin::setEnabledWithSkin(ui_merge_page->btnUp, skin::up, false);
    skin::setEnabledWithSkin(ui_merge_page->btnDown, skin::down, false);
}

void MainWindow::OnAdd()
{
    const QStringList paths = Dialogs::current().getOpenFileNames(this, tr("Select Files"), home,
                                                                  QStringLiteral("PDF(*.pdf)"));
    QStringList undecodable;
    {
        // A shown table lays out the cell widgets of all its rows again for every row
        // inserted, which makes adding a long batch quadratic; hidden, it lays them out
        // once, when it is shown again. Messages in between show it (appendRow).
        const ShownState offScreen(ui_merge_page->tabwidgetMerge, false);
        for (const QString& path : paths) {
            if (!hasPdfExtension(path))
                continue;
            // Such a name leads to another file or none; listing it could merge the wrong
            // file.
            if (isUndecodableName(path)) {
                undecodable << path;
                continue;
            }
            // Without a working tool no file can be checked; the user has been told once,
            // and the rest of the batch would fail the same way.
            if (!appendRow(path))
                break;
        }
    }
    if (!undecodable.isEmpty())
        Dialogs::current().warning(this, tr("Warning"), undecodableNameText(undecodable));
    isWarning = true;
    if (rowCounts >= 1)
        skin::setEnabledWithSkin(ui_merge_page->btnDel, skin::del, true);
    if (rowCounts >= 2) {
        skin::setEnabledWithSkin(ui_merge_page->btnUp, skin::up, true);
        skin::setEnabledWithSkin(ui_merge_page->btnDown, skin::down, true);
    }
}

bool MainWindow::appendRow(const QString& filePath)
{
    // The protection test is a page-count query; its result also tells whether the tool
    // could be started at all. A file that was never checked is not listed: it is not
    // known to be protected, and listing it as readable would fail the merge later.
    QTableWidget* table = ui_merge_page->tabwidgetMerge;
    const QueryResult protectionTest = m_tool.pageCountQuery(filePath);
    if (!protectionTest.started) {
        // A message has the list as it stands behind it, also in the middle of a batch.
        const ShownState onScreen(table, true);
        reportToolStartFailure(protectionTest);
        return false;
    }
    // A file already unlocked in this session opens with its password.
    const FileAccess access = PdfTool::accessOf(protectionTest.text);
    const bool isProtected = access != FileAccess::Readable;

    const int n = rowCounts;
    table->insertRow(n);
    auto* control = new CellControl(table);
    auto* rowIndex = new CellRowindex(table);
    auto* pathItem = new QTableWidgetItem(filePath);
    QTableWidgetItem* sizeItem = centredItem(getAttrs(filePath));
    QTableWidgetItem* pagesItem = centredItem(QStringLiteral("0"));

    rowIndex->setStyle(false, QString::number(n + 1));
    if (!isProtected) {
        const QString pageCount = getPageCount(filePath);
        pagesItem->setText(pageCount);
        control->setMaxPage(pageCount.toInt());
    }
    // The marker of every row is connected: a row may become locked at a later merge.
    connect(rowIndex->btnLock, &QPushButton::clicked, this,
            [this, rowIndex] { unlockRowOf(rowIndex); });

    connect(control, &CellControl::pagesChosen, this,
            [this, control] { showRowTakenBack(control); });
    table->setCellWidget(n, RangeColumn, control);
    table->setCellWidget(n, IndexColumn, rowIndex);
    table->setItem(n, PathColumn, pathItem);
    table->setItem(n, SizeColumn, sizeItem);
    table->setItem(n, PagesColumn, pagesItem);
    if (isProtected) {
        markRowUnreadable(n, access == FileAccess::Locked);
        // Shown at the first protected file, before it is counted as listed.
        if (isWarning) {
            const ShownState onScreen(table, true);
            Dialogs::current().about(this, tr("Warning"), html);
            isWarning = false;
        }
    }
    rowCounts = n + 1;
    return true;
}

QString MainWindow::getAttrs(const QString& filePath) const
{
    // Whole kilobytes, rounded up; 64-bit so that very large files do not overflow.
    const qint64 bytes = QFile(filePath).size();
    return QString::number((bytes + 1023) / 1024) + QStringLiteral(" KB");
}

void MainWindow::OnDel()
{
    QTableWidget* table = ui_merge_page->tabwidgetMerge;
    QSet<int> selected;
    for (const QModelIndex& index : table->selectionModel()->selectedIndexes())
        selected.insert(index.row());
    if (selected.isEmpty())
        return;
    QList<int> rows = selected.values();
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows) {
        table->removeRow(row);
        --rowCounts;
    }
    if (rowCounts < 1)
        skin::setEnabledWithSkin(ui_merge_page->btnDel, skin::del, false);
    if (rowCounts < 2) {
        skin::setEnabledWithSkin(ui_merge_page->btnUp, skin::up, false);
        skin::setEnabledWithSkin(ui_merge_page->btnDown, skin::down, false);
    }
    for (int row = 0; row < table->rowCount(); ++row) {
        if (CellRowindex* cell = rowIndexCell(table, row))
            cell->labRow->setText(QString::number(row + 1));
    }
    relayOut(table);
    forgetUnusedPasswords();
    const int firstRemoved = rows.last();
    selectOnly(table, firstRemoved < table->rowCount() ? firstRemoved : rowCounts - 1, 0);
}

void MainWindow::createNewRow(int row)
{
    QTableWidget* table = ui_merge_page->tabwidgetMerge;
    table->insertRow(row);
    table->setCellWidget(row, RangeColumn, new CellControl(table));
}

void MainWindow::OnUp()
{
    QTableWidget* table = ui_merge_page->tabwidgetMerge;
    const int r = table->currentRow();
    const int c = std::max(table->currentColumn(), 0);
    if (r <= 0)
        return;
    QWidget* control = table->cellWidget(r, RangeColumn);
    auto* rowIndex = qobject_cast<CellRowindex*>(table->cellWidget(r, IndexColumn));
    createNewRow(r - 1);
    // The moving row is now at r + 1; its own widgets replace the placeholder row's.
    table->setCellWidget(r - 1, RangeColumn, control);
    table->setCellWidget(r - 1, IndexColumn, rowIndex);
    rowIndex->labRow->setText(QString::number(r));
    rowIndexCell(table, r)->labRow->setText(QString::number(r + 1));
    for (int column = 0; column < MergeListColumnCount; ++column)
        table->setItem(r - 1, column, table->takeItem(r + 1, column));
    table->setCurrentCell(r - 1, c);
    table->removeRow(r + 1);
    relayOut(table);
    selectOnly(table, r - 1, c);
}

void MainWindow::OnDown()
{
    QTableWidget* table = ui_merge_page->tabwidgetMerge;
    const int r = table->currentRow();
    const int c = std::max(table->currentColumn(), 0);
    if (r < 0 || r >= table->rowCount() - 1)
        return;
    QWidget* control = table->cellWidget(r, RangeColumn);
    auto* rowIndex = qobject_cast<CellRowindex*>(table->cellWidget(r, IndexColumn));
    createNewRow(r + 2);
    table->setCellWidget(r + 2, RangeColumn, control);
    table->setCellWidget(r + 2, IndexColumn, rowIndex);
    rowIndex->labRow->setText(QString::number(r + 2));
    rowIndexCell(table, r + 1)->labRow->setText(QString::number(r + 1));
    for (int column = 0; column < MergeListColumnCount; ++column)
        table->setItem(r + 2, column, table->takeItem(r, column));
    table->setCurrentCell(r + 2, c);
    table->removeRow(r);
    relayOut(table);
    selectOnly(table, r + 1, c);
}

void MainWindow::markRowsLeftOut(const QString& path, const QString& reason)
{
    QTableWidget* table = ui_merge_page->tabwidgetMerge;
    const QString tip = leftOutRowTip(reason);
    for (int row = 0; row < table->rowCount(); ++row) {
        CellControl* control = rangeCell(table, row);
        if (!control || !isSameFile(rowPathText(table, row), path))
            continue;
        control->markLeftOut(reason);
        for (QTableWidgetItem* item : fileItems(table, row)) {
            item->setForeground(redText());
            item->setToolTip(tip);
        }
    }
}

void MainWindow::showRowTakenBack(CellControl* control)
{
    QTableWidget* table = ui_merge_page->tabwidgetMerge;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (rangeCell(table, row) != control)
            continue;
        // A protected row keeps its red: only a left-out row is taken back.
        if (control->isProtected())
            return;
        for (QTableWidgetItem* item : fileItems(table, row)) {
            item->setData(Qt::ForegroundRole, QVariant());
            item->setToolTip(QString());
        }
        return;
    }
}

void MainWindow::showMergeRow(int row, const QString& path)
{
    QTableWidget* table = ui_merge_page->tabwidgetMerge;
    if (row >= table->rowCount() || !isSameFile(rowPathText(table, row), path)) {
        row = -1;
        for (int candidate = 0; candidate < table->rowCount() && row < 0; ++candidate)
            if (isSameFile(rowPathText(table, candidate), path))
                row = candidate;
    }
    if (row < 0)
        return;
    selectOnly(table, row, PathColumn);
    table->scrollToItem(table->item(row, PathColumn), QAbstractItemView::PositionAtCenter);
}
