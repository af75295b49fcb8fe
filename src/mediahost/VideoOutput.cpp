#include "mediahost/VideoOutput.h"

#include <cstdlib>
#include <vector>

#include "mediahost/VideoWindows.h"
#include "mediahost/WaylandWindows.h"

namespace mediahost {

namespace {

Session g_preferred = Session::None;
KeyListener g_keyListener;
ActivationListener g_activationListener;

// The sinks of a session that draw in a window they are given, best first.
// On X the X sinks come before the GL one: they need nothing but the server,
// where the GL sink loads a GL driver into the confined host (and fails
// where it cannot keep its shader cache or reach the render node in some
// set-ups). The GL sink finds its window system itself (GST_GL_WINDOW); on
// Wayland it gets the host's connection.
std::vector<const char*> sinksFor(Session session)
{
    switch (session) {
    case Session::Wayland:
        return {"waylandsink", "glimagesink"};
    case Session::X11:
        return {"xvimagesink", "ximagesink", "glimagesink"};
    case Session::None:
        break;
    }
    return {};
}

// Whether the sink starts on this display: it opens its connection (or takes
// the host's) when it goes to READY.
bool starts(const char* factory, VideoWindowSystem* windows)
{
    GstElement* sink = gst_element_factory_make(factory, nullptr);
    if (!sink)
        return false;
    gst_object_ref_sink(sink);
    if (windows) {
        for (const char* type : {"GstWaylandDisplayHandleContextType", "gst.gl.GLDisplay"}) {
            if (GstContext* context = windows->displayContext(type)) {
                gst_element_set_context(sink, context);
                gst_context_unref(context);
            }
        }
    }
    const bool ok = gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    gst_element_set_state(sink, GST_STATE_NULL);
    gst_object_unref(sink);
    return ok;
}

} // namespace

void forwardKeysTo(KeyListener listener)
{
    g_keyListener = std::move(listener);
}

const KeyListener& keyListener()
{
    return g_keyListener;
}

void forwardActivationTo(ActivationListener listener)
{
    g_activationListener = std::move(listener);
}

const ActivationListener& activationListener()
{
    return g_activationListener;
}

namespace {

VideoOutput choose()
{
    VideoOutput output;
    // The session the player runs on first; without one, a Wayland session
    // is one that names its compositor.
    std::vector<Session> order;
    if (g_preferred == Session::X11)
        order = {Session::X11, Session::Wayland};
    else if (g_preferred == Session::Wayland || g_getenv("WAYLAND_DISPLAY"))
        order = {Session::Wayland, Session::X11};
    else
        order = {Session::X11};
    for (Session session : order) {
        VideoWindowSystem* windows = nullptr;
        if (session == Session::Wayland)
            windows = WaylandWindows::instance();
        else if (g_getenv("DISPLAY"))
            windows = VideoWindows::instance();
        if (windows) {
            output.session = session;
            output.windows = windows;
            break;
        }
    }
    // The GL sink draws on the session's window system, whatever the
    // environment says: a Wayland surface given to its X window (or the
    // other way round) would take the host down.
    if (output.session == Session::Wayland)
        g_setenv("GST_GL_WINDOW", "wayland", TRUE);
    else if (output.session == Session::X11)
        g_setenv("GST_GL_WINDOW", "x11", TRUE);
    return output;
}

struct ChosenSink {
    std::string description;
    bool shows = false;   // it draws on the session's display
};

ChosenSink chooseSink()
{
    const VideoOutput& output = videoOutput();
    for (const char* factory : sinksFor(output.session)) {
        if (starts(factory, output.windows))
            return {factory, true};
    }
    // No display, or no sink that starts on it: the picture is decoded and
    // dropped in time with the sound. A sink that fails to start would fail
    // every file, sound alone too (playbin readies it to ask its formats),
    // and stall the open on the way.
    return {"fakesink sync=true", false};
}

const ChosenSink& chosenSink()
{
    static const ChosenSink sink = chooseSink();
    return sink;
}

} // namespace

void preferSession(Session session)
{
    g_preferred = session;
}

const VideoOutput& videoOutput()
{
    static const VideoOutput output = choose();
    return output;
}

const std::string& videoSink()
{
    return chosenSink().description;
}

bool videoSinkShows()
{
    return videoOutput().session == Session::None || chosenSink().shows;
}

bool drawsInHostWindows(Session session, const std::string& factory)
{
    if (factory == "glimagesinkelement")
        return session != Session::None;
    switch (session) {
    case Session::Wayland:
        return factory == "waylandsink";
    case Session::X11:
        return factory == "ximagesink" || factory == "xvimagesink";
    case Session::None:
        break;
    }
    return false;
}

} // namespace mediahost
