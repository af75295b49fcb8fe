#include "mediahost/Pipeline.h"

#include <gst/video/video.h>
#include <gst/video/videooverlay.h>

#include "mediahost/Device.h"
#include "mediahost/VideoOutput.h"

namespace mediahost {

namespace {

// playbin's flags: video and audio; no subtitles, no visualisation. No soft
// volume either: the player never sets a volume, and playsink's volume
// element stays alive after every pipeline that had one (GStreamer 1.22).
constexpr guint kPlayFlags = 0x1 | 0x2;

GstElement* makeSink(const std::string& description)
{
    GError* error = nullptr;
    GstElement* sink = gst_parse_bin_from_description(description.c_str(), TRUE, &error);
    if (error) {
        g_error_free(error);
        if (sink)
            gst_object_unref(sink);
        return nullptr;
    }
    return sink;
}

// The size the picture is meant to be seen at on square pixels: its height
// kept where the aspect ratio allows, as the X video sinks size their own
// windows.
bool displaySize(GstCaps* caps, int& width, int& height)
{
    GstVideoInfo info;
    if (!caps || !gst_video_info_from_caps(&info, caps) || info.width <= 0 || info.height <= 0)
        return false;
    guint num = 0, den = 0;
    if (!gst_video_calculate_display_ratio(&num, &den, guint(info.width), guint(info.height), guint(info.par_n),
                                           guint(info.par_d), 1, 1)
        || num == 0 || den == 0) {
        width = info.width;
        height = info.height;
        return true;
    }
    if (guint(info.height) % den == 0 || guint(info.width) % num != 0) {
        height = info.height;
        width = int(guint64(info.height) * num / den);
    } else {
        width = info.width;
        height = int(guint64(info.width) * den / num);
    }
    return width > 0 && height > 0;
}

// The sink that `asker` stands for: the sink, or the playbin's sink bin
// asking for the sink inside. A new reference; nullptr when none.
GstElement* overlaySink(GstObject* asker)
{
    if (GST_IS_BIN(asker))
        return gst_bin_get_by_interface(GST_BIN(asker), GST_TYPE_VIDEO_OVERLAY);
    if (GST_IS_ELEMENT(asker))
        return GST_ELEMENT(gst_object_ref(asker));
    return nullptr;
}

std::string factoryName(GstElement* element)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    return factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : "";
}

// The size of the picture that `sink` has been given, at square pixels.
bool sinkPictureSize(GstElement* sink, int& width, int& height)
{
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    if (!pad)
        return false;
    GstCaps* caps = gst_pad_get_current_caps(pad);
    const bool sized = displaySize(caps, width, height);
    if (caps)
        gst_caps_unref(caps);
    gst_object_unref(pad);
    return sized;
}

// What the sound server shows for the host's stream, in its mixer and to
// its policy: the program's name and icon, and the role of what plays (a
// file with a picture plays as a video). Set on a sound server's sink
// (pulsesink) before its stream is made, at the first preroll of a file:
// playbin counts a file's streams before it links them to the sinks.
bool isSoundServerSink(GstElement* element)
{
    GParamSpec* property = g_object_class_find_property(G_OBJECT_GET_CLASS(element), "stream-properties");
    return GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SINK) && property &&
           property->value_type == GST_TYPE_STRUCTURE;
}

void describeSoundStream(GstElement* playbin, GstElement* sink)
{
    static const char kProgram[] = "Sonvel 7.07 KZ";
    gint videos = 0;
    g_object_get(playbin, "n-video", &videos, nullptr);
    GstStructure* properties = gst_structure_new("properties",
        "application.name", G_TYPE_STRING, kProgram,
        "application.icon_name", G_TYPE_STRING, "sonvel",
        "media.role", G_TYPE_STRING, videos > 0 ? "video" : "music", nullptr);
    g_object_set(sink, "stream-properties", properties, nullptr);
    gst_structure_free(properties);
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "client-name"))
        g_object_set(sink, "client-name", kProgram, nullptr);
}

