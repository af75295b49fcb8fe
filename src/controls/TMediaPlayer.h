#pragma once
// The media player control: a bar of transport buttons (Play, Pause, Stop
// here) over one media device of the media command layer. It opens the file
// in FileName, plays, pauses, resumes and stops it, enables its own buttons as
// the device's state changes (AutoEnable.h) and closes the device when it goes.
// Failures that must reach the user are thrown as EMCIDeviceError; every
// command stores its error code in Error().
#include "controls/AutoEnable.h"
#include "platform/media/MciClient.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QWidget>

#include <cstdint>

class TMediaPlayer : public QWidget {
    Q_OBJECT
public:
    explicit TMediaPlayer(QWidget* parent = nullptr);
    // A player on a client of its own (tests); the client must outlive it.
    explicit TMediaPlayer(mci::MciClient* client, QWidget* parent = nullptr);
    ~TMediaPlayer() override;

    // nullptr: the program's client, MciClient::instance().
    void setClient(mci::MciClient* client) { m_client = client; }

    // The file that Open uses, as the bytes of its path.
    QByteArray FileName() const { return m_fileName; }
    void setFileName(const QByteArray& name) { m_fileName = name; }
    QString FileNameText() const;
    void setFileNameText(const QString& name);

    mci::DeviceId DeviceID() const { return m_deviceId; }
    bool isOpen() const { return m_opened; }
    mci::ErrorCode Error() const { return m_error; }
    const mci::Capabilities& Capabilities() const { return m_caps; }

    // Status reads: Length and Mode need an open device, Position does not
    // check (its value then means nothing). A failed read gives 0.
    std::int32_t Position();
    std::int32_t Length();
    mci::Mode Mode();

    void Open();
    void Close();
    void Play();
    // The Pause button: pauses a playing device, resumes a paused one.
    void Pause();
    void Resume();
    void Stop();

    bool AutoRewind = true;
    TButtonSet VisibleButtons{TMPBtnType::btPlay, TMPBtnType::btPause, TMPBtnType::btStop};
    TButtonSet EnabledButtons = TButtonSet::all();
    TButtonSet ColoredButtons = TButtonSet::all();

    TButtonSet AutoEnabled() const { return m_autoEnabled; }
    TMPBtnType FocusedButton() const { return m_focused; }
    // The button drawn down under the mouse, if any.
    bool isButtonDown(TMPBtnType kind) const { return m_pressing && m_down && m_pressed == kind; }
    // The area of a visible button in the control.
    QRect buttonRect(TMPBtnType kind) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void changeEvent(QEvent*) override;
    bool event(QEvent*) override;
    QSize sizeHint() const override { return {85, 21}; }

private:
    mci::MciClient& client();
    void checkOpen() const;
    void clickButton(TMPBtnType kind);
    void applyPressRule(TMPBtnType kind);
    // A completion notice for a device. After the completion rule, a notice
    // of failure (the stream broke off, or the media host went away with the
    // device) raises the error, so that it is reported like any other.
    void completed(mci::DeviceId id, mci::Notify notify);
    bool buttonAt(const QPoint& pos, TMPBtnType& kind) const;
    void cancelPress();

    // The four indicator timers tick together and each reads the position and
    // the length; a read as recent as kStatusReuseMs answers the next read of
    // the same item, and a position read brings the length along, so a tick
    // costs the media host one request, not eight. Every command forgets them.
    struct RecentStatus {
        qint64 at = -1;   // m_statusClock time of the read; -1: none
        mci::DeviceId device = 0;
        mci::ErrorCode error = 0;
        std::int32_t value = 0;
    };
    bool isRecent(const RecentStatus& recent);
    void stamp(RecentStatus& recent);
    void forgetStatus();

    mci::MciClient* m_client = nullptr;
    QByteArray m_fileName;
    mci::DeviceId m_deviceId = 0;
    bool m_opened = false;
    mci::ErrorCode m_error = 0;
    mci::Capabilities m_caps;
    TButtonSet m_autoEnabled;
    TMPBtnType m_focused = TMPBtnType::btPlay;
    bool m_pressing = false;   // the left button went down on m_pressed
    bool m_down = false;       // ... and the pointer is over it now
    TMPBtnType m_pressed = TMPBtnType::btPlay;
    QElapsedTimer m_statusClock;
    RecentStatus m_recentPosition, m_recentLength;

    mci::MciClient* m_linked = nullptr;
    QMetaObject::Connection m_noticeLink;
};
