/*
 * Lays out the visible buttons side by side, paints them and turns mouse and keyboard input into
 * commands for the device. A left press on an enabled button records it and grabs the mouse, moves
 * show whether the pointer is still over it, and the release runs the command if it is.
 * cancelPress ends that state, both at the release and at a cancel event. Changes of the device's
 * enabled set and of the control's own enabled state meet in drawnEnabledChanged, which repaints
 * and passes the change on.
 */
#include "controls/TMediaPlayer.h"

#include "controls/AccessibleMediaPlayer.h"
#include "controls/CancelMode.h"
#include "controls/MPButtonPainter.h"
#include "controls/VideoWindowKeys.h"
#include "platform/Guard.h"

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <vector>

using enum TMPBtnType;

namespace {

// Follows the order of the enumeration, which thus sets the order from left to right and the one
// the arrow keys step through.
std::vector<TMPBtnType> shown(TButtonSet visible)
{
    std::vector<TMPBtnType> kinds;
    for (int i = 0; i < MPButtonCount; ++i)
        if (visible.has(TMPBtnType(i)))
            kinds.push_back(TMPBtnType(i));
    return kinds;
}

} // namespace

TMediaPlayer::TMediaPlayer(QWidget* parent) : TMediaPlayer(nullptr, parent)
{
}

TMediaPlayer::TMediaPlayer(mci::MediaClient* client, QWidget* parent)
    : QWidget(parent), AutoRewind(m_device.AutoRewind), m_device(client)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&m_device, &MediaDevice::autoEnabledChanged, this, &TMediaPlayer::drawnEnabledChanged);
    // The keys typed into the device's video window go to this window's
    // focused control, and the window takes the keyboard back where it may.
    auto* keys = new VideoWindowKeys(this);
    // keys is the receiver as well as the captured pointer, so the connection ends when it is
    // destroyed.
    connect(&m_device, &MediaDevice::keyTyped, keys,
            [keys](const mci::TypedKey& key) { guard::run([&] { keys->take(key); }); });
    connect(&m_device, &MediaDevice::keyboardOffered, keys,
            [keys](const QByteArray& token) { guard::run([&] { keys->takeKeyboard(token); }); });
}

TMediaPlayer::~TMediaPlayer() = default;

QString TMediaPlayer::FileNameText() const
{
    return QFile::decodeName(m_device.FileName());
}

void TMediaPlayer::setFileNameText(const QString& name)
{
    m_device.setFileName(QFile::encodeName(name));
}

QRect TMediaPlayer::buttonRect(TMPBtnType kind) const
{
    const std::vector<TMPBtnType> kinds = shown(VisibleButtons);
    const auto it = std::find(kinds.begin(), kinds.end(), kind);
    if (it == kinds.end())
        return {};
    const int n = int(kinds.size());
    const int i = int(it - kinds.begin());
    // Neighbours share their 1-pixel edge; the last button takes any odd pixels.
    const int step = std::max(1, (width() - 1) / n);
    // Three buttons in a width of 87 give a step of 28: columns 0 to 28, 28 to 56 and 56 to 86.
    const int left = i * step;
    const int right = i == n - 1 ? width() - 1 : left + step;
    return QRect(QPoint(left, 0), QPoint(right, height() - 1));
}

bool TMediaPlayer::buttonAt(const QPoint& pos, TMPBtnType& kind) const
{
    for (TMPBtnType k : shown(VisibleButtons)) {
        // Inside the shared edges, so that no pixel belongs to two buttons.
        if (buttonRect(k).adjusted(0, 0, -1, 0).contains(pos)) {
            kind = k;
            return true;
        }
    }
    return false;
}

void TMediaPlayer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    for (TMPBtnType k : shown(VisibleButtons)) {
        TGlyphLook look = TGlyphLook::Outline;
        // A button drawn disabled keeps the outline, whatever ColoredButtons says.
        if (drawnEnabled().has(k))
            look = ColoredButtons.has(k) ? TGlyphLook::Colored : TGlyphLook::Black;
        paintMPButton(p, buttonRect(k), k, look, isButtonDown(k), hasFocus() && k == m_focused);
    }
}