// A new file's streams: its role may differ from the last file's.
void onStreamsChanged(GstElement* playbin, gpointer)
{
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(playbin));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        if (isSoundServerSink(element))
            describeSoundStream(playbin, element);
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
}

} // namespace

std::unique_ptr<Pipeline> Pipeline::make(const DeviceSettings& settings)
{
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    if (!playbin)
        return nullptr;
    gst_object_ref_sink(playbin);
    g_object_set(playbin, "flags", kPlayFlags, nullptr);
    if (GstElement* audio = makeSink(settings.audioSink))
        g_object_set(playbin, "audio-sink", audio, nullptr);
    g_signal_connect(playbin, "audio-changed", G_CALLBACK(&onStreamsChanged), nullptr);
    g_signal_connect(playbin, "video-changed", G_CALLBACK(&onStreamsChanged), nullptr);
    const VideoOutput& output = videoOutput();
    if (GstElement* video = makeSink(settings.videoSink.empty() ? videoSink() : settings.videoSink))
        g_object_set(playbin, "video-sink", video, nullptr);
    std::unique_ptr<Pipeline> pipeline(new Pipeline(playbin, settings.soundFont));
    pipeline->m_output = &output;
    pipeline->m_showsVideo = !settings.videoSink.empty() || videoSinkShows();
    g_signal_connect(playbin, "element-setup", G_CALLBACK(&Pipeline::onElementSetup), pipeline.get());
    GstBus* bus = gst_element_get_bus(playbin);
    pipeline->m_busWatch = gst_bus_add_watch(bus, &Pipeline::onBusMessage, pipeline.get());
    gst_bus_set_sync_handler(bus, &Pipeline::onSyncMessage, pipeline.get(), nullptr);
    gst_object_unref(bus);
    return pipeline;
}

Pipeline::Pipeline(GstElement* playbin, std::string soundFont) : m_playbin(playbin), m_soundFont(std::move(soundFont))
{
}

Pipeline::~Pipeline()
{
    if (m_busWatch)
        g_source_remove(m_busWatch);
    GstBus* bus = gst_element_get_bus(m_playbin);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    g_signal_handlers_disconnect_by_data(m_playbin, this);
    gst_object_unref(m_playbin);
    // The sinks are gone with the playbin; the window can go too.
    if (m_videoWindow)
        m_output->windows->destroy(m_videoWindow);
}

void Pipeline::setBusHandler(BusHandler handler, void* data)
{
    m_busHandler = handler;
    m_busData = data;
}

gboolean Pipeline::onBusMessage(GstBus*, GstMessage* message, gpointer self)
{
    auto* p = static_cast<Pipeline*>(self);
    if (p->m_busHandler)
        p->m_busHandler(message, p->m_busData);
    return G_SOURCE_CONTINUE;
}

