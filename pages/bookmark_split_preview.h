#pragma once

#include <QDialog>

class QTableWidget;
struct BookmarkSplitJob;

// The parts of a split at bookmarks, shown before anything is written: each file's
// number, title, pages and name, with Split (accepts) and Cancel (rejects).
class BookmarkSplitPreview : public QDialog
{
    Q_OBJECT
public:
    // The columns of the list.
    enum Column { NumberColumn, TitleColumn, PagesColumn, FileColumn, ColumnCount };

    BookmarkSplitPreview(const BookmarkSplitJob& job, int level, QWidget* parent = nullptr);

    QTableWidget* table() const { return m_table; }

private:
    QTableWidget* m_table;
};
