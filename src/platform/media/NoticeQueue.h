#pragma once
// The completion notices that came from the media host, handed on from the
// event loop in the order they came: those that arrive while a command waits
// for its reply go out once it has returned, and a handler that runs commands
// (and so queues more) never starts a nested round.
#include "platform/media/MediaClient.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

namespace mci {

class NoticeQueue {
public:
    struct Notice {
        DeviceId device = 0;
        std::uint32_t generation = 0;
        Notify kind = Notify::Successful;
    };
    // `current` says whether a notice's device is still the one it was for;
    // `handOn` gets those that are. Deliveries are scheduled on `context`.
    NoticeQueue(QObject* context, std::function<bool(const Notice&)> current,
                std::function<void(DeviceId, Notify)> handOn);

    // At most this many wait at once: a client owes one notice a play, and
    // hands them on each time it returns to the event loop.
    static constexpr std::size_t kCapacity = 1024;
    // False, and the notice dropped, when kCapacity notices wait already.
    bool push(const Notice& notice);
    bool empty() const { return m_queue.empty(); }
    // Delivers from the event loop, soon.
    void schedule();
    // Delivers now, unless a delivery is already running.
    void deliver();

private:
    QObject* m_context;
    std::function<bool(const Notice&)> m_current;
    std::function<void(DeviceId, Notify)> m_handOn;
    std::deque<Notice> m_queue;
    bool m_delivering = false;
    bool m_scheduled = false;
};

} // namespace mci