// A video sink asks for its display and its window on a streaming thread,
// before it draws the first picture; it gets the host's.
GstBusSyncReply Pipeline::onSyncMessage(GstBus*, GstMessage* message, gpointer self)
{
    auto* p = static_cast<Pipeline*>(self);
    VideoWindowSystem* windows = p->m_output->windows;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_NEED_CONTEXT) {
        const gchar* type = nullptr;
        GstContext* context = nullptr;
        if (windows && gst_message_parse_context_type(message, &type))
            context = windows->displayContext(type);
        if (!context)
            return GST_BUS_PASS;
        if (GST_IS_ELEMENT(GST_MESSAGE_SRC(message)))
            gst_element_set_context(GST_ELEMENT(GST_MESSAGE_SRC(message)), context);
        gst_context_unref(context);
        gst_message_unref(message);
        return GST_BUS_DROP;
    }
    if (!gst_is_video_overlay_prepare_window_handle_message(message) || !windows)
        return GST_BUS_PASS;
    GstElement* sink = overlaySink(GST_MESSAGE_SRC(message));
    if (!sink)
        return GST_BUS_PASS;
    if (!drawsInHostWindows(p->m_output->session, factoryName(sink))) {
        gst_object_unref(sink);
        return GST_BUS_PASS;
    }
    guintptr handle = 0;
    {
        std::lock_guard lock(p->m_windowLock);
        if (!p->m_videoWindow)
            p->m_videoWindow = windows->create();
        if (p->m_videoWindow)
            handle = windows->handle(p->m_videoWindow);
    }
    // Without one the sink opens its own.
    if (handle) {
        auto* overlay = GST_VIDEO_OVERLAY(GST_MESSAGE_SRC(message));
        gst_video_overlay_set_window_handle(overlay, handle);
        // A sink in a Wayland surface draws in a subsurface of the size it
        // is told, which is the window's: the picture at square pixels.
        int width = 0, height = 0;
        if (p->m_output->session == Session::Wayland && sinkPictureSize(sink, width, height))
            gst_video_overlay_set_render_rectangle(overlay, 0, 0, width, height);
    }
    gst_object_unref(sink);
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void Pipeline::showVideo(const std::string& title)
{
    std::uint32_t window = 0;
    {
        std::lock_guard lock(m_windowLock);
        window = m_videoWindow;
    }
    if (!window)
        return;
    GstPad* pad = nullptr;
    g_signal_emit_by_name(m_playbin, "get-video-pad", 0, &pad);
    if (!pad)
        return;
    GstCaps* caps = gst_pad_get_current_caps(pad);
    int width = 0, height = 0;
    const bool sized = displaySize(caps, width, height);
    if (caps)
        gst_caps_unref(caps);
    gst_object_unref(pad);
    if (!sized)
        return;
    m_output->windows->show(window, width, height, title);
    m_videoShown = true;
}

void Pipeline::reopenVideo()
{
    if (m_videoShown)
        m_output->windows->reopen(m_videoWindow);
}

void Pipeline::reset()
{
    gst_element_set_state(m_playbin, GST_STATE_NULL);
    if (m_videoShown) {
        m_videoShown = false;
        m_output->windows->hide(m_videoWindow);
    }
    std::lock_guard lock(m_typeLock);
    m_typeName.clear();
}

void Pipeline::onElementSetup(GstElement* playbin, GstElement* element, gpointer self)
{
    auto* p = static_cast<Pipeline*>(self);
    if (isSoundServerSink(element))
        describeSoundStream(playbin, element);
    GstElementFactory* factory = gst_element_get_factory(element);
    if (!factory)
        return;
    const gchar* name = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
    if (g_str_equal(name, "fluiddec") && !p->m_soundFont.empty()) {
        g_object_set(element, "soundfont", p->m_soundFont.c_str(), nullptr);
    } else if (g_str_equal(name, "typefind")) {
        // Once per element, should a bin of the playbin's ever be set up again.
        const auto match = GSignalMatchType(G_SIGNAL_MATCH_FUNC | G_SIGNAL_MATCH_DATA);
        if (!g_signal_handler_find(element, match, 0, 0, nullptr, reinterpret_cast<gpointer>(&Pipeline::onHaveType), self))
            g_signal_connect(element, "have-type", G_CALLBACK(&Pipeline::onHaveType), self);
    }
}

void Pipeline::onHaveType(GstElement*, guint, GstCaps* caps, gpointer self)
{
    auto* p = static_cast<Pipeline*>(self);
    if (!caps || gst_caps_get_size(caps) == 0)
        return;
    std::lock_guard lock(p->m_typeLock);
    if (p->m_typeName.empty())
        p->m_typeName = gst_structure_get_name(gst_caps_get_structure(caps, 0));
}

std::string Pipeline::foundType()
{
    std::lock_guard lock(m_typeLock);
    return m_typeName;
}

} // namespace mediahost
