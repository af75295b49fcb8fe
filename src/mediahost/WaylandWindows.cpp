/*
 * Gives the video sinks Wayland surfaces to draw on and wraps each in a desktop window of the
 * host's own. create() makes a bare surface, show() maps it inside a toplevel, and the
 * compositor's configure event then brings the first black buffer through present(). Events arrive
 * on one connection, read by a GLib source on the main loop, and pass through small C callbacks
 * into the WaylandWindows methods. The window table is shared with the sinks' streaming threads,
 * so m_lock guards it. Keys typed into the windows go to the key listener, and an activation token
 * to the activation listener; both must be registered before the connection is made.
 */
#include "mediahost/WaylandWindows.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <gst/gl/gl.h>
#include <gst/gl/wayland/wayland.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "protocol/Protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace mediahost {

namespace {

// The sinks' context types for the connection: the Wayland sink's (and its
// earlier spelling), and the GL sink's display.
constexpr const char* kHandleContexts[] = {"GstWaylandDisplayHandleContextType", "GstWlDisplayHandleContextType"};

// The callbacks down to onTokenDone are plain functions because libwayland is a C library. Where
// one uses `self`, it is the WaylandWindows pointer that was passed with the listener.
void onRegistryGlobal(void* self, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version)
{
    static_cast<WaylandWindows*>(self)->onGlobal(registry, name, interface, version);
}

// Empty handlers like this one are needed: libwayland aborts the process when an event arrives
// whose listener slot is null.
void onRegistryRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {onRegistryGlobal, onRegistryRemove};

void onPing(void*, xdg_wm_base* base, std::uint32_t serial)
{
    // A compositor may treat a client that leaves pings unanswered as hung, so the main loop must
    // keep running while windows are up.
    xdg_wm_base_pong(base, serial);
}

const xdg_wm_base_listener kWmBaseListener = {onPing};

void onSurfaceConfigure(void* self, xdg_surface* surface, std::uint32_t serial)
{
    static_cast<WaylandWindows*>(self)->onConfigure(surface, serial);
}

const xdg_surface_listener kSurfaceListener = {onSurfaceConfigure};

// The toplevel's size is the picture's: a size the compositor suggests is
// not taken.
void onToplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}

void onToplevelClose(void* self, xdg_toplevel* toplevel)
{
    static_cast<WaylandWindows*>(self)->onClose(toplevel);
}

// Events of later versions of the shell than the one bound.
void onToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void onToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}

const xdg_toplevel_listener kToplevelListener = {onToplevelConfigure, onToplevelClose, onToplevelBounds,
                                                 onToplevelCapabilities};

void onSeatCapabilities(void* self, wl_seat*, std::uint32_t capabilities)
{
    static_cast<WaylandWindows*>(self)->onSeatCapabilities(capabilities);
}

void onSeatName(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {onSeatCapabilities, onSeatName};

// The keymap is the player's business: the keys go on as the kernel's codes.
void onKeymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t)
{
    // The descriptor belongs to the receiver; without the close each keymap event would leak one.
    close(fd);
}

void onKeyboardEnter(void* self, wl_keyboard*, std::uint32_t serial, wl_surface* surface, wl_array* keys)
{
    static_cast<WaylandWindows*>(self)->onKeyboardEnter(surface, serial, keys);
}

void onKeyboardLeave(void* self, wl_keyboard*, std::uint32_t, wl_surface* surface)
{
    static_cast<WaylandWindows*>(self)->onKeyboardLeave(surface);
}

void onKey(void* self, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state)
{
    static_cast<WaylandWindows*>(self)->onKey(key, state);
}

void onModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}

void onRepeatInfo(void* self, wl_keyboard*, std::int32_t rate, std::int32_t delay)
{
    static_cast<WaylandWindows*>(self)->onRepeatInfo(rate, delay);
}

const wl_keyboard_listener kKeyboardListener = {onKeymap, onKeyboardEnter, onKeyboardLeave, onKey, onModifiers,
                                                onRepeatInfo};

void onTokenDone(void* self, xdg_activation_token_v1* token, const char* text)
{
    static_cast<WaylandWindows*>(self)->onActivationToken(token, text);
}

const xdg_activation_token_v1_listener kTokenListener = {onTokenDone};

} // namespace

