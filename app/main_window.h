#pragma once
#include "ui_main_window.h"
#include <QMainWindow>
class MainWindow : public QMainWindow, public Ui_MainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};
