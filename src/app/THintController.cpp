/*
 * Opens and closes hints from an event filter on the whole application. Mouse events find the
 * hinted widget under the cursor and start the rest timer, whose timeout opens the hint and starts
 * the hide timer. Leaving, input or that second timeout closes it. Both timers run their work
 * through the guard.
 */
#include "app/THintController.h"

#include "platform/Guard.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QToolTip>
#include <QWidget>

THintController::THintController(QObject* parent) : QObject(parent)
{
    m_restTimer.setSingleShot(true);
    m_hideTimer.setSingleShot(true);
    connect(&m_restTimer, &QTimer::timeout, this, [this] { guard::run([this] { open(); }); });
    connect(&m_hideTimer, &QTimer::timeout, this, [this] { guard::run([this] { close(); }); });
}

void THintController::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    if (on) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
        close();
        m_restTimer.stop();
    }
}

bool THintController::showsHint(const QWidget* w)
{
    // A widget without the property gives an invalid variant, which reads as false, so it shows no
    // hint.
    return w && w->property("ShowHint").toBool() && !w->toolTip().isEmpty();
}

QWidget* THintController::hintedAncestor(QWidget* w) const
{
    for (; w; w = w->parentWidget()) {
        if (showsHint(w))
            return w;
        // The search ends at the window itself, so a dialog never takes a hint from its parent
        // window.
        if (w->isWindow())
            break;
    }
    return nullptr;
}

void THintController::open()
{
    QWidget* w = m_under;
    // The widget may have been destroyed or hidden during the rest, so it is checked again here.
    if (!w || !w->isVisible() || w == m_spent || !QApplication::activeWindow())
        return;
    // Only the text before the first "|" is a hint.
    const QString text = w->toolTip().section(QLatin1Char('|'), 0, 0);
    QPoint at = QCursor::pos() + QPoint(0, 20);
    QToolTip::showText(at, text, w, QRect(), m_hidePause);
    m_shown = w;
    m_spent = w;
    // Stays set after the hint closes, so moving straight to another hinted widget opens its hint
    // without the pause.
    m_current = true;
    m_hideTimer.start(m_hidePause);
}

void THintController::close()
{
    m_hideTimer.stop();
    if (m_shown) {
        QToolTip::hideText();
        // The toolkit's tip window lingers 300 ms after that; a hint goes at
        // once.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowType() == Qt::ToolTip && w->isVisible() && w->inherits("QTipLabel"))
                w->hide();
    }
    m_shown = nullptr;
}

bool THintController::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        // The toolkit's own tooltips never open; hints are ours.
        return true;
    case QEvent::MouseMove:
    case QEvent::Enter:
    case QEvent::HoverMove: {
        if (!watched->isWidgetType())
            break;
        QWidget* w = hintedAncestor(QApplication::widgetAt(QCursor::pos()));
        if (w != m_under) {
            close();
            m_under = w;
            m_spent = nullptr;
            if (!w) {
                m_current = false;
                m_restTimer.stop();
            } else if (m_current) {
                m_restTimer.start(0);
            } else {
                m_restTimer.start(m_pause);
            }
        } else if (w && !m_shown && w != m_spent) {
            // A move restarts the rest, which is none while a hint is
            // current: the Enter of a widget is followed by moves over it.
            m_restTimer.start(m_current ? 0 : m_pause);
        }
        break;
    }
    case QEvent::Leave:
        // Leave events of other widgets arrive here too and must not close this hint.
        if (watched == m_under.data()) {
            close();
            m_restTimer.stop();
            m_under = nullptr;
            m_spent = nullptr;
        }
        break;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // Input also cancels a hint still waiting; since that one is not spent, the next move
        // starts its rest anew.
        m_restTimer.stop();
        if (m_shown)
            close();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
