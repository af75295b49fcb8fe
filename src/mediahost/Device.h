#pragma once
// One opened media device of the host: a pipeline lent by the host, and the
// state that the media commands report (mode, position at the end, pending
// notify). Everything here runs on the host's main thread; the only code that
// runs on GStreamer's streaming threads is the pipeline's: its element-setup hook
// and the video sink's request for a window.
#include <cstdint>
#include <memory>
#include <string>

#include <gst/gst.h>

#include "mediahost/Pipeline.h"

namespace mediahost {

class Host;

struct DeviceSettings {
    std::string audioSink;   // gst-launch description, never empty
    std::string videoSink;   // empty: playbin's default (autovideosink)
    std::string soundFont;   // empty: none installed
    int prerollTimeoutMs = 4500;
};

class Device {
public:
    Device(Host& host, std::uint32_t id, std::uint32_t generation, const DeviceSettings& settings);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    std::uint32_t id() const { return m_id; }
    std::uint32_t generation() const { return m_generation; }

    // Starts opening; the reply to `seq` follows from the main loop (preroll,
    // error or time-out). On failure the host removes the device.
    void open(const std::string& fileName, std::uint32_t seq);

    std::uint32_t play(bool notify);
    std::uint32_t pause();
    std::uint32_t resume(bool notify);
    // After the reply to a play or resume: the notice of one that was done at
    // once, from the end.
    void noticeDoneAtOnce();
    std::uint32_t stop();
    // Replies to `seq` itself once the pipeline has prerolled at the start.
    void seekToStart(std::uint32_t seq);
    std::uint32_t status(std::int64_t item, std::int64_t& value);
    // Whether the position just read moves on with the clock from here: the
    // device plays, its pipeline has reached PLAYING and the end is ahead.
    bool advancing(std::int64_t positionMs) const;
    void capabilities(std::int64_t& bits, std::int64_t& deviceType) const;
    // Ends a pending notify as aborted (the device is being closed).
    void abortNotify();

private:
    enum class Phase { Opening, Ready, Stuck };

    static void onBusMessage(GstMessage* message, void* self);
    static gboolean onOpenTimeout(gpointer self);
    static gboolean onSeekTimeout(gpointer self);
    static gboolean onEndWatch(gpointer self);
    void watchEndIn(std::int64_t ms);

    void handleBusMessage(GstMessage* message);
    void handleError(GstMessage* message);
    void finishOpen();
    void failOpen(std::uint32_t error, const std::string& detail = {}, bool stuck = false);
    void finishSeek();
    void reachEnd();
    void endNotify(int kind);
    void teardown();
    void updateLength();
    std::string foundType() const;

    Host& m_host;
    const std::uint32_t m_id;
    const std::uint32_t m_generation;
    const DeviceSettings m_settings;

    std::unique_ptr<Pipeline> m_pipeline;
    GstElement* m_playbin = nullptr;   // m_pipeline's
    guint m_openTimer = 0;
    guint m_seekTimer = 0;
    guint m_endWatch = 0;
    bool m_doneAtOnce = false;   // a play from the end, its notice not yet sent
    gint64 m_watchedNs = -1;
    int m_frozenTicks = 0;
    Phase m_phase = Phase::Opening;
    std::uint32_t m_openSeq = 0;
    std::uint32_t m_seekSeq = 0;
    bool m_seeking = false;
    bool m_playing = false;
    bool m_paused = false;
    bool m_atEnd = false;
    bool m_notifyPending = false;
    bool m_hasVideo = false;
    std::uint32_t m_broken = 0;   // error that ended playback; the device stays open
    std::int64_t m_lengthMs = 0;
    std::int64_t m_positionMs = 0;
    std::int64_t m_fileBytes = 0;
    std::string m_title;   // the file's name, for the video window
    bool m_lengthKnown = false;
    std::string m_missingPlugin;
    bool m_redirected = false;
    bool m_notMedia = false;
};

} // namespace mediahost
