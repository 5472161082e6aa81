#pragma once

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

// Ends the event loop right after the first frame of a window: on the first paint event
// of any widget in that window, a quit is queued behind the paint, so the frame is drawn
// and handed to the platform before the loop ends. Both start-up programs use it, so
// they stop at the same point.
class FirstFrameWatch : public QObject
{
public:
    // A window that shows nothing within this time counts as a failed run.
    static constexpr int giveUpMs = 30000;

    explicit FirstFrameWatch(QWidget* window) : m_window(window)
    {
        qApp->installEventFilter(this);
        QTimer::singleShot(giveUpMs, qApp, [] { QCoreApplication::exit(2); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            m_seen = true;
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
        }
        return false;
    }

    bool seen() const { return m_seen; }

private:
    QWidget* m_window;
    bool m_seen = false;
};
