// Files locked with a password: the password dialog, unlocking merge rows, locking them
// again when a password no longer opens their file, and forgetting passwords no longer
// needed. The passwords themselves are held by the tool adapter, which every query and
// job copies.
#include "app/dialogs.h"
#include "app/main_window.h"
#include "pages/dlgPassword.h"
#include "pages/pdf_merge_page.h"
#include "pages/pdf_split_page.h"
#include "pdf/file_names.h"
#include "pdf/merge_plan.h"

#include <QColor>
#include <QIcon>
#include <QVariant>

namespace {

QString rowPath(const QTableWidget* table, int row)
{
    const QTableWidgetItem* item = table->item(row, PathColumn);
    return item ? item->text() : QString();
}

int rowOf(const QTableWidget* table, const QWidget* indexCell)
{
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->cellWidget(row, IndexColumn) == indexCell)
            return row;
    return -1;
}

void setRowForeground(QTableWidget* table, int row, const QVariant& brush)
{
    for (int column : {PathColumn, SizeColumn, PagesColumn})
        if (QTableWidgetItem* item = table->item(row, column))
            item->setData(Qt::ForegroundRole, brush);
}

} // namespace

bool MainWindow::askForPassword(const QString& path, QString* pageCount)
{
    CDlgPassword dialog(this);
    dialog.setWindowIcon(QIcon(QStringLiteral(":/images/lock.png")));
    dialog.setFilePath(path);
    QString openedPageCount;
    // One query per try, with the typed password only; nothing is kept before it opens
    // the file.
    dialog.setPasswordCheck(
        [this, &path, &openedPageCount](const QString& password, QString* refusal) {
            const QueryResult answer = m_tool.pageCountQueryWithPassword(path, password);
            if (!answer.started) {
                *refusal = toolStartFailureText(m_tool.toolPath());
                return false;
            }
            switch (PdfTool::accessOf(answer.text)) {
            case FileAccess::Readable:
                openedPageCount = PdfTool::pageCountText(answer.text);
                return true;
            case FileAccess::Locked:
                *refusal = tr("The password is not correct. Try again.");
                return false;
            case FileAccess::Protected:
                break;
            }
            *refusal = tr("The file cannot be read: %1").arg(PdfTool::pageCountText(answer.text));
            return false;
        });
    if (Dialogs::current().exec(&dialog) != QDialog::Accepted)
        return false;
    m_tool.passwords().set(path, dialog.password());
    *pageCount = openedPageCount;
    return true;
}

void MainWindow::unlockRowOf(CellRowindex* rowIndex)
{
    QTableWidget* table = ui_merge_page->tabwidgetMerge;
    const int clickedRow = rowOf(table, rowIndex);
    // Only the marker of a file locked with a password is a button that does something.
    if (clickedRow < 0 || !rowIndex->needsPassword())
        return;
    const QString path = rowPath(table, clickedRow);
    QString pageCount;
    if (!askForPassword(path, &pageCount))
        return;
    // Every row of the file opens with the same password.
    for (int row = 0; row < table->rowCount(); ++row) {
        const auto* cell = qobject_cast<const CellRowindex*>(table->cellWidget(row, IndexColumn));
        if (cell && cell->needsPassword() && isSameFile(rowPath(table, row), path))
            markRowReadable(row, pageCount);
    }
}

void MainWindow::markRowUnreadable(int row, bool needsPassword)
{
    QTableWidget* table = ui_merge_page->tabwidgetMerge;
    setRowForeground(table, row, QColor(QStringLiteral("red")));
    if (QTableWidgetItem* pages = table->item(row, PagesColumn))
        pages->setText(QStringLiteral("0"));
    if (auto* control = qobject_cast<CellControl*>(table->cellWidget(row, RangeColumn))) {
        control->markProtected();
        control->setMaxPage(0);
    }
    if (auto* rowIndex = qobject_cast<CellRowindex*>(table->cellWidget(row, IndexColumn))) {
        rowIndex->setStyle(true, rowIndex->labRow->text());
        rowIndex->setNeedsPassword(needsPassword);
    }
}

void MainWindow::markRowReadable(int row, const QString& pageCount)
{
    QTableWidget* table = ui_merge_page->tabwidgetMerge;
    // The default foreground: the black of every readable row.
    setRowForeground(table, row, QVariant());
    if (QTableWidgetItem* pages = table->item(row, PagesColumn))
        pages->setText(pageCount);
    if (auto* control = qobject_cast<CellControl*>(table->cellWidget(row, RangeColumn))) {
        control->markReadable();
        control->setMaxPage(pageCount.toInt());
    }
    if (auto* rowIndex = qobject_cast<CellRowindex*>(table->cellWidget(row, IndexColumn)))
        rowIndex->clearLock();
}

void MainWindow::relockRows(const QVector<MergeRow>& rows)
{
    QTableWidget* table = ui_merge_page->tabwidgetMerge;
    for (int row = 0; row < rows.size() && row < table->rowCount(); ++row) {
        if (!rows.at(row).needsPassword)
            continue;
        // A password that no longer opens the file is of no use.
        m_tool.passwords().forget(rows.at(row).path);
        const auto* cell = qobject_cast<const CellRowindex*>(table->cellWidget(row, IndexColumn));
        if (cell && !cell->needsPassword())
            markRowUnreadable(row, true);
    }
}

void MainWindow::forgetUnusedPasswords()
{
    const QTableWidget* table = ui_merge_page->tabwidgetMerge;
    QStringList named;
    for (int row = 0; row < table->rowCount(); ++row)
        named << rowPath(table, row);
    if (!ui_split_page->leditPdfPath->text().isEmpty())
        named << ui_split_page->leditPdfPath->text();
    m_tool.passwords().keepOnly(named);
}
