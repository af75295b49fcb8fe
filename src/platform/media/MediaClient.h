#pragma once
// What a media device model needs of the media command layer: the commands on
// a device, its status reads and capabilities, and the completion notices of
// plays and resumes as a signal. MciClient is the real one, over the media
// host; tests give a model a fake.
//
// Error codes are ours (MciErrors.h); 0 is success.
#include <QByteArray>
#include <QObject>

#include <cstdint>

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

// A key typed into a video window of the media layer's, where the window
// system gave that window the keyboard: the kernel's key code (the same key
// whatever the layout), and the keyboard's repeat there. Left: the window
// lost the keyboard (no code).
enum class KeyState { Released, Pressed, Held, Left };
struct TypedKey {
    std::uint32_t code = 0;
    KeyState state = KeyState::Released;
    int repeatRate = 0;    // keys a second; 0: no repeat
    int repeatDelay = 0;   // ms
};

class MediaClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Commands marked "wait" return when done (bounded); play and resume
    // return at once and, with notify, end in a notice.
    virtual ErrorCode open(const QByteArray& fileName, DeviceId& id) = 0;            // wait
    virtual ErrorCode close(DeviceId id) = 0;                                         // wait
    virtual ErrorCode play(DeviceId id, bool notify) = 0;                             // returns at once
    virtual ErrorCode pause(DeviceId id) = 0;                                         // wait
    virtual ErrorCode resume(DeviceId id, bool notify) = 0;                           // returns at once
    virtual ErrorCode stop(DeviceId id) = 0;                                          // wait
    virtual ErrorCode seekToStart(DeviceId id) = 0;                                   // wait
    // Position and length in ms.
    virtual ErrorCode status(DeviceId id, StatusItem item, std::int32_t& value) = 0;  // wait
    // A position read that also brings the length the device would report
    // right after it; `length` is left alone on failure.
    virtual ErrorCode positionAndLength(DeviceId id, std::int32_t& position, std::int32_t& length) = 0;
    virtual ErrorCode capabilities(DeviceId id, Capabilities& caps) = 0;

signals:
    // Completion of a play or resume with notify, on the GUI thread, for a
    // device still open.
    void noticed(mci::DeviceId device, mci::Notify notify);
    // A key typed into a video window, on the GUI thread, never inside a
    // command. Pressed and held keys only while a device with video is open.
    void keyTyped(const mci::TypedKey& key);
    // A video window that took the keyboard hands it back: a token (printable
    // ASCII) with which a window of the program may take it, on the GUI
    // thread, while a device with video is open.
    void keyboardOffered(const QByteArray& token);
};

} // namespace mci
