/*
 * Hides the visible companion windows when the main window is minimised and shows those same
 * windows again on its next state change that leaves it unminimised.
 */
#include "app/MinimizeTogether.h"

#include <QEvent>

MinimizeTogether::MinimizeTogether(QWidget* main, Windows others)
    : QObject(main), m_main(main), m_others(std::move(others))
{
    main->installEventFilter(this);
}

bool MinimizeTogether::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != m_main || e->type() != QEvent::WindowStateChange)
        return false;
    if (m_main->isMinimized()) {
        // A window minimised on its own stays so; a hidden one stays hidden.
        for (QWidget* w : m_others()) {
            if (w && w->isVisible() && !w->isMinimized()) {
                m_hidden.emplace_back(w);
                w->hide();
            }
        }
    } else {
        // The list is emptied before any show(), so each window is brought back once; guarded
        // pointers skip windows destroyed meanwhile.
        const std::vector<QPointer<QWidget>> hidden = std::move(m_hidden);
        m_hidden.clear();
        for (const QPointer<QWidget>& w : hidden) {
            if (w)
                w->show();
        }
    }
    // The event is only observed; the main window still handles it.
    return false;
}
