/*
 * Creates and controls plain X windows over one shared xcb connection. A window starts unmapped
 * and one pixel in size from create(); show() then sizes, titles and maps it, and hide() withdraws
 * it. Closing requests arrive through a GLib watch on the connection's descriptor and end in
 * readEvents(), which hides the window and records it in m_closed. That set is what reopen()
 * consults, so show(), hide() and destroy() take the window out of it.
 */
#include "mediahost/VideoWindows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <glib-unix.h>

namespace mediahost {

namespace {

// ICCCM's WM_HINTS: nine 32-bit fields, the first the flags.
constexpr std::uint32_t kInputHint = 1;
constexpr int kWmHintsFields = 9;

} // namespace

VideoWindows* VideoWindows::instance()
{
    // The static is initialised once, even when several threads arrive together. A failure is kept
    // as well: after a nullptr the display is not tried again.
    static VideoWindows* const windows = []() -> VideoWindows* {
        int screenNumber = 0;
        xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
        // xcb_connect returns an object even when it fails, so the error is asked for separately
        // and the object still has to be released.
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return nullptr;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        // Nothing remains in the iterator when the display names a screen number the server does
        // not have.
        if (!it.rem) {
            xcb_disconnect(connection);
            return nullptr;
        }
        return new VideoWindows(connection, it.data);
    }();
    return windows;
}

VideoWindows::VideoWindows(xcb_connection_t* connection, xcb_screen_t* screen)
    : m_connection(connection), m_screen(screen)
{
    const char* names[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME", "UTF8_STRING", "_NET_WM_USER_TIME"};
    xcb_atom_t* atoms[] = {&m_protocols, &m_deleteWindow, &m_netWmName, &m_utf8String, &m_userTime};
    xcb_intern_atom_cookie_t cookies[std::size(names)];
    // All requests go out before the first reply is awaited, so the five names cost about one
    // round trip instead of five.
    for (std::size_t i = 0; i < std::size(names); ++i)
        cookies[i] = xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(names[i])), names[i]);
    for (std::size_t i = 0; i < std::size(names); ++i) {
        // An atom whose reply fails keeps XCB_ATOM_NONE from its declaration.
        if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_connection, cookies[i], nullptr)) {
            *atoms[i] = reply->atom;
            std::free(reply);
        }
    }
    // The watch holds a bare `this`, so the object must outlive it; instance() never deletes the
    // one it makes.
    g_unix_fd_add(xcb_get_file_descriptor(m_connection), GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR),
                  &VideoWindows::onEvents, this);
}

std::uint32_t VideoWindows::create()
{
    const xcb_window_t window = xcb_generate_id(m_connection);
    if (window == xcb_window_t(-1))
        return 0;
    const std::uint32_t background[] = {m_screen->black_pixel};
    // X refuses a window of zero width or height, hence 1 by 1 until show() sets the size. The
    // checked form lets the next call wait for the server's verdict.
    const xcb_void_cookie_t made = xcb_create_window_checked(
        m_connection, XCB_COPY_FROM_PARENT, window, m_screen->root, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, XCB_CW_BACK_PIXEL, background);
    if (xcb_generic_error_t* error = xcb_request_check(m_connection, made)) {
        std::free(error);
        return 0;
    }
    // The window manager asks before it closes the window, rather than cut
    // the connection.
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, m_protocols, XCB_ATOM_ATOM, 32, 1, &m_deleteWindow);
    // Never the keyboard focus: neither when it appears (a user time of 0)
    // nor when clicked (no input).
    std::uint32_t hints[kWmHintsFields] = {kInputHint, 0};
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                        kWmHintsFields, hints);
    const std::uint32_t userTime = 0;
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, m_userTime, XCB_ATOM_CARDINAL, 32, 1, &userTime);
    // The player's class, so that the desktop counts the window as the player's.
    static const char kClass[] = "sonvel\0sonvel";
    // WM_CLASS is two strings, each with its terminator. sizeof counts the implicit last one: 6 +
    // 1 + 6 + 1 = 14 bytes.
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof kClass, kClass);
    xcb_flush(m_connection);
    return window;
}

void VideoWindows::show(std::uint32_t window, int width, int height, const std::string& title)
{
    // Sizes are 16-bit in the X protocol and must not be 0: a width of 0 becomes 1, and 40000
    // becomes 32767.
    const std::uint32_t size[] = {std::uint32_t(std::clamp(width, 1, 32767)), std::uint32_t(std::clamp(height, 1, 32767))};
    xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    for (const xcb_atom_t property : {m_netWmName, xcb_atom_t(XCB_ATOM_WM_NAME)})
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, property, m_utf8String, 8,
                            std::uint32_t(title.size()), title.data());
    xcb_map_window(m_connection, window);
    xcb_flush(m_connection);
    m_closed.erase(window);
}

void VideoWindows::reopen(std::uint32_t window)
{
    // erase() returns 0 for a window the user did not close. Otherwise mapping is enough, since
    // the server keeps size and title while a window is unmapped.
    if (m_closed.erase(window) == 0)
        return;
    xcb_map_window(m_connection, window);
    xcb_flush(m_connection);
}

void VideoWindows::hide(std::uint32_t window)
{
    m_closed.erase(window);
    xcb_unmap_window(m_connection, window);
    // A minimised window is unmapped already; the window manager learns that
    // it is to be withdrawn from this notice (ICCCM 4.1.4). A sent event is
    // always 32 bytes.
    xcb_unmap_notify_event_t notice{};
    notice.response_type = XCB_UNMAP_NOTIFY;
    notice.event = m_screen->root;
    notice.window = window;
    char event[32] = {};
    // The notice structure is shorter than 32 bytes, so it is copied into a zeroed buffer; sending
    // it directly would read past its end.
    std::memcpy(event, &notice, sizeof notice);
    xcb_send_event(m_connection, 0, m_screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, event);
    xcb_flush(m_connection);
}

void VideoWindows::destroy(std::uint32_t window)
{
    m_closed.erase(window);
    xcb_destroy_window(m_connection, window);
    xcb_flush(m_connection);
}

gboolean VideoWindows::onEvents(gint, GIOCondition, gpointer self)
{
    auto* windows = static_cast<VideoWindows*>(self);
    windows->readEvents();
    // Once the server has gone, so have the windows.
    return xcb_connection_has_error(windows->m_connection) ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

void VideoWindows::readEvents()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        // The top bit marks events made with SendEvent, as a window manager's closing requests
        // are; without the mask they would not match.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (message->type == m_protocols && message->format == 32 && message->data.data32[0] == m_deleteWindow) {
                // hide() erases the window from m_closed, so the insertion has to follow it; in
                // the other order reopen() would find nothing.
                hide(message->window);
                m_closed.insert(message->window);
            }
        }
        std::free(event);
    }
}

} // namespace mediahost
