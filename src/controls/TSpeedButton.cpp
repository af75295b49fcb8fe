/*
 * Draws a push button through the widget style and turns mouse events into calls of a handler.
 * Press, move and release share two flags: one remembers that a press is in progress, the other
 * whether the button looks sunken. Each change requests a repaint, and painting reads the flags
 * afresh.
 */
#include "controls/TSpeedButton.h"

#include "controls/CancelMode.h"
#include "platform/Guard.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

TSpeedButton::TSpeedButton(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void TSpeedButton::setCaption(const QString& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    update();
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
}

QSize TSpeedButton::sizeHint() const
{
    return {73, 22};
}

void TSpeedButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    opt.initFrom(this);
    opt.text = m_caption;
    opt.state |= m_down ? QStyle::State_Sunken : QStyle::State_Raised;
    if (m_hot && isEnabled())
        opt.state |= QStyle::State_MouseOver;
    // Code can still give focus to a widget with the NoFocus policy, and initFrom would then
    // report it.
    opt.state &= ~QStyle::State_HasFocus;
    p.drawControl(QStyle::CE_PushButton, opt);
}

void TSpeedButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(e);
    m_pressed = true;
    m_down = true;
    update();
}

void TSpeedButton::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_pressed)
        return;
    // Qt keeps sending moves here during a press, even from outside. toPoint() rounds: at width
    // 73, x = 72.4 is inside, 72.6 becomes 73 and is outside.
    const bool over = rect().contains(e->position().toPoint());
    if (over != m_down) {
        m_down = over;
        update();
    }
}

void TSpeedButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(e);
    const bool over = rect().contains(e->position().toPoint());
    // Cleared before click(), so a handler that runs its own event loop finds the button already
    // up.
    m_pressed = false;
    m_down = false;
    update();
    if (over)
        click();
}

void TSpeedButton::click()
{
    if (isEnabled() && OnClick)
        guard::run(OnClick);
}

void TSpeedButton::enterEvent(QEnterEvent*)
{
    m_hot = true;
    update();
}

void TSpeedButton::leaveEvent(QEvent*)
{
    m_hot = false;
    update();
}

bool TSpeedButton::event(QEvent* e)
{
    if (e->type() == CancelModeEvent()) {
        // With the press forgotten, the release that follows no longer clicks.
        m_pressed = false;
        m_down = false;
        update();
        return true;
    }
    return QWidget::event(e);
}