void TMediaPlayer::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(e);
    TMPBtnType k;
    if (!buttonAt(e->position().toPoint(), k) || !m_device.AutoEnabled().has(k))
        return;
    m_focused = k;
    m_pressed = k;
    m_pressing = true;
    m_down = true;
    // An explicit grab, so that the error report can find and cancel it.
    grabMouse();
    update();
    notifyMediaPlayerFocus(this);
}

void TMediaPlayer::pressButton(TMPBtnType kind)
{
    // Runs the command without a mouse grab or a pressed state, so the button is not drawn down
    // meanwhile.
    if (!isEnabled() || !VisibleButtons.has(kind) || !m_device.AutoEnabled().has(kind))
        return;
    m_focused = kind;
    update();
    notifyMediaPlayerFocus(this);
    guard::run([&] { m_device.press(kind, MediaDevice::PressRule::WhenDone); });
}

void TMediaPlayer::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_pressing)
        return;
    const bool over = buttonRect(m_pressed).contains(e->position().toPoint());
    if (over != m_down) {
        m_down = over;
        update();
    }
}

void TMediaPlayer::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !m_pressing)
        return QWidget::mouseReleaseEvent(e);
    const bool over = buttonRect(m_pressed).contains(e->position().toPoint());
    const TMPBtnType kind = m_pressed;
    // The grab and the pressed look end before the command runs, so that neither lasts through a
    // slow or failing one.
    cancelPress();
    if (!over)
        return;
    guard::run([&] { m_device.press(kind, MediaDevice::PressRule::WhenDone); });
}

void TMediaPlayer::cancelPress()
{
    // A cancel event can come with no press in progress, so the mouse is released only if this
    // control holds it.
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    m_pressing = false;
    m_down = false;
    update();
}

void TMediaPlayer::keyPressEvent(QKeyEvent* e)
{
    const std::vector<TMPBtnType> kinds = shown(VisibleButtons);
    // The focused button may have been hidden since; it is then not found and the arrows leave
    // m_focused alone. At either end they stop instead of wrapping round.
    const auto at = std::find(kinds.begin(), kinds.end(), m_focused);
    switch (e->key()) {
    case Qt::Key_Left:
        if (at != kinds.end() && at != kinds.begin())
            m_focused = *(at - 1);
        update();
        notifyMediaPlayerFocus(this);
        break;
    case Qt::Key_Right:
        if (at != kinds.end() && at + 1 != kinds.end())
            m_focused = *(at + 1);
        update();
        notifyMediaPlayerFocus(this);
        break;
    case Qt::Key_Space:
        guard::run([&] {
            // Space goes by EnabledButtons, where a click goes by the device's AutoEnabled, and it
            // presses with the rule Always instead of WhenDone.
            if (!EnabledButtons.has(m_focused))
                return;
            m_device.press(m_focused, MediaDevice::PressRule::Always);
        });
        break;
    default:
        // Returns before the accept below, so that a key not used here can still reach the parent.
        return QWidget::keyPressEvent(e);
    }
    e->accept();
}

void TMediaPlayer::focusInEvent(QFocusEvent* e)
{
    update();
    QWidget::focusInEvent(e);
    notifyMediaPlayerFocus(this);
}

void TMediaPlayer::focusOutEvent(QFocusEvent* e)
{
    update();
    QWidget::focusOutEvent(e);
}

void TMediaPlayer::changeEvent(QEvent* e)
{
    // drawnEnabled depends on isEnabled too, so the buttons can look different although the
    // device's set is the same.
    if (e->type() == QEvent::EnabledChange)
        drawnEnabledChanged();
    QWidget::changeEvent(e);
}

void TMediaPlayer::drawnEnabledChanged()
{
    update();
    const TButtonSet was = m_toldEnabled;
    // Stored before the notification, so that a nested call compares with the new set and does not
    // report the same change again.
    m_toldEnabled = drawnEnabled();
    notifyMediaPlayerStates(this, was, m_toldEnabled);
}

bool TMediaPlayer::event(QEvent* e)
{
    if (e->type() == CancelModeEvent()) {
        cancelPress();
        return true;
    }
    return QWidget::event(e);
}
