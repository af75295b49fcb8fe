#pragma once
// The messages between the player's media client and the media host, one
// message per SOCK_SEQPACKET datagram. Plain C++ so that both programs share it
// (the host links GStreamer, not Qt).
#include <cstddef>
#include <cstdint>
#include <string>

namespace mci::protocol {

enum class Op : std::uint32_t {
    // player -> host
    Open = 1, Close, Play, Pause, Resume, Stop, SeekToStart, Status, Capabilities,
    TestHang,    // the host stops answering for good (tests of the bounded waits)
    TestCrash,   // the host aborts
    TestProbeSandbox,  // the host tries a TCP connection and a file creation: values[0] port, text path
    // host -> player
    Hello = 100, // sent once, when the host is ready for commands
    Reply,       // answer to the request with the same seq
    Notice,      // completion of a play or resume with notify: values[0] is the Notify kind
    Key,         // a key typed into a video window of the host's: see KeyValue
    Activation,  // text: a token with which the player's window may take the keyboard back
};

enum Flags : std::uint32_t {
    kNotify = 1,        // request: play/resume with notify
    kRestartHost = 2,   // reply: the host cannot recover (a pipeline is stuck); kill it
};

// A Status reply carries the item's value in values[0]; the reply to a
// position read also carries the length as a length read would give it right
// after, so that a position-then-length pair costs one round trip, and
// whether the position moves on with the clock from this reading (the device
// plays, its pipeline runs, the end is ahead).
enum StatusValue { kStatusValue = 0, kStatusLength = 1, kStatusAdvancing = 2 };
// values[] of a Capabilities reply, and of a successful Open reply, which
// also carries what the status reads would answer at once: the device is
// prerolled by then, and its caller reads them next.
enum CapsValue { kCapsBits = 0, kCapsDeviceType = 1, kOpenMode = 2, kOpenPosition = 3, kOpenLength = 4 };
enum CapsBits : std::int64_t { kCanPlay = 1, kCanRecord = 2, kCanEject = 4, kHasVideo = 8 };

// Numbers on the wire; they equal the values of mci::StatusItem, mci::Mode,
// mci::DeviceType and mci::Notify of the client (checked where both are
// visible: platform/media/WireValues.cpp).
enum StatusItemValue : std::int64_t { kPosition = 0, kLength = 1, kMode = 2 };
enum ModeValue : std::int64_t {
    kModeNotReady = 524, kModeStopped, kModePlaying, kModeRecording, kModeSeeking, kModePaused, kModeOpen
};
enum DeviceTypeValue : std::int64_t { kTypeOther = 0, kTypeWaveAudio = 1, kTypeSequencer = 2, kTypeDigitalVideo = 3 };
enum NotifyValue : int { kSuccessful = 1, kSuperseded = 2, kAborted = 4, kFailure = 8 };

// values[] of a Key message. Where the window system gives the keyboard to
// every window it maps (a Wayland compositor without an activation
// protocol), the host's video window takes it from the player's main window;
// the host passes on what is typed there, and the player acts on the keys of
// its main window's controls. kKeyCode is the kernel's (evdev) code: the same
// key whatever the keyboard layout. A key held when the window took the
// keyboard comes as kKeyHeld; kKeyLeft says the window lost the keyboard.
// kKeyRate (keys a second) and kKeyDelay (ms) are the compositor's repeat.
enum KeyValue { kKeyCode = 0, kKeyState = 1, kKeyRate = 2, kKeyDelay = 3 };
enum KeyStateValue : std::int64_t { kKeyReleased = 0, kKeyPressed = 1, kKeyHeld = 2, kKeyLeft = 3 };

struct Message {
    Op op = Op::Reply;
    std::uint32_t seq = 0;
    std::uint32_t device = 0;
    std::uint32_t generation = 0;
    std::uint32_t error = 0;
    std::uint32_t flags = 0;
    static constexpr int kValues = 5;
    std::int64_t values[kValues] = {};
    std::string text;   // Open: the file name's bytes; error replies: a detail (missing plugin)
};

constexpr std::size_t kHeaderSize = 6 * 4 + Message::kValues * 8;
constexpr std::size_t kMaxMessage = 64 * 1024;

std::string encode(const Message& message);
// False when the datagram is not a well-formed message.
bool decode(const char* data, std::size_t size, Message& out);

// Blocking send of one message (no SIGPIPE); false when the peer is gone.
bool sendMessage(int fd, const Message& message);

enum class Received { Message, Nothing, Closed, Malformed };
// Reads one datagram without blocking.
Received receiveMessage(int fd, Message& out);

} // namespace mci::protocol
