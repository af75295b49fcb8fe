/*
 * Plays one file per call through a playbin and polls the pipe for the arrival time of its first
 * byte, giving up on a pipeline error or a timeout. The playbin is then either released or left in
 * the NULL state for the next call. GStreamer has to be initialised before the first measurement.
 */
#include "PlaybinPeer.h"

#include "BenchSupport.h"
#include "SinkPipe.h"

#include <gst/gst.h>

#include <cstdio>

namespace bench {
namespace {

// Called for every element playbin sets up; the name check keeps the property away from elements
// that may not have it.
void setSoundFont(GstElement*, GstElement* element, gpointer path)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    if (factory && g_str_equal(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "fluiddec"))
        g_object_set(element, "soundfont", static_cast<const char*>(path), nullptr);
}

} // namespace

void initPlaybinPeer()
{
    gst_init(nullptr, nullptr);
}

GstElement* makePlaybin(const std::string& soundFont, bool picture)
{
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    const std::string other = "fakesink sync=true";
    // TRUE exposes the sink's unlinked pad on the bin, which playbin needs to connect to it.
    GstElement* audio = gst_parse_bin_from_description((picture ? other : SinkPipe::sink()).c_str(), TRUE, nullptr);
    GstElement* video = gst_parse_bin_from_description((picture ? SinkPipe::sink() : other).c_str(), TRUE, nullptr);
    g_object_set(playbin, "audio-sink", audio, "video-sink", video, nullptr);
    if (!soundFont.empty()) {
        // The path outlives the playbin: a kept one lives to the end of the run.
        g_signal_connect_data(playbin, "element-setup", G_CALLBACK(setSoundFont), g_strdup(soundFont.c_str()),
                              GClosureNotify(+[](gpointer data, GClosure*) { g_free(data); }), GConnectFlags(0));
    }
    return playbin;
}

double playbinFirstBuffer(const std::string& file, SinkPipe& pipe, const std::string& soundFont, bool reuse,
                          bool picture)
{
    // One slot per value of `picture`, because the sinks are fixed at creation. The sound font is
    // too: later calls with `reuse` ignore theirs.
    static GstElement* keptFor[2] = {nullptr, nullptr};
    GstElement*& kept = keptFor[picture ? 1 : 0];
    // Made before the clock starts, so a kept playbin's creation is never timed.
    if (reuse && !kept)
        kept = makePlaybin(soundFont, picture);
    pipe.arm();
    const double start = nowMs();
    GstElement* playbin = reuse ? kept : makePlaybin(soundFont, picture);
    gchar* uri = gst_filename_to_uri(file.c_str(), nullptr);
    g_object_set(playbin, "uri", uri, nullptr);
    g_free(uri);
    GstBus* bus = gst_element_get_bus(playbin);
    double result = -1;
    if (gst_element_set_state(playbin, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
        while (nowMs() - start < 5000) {
            if (const double first = pipe.firstByteMs(); first > 0) {
                // Both times come from nowMs(): start 1000 and first byte 1042.5 give 42.5,
                // however late this poll notices it.
                result = first - start;
                break;
            }
            // The 200 microsecond wait also paces the polling.
            if (GstMessage* m = gst_bus_timed_pop_filtered(bus, 200 * GST_USECOND, GST_MESSAGE_ERROR)) {
                GError* error = nullptr;
                gst_message_parse_error(m, &error, nullptr);
                std::fprintf(stderr, "playbin: %s: %s\n", file.c_str(), error ? error->message : "error");
                if (error)
                    g_error_free(error);
                gst_message_unref(m);
                break;
            }
        }
    }
    // GStreamer requires an element to be in NULL before its last reference goes.
    gst_element_set_state(playbin, GST_STATE_NULL);
    // A kept playbin starts the next file with an empty bus.
    gst_bus_set_flushing(bus, TRUE);
    gst_bus_set_flushing(bus, FALSE);
    gst_object_unref(bus);
    if (!reuse)
        gst_object_unref(playbin);
    return result;
}

} // namespace bench
