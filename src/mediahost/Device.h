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
    // Right after the reply to a play or resume has gone: sends the notice of
    // one that was done at once (a play from the end). Every notice follows
    // the reply of the request that asked for it, as the client owes a
    // request its notice from that reply on.
    void sendDeferredNotice();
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
    // Where the device stands. It changes only through setTransport(), which
    // also moves the pipeline to the state it plays in there. A rewind runs
    // beside it (m_seeking): the device is stopped while it lasts.
    enum class Transport {
        Opening,      // the file prerolls; the open's reply is owed
        Stopped,      // prerolled: at the start, or where a stop left it
        Playing,
        Paused,
        AtEnd,        // played to its end; only a rewind leaves it
        Failed,       // an error ended playback; the device stays open and
                      // answers kPlaybackFailed, and its pipeline is not reused
        OpenFailed,   // takes no command; a pipeline still held may be stuck
                      // in a streaming thread and is never touched again
    };
    // The notice that a play or resume with notify is owed.
    enum class Notice {
        None,
        WhenDone,     // at the end, or when superseded, aborted or failed
        AfterReply,   // done at once: right after the reply (sendDeferredNotice)
    };

    static void onBusMessage(GstMessage* message, void* self);
    static gboolean onOpenTimeout(gpointer self);
    static gboolean onSeekTimeout(gpointer self);
    static gboolean onEndWatch(gpointer self);
    void watchEndIn(std::int64_t ms);

    // False, the transport unchanged, when the pipeline refuses to play.
    bool setTransport(Transport next);
    // The pipeline's state in each transport state; VOID_PENDING: left alone.
    static GstState pipelineState(Transport transport);
    // Open: commands are answered (a failed device answers kPlaybackFailed).
    bool prerolled() const;
    // Open and not failed: commands take effect.
    bool playable() const;
    // The length may still change: the parser may find it, or a better estimate.
    bool lengthMayChange() const;
    // The error a failed device answers commands with; kNone otherwise.
    std::uint32_t playbackError() const;

    void handleBusMessage(GstMessage* message);
    void handleError(GstMessage* message);
    void finishOpen();
    // The open's reply with `error`; the device is torn down and dropped.
    void failOpen(std::uint32_t error, const std::string& detail = {});
    // The pipeline never prerolled and may be stuck: it is left as it is, and
    // the reply tells the client to replace the host.
    void failOpenStuck(std::uint32_t error);
    void finishSeek();
    void reachEnd();
    // Sends the owed notice, if any, as `kind`.
    void sendOwedNotice(int kind);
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
    gint64 m_watchedNs = -1;
    int m_frozenTicks = 0;
    Transport m_transport = Transport::Opening;
    Notice m_notice = Notice::None;
    std::uint32_t m_openSeq = 0;
    std::uint32_t m_seekSeq = 0;
    bool m_seeking = false;
    bool m_hasVideo = false;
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
