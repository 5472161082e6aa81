#pragma once

#include <QObject>
#include <QString>

class MergeFlow;
class PDFMergePage;
class QTableWidget;
struct MergeListRow;

// The merge list as one stop of the keyboard and as words for screen readers.
//
// The rows' cell widgets take no focus; keys on the list stand in for them and for the
// page's buttons, each through the click of the button it stands for, so a key does
// exactly what the click does (and nothing while the button is disabled):
// Enter or F2 the row's page dialog (on a locked row its password dialog), Space on a
// locked row its password dialog, Delete the Delete button, Alt+Up and Alt+Down the Up and
// Down buttons, Ctrl+A selects every row. The arrow keys move between rows; Tab leaves
// the list.
class MergeListKeys : public QObject
{
    Q_OBJECT
public:
    MergeListKeys(PDFMergePage* page, const MergeFlow* flow, QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool keyPressed(int key, Qt::KeyboardModifiers modifiers);
    bool openPages(int row) const;
    bool unlock(int row) const;
    bool isLocked(int row) const;

    PDFMergePage* m_page;
    const MergeFlow* m_flow;
};

// The state of a listed row in words: "locked", "damaged", "left out: <reason>", or
// empty for a row that is merged as it stands.
QString rowStateWords(const MergeListRow& row);

// Gives the row's cells that hold widgets (the row number with its lock, the range) names
// a screen reader reads: the number or range with the row's state in words; and names
// the row's lock and page buttons after the row's file.
void describeRowForReaders(QTableWidget* table, int row, const MergeListRow& listed);
