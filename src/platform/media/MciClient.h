#pragma once
// The media command layer, player side: the program's stand-in for the system's
// media control interface. Every command goes to the media host process over a
// socket pair; commands marked "wait" return when done (bounded), play and
// resume return at once and report completion later through `noticed`.
//
// The client is the front of a few pieces: the host process (HostProcess),
// the channel to it (HostChannel), the status reads answered here
// (StatusCache), the queue of notices (NoticeQueue) and the error texts
// (ErrorTexts, MissingCodecs). It keeps the devices the host has open.
#include "platform/media/HostOptions.h"
#include "platform/media/MediaClient.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace mci {

class HostProcess;

class MciClient : public MediaClient {
    Q_OBJECT
public:
    explicit MciClient(HostOptions options = {}, QObject* parent = nullptr);
    // A client on a host of the caller's (tests put a peer of their own at
    // the other end of the channel).
    explicit MciClient(std::unique_ptr<HostProcess> host, QObject* parent = nullptr);
    ~MciClient() override;

    // The one client of the program (created on first use with default options).
    static MciClient& instance();
    // Replaces the program's client (tests); takes ownership.
    static void setInstance(std::unique_ptr<MciClient> client);

    ErrorCode open(const QByteArray& fileName, DeviceId& id) override;            // wait
    ErrorCode close(DeviceId id) override;                                         // wait
    ErrorCode play(DeviceId id, bool notify) override;                             // returns at once
    ErrorCode pause(DeviceId id) override;                                         // wait
    ErrorCode resume(DeviceId id, bool notify) override;                           // returns at once
    ErrorCode stop(DeviceId id) override;                                          // wait
    ErrorCode seekToStart(DeviceId id) override;                                   // wait
    // Position and length in ms. The host sends the device's capabilities,
    // and what the first read of each status item would answer, with the
    // open's reply; those reads, when they come straight after the open and
    // before any other command, need no further wait. While a device plays,
    // a position read up to a second after one that went to the host is
    // answered here: that reading plus the time since, up to the length.
    ErrorCode status(DeviceId id, StatusItem item, std::int32_t& value) override;  // wait
    // A position read that also brings the length the host would report right
    // after it, in the same round trip; `length` is left alone on failure.
    // Answered here like a position read while the device plays.
    ErrorCode positionAndLength(DeviceId id, std::int32_t& position, std::int32_t& length) override;  // wait
    ErrorCode capabilities(DeviceId id, Capabilities& caps) override;

    static QString ErrorText(ErrorCode code);

    // The running host's process id, -1 when none runs (tests read its /proc).
    qint64 hostPid() const;
    // Test commands, for a host started with HostOptions::testCommands: the
    // host stops answering for good, or aborts.
    void testMakeHostHang();
    void testMakeHostCrash();
    // Test command: from inside the host, a TCP connection to 127.0.0.1:port
    // and an open for writing (creating) of `path`; the errno of each, 0 when
    // it succeeded, and the step ("socket" or "connect") where the first failed.
    struct SandboxProbe {
        int networkErrno = -1;
        QString networkStep;
        int fileErrno = -1;
    };
    ErrorCode testProbeSandbox(const QByteArray& path, int port, SandboxProbe& probe);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace mci
