// sonvel-mediahost: owns the GStreamer pipelines of the player's media devices
// so that a decoder that hangs or crashes on a file takes only this process
// down. Started by the player with one end of a socket pair; ends when the
// player closes it (or dies).
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gst/gst.h>
#include <malloc.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "mediahost/Host.h"
#include "mediahost/Sandbox.h"
#include "mediahost/Sniff.h"
#include "mediahost/VideoOutput.h"

namespace {

// The desktop's sound output, or a clock-driven fake one when the desktop has
// none, so that playback still runs in real time and ends.
std::string chooseAudioSink()
{
    const std::string fallback = "fakesink sync=true";
    GstElement* probe = gst_element_factory_make("autoaudiosink", nullptr);
    if (!probe)
        return fallback;
    gst_object_ref_sink(probe);
    bool usable = gst_element_set_state(probe, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    if (usable && GST_IS_BIN(probe)) {
        // autoaudiosink puts a plain fakesink inside when nothing else works.
        GstIterator* it = gst_bin_iterate_elements(GST_BIN(probe));
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            auto* child = GST_ELEMENT(g_value_get_object(&item));
            GstElementFactory* factory = gst_element_get_factory(child);
            if (factory && g_str_equal(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)), "fakesink"))
                usable = false;
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(it);
    }
    gst_element_set_state(probe, GST_STATE_NULL);
    gst_object_unref(probe);
    return usable ? std::string("autoaudiosink") : fallback;
}

// libav's MP3 decoders and libmpg123's have the same rank, so the name decides
// and playbin takes avdec_mp3: it loads libavcodec, libavformat, libavfilter
// and the many libraries they link (some 40 MiB resident, and their start-up
// work) to decode what libmpg123 decodes alone. libmpg123's decoder goes just
// above them; every other format keeps its decoder.
void preferMpg123()
{
    GstRegistry* registry = gst_registry_get();
    GstPluginFeature* mpg123 = gst_registry_lookup_feature(registry, "mpg123audiodec");
    if (!mpg123)
        return;
    guint above = 0;
    for (const char* name : {"avdec_mp3", "avdec_mp3float"}) {
        if (GstPluginFeature* libav = gst_registry_lookup_feature(registry, name)) {
            above = std::max(above, gst_plugin_feature_get_rank(libav));
            gst_object_unref(libav);
        }
    }
    if (gst_plugin_feature_get_rank(mpg123) <= above)
        gst_plugin_feature_set_rank(mpg123, above + 1);
    gst_object_unref(mpg123);
}

int usage()
{
    std::fprintf(stderr,
        "usage: sonvel-mediahost --fd N [--audio-sink DESC] [--video-sink DESC]\n"
        "                        [--soundfont-dir DIR] [--preroll-timeout MS]\n"
        "                        [--session wayland|x11] [--test-commands]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything is opened or any thread started.
    mediahost::dropCapabilities();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A decoder crash must not leave a core file behind.
    struct rlimit noCore {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    std::signal(SIGPIPE, SIG_IGN);
    // Streaming threads come and go from a pool; without a cap each one may
    // get a malloc arena of its own that keeps its freed memory.
    mallopt(M_ARENA_MAX, 2);

    int fd = -1;
    std::string audioSink, videoSink, soundFontDir = "/usr/share/sounds/sf2";
    int prerollMs = 4500;
    // Set by the tests' clients only: the host then answers requests that
    // hang it, crash it and probe its confinement.
    bool testCommands = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--test-commands") {
            testCommands = true;
            continue;
        }
        if (i + 1 >= argc)
            return usage();
        const char* value = argv[++i];
        if (arg == "--fd")
            fd = std::atoi(value);
        else if (arg == "--audio-sink")
            audioSink = value;
        else if (arg == "--video-sink")
            videoSink = value;
        else if (arg == "--soundfont-dir")
            soundFontDir = value;
        else if (arg == "--preroll-timeout")
            prerollMs = std::max(200, std::atoi(value));
        else if (arg == "--session" && std::strcmp(value, "wayland") == 0)
            mediahost::preferSession(mediahost::Session::Wayland);
        else if (arg == "--session" && std::strcmp(value, "x11") == 0)
            mediahost::preferSession(mediahost::Session::X11);
        else
            return usage();
    }
    if (fd < 0)
        return usage();

    // FluidSynth loads soundfonts with OpenMP, whose thread team stays alive
    // for every streaming thread that ever loaded one: dozens of idle threads.
    setenv("OMP_NUM_THREADS", "1", 1);
    setenv("OMP_WAIT_POLICY", "passive", 1);
    gst_init(nullptr, nullptr);
    preferMpg123();
    mediahost::enterSandbox();
    mediahost::DeviceSettings settings;
    settings.audioSink = audioSink.empty() ? chooseAudioSink() : audioSink;
    settings.videoSink = videoSink;
    settings.soundFont = mediahost::findSoundFont(soundFontDir);
    settings.prerollTimeoutMs = prerollMs;
    {
        mediahost::Host host(fd, settings, testCommands);
        host.run();
    }
    close(fd);
    // Lets GStreamer's leak tracer report, when the environment asks for it.
    gst_deinit();
    return 0;
}
