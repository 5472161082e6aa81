#pragma once

#include "ui_pdf_split_page.h"

#include <QWidget>

// The split page's form object. The main window applies it to its split page area and
// reaches the page's widgets through it; the object itself is never shown.
class PDFSplitPage : public QWidget, public Ui_PDFSplitPage
{
    Q_OBJECT
public:
    explicit PDFSplitPage(QWidget* parent = nullptr) : QWidget(parent) {}
};
