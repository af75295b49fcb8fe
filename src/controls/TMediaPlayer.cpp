#include "controls/TMediaPlayer.h"

#include "controls/CancelMode.h"
#include "controls/MPButtonPainter.h"
#include "platform/media/MciErrors.h"
#include "platform/Exceptions.h"
#include "platform/Guard.h"

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <vector>

using enum TMPBtnType;

namespace {

const QString notOpen = QStringLiteral("No MCI device open");
constexpr qint64 kStatusReuseMs = 20;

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

TMediaPlayer::TMediaPlayer(mci::MciClient* client, QWidget* parent) : QWidget(parent), m_client(client)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TMediaPlayer::~TMediaPlayer()
{
    // A failed close is not reported, here less than anywhere.
    if (m_opened)
        client().close(m_deviceId);
}

mci::MciClient& TMediaPlayer::client()
{
    mci::MciClient& c = m_client ? *m_client : mci::MciClient::instance();
    if (m_linked != &c) {
        QObject::disconnect(m_noticeLink);
        m_noticeLink = connect(&c, &mci::MediaClient::noticed, this, [this](mci::DeviceId id, mci::Notify n) {
            guard::run([&] { completed(id, n); });
        });
        m_linked = &c;
    }
    return c;
}

QString TMediaPlayer::FileNameText() const
{
    return QFile::decodeName(m_fileName);
}

void TMediaPlayer::setFileNameText(const QString& name)
{
    m_fileName = QFile::encodeName(name);
}

void TMediaPlayer::checkOpen() const
{
    if (!m_opened)
        throw EMCIDeviceError(notOpen);
}

bool TMediaPlayer::isRecent(const RecentStatus& recent)
{
    if (!m_statusClock.isValid())
        m_statusClock.start();
    return recent.at >= 0 && recent.device == m_deviceId && m_statusClock.elapsed() - recent.at <= kStatusReuseMs;
}

void TMediaPlayer::stamp(RecentStatus& recent)
{
    recent.device = m_deviceId;
    recent.at = m_statusClock.elapsed();
}

void TMediaPlayer::forgetStatus()
{
    m_recentPosition.at = m_recentLength.at = -1;
}

// A tick reads the position, then the length: the position's answer brings
// the length along, so the pair costs the host one request.
std::int32_t TMediaPlayer::Position()
{
    RecentStatus& recent = m_recentPosition;
    if (!isRecent(recent)) {
        std::int32_t length = 0;
        recent.value = 0;
        recent.error = client().positionAndLength(m_deviceId, recent.value, length);
        stamp(recent);
        if (recent.error == 0) {
            m_recentLength = recent;
            m_recentLength.value = length;
        }
    }
    m_error = recent.error;
    return m_error ? 0 : recent.value;
}

std::int32_t TMediaPlayer::Length()
{
    checkOpen();
    RecentStatus& recent = m_recentLength;
    if (!isRecent(recent)) {
        recent.value = 0;
        recent.error = client().status(m_deviceId, mci::StatusItem::Length, recent.value);
        stamp(recent);
    }
    m_error = recent.error;
    return m_error ? 0 : recent.value;
}

mci::Mode TMediaPlayer::Mode()
{
    std::int32_t value = 0;
    m_error = client().status(m_deviceId, mci::StatusItem::Mode, value);
    return m_error ? mci::Mode::NotReady : mci::Mode(value);
}

void TMediaPlayer::Open()
{
    // When this close fails the old device stays open and the open goes ahead.
    Close();
    mci::DeviceId id = 0;
    m_error = client().open(m_fileName, id);
    if (m_error)
        throw EMCIDeviceError(mci::MciClient::ErrorText(m_error));
    m_deviceId = id;
    m_opened = true;
    forgetStatus();
    m_caps = {};
    m_error = client().capabilities(id, m_caps);
    const TDeviceCaps caps = deviceCaps(m_caps);
    m_autoEnabled = autoEnableOnOpen(caps);
    if (Mode() == mci::Mode::Playing)
        m_autoEnabled = autoEnableAfterPress(m_autoEnabled, btPlay, caps);
    update();
}

void TMediaPlayer::Close()
{
    if (!m_opened)
        return;
    m_error = client().close(m_deviceId);
    forgetStatus();
    if (m_error)
        return;
    m_opened = false;
    m_deviceId = 0;
    m_caps = {};
    m_autoEnabled = {};
    update();
}

void TMediaPlayer::Play()
{
    checkOpen();
    forgetStatus();
    if (AutoRewind && Position() == Length())
        m_error = client().seekToStart(m_deviceId);
    // A play the media layer refuses is only remembered in Error().
    m_error = client().play(m_deviceId, true);
    forgetStatus();
}

void TMediaPlayer::Pause()
{
    checkOpen();
    switch (Mode()) {
    case mci::Mode::Playing:
        m_error = client().pause(m_deviceId);
        forgetStatus();
        break;
    case mci::Mode::Paused:
        Resume();
        break;
    default:
        break;
    }
}

void TMediaPlayer::Resume()
{
    checkOpen();
    m_error = client().resume(m_deviceId, true);
    forgetStatus();
    if (m_error)
        Play();
}

void TMediaPlayer::Stop()
{
    checkOpen();
    m_error = client().stop(m_deviceId);
    forgetStatus();
}

void TMediaPlayer::completed(mci::DeviceId id, mci::Notify notify)
{
    if (!m_opened || id != m_deviceId)
        return;
    forgetStatus();
    const mci::Mode mode = Mode();
    const TButtonSet next = autoEnableOnCompletion(m_autoEnabled, mode, deviceCaps(m_caps));
    if (next != m_autoEnabled) {
        m_autoEnabled = next;
        update();
    }
    if (notify == mci::Notify::Failure) {
        // A device that is gone says so when asked for its mode; one whose
        // stream failed is stopped and tells nothing more.
        throw EMCIDeviceError(mci::MciClient::ErrorText(m_error ? m_error : mci::err::kPlaybackFailed));
    }
}

void TMediaPlayer::clickButton(TMPBtnType kind)
{
    switch (kind) {
    case btPlay:
        Play();
        break;
    case btPause:
        Pause();
        break;
    case btStop:
        Stop();
        break;
    default:
        break;
    }
}

void TMediaPlayer::applyPressRule(TMPBtnType kind)
{
    m_autoEnabled = autoEnableAfterPress(m_autoEnabled, kind, deviceCaps(m_caps));
    update();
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
        if (isEnabled() && m_autoEnabled.has(k))
            look = ColoredButtons.has(k) ? TGlyphLook::Colored : TGlyphLook::Black;
        paintMPButton(p, buttonRect(k), k, look, isButtonDown(k), hasFocus() && k == m_focused);
    }
}

