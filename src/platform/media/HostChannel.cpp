/*
 * Owns the client's socket to the media host and the notifier that watches it. open() ties both
 * together, poll() takes one message without blocking, and wait() repeats poll() until a message,
 * a closed channel or the deadline.
 */
#include "platform/media/HostChannel.h"

#include <QSocketNotifier>

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace mci {

namespace p = protocol;

HostChannel::HostChannel() = default;

HostChannel::~HostChannel()
{
    close();
}

void HostChannel::open(int fd, std::function<void()> onReadable)
{
    close();
    m_fd = fd;
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [onReadable = std::move(onReadable)] { onReadable(); });
}

void HostChannel::close()
{
    // The notifier goes first, so it never watches a descriptor that is closed or already reused.
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool HostChannel::send(const p::Message& message)
{
    return m_fd >= 0 && p::sendMessage(m_fd, message);
}

HostChannel::Received HostChannel::poll(p::Message& out)
{
    if (m_fd < 0)
        return Received::Closed;
    switch (p::receiveMessage(m_fd, out)) {
    case p::Received::Message:
        return Received::Message;
    case p::Received::Nothing:
        return Received::Nothing;
    case p::Received::Closed:
    case p::Received::Malformed:
        break;
    }
    return Received::Closed;
}

HostChannel::Received HostChannel::wait(p::Message& out, const QElapsedTimer& clock, qint64 limitMs)
{
    for (;;) {
        const Received r = poll(out);
        if (r != Received::Nothing)
            return r;
        // The limit counts from the clock's start, not from this call: limit 4000 at 3990 ms
        // leaves 10. An interrupted wait comes round again with the time left worked out anew.
        const qint64 left = limitMs - clock.elapsed();
        if (left <= 0)
            return Received::Nothing;
        pollfd pfd{m_fd, POLLIN, 0};
        const int n = ::poll(&pfd, 1, int(left));
        if (n < 0 && errno != EINTR)
            return Received::Closed;
    }
}

} // namespace mci