// Reads the connection's events on the main loop. Other threads (the sinks')
// read the same socket for their own queues; libwayland has every reader
// announce itself before it polls (prepare) and then read or cancel, so that
// no reader takes another's events. The announcement lasts from this
// source's prepare to its check, which follow each other around the loop's
// poll.
struct WaylandEvents {
    // Must stay the first member: GLib allocates the whole struct, hands back a GSource pointer,
    // and the callbacks cast it to WaylandEvents. No constructor runs, so the other fields are set
    // by hand after g_source_new.
    GSource base;
    WaylandWindows* windows;
    gpointer tag;
    bool reading;

    static gboolean prepare(GSource* source, gint* timeout)
    {
        auto* self = reinterpret_cast<WaylandEvents*>(source);
        wl_display* display = self->windows->m_display;
        *timeout = -1;
        // GLib may prepare again without a check in between, for instance when a source of higher
        // priority was ready. The earlier announcement then still stands, and a second one would
        // need its own read or cancel.
        if (self->reading)
            return FALSE;
        // prepare_read refuses while events are still queued, so they are dispatched until the
        // queue is empty. A negative result means the connection failed; returning TRUE leads to
        // dispatch, which removes the source.
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0)
                return TRUE;
        }
        self->reading = true;
        // Requests still in the buffer must go out before the poll, or the loop could sleep
        // waiting for answers to questions it has not sent.
        wl_display_flush(display);
        return FALSE;
    }

    static gboolean check(GSource* source)
    {
        auto* self = reinterpret_cast<WaylandEvents*>(source);
        if (!self->reading)
            return FALSE;
        self->reading = false;
        wl_display* display = self->windows->m_display;
        // An announced reader has to finish one way or the other. Reading only queues the events,
        // and TRUE makes dispatch run their handlers; with nothing to read the announcement is
        // cancelled, as other threads' readers would otherwise wait for this one.
        if (g_source_query_unix_fd(source, self->tag) & (G_IO_IN | G_IO_HUP | G_IO_ERR)) {
            wl_display_read_events(display);
            return TRUE;
        }
        wl_display_cancel_read(display);
        return FALSE;
    }

    static gboolean dispatch(GSource* source, GSourceFunc, gpointer)
    {
        auto* self = reinterpret_cast<WaylandEvents*>(source);
        wl_display_dispatch_pending(self->windows->m_display);
        // On a failed connection the source removes itself; the socket would otherwise keep
        // reporting a hang-up and the loop would spin.
        return self->windows->alive() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    }
};

namespace {

GSourceFuncs kEventFuncs = {&WaylandEvents::prepare, &WaylandEvents::check, &WaylandEvents::dispatch, nullptr, nullptr,
                            nullptr};

} // namespace

// The static is initialised once, so `name` counts on the first call alone. A failure is kept as
// well: later calls return nullptr without trying again.
WaylandWindows* WaylandWindows::instance(const char* name)
{
    static WaylandWindows* const windows = [name]() -> WaylandWindows* {
        wl_display* display = wl_display_connect(name);
        if (!display)
            return nullptr;
        auto* made = new WaylandWindows(display);
        // When this is false the constructor returned before attaching its event source, so
        // nothing on the main loop polls the connection that is closed below.
        if (made->complete())
            return made;
        // The half-bound globals go with the connection; nothing else refers
        // to it yet.
        wl_display_disconnect(display);
        return nullptr;
    }();
    return windows;
}

WaylandWindows::WaylandWindows(wl_display* display) : m_display(display)
{
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &kRegistryListener, this);
    // The roundtrip waits until the compositor has announced its globals, and onGlobal binds them
    // during this call. Events of the objects bound there, such as the seat's capabilities, come
    // later through the main loop.
    wl_display_roundtrip(m_display);
    if (!complete())
        return;
    GSource* source = g_source_new(&kEventFuncs, sizeof(WaylandEvents));
    auto* events = reinterpret_cast<WaylandEvents*>(source);
    events->windows = this;
    events->reading = false;
    events->tag = g_source_add_unix_fd(source, wl_display_get_fd(m_display), GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR));
    // A null context is the default one, so the handlers run on the thread that iterates it. The
    // context holds its own reference, which is why ours is dropped next.
    g_source_attach(source, nullptr);
    g_source_unref(source);
}

