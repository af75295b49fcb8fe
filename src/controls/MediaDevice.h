#pragma once
// One media device of the media command layer as the player's buttons see
// it, without widgets: it opens the file in FileName, plays, pauses, resumes
// and stops it, keeps the set of buttons the device enables (AutoEnable.h) as
// its state changes, and closes the device when it goes. Failures that must
// reach the user are thrown as EMCIDeviceError; every command stores its
// error code in Error(). TMediaPlayer paints it and forwards input to it.
#include "controls/AutoEnable.h"
#include "platform/media/MediaClient.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>

#include <cstdint>

class MediaDevice : public QObject {
    Q_OBJECT
public:
    // nullptr: the program's client, MciClient::instance(). The client must
    // outlive the device.
    explicit MediaDevice(mci::MediaClient* client = nullptr, QObject* parent = nullptr);
    ~MediaDevice() override;

    void setClient(mci::MediaClient* client) { m_client = client; }

    // The file that Open uses, as the bytes of its path.
    QByteArray FileName() const { return m_fileName; }
    void setFileName(const QByteArray& name) { m_fileName = name; }

    mci::DeviceId DeviceID() const { return m_deviceId; }
    bool isOpen() const { return m_opened; }
    // The device went away with its media host: it cannot go on, only Play
    // (which opens the file again) is enabled.
    bool isLost() const { return m_lost; }
    mci::ErrorCode Error() const { return m_error; }
    const mci::Capabilities& Capabilities() const { return m_caps; }

    // Status reads: Length and Mode need an open device, Position does not
    // check (its value then means nothing). A failed read gives 0.
    std::int32_t Position();
    std::int32_t Length();
    mci::Mode Mode();

    void Open();
    void Close();
    // On a device lost with its media host, Play opens FileName again (on
    // a new host) and plays that.
    void Play();
    // The Pause button: pauses a playing device, resumes a paused one.
    void Pause();
    void Resume();
    void Stop();

    bool AutoRewind = true;

    // The buttons the device enables now.
    TButtonSet AutoEnabled() const { return m_autoEnabled; }

    // A button the user pressed: its command, then the enabling rule of the
    // press. A mouse click takes the rule only when the command succeeded on
    // an open device; the keyboard's press takes it whatever the command did.
    enum class PressRule { WhenDone, Always };
    void press(TMPBtnType kind, PressRule rule);

signals:
    void autoEnabledChanged(TButtonSet buttons);
    // A key typed into this device's video window (the client's keyTyped):
    // presses while the device is open with video, releases always.
    void keyTyped(const mci::TypedKey& key);
    // This device's video window hands the keyboard back (the client's
    // keyboardOffered), while the device is open with video.
    void keyboardOffered(const QByteArray& token);

private:
    mci::MediaClient& client();
    bool showsVideo() const { return m_opened && !m_lost && m_caps.hasVideo; }
    void checkOpen() const;
    void setAutoEnabled(TButtonSet buttons);
    // Keeps a command's result in Error(); a lost device becomes so here.
    void note(mci::ErrorCode error);
    // A completion notice for a device. After the completion rule, a notice
    // of failure (the stream broke off, or the media host went away with the
    // device) raises the error, so that it is reported like any other.
    void completed(mci::DeviceId id, mci::Notify notify);

    // Readers that poll together (the form's indicators) each read the
    // position and the length; a read as recent as kStatusReuseMs answers
    // the next read of the same item, and a position read brings the length
    // along, so a round of them costs the media host one request. Every
    // command forgets them.
    struct RecentStatus {
        qint64 at = -1;   // m_statusClock time of the read; -1: none
        mci::DeviceId device = 0;
        mci::ErrorCode error = 0;
        std::int32_t value = 0;
    };
    bool isRecent(const RecentStatus& recent);
    void stamp(RecentStatus& recent);
    void forgetStatus();

    mci::MediaClient* m_client = nullptr;
    mci::MediaClient* m_linked = nullptr;   // the client whose notices come here
    QMetaObject::Connection m_noticeLink, m_keyLink, m_offerLink;
    QByteArray m_fileName;
    mci::DeviceId m_deviceId = 0;
    bool m_opened = false;
    bool m_lost = false;
    mci::ErrorCode m_error = 0;
    mci::Capabilities m_caps;
    TButtonSet m_autoEnabled;
    QElapsedTimer m_statusClock;
    RecentStatus m_recentPosition, m_recentLength;
};
