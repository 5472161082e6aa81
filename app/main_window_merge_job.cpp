// The merge job and the busy state of the working controls.
#include "app/main_window.h"
#include "app/skins.h"
#include "pages/pdf_merge_page.h"

void MainWindow::slotMerge() {}

void MainWindow::slotMergeTherad() {}

void MainWindow::slotBtnIsEnable(bool isEnable)
{
    enable_btn(isEnable);
}

void MainWindow::enable_btn(bool on_off)
{
    skin::setEnabledWithSkin(btnMerge, skin::merge, on_off);
    skin::setEnabledWithSkin(btnSplit, skin::split, on_off);
    // The browse button is locked with the others but keeps its face.
    btnScan->setEnabled(on_off);
    skin::setEnabledWithSkin(ui_merge_page->btnAdd, skin::add, on_off);
    skin::setEnabledWithSkin(ui_merge_page->btnDel, skin::del, on_off);
    skin::setEnabledWithSkin(ui_merge_page->btnUp, skin::up, on_off);
    skin::setEnabledWithSkin(ui_merge_page->btnDown, skin::down, on_off);
}
