#pragma once
// The windows that videos play in. The host makes them on the X server itself
// and hands them to the video sink, rather than let the sink make its own: a
// sink's window takes the keyboard focus from the player when it appears, so
// a user stepping through a folder with the arrow keys would stop at the
// first video. These windows ask the window manager never to give them the
// focus, carry the file's name, and only hide when the user closes them
// (a sink whose own window is closed fails the playback).
//
// One X connection serves every window of the process. It is opened the first
// time a sink asks for a window, which happens on a streaming thread; xcb may
// be used from any thread. Closing requests from the window manager are read
// on the main loop.
#include <cstdint>
#include <set>
#include <string>

#include <glib.h>
#include <xcb/xcb.h>

#include "mediahost/VideoOutput.h"

namespace mediahost {

class VideoWindows : public VideoWindowSystem {
public:
    // The process's connection, opened on the first call; nullptr when there
    // is no X display to open (the sinks then do as they would).
    static VideoWindows* instance();

    std::uint32_t create() override;
    guintptr handle(std::uint32_t window) override { return window; }
    void show(std::uint32_t window, int width, int height, const std::string& title) override;
    // Also out of the task bar when the user had minimised the window.
    void hide(std::uint32_t window) override;
    void reopen(std::uint32_t window) override;
    void destroy(std::uint32_t window) override;

private:
    explicit VideoWindows(xcb_connection_t* connection, xcb_screen_t* screen);
    static gboolean onEvents(gint fd, GIOCondition condition, gpointer self);
    void readEvents();

    xcb_connection_t* m_connection;
    xcb_screen_t* m_screen;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_deleteWindow = XCB_ATOM_NONE;
    xcb_atom_t m_netWmName = XCB_ATOM_NONE;
    xcb_atom_t m_utf8String = XCB_ATOM_NONE;
    xcb_atom_t m_userTime = XCB_ATOM_NONE;
    std::set<std::uint32_t> m_closed;   // windows the user closed
};

} // namespace mediahost
