#pragma once
// A playbin with the host's sinks, its bus watch, and the type that typefind
// found in it.
// A pipeline outlives the device that plays on it: a closed device that
// played without an error gives its pipeline back to the host, which hands it
// to the next open. A fresh playbin first builds its list of decoder
// factories from the plugin registry and its sink chains, most of the time an
// open of a short file takes; a used one, back in NULL, has them already.
#include <memory>
#include <mutex>
#include <string>

#include <gst/gst.h>

namespace mediahost {

struct DeviceSettings;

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
    // Ready for another file: the playbin is in NULL and the type forgotten.
    void reset();

private:
    Pipeline(GstElement* playbin, std::string soundFont);
    static gboolean onBusMessage(GstBus* bus, GstMessage* message, gpointer self);
    static void onElementSetup(GstElement* playbin, GstElement* element, gpointer self);
    static void onHaveType(GstElement* typefind, guint probability, GstCaps* caps, gpointer self);

    GstElement* m_playbin;
    const std::string m_soundFont;
    guint m_busWatch = 0;
    BusHandler m_busHandler = nullptr;
    void* m_busData = nullptr;
    std::mutex m_typeLock;
    std::string m_typeName;   // written by typefind on a streaming thread
};

} // namespace mediahost
