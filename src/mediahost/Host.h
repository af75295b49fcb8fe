#pragma once
// The media host's command loop: reads requests from the socket on the main
// loop, runs them against its devices and writes replies and notices.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <glib.h>

#include "mediahost/Device.h"
#include "protocol/Protocol.h"

namespace mediahost {

struct TypedKey;

class Host {
public:
    // `testCommands`: the host answers the test requests (hang, crash,
    // sandbox probe); a host started for the player refuses them.
    Host(int fd, DeviceSettings settings, bool testCommands);
    ~Host();
    int run();

    void reply(std::uint32_t seq, std::uint32_t device, std::uint32_t error, std::uint32_t flags = 0,
               std::int64_t v0 = 0, std::int64_t v1 = 0, const std::string& text = {});
    // The reply to request `seq`, for replies that carry more values than
    // reply() takes; the caller fills them in and sends it.
    static mci::protocol::Message replyTo(std::uint32_t seq, std::uint32_t device, std::uint32_t error = 0);
    void notice(const Device& device, int kind);
    // Passes on a key typed into a video window.
    void forwardKey(const TypedKey& key);
    void send(const mci::protocol::Message& message);
    // A device whose open failed: removed once the current callback is done.
    void discard(std::uint32_t id);
    // The pipeline a closed device gave back, else a new one (nullptr when
    // there is no playbin). The host keeps one: the player has one device
    // open at a time.
    std::unique_ptr<Pipeline> takePipeline();
    void givePipeline(std::unique_ptr<Pipeline> pipeline);

private:
    static gboolean onSocket(gint fd, GIOCondition condition, gpointer self);
    static gboolean onDiscard(gpointer self);
    static gboolean onTrim(gpointer self);
    void scheduleTrim();
    void handle(const mci::protocol::Message& request);
    void handleTestRequest(const mci::protocol::Message& request);
    Device* find(std::uint32_t id);

    int m_fd;
    DeviceSettings m_settings;
    const bool m_testCommands;
    GMainLoop* m_loop = nullptr;
    std::map<std::uint32_t, std::unique_ptr<Device>> m_devices;
    std::map<std::uint32_t, std::unique_ptr<Device>> m_discarded;
    std::unique_ptr<Pipeline> m_spare;
    guint m_discardIdle = 0;
    guint m_trimTimer = 0;
};

} // namespace mediahost
