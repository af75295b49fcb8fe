#pragma once
// Where the host shows video: the session's window system, the windows the
// host makes on it, and the sink it chooses to draw in them. The sink is
// never left to the ranks of playbin's automatic one: on a Wayland session
// those pass over the X sinks and pick the DirectFB one, which takes over the
// console (and crashes without one). Sinks that take over the screen or need
// a console (DirectFB, KMS, fbdev) are never chosen.
#include <cstdint>
#include <functional>
#include <string>

#include <gst/gst.h>

namespace mediahost {

// The windows of one window system. A window is made when a sink first asks
// for one, on a streaming thread; everything else happens on the main loop.
class VideoWindowSystem {
public:
    virtual ~VideoWindowSystem() = default;
    // A new window, not shown yet; 0 when none can be made.
    virtual std::uint32_t create() = 0;
    // What the sink is given for `window` through the video overlay.
    virtual guintptr handle(std::uint32_t window) = 0;
    // The display the sinks must draw on, as a context for them; nullptr
    // when a sink finds it by itself. A new reference.
    virtual GstContext* displayContext(const char* type) { (void)type; return nullptr; }
    // Shows the window at the given size (pixels of the picture), named
    // `title` (UTF-8). A window that is shown already only changes.
    virtual void show(std::uint32_t window, int width, int height, const std::string& title) = 0;
    // Takes the window off the screen.
    virtual void hide(std::uint32_t window) = 0;
    // Shows again, as it was, a window that the user closed; nothing for a
    // window shown or hidden by the program.
    virtual void reopen(std::uint32_t window) = 0;
    virtual void destroy(std::uint32_t window) = 0;
};

enum class Session { None, X11, Wayland };

// A key typed into one of the host's video windows, where the window system
// gave the window the keyboard (see protocol::KeyValue): the kernel's key
// code, one of protocol::KeyStateValue, the compositor's repeat rate (keys a
// second) and delay (ms).
struct TypedKey {
    std::uint32_t code = 0;
    std::int64_t state = 0;
    std::int32_t rate = 0;
    std::int32_t delay = 0;
};
using KeyListener = std::function<void(const TypedKey&)>;
// Where the compositor has the activation protocol, the video window hands
// the keyboard back: a token the player's window activates itself with.
using ActivationListener = std::function<void(const std::string& token)>;

// Who is told of the keys typed into the video windows (the host's command
// loop, which passes them on to the player). Main thread, before the first
// videoOutput().
void forwardKeysTo(KeyListener listener);
const KeyListener& keyListener();
void forwardActivationTo(ActivationListener listener);
const ActivationListener& activationListener();

struct VideoOutput {
    Session session = Session::None;
    VideoWindowSystem* windows = nullptr;   // nullptr: no display to show on
};

// The session the player runs on, where it knows: its video windows go on
// the same display, so that the window system keeps the player's windows and
// the host's in one place (and one focus order). Before the first
// videoOutput() only.
void preferSession(Session session);

// Chosen on the first call (main thread) and kept for the process: the
// preferred session where it can be reached, else Wayland where WAYLAND_DISPLAY
// names a compositor, else X11 where DISPLAY names a server.
const VideoOutput& videoOutput();

// The sink for the session, as a gst-launch description: the first of the
// session's window sinks that starts (chosen on the first call, main thread);
// where there is no display, or none starts, a clock-driven fake one.
const std::string& videoSink();
// False when the session has a display but no sink of the session's starts
// on it: a video then cannot be shown, and its open fails.
bool videoSinkShows();

// Whether a sink made by `factory` draws in the windows the host gives it on
// `session`.
bool drawsInHostWindows(Session session, const std::string& factory);

} // namespace mediahost
