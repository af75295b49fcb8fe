#pragma once
// The video windows on a Wayland compositor: toplevels the host makes itself
// on a connection of its own, as it makes its X windows. The sink is given a
// surface of the window's that lasts as long as the window, and draws in a
// subsurface of it, on the same connection, which it gets as its display
// context. That surface is itself a subsurface of the toplevel's, which is
// made each time the window is shown and destroyed when it is hidden: weston
// gives the keyboard back to the window below only when the surface that had
// it is destroyed (an unmapped one leaves the keyboard with nobody). Both
// show black where no picture is drawn; the toplevel carries the file's name
// and only hides when the user closes it.
//
// The connection is opened on the first call and kept for the process: the
// sinks hold on to it. Its events are read on the main loop, next to the
// sinks' own readers (libwayland's prepare/read protocol). When the
// compositor goes, the windows are gone; no window is made after that, and
// the sinks' errors end the playback.
//
// A compositor may give the keyboard to every toplevel it maps. Where it has
// the activation protocol, the video window hands the keyboard back as it
// gets it: a token for the player's window goes to the activation listener
// (forwardActivationTo). Where it has not (weston), or the player's window
// is refused, the keys typed into a video window go to the key listener
// (forwardKeysTo); both pass them on to the player.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include <glib.h>

#include "mediahost/VideoOutput.h"

struct wl_array;
struct wl_buffer;
struct wl_compositor;
struct wl_display;
struct wl_keyboard;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wl_subcompositor;
struct wl_subsurface;
struct wl_surface;
struct wp_viewport;
struct wp_viewporter;
struct xdg_activation_token_v1;
struct xdg_activation_v1;
struct xdg_surface;
struct xdg_toplevel;
struct xdg_wm_base;

namespace mediahost {

class WaylandWindows : public VideoWindowSystem {
public:
    // nullptr when no compositor can be reached (`name`: nullptr for
    // WAYLAND_DISPLAY or its default), or it lacks what video needs
    // (surfaces, subsurfaces, shared memory, xdg-shell toplevels).
    static WaylandWindows* instance(const char* name = nullptr);

    std::uint32_t create() override;
    guintptr handle(std::uint32_t window) override;
    GstContext* displayContext(const char* type) override;
    void show(std::uint32_t window, int width, int height, const std::string& title) override;
    void hide(std::uint32_t window) override;
    void reopen(std::uint32_t window) override;
    void destroy(std::uint32_t window) override;

    wl_display* display() const { return m_display; }

    // Listener entry points (libwayland's C callbacks).
    void onGlobal(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version);
    void onConfigure(xdg_surface* surface, std::uint32_t serial);
    void onClose(xdg_toplevel* toplevel);
    void onSeatCapabilities(std::uint32_t capabilities);
    void onKeyboardEnter(wl_surface* surface, std::uint32_t serial, wl_array* keys);
    void onKeyboardLeave(wl_surface* surface);
    void onKey(std::uint32_t key, std::uint32_t state);
    void onRepeatInfo(std::int32_t rate, std::int32_t delay);
    void onActivationToken(xdg_activation_token_v1* token, const char* text);

private:
    struct Window {
        wl_surface* surface = nullptr;    // the sink's: its parent surface
        wp_viewport* viewport = nullptr;
        // While shown: the toplevel's own surface, with `surface` in it.
        wl_surface* frame = nullptr;
        wp_viewport* frameViewport = nullptr;
        wl_subsurface* content = nullptr;
        xdg_surface* shell = nullptr;
        xdg_toplevel* toplevel = nullptr;
        wl_buffer* buffer = nullptr;      // black, attached once configured
        int width = 0, height = 0;        // as last shown
        std::string title;
        bool configured = false;          // the toplevel's first configure came
        bool closed = false;              // by the user
    };

    explicit WaylandWindows(wl_display* display);
    bool complete() const;
    void map(Window& window);
    void unmap(Window& window);
    void present(Window& window);
    wl_buffer* blackBuffer(int width, int height);
    Window* byShell(xdg_surface* surface);
    bool alive();
    void flush();
    bool ours(wl_surface* surface);
    void tell(std::uint32_t code, std::int64_t state) const;
    // Asks for a token for the player's window, made by `surface` (which
    // has the keyboard since `serial`, when there is a keyboard).
    void handBack(wl_surface* surface, std::uint32_t serial);
    friend struct WaylandEvents;

    wl_display* m_display;
    wl_registry* m_registry = nullptr;
    wl_compositor* m_compositor = nullptr;
    wl_subcompositor* m_subcompositor = nullptr;
    wl_shm* m_shm = nullptr;
    xdg_wm_base* m_wmBase = nullptr;
    wp_viewporter* m_viewporter = nullptr;
    wl_seat* m_seat = nullptr;
    wl_keyboard* m_keyboard = nullptr;
    xdg_activation_v1* m_activation = nullptr;
    bool m_typedInto = false;           // a window of ours has the keyboard
    std::int32_t m_repeatRate = 25;     // the compositor's, once it says
    std::int32_t m_repeatDelay = 400;
    GstObject* m_glDisplay = nullptr;   // made on the first GL sink's request
    std::mutex m_lock;                  // m_windows, m_next: create() runs on streaming threads
    std::map<std::uint32_t, Window> m_windows;
    std::uint32_t m_next = 1;
    std::atomic<bool> m_dead{false};    // the connection failed
};

} // namespace mediahost
