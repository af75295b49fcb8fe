#pragma once
// The media command layer, player side: the program's stand-in for the system's
// media control interface. Every command goes to the media host process over a
// socket pair; commands marked "wait" return when done (bounded), play and
// resume return at once and report completion later through OnNotify.
//
// Error codes are ours (MciError); 0 is success. ErrorText gives the English
// text of a code, or "Unknown error code" for a code without text.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace mci {

using DeviceId = std::uint16_t;     // 0: no device
using ErrorCode = std::uint32_t;    // 0: success

enum class Mode { NotReady = 524, Stopped, Playing, Recording, Seeking, Paused, Open };
enum class Notify { Successful = 1, Superseded = 2, Aborted = 4, Failure = 8 };
enum class StatusItem { Position, Length, Mode };
enum class DeviceType { Other, WaveAudio, Sequencer, DigitalVideo, Animation, Overlay, Vcr };

struct Capabilities {
    bool canPlay = false;
    bool canRecord = false;
    bool canEject = false;
    bool hasVideo = false;
    DeviceType deviceType = DeviceType::Other;
};

// How the host is started. Tests point it at the build tree and ask for
// headless sinks.
struct HostOptions {
    QString hostPath;          // empty: beside the program, else the installed libexec folder
    QString audioSink;         // gst-launch description; empty: the desktop's sound output
    QString videoSink;         // likewise for the picture window
    int commandTimeoutMs = 4000;   // bound on any wait for an answer
    int openTimeoutMs = 6000;      // bound on open (preroll)
    QString soundFontDir;      // empty: /usr/share/sounds/sf2
    // The host answers the test requests (testMakeHostHang, testMakeHostCrash,
    // testProbeSandbox); without it they fail with kInternal.
    bool testCommands = false;
};

class MciClient : public QObject {
    Q_OBJECT
public:
    explicit MciClient(HostOptions options = {}, QObject* parent = nullptr);
    ~MciClient() override;

    // The one client of the program (created on first use with default options).
    static MciClient& instance();
    // Replaces the program's client (tests); takes ownership.
    static void setInstance(std::unique_ptr<MciClient> client);

    ErrorCode open(const QByteArray& fileName, DeviceId& id);            // wait
    ErrorCode close(DeviceId id);                                         // wait
    ErrorCode play(DeviceId id, bool notify);                             // returns at once
    ErrorCode pause(DeviceId id);                                         // wait
    ErrorCode resume(DeviceId id, bool notify);                           // returns at once
    ErrorCode stop(DeviceId id);                                          // wait
    ErrorCode seekToStart(DeviceId id);                                   // wait
    // Position and length in ms. The host sends the device's capabilities,
    // and what the first read of each status item would answer, with the
    // open's reply; those reads, when they come straight after the open and
    // before any other command, need no further wait. While a device plays,
    // a position read up to a second after one that went to the host is
    // answered here: that reading plus the time since, up to the length.
    ErrorCode status(DeviceId id, StatusItem item, std::int32_t& value);  // wait
    // A position read that also brings the length the host would report right
    // after it, in the same round trip; `length` is left alone on failure.
    // Answered here like a position read while the device plays.
    ErrorCode positionAndLength(DeviceId id, std::int32_t& position, std::int32_t& length);  // wait
    ErrorCode capabilities(DeviceId id, Capabilities& caps);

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

    // Completion of a play or resume with notify, on the GUI thread. Notices of
    // a device closed since are dropped before they get here.
    std::function<void(DeviceId, Notify)> OnNotify;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace mci
