// The merge list: adding, deleting and moving rows of the merge page's table.
#include "app/dialogs.h"
#include "app/main_window.h"
#include "app/skins.h"
#include "pages/pdf_merge_page.h"
#include "pdf/dropped_files.h"
#include "pdf/file_check_batch.h"
#include "pdf/file_names.h"
#include "pdf/merge_plan.h"

#include <QAbstractItemView>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSet>
#include <QTimer>
#include <algorithm>

namespace {

// Checked rows of an Add are appended at this interval while the checks run, each time
// for at most the slice's time before the event loop turns again.
const int rowAppendIntervalMs = 200;
const int rowAppendSliceMs = 20;
// Rows appended with one insertion, within a slice.
const int rowsPerAppend = 20;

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

} // namespace

void MainWindow::setUpMergeTable()
{
    m_rowAppender = new QTimer(this);
    m_rowAppender->setSingleShot(true);
    connect(m_rowAppender, &QTimer::timeout, this, &MainWindow::appendCheckedSlice);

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
    addFiles(Dialogs::current().getOpenFileNames(this, tr("Select Files"), home,
                                                 QStringLiteral("PDF(*.pdf)")));
}

void MainWindow::addFiles(const QStringList& paths, const QStringList& skipped)
{
    // One batch of checks at a time; the busy state keeps the buttons from asking for more.
    if (checkingFiles())
        return;
    m_add = AddInProgress();
    m_add.skipped = skipped;
    QStringList toCheck;
    for (const QString& path : paths) {
        if (!hasPdfExtension(path))
            continue;
        // Such a name leads to another file or none; listing it could merge the wrong
        // file.
        if (isUndecodableName(path))
            m_add.undecodable << path;
        else
            toCheck << path;
    }
    if (toCheck.isEmpty()) {
        finishAdd();
        return;
    }
    FileCheckBatch* checks = startFileChecks(toCheck, tr("Add"));
    connect(checks, &FileCheckBatch::checked, this, &MainWindow::addChecked);
    connect(checks, &FileCheckBatch::finished, this, &MainWindow::addChecksFinished);
    checks->start();
}

void MainWindow::addChecked(int index, const FileCheck& check)
{
    // Without a working tool no file can be checked: the batch has stopped, the user is
    // told once, and no file after it is listed.
    if (m_add.toolFailed)
        return;
    if (!check.toolStarted()) {
        m_add.toolFailed = true;
        return;
    }
    m_add.checked.append({m_fileChecks->paths().at(index), check});
    if (!m_rowAppender->isActive())
        m_rowAppender->start(rowAppendIntervalMs);
}

void MainWindow::addChecksFinished()
{
    if (m_fileChecks->wasCancelled())
        m_add.notAdded = m_fileChecks->total() - m_fileChecks->reportedCount();
    endFileChecks();
    m_add.checksEnded = true;
    // The rows still waiting are appended first.
    m_rowAppender->start(0);
}

// Appending rows makes the table lay out the cell widgets of all its rows again, so the
// rows checked are appended together: seldom enough that the layouts stay few, a slice
// at a time so that the window keeps answering.
void MainWindow::appendCheckedSlice()
{
    QElapsedTimer slice;
    slice.start();
    bool warningDue = false;
    while (!m_add.checked.isEmpty() && !warningDue && slice.elapsed() < rowAppendSliceMs) {
        // The protected-file warning comes once per Add, when its first protected file
        // has been listed.
        int count = 0;
        const int most = std::min(rowsPerAppend, m_add.checked.size());
        while (count < most && !warningDue)
            warningDue = m_add.checked.at(count++).check.isProtected() && isWarning;
        appendRows(m_add.checked.mid(0, count));
        m_add.checked.remove(0, count);
    }
    if (warningDue) {
        isWarning = false;
        // An event loop of its own: further slices, even the end of the Add, may run
        // while it is open.
        Dialogs::current().about(this, tr("Warning"), html);
    }
    if (!m_add.checked.isEmpty()) {
        if (!m_rowAppender->isActive())
            m_rowAppender->start(0);
    } else if (m_add.checksEnded) {
        finishAdd();
    }
}

