#pragma once
// A playbin with the host's sinks, its bus watch, the type that typefind
// found in it, and the window its video plays in.
// A pipeline outlives the device that plays on it: a closed device that
// played without an error gives its pipeline back to the host, which hands it
// to the next open. A fresh playbin first builds its list of decoder
// factories from the plugin registry and its sink chains, most of the time an
// open of a short file takes; a used one, back in NULL, has them already.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <gst/gst.h>

namespace mediahost {

struct DeviceSettings;
struct VideoOutput;

class Pipeline {
public:
    // nullptr when GStreamer has no playbin.
    static std::unique_ptr<Pipeline> make(const DeviceSettings& settings);
    ~Pipeline();
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    GstElement* element() const { return m_playbin; }

    // Where the bus's messages go, on the main loop; without a handler they
    // are dropped. The watch stays with the pipeline: a watch removed while
    // the main loop is dispatching still holds the bus until that dispatch
    // ends, and a new one cannot be added before.
    using BusHandler = void (*)(GstMessage* message, void* data);
    void setBusHandler(BusHandler handler, void* data);

    // The media type of the file, as the first typefind reported it; empty
    // until then.
    std::string foundType();
    // Ready for another file: the playbin is in NULL, the type forgotten and
    // the video window hidden.
    void reset();
    // Once prerolled: shows the window the video sink draws in, at the size
    // the picture is meant to be seen, named `title` (UTF-8). Nothing when
    // the sink asked for no window.
    void showVideo(const std::string& title);
    // False when no sink could start on the session's display: a video
    // cannot be shown.
    bool showsVideo() const { return m_showsVideo; }
    // Shows the video window again when the user closed it while it was shown.
    void reopenVideo();

private:
    Pipeline(GstElement* playbin, std::string soundFont);
    static gboolean onBusMessage(GstBus* bus, GstMessage* message, gpointer self);
    static GstBusSyncReply onSyncMessage(GstBus* bus, GstMessage* message, gpointer self);
    static void onElementSetup(GstElement* playbin, GstElement* element, gpointer self);
    static void onHaveType(GstElement* typefind, guint probability, GstCaps* caps, gpointer self);

    GstElement* m_playbin;
    const std::string m_soundFont;
    const VideoOutput* m_output = nullptr;   // the host's, for its life
    bool m_showsVideo = true;
    guint m_busWatch = 0;
    BusHandler m_busHandler = nullptr;
    void* m_busData = nullptr;
    std::mutex m_typeLock;
    std::string m_typeName;   // written by typefind on a streaming thread
    // Made when a sink first asks for a window (on a streaming thread) and
    // kept for the playbin's life: a sink may hold on to the window it was
    // given across files.
    std::mutex m_windowLock;
    std::uint32_t m_videoWindow = 0;
    bool m_videoShown = false;   // main thread only
};

} // namespace mediahost
