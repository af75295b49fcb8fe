#pragma once
// The keys typed into a media device's video window, where the window system
// gave that window the keyboard (a Wayland compositor that gives every
// toplevel it maps the keyboard and lets no client hand it back): the keys
// that move and act in a window's controls go to the focused control of that
// window as though typed there, so that the keyboard stays with the window
// as it does where the video window never takes it.
//
// The keys are the navigation keys and those that press, open and move the
// focus (the table in the source), with Shift, Ctrl and Alt as the video
// window reports them. Letters are left out: what a letter types depends on
// the keyboard layout, which the window system applies only for the window
// that has the keyboard.
//
// Where the window system has a way to hand the keyboard back (Wayland's
// activation protocol), the video window offers it as it takes it, and the
// window takes it back (takeKeyboard); the keys typed meanwhile still come
// here.
//
// A held key repeats at the video window's rate. It goes on repeating while
// the keyboard passes between the video window and the program's own windows
// (closing a video gives the keyboard back, opening the next takes it), and
// stops when it is released in either, when another key is pressed, or when
// neither has the keyboard for a moment.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>

#include "platform/media/MediaClient.h"

class VideoWindowKeys : public QObject {
public:
    // Keys go to the focused control of `target`'s window, or of the modal
    // window above it.
    explicit VideoWindowKeys(QWidget* target);
    ~VideoWindowKeys() override;

    void take(const mci::TypedKey& key);
    // The video window hands the keyboard back with `token` (the Wayland
    // activation protocol's): the target's window asks for it.
    void takeKeyboard(const QByteArray& token);

    // The key that repeats now (its kernel code); 0: none.
    std::uint32_t repeating() const { return m_repeating; }

    // How long the keyboard may be with neither window before a held key
    // stops repeating.
    static constexpr int kAwayMs = 250;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void send(std::uint32_t code, bool press, bool autoRepeat);
    void startRepeat(std::uint32_t code, const mci::TypedKey& key);
    void stopRepeat();
    void checkAway();
    bool modifier(std::uint32_t code, bool down);

    QPointer<QWidget> m_target;
    QTimer m_repeat;
    QTimer m_away;
    std::uint32_t m_repeating = 0;
    int m_interval = 0;                 // ms between repeats
    bool m_videoHasKeyboard = false;
    Qt::KeyboardModifiers m_modifiers;
};
