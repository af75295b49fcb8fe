#pragma once
// The media player control: a bar of transport buttons (Play, Pause, Stop
// here) over one media device (MediaDevice). It paints the buttons as the
// device enables them and forwards clicks and keys to the device; the
// device's commands and state are also reachable here under their usual
// names.
#include "controls/AutoEnable.h"
#include "controls/MediaDevice.h"
#include "platform/media/MediaClient.h"

#include <QByteArray>
#include <QWidget>

#include <cstdint>

class TMediaPlayer : public QWidget {
    Q_OBJECT
public:
    explicit TMediaPlayer(QWidget* parent = nullptr);
    // A player on a client of its own (tests); the client must outlive it.
    explicit TMediaPlayer(mci::MediaClient* client, QWidget* parent = nullptr);
    ~TMediaPlayer() override;

    MediaDevice& device() { return m_device; }
    const MediaDevice& device() const { return m_device; }

    // nullptr: the program's client, MciClient::instance().
    void setClient(mci::MediaClient* client) { m_device.setClient(client); }

    // The file that Open uses, as the bytes of its path.
    QByteArray FileName() const { return m_device.FileName(); }
    void setFileName(const QByteArray& name) { m_device.setFileName(name); }
    QString FileNameText() const;
    void setFileNameText(const QString& name);

    mci::DeviceId DeviceID() const { return m_device.DeviceID(); }
    bool isOpen() const { return m_device.isOpen(); }
    mci::ErrorCode Error() const { return m_device.Error(); }
    const mci::Capabilities& Capabilities() const { return m_device.Capabilities(); }

    std::int32_t Position() { return m_device.Position(); }
    std::int32_t Length() { return m_device.Length(); }
    mci::Mode Mode() { return m_device.Mode(); }

    void Open() { m_device.Open(); }
    void Close() { m_device.Close(); }
    void Play() { m_device.Play(); }
    void Pause() { m_device.Pause(); }
    void Resume() { m_device.Resume(); }
    void Stop() { m_device.Stop(); }

    bool& AutoRewind;
    TButtonSet VisibleButtons{TMPBtnType::btPlay, TMPBtnType::btPause, TMPBtnType::btStop};
    TButtonSet EnabledButtons = TButtonSet::all();
    TButtonSet ColoredButtons = TButtonSet::all();

    TButtonSet AutoEnabled() const { return m_device.AutoEnabled(); }
    // The buttons drawn enabled: the auto-enabled ones, while the control is.
    TButtonSet drawnEnabled() const { return isEnabled() ? AutoEnabled() : TButtonSet{}; }
    TMPBtnType FocusedButton() const { return m_focused; }
    // The button drawn down under the mouse, if any.
    bool isButtonDown(TMPBtnType kind) const { return m_pressing && m_down && m_pressed == kind; }
    // The area of a visible button in the control.
    QRect buttonRect(TMPBtnType kind) const;
    // What a click on the button does (the focus rectangle moves there, then
    // its command runs); nothing for a button hidden or drawn disabled.
    void pressButton(TMPBtnType kind);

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
    bool buttonAt(const QPoint& pos, TMPBtnType& kind) const;
    void cancelPress();
    // Repaints, and tells screen readers of each button now drawn otherwise.
    void drawnEnabledChanged();

    MediaDevice m_device;
    TMPBtnType m_focused = TMPBtnType::btPlay;
    bool m_pressing = false;   // the left button went down on m_pressed
    bool m_down = false;       // ... and the pointer is over it now
    TMPBtnType m_pressed = TMPBtnType::btPlay;
    TButtonSet m_toldEnabled;   // drawnEnabled() as screen readers were last told
};
