/*
 * Runs a control's list callback once at its first showing or on request, and again through
 * relist().
 */
#include "controls/FirstListing.h"

#include "platform/Guard.h"

#include <QEvent>
#include <QWidget>

FirstListing::FirstListing(QWidget* control, std::function<void()> list)
    : m_control(control), m_list(std::move(list))
{
    control->installEventFilter(this);
}

void FirstListing::create()
{
    if (m_created)
        return;
    // Set before the callback, so a nested create() returns at once and a failed listing is not
    // retried at the next showing.
    m_created = true;
    m_list();
}

void FirstListing::relist()
{
    if (m_created)
        m_list();
}

bool FirstListing::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_control && e->type() == QEvent::Show && !m_created)
        guard::run([this] { create(); });
    return false;
}
