/*
 * Drives one media device through a client and keeps the set of enabled buttons in step with it.
 * Open() fills in the id, capabilities and buttons that the other calls work with. A button goes
 * through press() to Play(), Pause() or Stop(), and the client's notice of the end comes back
 * through completed(). Call results are kept in m_error, while a device that is not open, a failed
 * open and a playback failure throw. Position and length are reused for a few milliseconds, so
 * calls that change playback drop them with forgetStatus().
 */
#include "controls/MediaDevice.h"

#include "platform/Exceptions.h"
#include "platform/Guard.h"
#include "platform/media/ErrorTexts.h"
#include "platform/media/MciClient.h"
#include "protocol/MciErrors.h"

using enum TMPBtnType;

namespace {

const QString notOpen = QStringLiteral("No MCI device open");
constexpr qint64 kStatusReuseMs = 20;

} // namespace

MediaDevice::MediaDevice(mci::MediaClient* client, QObject* parent) : QObject(parent), m_client(client)
{
}

MediaDevice::~MediaDevice()
{
    // A failed close is not reported, here less than anywhere.
    if (m_opened)
        client().close(m_deviceId);
}

mci::MediaClient& MediaDevice::client()
{
    mci::MediaClient& c = m_client ? *m_client : mci::MciClient::instance();
    // The signals are linked at first use and again only when the client differs from the linked
    // one, so a notice is not handled twice.
    if (m_linked != &c) {
        QObject::disconnect(m_noticeLink);
        QObject::disconnect(m_keyLink);
        QObject::disconnect(m_offerLink);
        m_noticeLink = connect(&c, &mci::MediaClient::noticed, this, [this](mci::DeviceId id, mci::Notify n) {
            // completed() can throw, and an exception must not escape into Qt's signal delivery.
            guard::run([&] { completed(id, n); });
        });
        m_keyLink = connect(&c, &mci::MediaClient::keyTyped, this, [this](const mci::TypedKey& key) {
            // Presses and repeats pass only while video is shown. Other key states always pass, so
            // a release still arrives if the video has gone since the press.
            const bool press = key.state == mci::KeyState::Pressed || key.state == mci::KeyState::Held;
            if (!press || showsVideo())
                emit keyTyped(key);
        });
        m_offerLink = connect(&c, &mci::MediaClient::keyboardOffered, this, [this](const QByteArray& token) {
            if (showsVideo())
                emit keyboardOffered(token);
        });
        m_linked = &c;
    }
    return c;
}

void MediaDevice::checkOpen() const
{
    if (!m_opened)
        throw EMCIDeviceError(notOpen);
}

void MediaDevice::setAutoEnabled(TButtonSet buttons)
{
    if (buttons == m_autoEnabled)
        return;
    m_autoEnabled = buttons;
    emit autoEnabledChanged(buttons);
}

void MediaDevice::note(mci::ErrorCode error)
{
    m_error = error;
    // Only the first loss of an open device goes further. The m_lost flag then makes the next
    // Play() reopen the file.
    if (error != mci::err::kDeviceLost || !m_opened || m_lost)
        return;
    m_lost = true;
    // As at the end of the media: Play enabled, Pause and Stop not.
    setAutoEnabled(autoEnableOnCompletion(m_autoEnabled, mci::Mode::Stopped, deviceCaps(m_caps)));
}

bool MediaDevice::isRecent(const RecentStatus& recent)
{
    if (!m_statusClock.isValid())
        m_statusClock.start();
    // A value stamped at 100 ms is reused at 115 but read anew at 121. A time of -1 marks a
    // forgotten value, and the id keeps one device's value from serving another.
    return recent.at >= 0 && recent.device == m_deviceId && m_statusClock.elapsed() - recent.at <= kStatusReuseMs;
}

void MediaDevice::stamp(RecentStatus& recent)
{
    recent.device = m_deviceId;
    // The clock is running by now, because both callers ask isRecent() first.
    recent.at = m_statusClock.elapsed();
}

void MediaDevice::forgetStatus()
{
    m_recentPosition.at = m_recentLength.at = -1;
}

