#include "app/focus_ring.h"

#include <QApplication>
#include <QFocusEvent>

const char* const FocusRing::outerColour = "#4a1a00";
const char* const FocusRing::innerColour = "#ffc233";

namespace {
// Widths in pixels: each line of the ring, and the gap the ring keeps around the control
// (none: the inner line lies just outside the control's edge).
constexpr int ringLine = 2;

// Gives each window of the application its ring as it is first shown: before the shown
// dialog moves the focus to its first control, so the ring sees that move.
class WindowRings : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* window = static_cast<QWidget*>(watched);
            if (FocusRing::isForWindow(window) && !FocusRing::of(window))
                new FocusRing(window);
        }
        return false;
    }
};

QPointer<WindowRings> windowRings;
} // namespace

void FocusRing::giveEveryWindowOne()
{
    // Cleared with the application it belongs to: a later application object gets its own.
    if (windowRings || !qApp)
        return;
    windowRings = new WindowRings(qApp);
    qApp->installEventFilter(windowRings);
}

bool FocusRing::isForWindow(const QWidget* window)
{
    if (!window->isWindow())
        return false;
    switch (window->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
        return true;
    default:
        return false;
    }
}

FocusRing* FocusRing::of(const QWidget* window)
{
    return window->findChild<FocusRing*>(QString(), Qt::FindDirectChildrenOnly);
}

FocusRing::FocusRing(QWidget* window) : QFrame(window)
{
    setObjectName(QStringLiteral("focusRing"));
    setFocusPolicy(Qt::NoFocus);
    // Clicks and drops reach the controls under the ring.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_inner = new QFrame(this);
    m_inner->setObjectName(QStringLiteral("focusRingInner"));
    m_inner->setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet(QStringLiteral("#focusRing{border: %1px solid %2; border-radius: 4px;"
                                 " background: transparent;}"
                                 "#focusRingInner{border: %1px solid %3; border-radius: 2px;"
                                 " background: transparent;}")
                      .arg(ringLine)
                      .arg(QLatin1String(outerColour), QLatin1String(innerColour)));
    hide();
    if (QWidget* opener = window->parentWidget()) {
        const FocusRing* openerRing = of(opener->window());
        m_keyboardInUse = openerRing && openerRing->keyboardInUse();
    }
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { follow(now); });
}

bool FocusRing::inWindow(const QObject* object) const
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && widget->window() == parentWidget();
}

bool FocusRing::isAncestorOfTarget(const QObject* object) const
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && widget->isAncestorOf(m_target);
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (!m_keyboardInUse && inWindow(watched)) {
            m_keyboardInUse = true;
            follow(QApplication::focusWidget());
        }
        break;
    case QEvent::FocusIn: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A dialog being shown tells its first control of the focus with a Tab reason,
        // though the control does not have the focus yet and no key was pressed.
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) &&
            inWindow(watched) && widget->hasFocus())
            m_keyboardInUse = true;
        break;
    }
    case QEvent::MouseButtonPress:
        if (m_keyboardInUse && inWindow(watched)) {
            m_keyboardInUse = false;
            hide();
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // A control moves with its parent: in a dialog the button row moves as a whole when
        // the dialog grows (details shown), and its buttons hear of no move of their own.
        if (m_target && (watched == m_target || isAncestorOfTarget(watched)))
            place();
        break;
    case QEvent::Show:
    case QEvent::Hide:
        if (watched == m_target)
            place();
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

void FocusRing::follow(QWidget* focused)
{
    m_target = focused && focused != parentWidget() && inWindow(focused) ? focused : nullptr;
    place();
}

void FocusRing::place()
{
    if (!m_keyboardInUse || !m_target || !m_target->isVisible()) {
        hide();
        return;
    }
    const int width = 2 * ringLine;
    const QRect around(m_target->mapTo(parentWidget(), QPoint(0, 0)), m_target->size());
    setGeometry(around.adjusted(-width, -width, width, width));
    m_inner->setGeometry(rect().adjusted(ringLine, ringLine, -ringLine, -ringLine));
    raise();
    show();
}
