#pragma once

#include <QFrame>
#include <QPointer>

// The keyboard focus of a skinned window, drawn as a ring around the control that has it:
// a dark outer line and an amber inner line (style sheet rules), so that one of the two
// stands out on every ground of the skin (white and grey panels, light and dark blue).
//
// Every window and dialog of the program has one, given to it by the application when the
// window is first shown (giveEveryWindowOne): the main window, the page-selection, password,
// bookmark-split and page windows, the progress dialogs of a merge and of file checks, the
// message boxes of the dialog seam, and any dialog added later, which needs to do nothing
// for it.
//
// The ring shows while the keyboard is in use (a key was pressed, or focus moved by Tab)
// and hides at a mouse press, so a pointer user does not see it on every click. A dialog
// opened from a window whose ring shows starts with its own ring showing: a keyboard user
// who opened it by a key sees at once where the focus is.
class FocusRing : public QFrame
{
    Q_OBJECT
public:
    // Outer and inner colours of the ring.
    static const char* const outerColour;
    static const char* const innerColour;

    // A ring for window, its parent. The application makes them (giveEveryWindowOne); a
    // window that has one already when it is first shown keeps it and gets no other.
    explicit FocusRing(QWidget* window);

    // From now on every window and dialog of the application gets a ring of its own when it
    // is first shown: plain windows and dialogs, not menus, lists that drop down, tips or
    // splash screens. Done once for the application; a later call does nothing.
    static void giveEveryWindowOne();
    // Whether a window of this kind gets a ring.
    static bool isForWindow(const QWidget* window);
    // The ring of a window; null when it has none (yet).
    static FocusRing* of(const QWidget* window);

    // The control the ring is drawn around; null while it is hidden.
    QWidget* target() const { return isVisible() ? m_target.data() : nullptr; }
    // Whether the ring is shown around the focused control (a key was used since the last
    // mouse press).
    bool keyboardInUse() const { return m_keyboardInUse; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QWidget* focused);
    void place();
    bool inWindow(const QObject* object) const;
    bool isAncestorOfTarget(const QObject* object) const;

    QFrame* m_inner = nullptr;
    QPointer<QWidget> m_target;
    bool m_keyboardInUse = false;
};