bool WaylandWindows::complete() const
{
    // The four globals without which no window can be made. Viewporter, seat and activation are
    // optional, and their users test for them.
    return m_compositor && m_subcompositor && m_shm && m_wmBase && wl_display_get_error(m_display) == 0;
}

void WaylandWindows::onGlobal(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version)
{
    // The first global of each kind is kept. The version bound is the lower of the offered and the
    // wanted one, since asking for more than is offered is a protocol error: an offer of 6 gives
    // 4, an offer of 3 gives 3.
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !m_compositor) {
        m_compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, std::min<std::uint32_t>(version, 4)));
    } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0 && !m_subcompositor) {
        m_subcompositor = static_cast<wl_subcompositor*>(wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !m_shm) {
        m_shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0 && !m_wmBase) {
        m_wmBase = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(m_wmBase, &kWmBaseListener, this);
    } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0 && !m_viewporter) {
        m_viewporter = static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !m_seat && keyListener()) {
        // Version 4 tells the keyboard's repeat.
        m_seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min<std::uint32_t>(version, 4)));
        // The seat is bound just where a key listener is set by the time its global is announced;
        // one registered afterwards gets no keys.
        wl_seat_add_listener(m_seat, &kSeatListener, this);
    } else if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0 && !m_activation
               && activationListener()) {
        m_activation = static_cast<xdg_activation_v1*>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
    }
}

// Asks the compositor for an activation token on behalf of `surface`. The answer comes later,
// through onTokenDone to onActivationToken. A serial of 0 means that no input event stands behind
// the request. It takes no lock, so onConfigure can call it while holding m_lock.
void WaylandWindows::handBack(wl_surface* surface, std::uint32_t serial)
{
    if (!m_activation)
        return;
    xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(m_activation);
    xdg_activation_token_v1_add_listener(token, &kTokenListener, this);
    if (m_seat && serial)
        xdg_activation_token_v1_set_serial(token, serial, m_seat);
    // Serial and surface describe the request and so must be set before the commit that sends it.
    xdg_activation_token_v1_set_surface(token, surface);
    xdg_activation_token_v1_commit(token);
}

void WaylandWindows::onActivationToken(xdg_activation_token_v1* token, const char* text)
{
    // A token object serves one request and is finished once its text has come. The text is passed
    // on while the event is being handled, before libwayland releases it.
    xdg_activation_token_v1_destroy(token);
    if (const ActivationListener& listener = activationListener(); listener && text)
        listener(text);
}

void WaylandWindows::onSeatCapabilities(std::uint32_t capabilities)
{
    // Sent again whenever the seat's devices change, so the keyboard object is made and dropped to
    // match. Repeated events with the same capabilities change nothing.
    const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (keyboard && !m_keyboard) {
        m_keyboard = wl_seat_get_keyboard(m_seat);
        wl_keyboard_add_listener(m_keyboard, &kKeyboardListener, this);
    } else if (!keyboard && m_keyboard) {
        // The keyboard is going while one of the windows has it, so the listener is told here that
        // the keys have left. Clearing m_typedInto keeps the same news from being sent twice.
        if (m_typedInto)
            tell(0, mci::protocol::kKeyLeft);
        m_typedInto = false;
        wl_keyboard_destroy(m_keyboard);
        m_keyboard = nullptr;
    }
}

bool WaylandWindows::ours(wl_surface* surface)
{
    // Needed before the search: a window that is not mapped has a null frame, and a null surface
    // would match it.
    if (!surface)
        return false;
    std::lock_guard lock(m_lock);
    // Either surface counts, the frame made here or the one the sink draws on. Pointers are merely
    // compared, so a foreign surface does no harm.
    for (const auto& [id, window] : m_windows) {
        if (window.frame == surface || window.surface == surface)
            return true;
    }
    return false;
}

// Sends one key event with the repeat values known at the time. When the keyboard leaves, the code
// is 0 and the state alone carries the meaning.
void WaylandWindows::tell(std::uint32_t code, std::int64_t state) const
{
    if (const KeyListener& listener = keyListener())
        listener({code, state, m_repeatRate, m_repeatDelay});
}

