#pragma once
// The status reads the client answers without asking the media host: the
// first read of each item straight after an open (the open's reply carries
// them), and position reads while a device plays, from two readings of the
// host that show its clock running.
#include "platform/media/MediaClient.h"

#include <QElapsedTimer>

#include <cstdint>
#include <map>
#include <optional>

namespace mci {

class StatusCache {
public:
    StatusCache();

    // What the open's reply said the first reads would answer.
    void opened(DeviceId id, std::int32_t mode, std::int32_t position, std::int32_t length);
    // The open's value of `item`, once, while no other command has gone to
    // the device and the open is that recent; any read of the item uses it up.
    std::optional<std::int32_t> takeOpened(DeviceId id, StatusItem item);

    // A position read the host answered.
    void reading(DeviceId id, std::int32_t position, std::int32_t length, bool advancing);
    // The position (and the length with it) the host would answer now, when
    // the readings allow saying so without asking.
    bool position(DeviceId id, std::int32_t& position, std::int32_t& length);

    // A command or a notice for the device: what it had answered may no
    // longer hold. The host's last reading is kept as the one before the
    // next: none of the commands moves a position forward, and one that
    // moved it back shows no running clock.
    void forget(DeviceId id);
    // The device is closed.
    void drop(DeviceId id);
    void forgetAll();

private:
    struct Reading {
        std::int32_t position = 0;
        std::int32_t length = 0;
        qint64 atNs = 0;
        bool advancing = false;
    };
    struct Entry {
        // Indexed by StatusItem.
        std::optional<std::int32_t> opened[3];
        qint64 openedAtMs = 0;
        std::optional<Reading> last;
        // The last reading, when it and the one before show the clock running.
        std::optional<Reading> running;
        // The last position answered here since the host's last reading.
        std::optional<std::int32_t> answered;
    };
    QElapsedTimer m_clock;
    std::map<DeviceId, Entry> m_entries;
};

} // namespace mci
