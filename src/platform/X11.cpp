/*
 * Talks to the window manager through window properties and client messages on the toolkit's
 * connection. The two window functions share one pattern: they give up early without a usable
 * connection, look up atoms by name and read properties through cardinals(). Each lookup or read
 * waits for the server's reply, so calls block for at least a few round trips.
 */
#include "platform/X11.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace x11 {

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    // The 0 asks the server to create a name it does not know yet, so XCB_ATOM_NONE comes back
    // only when the request itself fails.
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

// A property's 32-bit values, or none.
std::vector<std::uint32_t> cardinals(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    std::vector<std::uint32_t> values;
    // Reads at most 1024 values. A property that is missing or of another type yields an empty
    // list, because the server then sends no data; the length is in bytes, so 16 bytes make 4
    // values.
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

} // namespace

xcb_connection_t* connection()
{
#if QT_CONFIG(xcb)
    if (auto* app = qGuiApp) {
        if (auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>())
            return x11->connection();
    }
#endif
    return nullptr;
}

std::optional<QMargins> requestFrameExtents(QWindow* window, std::chrono::milliseconds limit)
{
    xcb_connection_t* c = connection();
    if (!c || !window || xcb_connection_has_error(c))
        return std::nullopt;
    const auto id = xcb_window_t(window->winId());
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, id), nullptr);
    const xcb_window_t root = tree ? tree->root : xcb_window_t(XCB_WINDOW_NONE);
    std::free(tree);
    if (root == XCB_WINDOW_NONE)
        return std::nullopt;
    const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const std::vector<std::uint32_t> supported = cardinals(c, root, atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    // A manager that does not list the request would leave the loop below waiting for the full
    // limit.
    if (request == XCB_ATOM_NONE || std::find(supported.begin(), supported.end(), request) == supported.end())
        return std::nullopt;

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    // xcb_send_event() takes a full 32-byte event, so the message is copied into a buffer of
    // exactly that size.
    char event[32] = {};
    std::memcpy(event, &message, sizeof message);
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, event);
    xcb_flush(c);

    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    QElapsedTimer clock;
    clock.start();
    // Polls the property instead of taking events, which leaves the toolkit's event queue alone.
    // The read comes before the time check, so even a limit of 0 gets one try.
    for (;;) {
        // left, right, top, bottom
        const std::vector<std::uint32_t> v = cardinals(c, id, extents, XCB_ATOM_CARDINAL);
        // QMargins takes left, top, right, bottom, so the middle values swap: 1, 2, 30, 4 becomes
        // QMargins(1, 30, 2, 4).
        if (v.size() == 4)
            return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
        if (clock.elapsed() >= limit.count())
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void skipTaskbarAndPager(QWindow* window)
{
    xcb_connection_t* c = connection();
    if (!c || !window || xcb_connection_has_error(c))
        return;
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    // The write below replaces the whole property, so the present states are read first and kept;
    // a state already in the list is not added twice.
    std::vector<std::uint32_t> states = cardinals(c, id, state, XCB_ATOM_ATOM);
    for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const xcb_atom_t a = atom(c, name);
        if (a != XCB_ATOM_NONE && std::find(states.begin(), states.end(), a) == states.end())
            states.push_back(a);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, std::uint32_t(states.size()),
                        states.data());
    xcb_flush(c);
}

} // namespace x11