void WaylandWindows::onKeyboardEnter(wl_surface* surface, std::uint32_t serial, wl_array* keys)
{
    // Later key and leave events are passed on according to this flag, so it is set before
    // anything else happens.
    m_typedInto = ours(surface);
    if (!m_typedInto)
        return;
    handBack(surface, serial);
    if (!keys)
        return;
    // The keys the user holds as the window takes the keyboard: a key held
    // to step through a folder goes on stepping.
    const auto* key = static_cast<const std::uint32_t*>(keys->data);
    // The array's size is in bytes: 8 bytes are two held keys.
    for (std::size_t i = 0; i < keys->size / sizeof(std::uint32_t); ++i)
        tell(key[i], mci::protocol::kKeyHeld);
}

void WaylandWindows::onKeyboardLeave(wl_surface*)
{
    if (m_typedInto)
        tell(0, mci::protocol::kKeyLeft);
    m_typedInto = false;
}

void WaylandWindows::onKey(std::uint32_t key, std::uint32_t state)
{
    if (m_typedInto)
        tell(key, state == WL_KEYBOARD_KEY_STATE_PRESSED ? mci::protocol::kKeyPressed : mci::protocol::kKeyReleased);
}

void WaylandWindows::onRepeatInfo(std::int32_t rate, std::int32_t delay)
{
    // Just stored; the values travel with the next key that is told.
    m_repeatRate = rate;
    m_repeatDelay = delay;
}

// Failure is final: once an error has been seen, m_dead stays set, and show() and reopen() do
// nothing from then on.
bool WaylandWindows::alive()
{
    if (!m_dead && wl_display_get_error(m_display) != 0)
        m_dead = true;
    return !m_dead;
}

void WaylandWindows::flush()
{
    // libwayland buffers requests. Without this, those made from another thread would wait until
    // the main loop next prepares its poll.
    wl_display_flush(m_display);
}

// Makes the sink's surface alone. It has no role yet, so nothing appears until show() maps it into
// a toplevel. A result of 0 means failure.
std::uint32_t WaylandWindows::create()
{
    if (m_dead || wl_display_get_error(m_display) != 0)
        return 0;
    wl_surface* surface = wl_compositor_create_surface(m_compositor);
    if (!surface)
        return 0;
    Window window;
    window.surface = surface;
    if (m_viewporter)
        window.viewport = wp_viewporter_get_viewport(m_viewporter, surface);
    flush();
    // The lock covers just the numbering and the insertion; until then no other thread can know
    // the new surface.
    std::lock_guard lock(m_lock);
    const std::uint32_t id = m_next++;
    m_windows.emplace(id, window);
    return id;
}

// The sink gets the inner surface, which lives from create() to destroy(), and not the frame,
// which comes and goes with each mapping.
guintptr WaylandWindows::handle(std::uint32_t window)
{
    std::lock_guard lock(m_lock);
    const auto it = m_windows.find(window);
    return it == m_windows.end() ? 0 : guintptr(it->second.surface);
}

GstContext* WaylandWindows::displayContext(const char* type)
{
    if (!type)
        return nullptr;
    for (const char* handleType : kHandleContexts) {
        if (std::strcmp(type, handleType) == 0) {
            // The context carries the spelling that was asked for, and is persistent, so an
            // element keeps it through the NULL state. The display inside is a bare pointer; the
            // connection remains this class's.
            GstContext* context = gst_context_new(handleType, TRUE);
            gst_structure_set(gst_context_writable_structure(context), "display", G_TYPE_POINTER, m_display, nullptr);
            return context;
        }
    }
    if (std::strcmp(type, GST_GL_DISPLAY_CONTEXT_TYPE) != 0)
        return nullptr;
    // One GL display for every GL element of every pipeline: the elements of
    // a GL sink share their display and context.
    std::lock_guard lock(m_lock);
    // Made on the first request and then reused. The lock keeps two streaming threads from each
    // making one.
    if (!m_glDisplay)
        m_glDisplay = GST_OBJECT(gst_gl_display_wayland_new_with_display(m_display));
    if (!m_glDisplay)
        return nullptr;
    GstContext* context = gst_context_new(GST_GL_DISPLAY_CONTEXT_TYPE, TRUE);
    gst_context_set_gl_display(context, GST_GL_DISPLAY(m_glDisplay));
    return context;
}

