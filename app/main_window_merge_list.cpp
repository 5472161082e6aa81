// The merge list: adding, deleting and moving rows of the merge page's table.
#include "app/main_window.h"
#include "app/skins.h"
#include "pages/pdf_merge_page.h"

#include <QAbstractItemView>
#include <QHeaderView>

void MainWindow::setUpMergeTable()
{
    QTableWidget* table = ui_merge_page->tabwidgetMerge;
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setHighlightSections(false);
    const int widths[] = {50, 320, 65, 90};
    for (int column = 0; column < 4; ++column)
        table->setColumnWidth(column, widths[column]);
    skin::setEnabledWithSkin(ui_merge_page->btnDel, skin::del, false);
    skin::setEnabledWithSkin(ui_merge_page->btnUp, skin::up, false);
    skin::setEnabledWithSkin(ui_merge_page->btnDown, skin::down, false);
}

void MainWindow::OnAdd() {}
void MainWindow::OnDel() {}
void MainWindow::OnUp() {}
void MainWindow::OnDown() {}
void MainWindow::appendRow(const QString&) {}
QString MainWindow::getAttrs(const QString&) const
{
    return QString();
}
void MainWindow::createNewRow(int) {}
