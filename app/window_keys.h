#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <functional>

class FocusRing;
class MainWindow;
class QWidget;

// The main window from the keyboard: the order of the Tab key, the window's shortcuts
// (each one the click of the button it stands for, told in that button's tip), the merge
// list's keys, the ring that shows the focus, and the names screen readers read where the
// forms leave them open.
class WindowKeys : public QObject
{
    Q_OBJECT
public:
    explicit WindowKeys(MainWindow* window);

    // The Tab order, top to bottom and left to right: the page tabs, each page's own
    // controls in reading order, the output-folder bar, the action buttons, then About,
    // minimise and close. Only the current page's widgets are shown, so the Tab key
    // passes over the other page's.
    static QList<QWidget*> tabOrder(const MainWindow& window);

    // The window's focus ring; null until the window was first shown.
    FocusRing* focusRing() const;

private:
    void applyTabOrder();
    void addShortcuts();
    void addShortcut(const QKeySequence& keys, const std::function<void()>& action);
    void showPageByKey(bool mergerPage);
    void nameForReaders();

    MainWindow* m_window;
};
