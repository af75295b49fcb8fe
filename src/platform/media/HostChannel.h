#pragma once
// The client's end of the socket pair to the media host: one message a
// datagram, sends that block, receives bounded by a deadline, and a callback
// from the event loop when messages wait while no command runs.
#include "protocol/Protocol.h"

#include <QElapsedTimer>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace mci {

class HostChannel {
public:
    HostChannel();
    ~HostChannel();
    HostChannel(const HostChannel&) = delete;
    HostChannel& operator=(const HostChannel&) = delete;

    // Takes the descriptor; onReadable runs from the event loop whenever a
    // message waits.
    void open(int fd, std::function<void()> onReadable);
    void close();
    bool isOpen() const { return m_fd >= 0; }

    // False when the host is gone.
    bool send(const protocol::Message& message);

    enum class Received { Message, Nothing, Closed };
    // The next message if one waits, without blocking. A malformed datagram
    // counts as a host that is gone.
    Received poll(protocol::Message& out);
    // The next message, waiting for it until `limitMs` on `clock`;
    // Nothing when that time has come.
    Received wait(protocol::Message& out, const QElapsedTimer& clock, qint64 limitMs);

private:
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace mci