// A position read brings the length along, so the pair costs the host one
// request.
std::int32_t MediaDevice::Position()
{
    RecentStatus& recent = m_recentPosition;
    if (!isRecent(recent)) {
        std::int32_t length = 0;
        recent.value = 0;
        recent.error = client().positionAndLength(m_deviceId, recent.value, length);
        stamp(recent);
        // The copy carries the same device and time stamp, so a Length() call right after is
        // answered without a request. After a failed read the stored length stays as it was.
        if (recent.error == 0) {
            m_recentLength = recent;
            m_recentLength.value = length;
        }
    }
    // A reused error is noted again too, so m_error speaks of this read and not of some call in
    // between.
    note(recent.error);
    return m_error ? 0 : recent.value;
}

std::int32_t MediaDevice::Length()
{
    checkOpen();
    RecentStatus& recent = m_recentLength;
    if (!isRecent(recent)) {
        recent.value = 0;
        recent.error = client().status(m_deviceId, mci::StatusItem::Length, recent.value);
        stamp(recent);
    }
    note(recent.error);
    return m_error ? 0 : recent.value;
}

mci::Mode MediaDevice::Mode()
{
    std::int32_t value = 0;
    note(client().status(m_deviceId, mci::StatusItem::Mode, value));
    return m_error ? mci::Mode::NotReady : mci::Mode(value);
}

void MediaDevice::Open()
{
    // When this close fails the old device stays open and the open goes ahead.
    Close();
    mci::DeviceId id = 0;
    m_error = client().open(m_fileName, id);
    if (m_error)
        throw EMCIDeviceError(mci::errorText(m_error));
    m_deviceId = id;
    m_opened = true;
    forgetStatus();
    m_caps = {};
    m_error = client().capabilities(id, m_caps);
    const TDeviceCaps caps = deviceCaps(m_caps);
    TButtonSet enabled = autoEnableOnOpen(caps);
    // A device already playing after the open gets the buttons it would have after a press of
    // Play.
    if (Mode() == mci::Mode::Playing)
        enabled = autoEnableAfterPress(enabled, btPlay, caps);
    setAutoEnabled(enabled);
}

void MediaDevice::Close()
{
    if (!m_opened)
        return;
    m_error = client().close(m_deviceId);
    forgetStatus();
    // After a failed close the id, capabilities and buttons stay, and the device still counts as
    // open.
    if (m_error)
        return;
    m_opened = false;
    m_lost = false;
    m_deviceId = 0;
    m_caps = {};
    setAutoEnabled({});
}

void MediaDevice::Play()
{
    checkOpen();
    // If the reopening fails, Open() throws and no play is tried.
    if (m_lost)
        Open();
    forgetStatus();
    if (AutoRewind && Position() == Length())
        note(client().seekToStart(m_deviceId));
    // A play the media layer refuses is only remembered in Error().
    note(client().play(m_deviceId, true));
    // The check for the end may just have stored a position and length, which are out of date once
    // playback starts.
    forgetStatus();
}

void MediaDevice::Pause()
{
    checkOpen();
    switch (Mode()) {
    case mci::Mode::Playing:
        note(client().pause(m_deviceId));
        forgetStatus();
        break;
    case mci::Mode::Paused:
        Resume();
        break;
    default:
        break;
    }
}

void MediaDevice::Resume()
{
    checkOpen();
    note(client().resume(m_deviceId, true));
    forgetStatus();
    // A refused resume becomes a play. If the refusal was a lost device, note() has set m_lost and
    // Play() reopens it.
    if (m_error)
        Play();
}

void MediaDevice::Stop()
{
    checkOpen();
    note(client().stop(m_deviceId));
    forgetStatus();
}

void MediaDevice::completed(mci::DeviceId id, mci::Notify notify)
{
    // The client's notices carry a device id, so those for another device or for one already
    // closed are dropped here.
    if (!m_opened || id != m_deviceId)
        return;
    forgetStatus();
    const mci::Mode mode = Mode();
    // Updated before the throw below, so the buttons are right even when the playback failed.
    setAutoEnabled(autoEnableOnCompletion(m_autoEnabled, mode, deviceCaps(m_caps)));
    if (notify == mci::Notify::Failure) {
        // A device that is gone says so when asked for its mode; one whose
        // stream failed is stopped and tells nothing more.
        throw EMCIDeviceError(mci::errorText(m_error ? m_error : mci::err::kPlaybackFailed));
    }
}

void MediaDevice::press(TMPBtnType kind, PressRule rule)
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
    // Under the other rule a press that left an error keeps the buttons as they were. An exception
    // from the action skips this step under either rule.
    if (rule == PressRule::Always || (m_error == 0 && m_opened))
        setAutoEnabled(autoEnableAfterPress(m_autoEnabled, kind, deviceCaps(m_caps)));
}
