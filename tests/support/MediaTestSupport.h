#pragma once
// A media client on headless sinks for the media tests, and a recorder of its
// completion notices.
#include "platform/media/MciClient.h"
#include "protocol/MciErrors.h"
#include "support/TestSupport.h"

#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace media_test {

inline mci::HostOptions headlessOptions()
{
    mci::HostOptions options;
    options.hostPath = testing_support::mediaHostBinary();
    // With sync=true the sink discards its data but still follows the clock, so playback takes
    // real time instead of ending at once.
    options.audioSink = QStringLiteral("fakesink sync=true");
    options.videoSink = QStringLiteral("fakesink sync=true");
    return options;
}

// For the tests that hang, crash or probe the host: its test requests on.
inline mci::HostOptions testCommandOptions(mci::HostOptions options = headlessOptions())
{
    options.testCommands = true;
    return options;
}

struct Recorder {
    std::vector<std::pair<mci::DeviceId, mci::Notify>> notices;
    explicit Recorder(mci::MciClient& client)
    {
        QObject::connect(&client, &mci::MediaClient::noticed,
                         [this](mci::DeviceId id, mci::Notify n) { notices.emplace_back(id, n); });
    }
    bool has(mci::DeviceId id, mci::Notify n) const
    {
        for (const auto& [i, k] : notices)
            if (i == id && k == n)
                return true;
        return false;
    }
    // The notices of one device, in order.
    std::vector<mci::Notify> of(mci::DeviceId id) const
    {
        std::vector<mci::Notify> kinds;
        for (const auto& [i, k] : notices)
            if (i == id)
                kinds.push_back(k);
        return kinds;
    }
};

inline QByteArray fixturePath(const char* name)
{
    return QFile::encodeName(testing_support::fixture(QString::fromLatin1(name)));
}

inline QByteArray fixtureBytes(const char* name)
{
    QFile f(testing_support::fixture(QString::fromLatin1(name)));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline std::int32_t statusOf(mci::MciClient& c, mci::DeviceId id, mci::StatusItem item)
{
    std::int32_t v = -1;
    const mci::ErrorCode e = c.status(id, item, v);
    // Error 263 comes back as -1263, so a check such as position > 0 fails on an error.
    return e == 0 ? v : -1000 - std::int32_t(e);
}

inline mci::Mode modeOf(mci::MciClient& c, mci::DeviceId id)
{
    return mci::Mode(statusOf(c, id, mci::StatusItem::Mode));
}

// The notice of a play on a device of its own, opened on `file`, played with
// notify and, when `stopAtOnce`, stopped straight away (the notice then says
// aborted); the device is closed after. None when it did not come within
// `limit`.
//
// The host sends its notices in order, and the client hands them on in that
// order: once this one has come, every notice the host sent before it has
// come too, so a check that none came for another device fails whenever one
// did. Played to its end, the host's clock ran the file's whole length in
// between, however loaded the machine: a device that must hold still is
// checked against that, not against a fixed wait.
inline std::optional<mci::Notify> referenceNotice(mci::MciClient& client, const char* file, bool stopAtOnce,
                                                  std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    mci::DeviceId ref = 0;
    if (client.open(fixturePath(file), ref) != 0)
        return std::nullopt;
    std::optional<mci::Notify> notice;
    const QMetaObject::Connection link =
        QObject::connect(&client, &mci::MediaClient::noticed, [&](mci::DeviceId id, mci::Notify n) {
            if (id == ref && !notice)
                notice = n;
        });
    if (client.play(ref, true) == 0 && (!stopAtOnce || client.stop(ref) == 0))
        testing_support::waitUntil([&] { return notice.has_value(); }, limit);
    QObject::disconnect(link);
    client.close(ref);
    return notice;
}

// A TCP listener on 127.0.0.1 with an ephemeral port.
class LoopbackListener {
public:
    LoopbackListener()
    {
        // Non-blocking, so that accept() in connections() fails once the queue is empty and ends
        // the loop instead of waiting.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_fd, 16);
        // The bind asked for port 0, so the kernel chose one; this reads it back.
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
    }
    ~LoopbackListener() { ::close(m_fd); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const { return m_port; }
    QByteArray url(const char* path) const { return "http://127.0.0.1:" + QByteArray::number(m_port) + path; }
    // Accepts what is waiting; the number of connections seen so far.
    int connections()
    {
        for (;;) {
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0)
                return m_seen;
            ::close(c);
            ++m_seen;
        }
    }
    bool contacted() { return connections() > 0; }

private:
    int m_fd = -1;
    int m_port = 0;
    int m_seen = 0;
};

} // namespace media_test
