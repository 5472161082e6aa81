#pragma once

#include "ui_pdf_merge_page.h"

#include <QStyledItemDelegate>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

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
class CellRowindex : public QWidget
{
    Q_OBJECT
public:
    explicit CellRowindex(QWidget* parent = nullptr);

    // Shows the lock marker when isLock (it stays transparent otherwise) and the number.
    void setStyle(bool isLock, const QString& labValue);
    bool isLocked() const { return m_locked; }
    // A file locked with a password: its lock marker opens the password dialog.
    void setNeedsPassword(bool needsPassword);
    bool needsPassword() const { return m_needsPassword; }
    // The file has been opened: the marker is invisible again.
    void clearLock();

    QPushButton* btnLock = nullptr;
    QLabel* labRow = nullptr;

private:
    bool m_locked = false;
    bool m_needsPassword = false;
};

// Last cell of a merge-list row: the row's range text and the button that opens the
// page-selection dialog. The range text is allPagesText() until the dialog is confirmed,
// then wholeFileRange() or a checked page-range expression without blanks.
class CellControl : public QWidget
{
    Q_OBJECT
public:
    explicit CellControl(QWidget* parent = nullptr);

    // The file's page count, the upper bound for a typed range.
    void setMaxPage(int maxPage) { m_maxPage = maxPage; }
    // A protected file gets no range: red text, edit button disabled while it stays so.
    void markProtected();
    // A locked file that has been opened with its password gets its range back.
    void markReadable();
    bool isProtected() const { return m_protected; }
    // A file an earlier merge failed on: red range text that tells why in its tip. The
    // edit button stays: choosing the pages again takes the row back into merges.
    void markLeftOut(const QString& reason);
    void clearLeftOut();
    bool isLeftOut() const { return !m_leftOutReason.isEmpty(); }
    const QString& leftOutReason() const { return m_leftOutReason; }

    QLineEdit* lineEdit = nullptr;
    QPushButton* pushButton = nullptr;
    int m_maxPage = 0;

signals:
    // The page-selection dialog was confirmed; a left-out row is back in.
    void pagesChosen();

public slots:
    void on_pushButton_clicked();

private:
    bool m_protected = false;
    QString m_leftOutReason;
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
