#include "app/main_window.h"
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) { setupUi(this); }
