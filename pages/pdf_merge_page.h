#pragma once

#include "ui_pdf_merge_page.h"

#include <QWidget>

// The merge page's form object. The main window applies it to its merge page area and
// reaches the list and its buttons through it; the object itself is never shown.
class PDFMergePage : public QWidget, public Ui_PDFMergePage
{
    Q_OBJECT
public:
    explicit PDFMergePage(QWidget* parent = nullptr) : QWidget(parent) {}
};
