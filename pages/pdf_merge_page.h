#pragma once

#include "pages/page_view_window.h"
#include "ui_pdf_merge_page.h"

#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The columns of the merge list (tabwidgetMerge): row number and lock marker, path, size
// text, page count, range cell.
enum MergeListColumn {
    IndexColumn = 0,
    PathColumn,
    SizeColumn,
    PagesColumn,
    RangeColumn,
    MergeListColumnCount
};

// The merge page's form object. The main window applies it to its merge page area and
// reaches the list and its buttons through it; the object itself is never shown.
class PDFMergePage : public QWidget, public Ui_PDFMergePage
{
    Q_OBJECT
public:
    explicit PDFMergePage(QWidget* parent = nullptr) : QWidget(parent) {}
};

// First cell of a merge-list row: the lock marker of a protected file and the row number.
// It shows what it is told and reports clicks on the marker (btnLock); the row's state
// is kept by the merge flow.
class CellRowindex : public QWidget
{
    Q_OBJECT
public:
    enum class LockMarker {
        None,
        // The file cannot be read: the lock image, nothing to click.
        Protected,
        // The file is damaged or not a PDF: its own image, nothing to click; the tip gives
        // the tool's reason.
        Damaged,
        // Locked with a password: the lock image, and a click opens the password dialog.
        Password,
    };

    explicit CellRowindex(QWidget* parent = nullptr);

    // Shows the lock marker when isLock (it stays as it was otherwise) and the number.
    void setStyle(bool isLock, const QString& labValue);
    void showLock(LockMarker marker, const QString& damageReason = QString());

    QPushButton* btnLock = nullptr;
    QLabel* labRow = nullptr;
};

// Last cell of a merge-list row: the row's range text and the button that opens the
// page-selection dialog. It shows what the merge flow tells it and reports the pages
// chosen; the range a merge uses is the flow's, not this cell's text.
class CellControl : public QWidget
{
    Q_OBJECT
public:
    explicit CellControl(QWidget* parent = nullptr);

    // The file's page count as shown: the upper bound the page-selection dialog checks.
    void setMaxPage(int maxPage) { m_maxPage = maxPage; }
    // The row's file name, named by the page-selection dialog.
    void setFileName(const QString& fileName) { m_fileName = fileName; }
    // The range text allPagesText(), wholeFileRange() or a checked expression; the whole
    // file shows as allPagesText() either way (the tool's notation stays inside). A protected
    // file's range is red and cannot be chosen; a row left out of merges has red text
    // that tells why in its tip (leftOutTip), and its pages can be chosen again.
    void showRange(const QString& rangeText, bool protectedFile, const QString& leftOutTip);

    QLineEdit* lineEdit = nullptr;
    QPushButton* pushButton = nullptr;
    int m_maxPage = 0;
    // The row's file, for the page view of the page-selection dialog; none when unset.
    std::function<PageViewSource()> pageSource;

signals:
    // The page-selection dialog was confirmed with these pages (wholeFileRange() or a
    // checked expression without blanks).
    void pagesChosen(const QString& pages);

public slots:
    void on_pushButton_clicked();

private:
    QString m_fileName;
};

// Makes the word under a side button (Add, Delete, Up, Down) click like the button's
// icon: a left click on the caption clicks the button, and does nothing while the button
// is disabled. The caption shows a hand pointer while the button is enabled. Owned by the
// caption.
class ButtonCaption : public QObject
{
    Q_OBJECT
public:
    ButtonCaption(QLabel* caption, QPushButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCursor();

    QLabel* m_caption;
    QPushButton* m_button;
};

// The one-line hint over the empty merge list: "Add PDF files, or drop them here". It
// shows while the list has no rows and lets clicks and drops through to the list under it.
// Owned by its label, a child of the list's viewport.
class EmptyListHint : public QObject
{
    Q_OBJECT
public:
    explicit EmptyListHint(QTableWidget* list);

    static QString text();
    QLabel* label() const { return m_label; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();

    QTableWidget* m_list;
    QLabel* m_label;
};

// Paints table items without the focus frame of the current cell.
class NoFocusDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // A cell widget fills its cell. The table places every cell widget again at each
    // layout, so this runs for all rows each time one is added: the base class would
    // also work out the look of an item that these cells do not have.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};