void MainWindow::finishAdd()
{
    const AddInProgress add = m_add;
    m_add = AddInProgress();
    if (add.checksEnded)
        leaveBusyStateAfterChecks();
    else
        updateListButtons();
    if (add.toolFailed)
        showToolStartFailure();
    if (!add.undecodable.isEmpty())
        Dialogs::current().warning(this, tr("Warning"), undecodableNameText(add.undecodable));
    if (!add.skipped.isEmpty())
        Dialogs::current().information(this, tr("Warning"), skippedFilesText(add.skipped));
    if (add.notAdded > 0)
        Dialogs::current().information(
            this, tr("Information"),
            add.notAdded == 1
                ? tr("Adding was cancelled: 1 file was not added.")
                : tr("Adding was cancelled: %1 files were not added.").arg(add.notAdded));
    isWarning = true;
    emit fileChecksFinished();
}

void MainWindow::mergeFilesDropped(const QStringList& paths)
{
    // The page may have closed to drops since the drop (a queued call).
    if (!ui_merge_page->btnAdd->isEnabled())
        return;
    const DroppedFiles dropped = expandDroppedPaths(paths);
    addFiles(dropped.pdfs, dropped.skipped);
}

QString MainWindow::skippedFilesText(const QStringList& paths)
{
    QStringList shown;
    for (const QString& path : paths)
        shown << QDir::toNativeSeparators(path);
    const QString text = paths.size() == 1
                             ? tr("This dropped file is not a PDF file and was not added:\n%1")
                             : tr("These dropped files are not PDF files and were not added:\n%1");
    return text.arg(shown.join(QLatin1Char('\n')));
}

void MainWindow::updateListButtons()
{
    // Add only ever enables them; Delete disables them.
    if (rowCounts >= 1)
        skin::setEnabledWithSkin(ui_merge_page->btnDel, skin::del, true);
    if (rowCounts >= 2) {
        skin::setEnabledWithSkin(ui_merge_page->btnUp, skin::up, true);
        skin::setEnabledWithSkin(ui_merge_page->btnDown, skin::down, true);
    }
}

bool MainWindow::appendRow(const QString& filePath)
{
    // A file that was never checked is not listed: it is not known to be protected, and
    // listing it as readable would fail the merge later.
    const FileCheck check = checkFile(m_tool, filePath);
    if (!check.toolStarted()) {
        showToolStartFailure();
        return false;
    }
    appendRows({{filePath, check}});
    if (check.isProtected() && isWarning) {
        Dialogs::current().about(this, tr("Warning"), html);
        isWarning = false;
    }
    return true;
}

void MainWindow::appendRows(const QVector<CheckedFile>& files)
{
    QTableWidget* table = ui_merge_page->tabwidgetMerge;
    const int first = rowCounts;
    // A shown table lays out every cell widget at each insertion; one insertion for all
    // the rows keeps that to once.
    table->setRowCount(first + files.size());
    for (int i = 0; i < files.size(); ++i)
        fillRow(first + i, files.at(i));
    rowCounts = first + files.size();
}

void MainWindow::fillRow(int n, const CheckedFile& file)
{
    QTableWidget* table = ui_merge_page->tabwidgetMerge;
    auto* control = new CellControl(table);
    auto* rowIndex = new CellRowindex(table);
    auto* pathItem = new QTableWidgetItem(file.path);
    QTableWidgetItem* sizeItem = centredItem(getAttrs(file.path));
    QTableWidgetItem* pagesItem = centredItem(QStringLiteral("0"));

    rowIndex->setStyle(false, QString::number(n + 1));
    if (file.check.isReadable()) {
        pagesItem->setText(file.check.pageCountText);
        control->setMaxPage(file.check.pageCount());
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
    // A file already unlocked in this session was checked with its password.
    if (file.check.isProtected())
        markRowUnreadable(n, file.check.isLocked());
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
