#include "controls/VideoWindowKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

#include <algorithm>
#include <array>

#include "platform/Guard.h"

namespace {

// The kernel's key codes (linux/input-event-codes.h) of the keys passed on.
struct KeyName {
    std::uint32_t code;
    Qt::Key key;
    const char* text;
    bool keypad;
};

constexpr std::array kKeys{
    KeyName{1, Qt::Key_Escape, "\x1b", false},   KeyName{14, Qt::Key_Backspace, "\b", false},
    KeyName{15, Qt::Key_Tab, "\t", false},       KeyName{28, Qt::Key_Return, "\r", false},
    KeyName{57, Qt::Key_Space, " ", false},      KeyName{96, Qt::Key_Enter, "\r", true},
    KeyName{102, Qt::Key_Home, "", false},       KeyName{103, Qt::Key_Up, "", false},
    KeyName{104, Qt::Key_PageUp, "", false},     KeyName{105, Qt::Key_Left, "", false},
    KeyName{106, Qt::Key_Right, "", false},      KeyName{107, Qt::Key_End, "", false},
    KeyName{108, Qt::Key_Down, "", false},       KeyName{109, Qt::Key_PageDown, "", false},
};

const KeyName* nameOf(std::uint32_t code)
{
    const auto it = std::find_if(kKeys.begin(), kKeys.end(), [code](const KeyName& k) { return k.code == code; });
    return it == kKeys.end() ? nullptr : &*it;
}

// Left and right Shift, Ctrl and Alt.
Qt::KeyboardModifier modifierOf(std::uint32_t code)
{
    switch (code) {
    case 42: case 54: return Qt::ShiftModifier;
    case 29: case 97: return Qt::ControlModifier;
    case 56: case 100: return Qt::AltModifier;
    default: return Qt::NoModifier;
    }
}

// The toolkit's scan code for a kernel code, as the xkb keymaps number keys.
constexpr quint32 kXkbOffset = 8;

} // namespace

VideoWindowKeys::VideoWindowKeys(QWidget* target) : QObject(target), m_target(target)
{
    m_repeat.setTimerType(Qt::PreciseTimer);
    connect(&m_repeat, &QTimer::timeout, this, [this] {
        guard::run([this] {
            m_repeat.setInterval(m_interval);
            send(m_repeating, true, true);
        });
    });
    m_away.setSingleShot(true);
    m_away.setInterval(kAwayMs);
    connect(&m_away, &QTimer::timeout, this, [this] { checkAway(); });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (!window && m_repeating)
            m_away.start();
    });
    qApp->installEventFilter(this);
}

VideoWindowKeys::~VideoWindowKeys() = default;

bool VideoWindowKeys::modifier(std::uint32_t code, bool down)
{
    const Qt::KeyboardModifier m = modifierOf(code);
    if (m == Qt::NoModifier)
        return false;
    m_modifiers.setFlag(m, down);
    return true;
}

void VideoWindowKeys::take(const mci::TypedKey& key)
{
    switch (key.state) {
    case mci::KeyState::Left:
        // The keys held from now on are the toolkit's to see, if one of the
        // program's windows takes the keyboard.
        m_videoHasKeyboard = false;
        m_modifiers = Qt::NoModifier;
        if (m_repeating)
            m_away.start();
        return;
    case mci::KeyState::Held:
        m_videoHasKeyboard = true;
        if (modifier(key.code, true) || !nameOf(key.code))
            return;
        // A key held as the video window took the keyboard repeats on; it
        // was pressed before, where it already acted.
        if (m_repeating != key.code)
            startRepeat(key.code, key);
        return;
    case mci::KeyState::Pressed:
        m_videoHasKeyboard = true;
        if (modifier(key.code, true) || !nameOf(key.code))
            return;
        stopRepeat();
        send(key.code, true, false);
        startRepeat(key.code, key);
        return;
    case mci::KeyState::Released:
        m_videoHasKeyboard = true;
        if (modifier(key.code, false) || !nameOf(key.code))
            return;
        if (key.code == m_repeating)
            stopRepeat();
        send(key.code, false, false);
        return;
    }
}

void VideoWindowKeys::takeKeyboard(const QByteArray& token)
{
    if (!m_target || QGuiApplication::platformName() != QLatin1String("wayland"))
        return;
    QWidget* window = m_target->window();
    if (!window->isVisible() || window->isMinimized() || !window->windowHandle())
        return;
    // The toolkit's Wayland platform activates a window with the token it
    // finds there, once, and forgets it.
    qputenv("XDG_ACTIVATION_TOKEN", token);
    window->windowHandle()->requestActivate();
}

void VideoWindowKeys::startRepeat(std::uint32_t code, const mci::TypedKey& key)
{
    if (key.repeatRate <= 0)
        return;
    m_repeating = code;
    m_interval = std::max(1, 1000 / key.repeatRate);
    m_repeat.start(key.repeatDelay);
}

void VideoWindowKeys::stopRepeat()
{
    m_repeating = 0;
    m_repeat.stop();
    m_away.stop();
}

// Neither the video window nor a window of the program has the keyboard: the
// release of the held key would go unseen.
void VideoWindowKeys::checkAway()
{
    if (m_repeating && !m_videoHasKeyboard && !QGuiApplication::focusWindow())
        stopRepeat();
}

void VideoWindowKeys::send(std::uint32_t code, bool press, bool autoRepeat)
{
    const KeyName* name = nameOf(code);
    if (!name || !m_target)
        return;
    QWidget* window = QApplication::activeModalWidget();
    if (!window)
        window = m_target->window();
    QWidget* receiver = window->focusWidget() ? window->focusWidget() : window;
    Qt::KeyboardModifiers modifiers = m_modifiers;
    if (name->keypad)
        modifiers |= Qt::KeypadModifier;
    const bool backtab = name->key == Qt::Key_Tab && (modifiers & Qt::ShiftModifier);
    QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, backtab ? Qt::Key_Backtab : name->key,
                    modifiers, code + kXkbOffset, 0, 0,
                    modifiers & (Qt::ControlModifier | Qt::AltModifier) ? QString() : QString::fromLatin1(name->text),
                    autoRepeat);
    QCoreApplication::sendEvent(receiver, &event);
}

// Keys the toolkit delivers itself (from the user, in a window of the
// program) end the repeat: the user let go of the held key there, or
// pressed another one.
bool VideoWindowKeys::eventFilter(QObject* watched, QEvent* e)
{
    if (m_repeating && e->spontaneous() && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
        && watched->isWidgetType()) {
        const KeyName* held = nameOf(m_repeating);
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (e->type() == QEvent::KeyPress || key == held->key || (held->key == Qt::Key_Tab && key == Qt::Key_Backtab))
            stopRepeat();
    }
    return QObject::eventFilter(watched, e);
}
