#pragma once

#include "pages/page_view_window.h"
#include "ui_dlgMerge.h"

#include <QDialog>
#include <QString>

// The page-selection dialog of one merge-list row: all pages, or a page-range expression
// that is checked against the file's page count before the dialog can be confirmed.
class CDlgMerge : public QDialog
{
    Q_OBJECT
public:
    explicit CDlgMerge(QWidget* parent = nullptr);

    void setMaxPage(int maxPage) { m_maxPage = maxPage; }
    // Opens the dialog on a range the row already holds.
    void setEditPage(const QString& pages);
    // "1-z" for all pages, or the typed expression without blanks.
    QString getPages() const { return m_pages; }
    // The file whose pages "Show pages…" shows (its page count is the dialog's); without
    // one the button is off.
    void setPageSource(const PageViewSource& source);

    Ui_dlgMerge ui;

public slots:
    void slotBtnAll();
    void slotBtnSpecified();
    void slotCancel();
    void slotOK();

private:
    void specifiedToggled(bool checked);
    void showPages();

    int m_maxPage = 0;
    QString m_pages;
    PageViewSource m_pageSource;
};