wl_buffer* WaylandWindows::blackBuffer(int width, int height)
{
    // Four bytes a pixel: 640 by 360 gives a stride of 2560 and a size of 921600 bytes.
    const int stride = width * 4;
    const std::size_t size = std::size_t(stride) * std::size_t(height);
    // Shared memory without a file: the host may create none.
    const int fd = memfd_create("sonvel-video", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    wl_buffer* buffer = nullptr;
    // A new memfd reads as zeros: black in XRGB8888.
    if (ftruncate(fd, off_t(size)) == 0) {
        wl_shm_pool* pool = wl_shm_create_pool(m_shm, fd, std::int32_t(size));
        buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
        // The buffer keeps the pool's memory alive, and libwayland sent a duplicate of the
        // descriptor, so both can be let go here. If the memory could not be sized, the result is
        // nullptr and present() attaches nothing.
        wl_shm_pool_destroy(pool);
    }
    close(fd);
    return buffer;
}

void WaylandWindows::show(std::uint32_t id, int width, int height, const std::string& title)
{
    if (!alive())
        return;
    std::lock_guard lock(m_lock);
    const auto it = m_windows.find(id);
    if (it == m_windows.end())
        return;
    Window& window = it->second;
    const bool resized = window.width != width || window.height != height;
    // Size and title are stored before the branch below because map() reads them from the window.
    // A width or height of 0 becomes 1.
    window.width = std::clamp(width, 1, 32767);
    window.height = std::clamp(height, 1, 32767);
    window.title = title;
    // A window shown by the program no longer counts as closed by the user, so reopen() leaves it
    // alone.
    window.closed = false;
    if (!window.toplevel) {
        map(window);
    } else {
        xdg_toplevel_set_title(window.toplevel, title.c_str());
        // A toplevel that has not had its first configure yet may not be given a buffer. The new
        // size is then picked up by onConfigure, which calls present() itself.
        if (resized) {
            xdg_toplevel_set_min_size(window.toplevel, window.width, window.height);
            xdg_toplevel_set_max_size(window.toplevel, window.width, window.height);
            if (window.configured)
                present(window);
        }
    }
    flush();
}

// Builds the toplevel around the sink's surface. The caller holds m_lock, has filled in size and
// title, and calls it when the window has no toplevel. The frame is new each time, as xdg-shell
// refuses a surface that already has a buffer.
void WaylandWindows::map(Window& window)
{
    window.frame = wl_compositor_create_surface(m_compositor);
    if (m_viewporter)
        window.frameViewport = wp_viewporter_get_viewport(m_viewporter, window.frame);
    // The sink's surface fills the toplevel's, and shows what it commits at
    // once: the sink commits it from its own thread.
    window.content = wl_subcompositor_get_subsurface(m_subcompositor, window.surface, window.frame);
    wl_subsurface_set_desync(window.content);
    window.shell = xdg_wm_base_get_xdg_surface(m_wmBase, window.frame);
    xdg_surface_add_listener(window.shell, &kSurfaceListener, this);
    window.toplevel = xdg_surface_get_toplevel(window.shell);
    xdg_toplevel_add_listener(window.toplevel, &kToplevelListener, this);
    xdg_toplevel_set_title(window.toplevel, window.title.c_str());
    xdg_toplevel_set_app_id(window.toplevel, "sonvel");
    // A fixed size: the picture's.
    xdg_toplevel_set_min_size(window.toplevel, window.width, window.height);
    xdg_toplevel_set_max_size(window.toplevel, window.width, window.height);
    // The initial commit, without a buffer; the configure that answers it
    // lets the buffer come.
    wl_surface_commit(window.frame);
}

// The reverse of map(), with m_lock held; it does nothing for a window that is not mapped. The
// sink's surface, its viewport and the black buffer survive for the next mapping.
void WaylandWindows::unmap(Window& window)
{
    if (!window.toplevel)
        return;
    // The sink's surface leaves the toplevel, keeping what it shows for the
    // next time.
    wl_subsurface_destroy(window.content);
    // xdg-shell wants this order: the toplevel before its xdg_surface, and that before the
    // wl_surface beneath it.
    xdg_toplevel_destroy(window.toplevel);
    xdg_surface_destroy(window.shell);
    if (window.frameViewport)
        wp_viewport_destroy(window.frameViewport);
    wl_surface_destroy(window.frame);
    // A null toplevel is how the other methods know the window is unmapped, and clearing
    // `configured` makes the next mapping wait for its own configure.
    window.content = nullptr;
    window.toplevel = nullptr;
    window.shell = nullptr;
    window.frameViewport = nullptr;
    window.frame = nullptr;
    window.configured = false;
}

// Call with m_lock held, and use the result no longer than that: it points into the table.
WaylandWindows::Window* WaylandWindows::byShell(xdg_surface* surface)
{
    for (auto& [id, window] : m_windows) {
        if (window.shell == surface)
            return &window;
    }
    return nullptr;
}

void WaylandWindows::onConfigure(xdg_surface* surface, std::uint32_t serial)
{
    std::lock_guard lock(m_lock);
    // The acknowledgement must precede the commit in present() that answers this configure.
    xdg_surface_ack_configure(surface, serial);
    if (Window* window = byShell(surface)) {
        // True for the first configure after map(), so the hand-back happens once per mapping and
        // not at each later configure.
        const bool mapping = !window->configured;
        window->configured = true;
        present(*window);
        // A seat without a keyboard says nothing when the window would
        // have it: the window hands it back as it comes up.
        if (mapping && !m_keyboard)
            handBack(window->frame, 0);
    }
    flush();
}

// The toplevel's own content: black at the window's size. With a viewport
// one black pixel covers it; without, a buffer of the window's size.
void WaylandWindows::present(Window& window)
{
    // Without a viewport the buffer has the window's size, so it is replaced at each call. With
    // one, the single pixel is kept and stretched: at 640 by 360 it stays 1 by 1 and just the
    // destination changes.
    if (window.buffer && !window.viewport) {
        wl_buffer_destroy(window.buffer);
        window.buffer = nullptr;
    }
    if (!window.buffer)
        window.buffer = window.viewport ? blackBuffer(1, 1) : blackBuffer(window.width, window.height);
    // One buffer for both surfaces: the compositor only reads it.
    for (auto [surface, viewport] : {std::pair{window.surface, window.viewport},
                                     std::pair{window.frame, window.frameViewport}}) {
        if (viewport)
            wp_viewport_set_destination(viewport, window.width, window.height);
        // If no buffer could be made, the size and geometry are still set and committed.
        if (window.buffer)
            wl_surface_attach(surface, window.buffer, 0, 0);
        wl_surface_damage(surface, 0, 0, window.width, window.height);
    }
    xdg_surface_set_window_geometry(window.shell, 0, 0, window.width, window.height);
    // The frame goes last, since a subsurface newly added to its parent takes effect with the
    // parent's commit.
    wl_surface_commit(window.surface);
    wl_surface_commit(window.frame);
}

void WaylandWindows::onClose(xdg_toplevel* toplevel)
{
    std::lock_guard lock(m_lock);
    for (auto& [id, window] : m_windows) {
        if (window.toplevel == toplevel) {
            // The toplevel and frame go, but the table entry and the sink's surface stay, so the
            // sink can go on drawing. The flag is what lets reopen() bring the window back.
            unmap(window);
            window.closed = true;
        }
    }
    flush();
}

void WaylandWindows::hide(std::uint32_t id)
{
    std::lock_guard lock(m_lock);
    const auto it = m_windows.find(id);
    if (it == m_windows.end())
        return;
    // Hiding by the program cancels an earlier close by the user, so a later reopen() does
    // nothing.
    it->second.closed = false;
    unmap(it->second);
    flush();
}

void WaylandWindows::reopen(std::uint32_t id)
{
    if (!alive())
        return;
    std::lock_guard lock(m_lock);
    const auto it = m_windows.find(id);
    if (it == m_windows.end() || !it->second.closed)
        return;
    it->second.closed = false;
    // Mapped again with the size and title left by the last show(); the picture area is filled
    // once the compositor configures it.
    map(it->second);
    flush();
}

void WaylandWindows::destroy(std::uint32_t id)
{
    std::lock_guard lock(m_lock);
    const auto it = m_windows.find(id);
    if (it == m_windows.end())
        return;
    Window& window = it->second;
    // Unmapping comes first, because the subsurface still ties the sink's surface to the frame.
    // The viewport likewise goes before its surface.
    unmap(window);
    if (window.viewport)
        wp_viewport_destroy(window.viewport);
    if (window.buffer)
        wl_buffer_destroy(window.buffer);
    // The handle given to the sink ends here, so the sink must be done with it. The id is then
    // unknown, and calls that use it find nothing.
    wl_surface_destroy(window.surface);
    m_windows.erase(it);
    flush();
}

} // namespace mediahost