void TMediaPlayer::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(e);
    TMPBtnType k;
    if (!buttonAt(e->position().toPoint(), k) || !m_autoEnabled.has(k))
        return;
    m_focused = k;
    m_pressed = k;
    m_pressing = true;
    m_down = true;
    // An explicit grab, so that the error report can find and cancel it.
    grabMouse();
    update();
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
    cancelPress();
    if (!over)
        return;
    guard::run([&] {
        clickButton(kind);
        if (m_error == 0 && m_opened)
            applyPressRule(kind);
    });
}

void TMediaPlayer::cancelPress()
{
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    m_pressing = false;
    m_down = false;
    update();
}

void TMediaPlayer::keyPressEvent(QKeyEvent* e)
{
    const std::vector<TMPBtnType> kinds = shown(VisibleButtons);
    const auto at = std::find(kinds.begin(), kinds.end(), m_focused);
    switch (e->key()) {
    case Qt::Key_Left:
        if (at != kinds.end() && at != kinds.begin())
            m_focused = *(at - 1);
        update();
        break;
    case Qt::Key_Right:
        if (at != kinds.end() && at + 1 != kinds.end())
            m_focused = *(at + 1);
        update();
        break;
    case Qt::Key_Space:
        guard::run([&] {
            if (!EnabledButtons.has(m_focused))
                return;
            clickButton(m_focused);
            applyPressRule(m_focused);
        });
        break;
    default:
        return QWidget::keyPressEvent(e);
    }
    e->accept();
}

void TMediaPlayer::focusInEvent(QFocusEvent* e)
{
    update();
    QWidget::focusInEvent(e);
}

void TMediaPlayer::focusOutEvent(QFocusEvent* e)
{
    update();
    QWidget::focusOutEvent(e);
}

void TMediaPlayer::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(e);
}

bool TMediaPlayer::event(QEvent* e)
{
    if (e->type() == CancelModeEvent()) {
        cancelPress();
        return true;
    }
    return QWidget::event(e);
}
