#include "platform/media/MciClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>

#include <unistd.h>

#include "platform/Guard.h"
#include "platform/media/ErrorTexts.h"
#include "platform/media/HostChannel.h"
#include "platform/media/HostProcess.h"
#include "protocol/MciErrors.h"
#include "platform/media/MissingCodecs.h"
#include "platform/media/NoticeQueue.h"
#include "protocol/Protocol.h"
#include "platform/media/StatusCache.h"

namespace mci {

namespace p = protocol;
using p::Message;
using p::Op;

namespace {

std::unique_ptr<MciClient>& instanceSlot()
{
    // A local static is built on first use, so the slot exists whenever instance or setInstance is
    // called.
    static std::unique_ptr<MciClient> slot;
    return slot;
}

void dropInstance()
{
    // Runs as a Qt post routine while the application object is being destroyed, so the client and
    // its host end before static objects do.
    instanceSlot().reset();
}

// How many messages the host may send that the client has no use for
// (replies nobody waits for, a second hello, notices for no play) before it
// counts as broken. A working host sends none: a command that timed out
// takes its host with it.
constexpr int kStrayLimit = 256;

// Keys typed into a video window that may wait for the GUI thread at once; a
// host that sends more is flooding.
constexpr int kKeysQueuedLimit = 64;
// The kernel's key codes end below this (KEY_MAX).
constexpr std::int64_t kKeyCodeEnd = 0x300;

std::int32_t statusValue(std::int64_t value)
{
    // Values beyond 32 bits stop at the nearest end instead of wrapping: 3000000000 becomes
    // 2147483647, not a negative number.
    return std::int32_t(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// The codes a host answers with; any other (the client's own codes among
// them) is an answer that cannot be understood.
ErrorCode hostError(std::uint32_t code)
{
    switch (code) {
    case err::kNone: case err::kInvalidDeviceId: case err::kInternal: case err::kFileNotFound:
    case err::kInvalidFile: case err::kFileRead: case err::kNoSoundFont: case err::kPrerollTimeout:
    case err::kCorruptFile: case err::kAccessDenied: case err::kIsDirectory: case err::kNoFileName:
    case err::kRedirect: case err::kPlaybackFailed: case err::kMissingCodec:
        return code;
    default:
        return err::kInternal;
    }
}

// What a host can say of a device: a position and a length of 0 or more,
// the position not past a known length, and one of the modes.
bool saneTimes(std::int64_t position, std::int64_t length)
{
    return position >= 0 && length >= 0 && (length == 0 || position <= length);
}

bool knownMode(std::int64_t mode)
{
    return mode >= p::kModeNotReady && mode <= p::kModeOpen;
}

// A kind of notice the client does not know still ends the play it was
// owed for; it did not end well as far as the client can tell, and a play
// whose notice went missing would leave its device's owner waiting.
Notify noticeKind(std::int64_t value)
{
    switch (value) {
    case p::kSuccessful: return Notify::Successful;
    case p::kSuperseded: return Notify::Superseded;
    case p::kAborted: return Notify::Aborted;
    default: return Notify::Failure;
    }
}

Capabilities capsFrom(const Message& reply)
{
    Capabilities caps;
    const std::int64_t bits = reply.values[p::kCapsBits];
    caps.canPlay = bits & p::kCanPlay;
    caps.canRecord = bits & p::kCanRecord;
    caps.canEject = bits & p::kCanEject;
    caps.hasVideo = bits & p::kHasVideo;
    switch (reply.values[p::kCapsDeviceType]) {
    case p::kTypeWaveAudio: caps.deviceType = DeviceType::WaveAudio; break;
    case p::kTypeSequencer: caps.deviceType = DeviceType::Sequencer; break;
    case p::kTypeDigitalVideo: caps.deviceType = DeviceType::DigitalVideo; break;
    default: caps.deviceType = DeviceType::Other; break;
    }
    return caps;
}

} // namespace

struct MciClient::Impl {
    struct Device {
        std::uint32_t generation = 0;
        bool lost = false;            // its host has gone
        bool notifyPending = false;
        Capabilities caps;            // from the open's reply; they never change
    };

    explicit Impl(MciClient* client, std::unique_ptr<HostProcess> process)
        : q(client), host(std::move(process)),
          notices(client, [this](const NoticeQueue::Notice& n) { return isCurrent(n); },
                  [client](DeviceId id, Notify kind) { emit client->noticed(id, kind); })
    {
    }

    MciClient* q;
    std::unique_ptr<HostProcess> host;
    HostChannel channel;
    bool ready = false;               // the host said hello
    std::uint32_t seq = 0;
    std::uint32_t generations = 0;
    DeviceId lastId = 0;
    int strays = 0;                   // since the last reply to a command
    int keysQueued = 0;               // keys and tokens posted, not yet emitted
    std::map<DeviceId, Device> devices;
    StatusCache cache;
    NoticeQueue notices;

    const HostOptions& options() const { return host->options(); }
    bool isCurrent(const NoticeQueue::Notice& n) const
    {
        auto it = devices.find(n.device);
        return it != devices.end() && it->second.generation == n.generation;
    }
    bool startHost();
    void stopHost();
    void killHost();
    void hostGone();
    ErrorCode transact(Message& request, int timeoutMs, Message& reply);
    ErrorCode simple(Op op, DeviceId id, std::uint32_t flags = 0, std::int64_t value = 0, Message* reply = nullptr);
    ErrorCode start(Op op, DeviceId id, bool notify);
    void sendTestRequest(Op op);
    ErrorCode readPosition(DeviceId id, std::int32_t& position, std::int32_t& length);
    void readAvailable();
    // What became of a message from the host that is no reply to a command.
    enum class Taken { Used, Stray, Broken };
    Taken take(const Message& m);
    Taken takeKey(const Message& m);
    Taken takeActivation(const Message& m);
    Taken postKeyboard(std::function<void()> emitIt);
    bool showsVideo() const;
    DeviceId allocateId();
};

bool MciClient::Impl::startHost()
{
    if (channel.isOpen())
        return true;
    const int fd = host->start();
    if (fd < 0)
        return false;
    ready = false;
    strays = 0;
    channel.open(fd, [this] {
        guard::run([this] {
            readAvailable();
            notices.deliver();
        });
    });
    return true;
}

void MciClient::Impl::stopHost()
{
    if (!channel.isOpen())
        return;
    channel.close();
    host->end(1000);
}

void MciClient::Impl::killHost()
{
    host->end(0);
    hostGone();
}

// The host's devices died with it: playing ones report a failure, all of them
// refuse further commands until closed.
void MciClient::Impl::hostGone()
{
    channel.close();
    const bool wasReady = ready;
    ready = false;
    host->end(0);
    cache.forgetAll();
    for (auto& [id, device] : devices) {
        if (device.lost)
            continue;
        device.lost = true;
        if (device.notifyPending) {
            device.notifyPending = false;
            notices.push({id, device.generation, Notify::Failure});
        }
    }
    notices.schedule();
    // Warm again for the next command; a host that never came up is started
    // only on demand, so a broken installation does not loop.
    if (wasReady)
        QTimer::singleShot(0, q, [this] { startHost(); });
}

// A host that sends more than a few messages the client has no use for is
// broken (or taken over): it would otherwise keep the player reading.
MciClient::Impl::Taken MciClient::Impl::take(const Message& m)
{
    Taken taken = Taken::Stray;
    if (m.op == Op::Hello && !ready) {
        ready = true;
        taken = Taken::Used;
    } else if (m.op == Op::Notice) {
        // One notice for each play or resume that asked for one, for a device
        // that is open; any other is a stray.
        auto it = devices.find(DeviceId(m.device));
        if (it != devices.end() && it->second.generation == m.generation && it->second.notifyPending) {
            it->second.notifyPending = false;
            cache.forget(it->first);
            if (!notices.push({it->first, m.generation, noticeKind(m.values[0])}))
                return Taken::Broken;
            taken = Taken::Used;
        }
    } else if (m.op == Op::Key) {
        taken = takeKey(m);
    } else if (m.op == Op::Activation) {
        taken = takeActivation(m);
    }
    if (taken == Taken::Stray && ++strays > kStrayLimit)
        return Taken::Broken;
    return taken;
}

// A token is printable ASCII and short (compositors make them of a few dozen
// characters); the toolkit hands it on to the compositor.
MciClient::Impl::Taken MciClient::Impl::takeActivation(const Message& m)
{
    constexpr std::size_t kTokenLimit = 256;
    const bool printable = std::all_of(m.text.begin(), m.text.end(), [](char c) { return c > 0x20 && c < 0x7f; });
    if (m.text.empty() || m.text.size() > kTokenLimit || !printable || !showsVideo())
        return Taken::Stray;
    return postKeyboard([this, token = QByteArray::fromStdString(m.text)] { emit q->keyboardOffered(token); });
}

bool MciClient::Impl::showsVideo() const
{
    return std::any_of(devices.begin(), devices.end(),
                       [](const auto& entry) { return !entry.second.lost && entry.second.caps.hasVideo; });
}

// A key goes to the GUI thread through the event queue: it may come while a
// command waits for its reply, and acting on it there would run a second
// command inside the first.
MciClient::Impl::Taken MciClient::Impl::takeKey(const Message& m)
{
    TypedKey key;
    switch (m.values[p::kKeyState]) {
    case p::kKeyReleased: key.state = KeyState::Released; break;
    case p::kKeyPressed: key.state = KeyState::Pressed; break;
    case p::kKeyHeld: key.state = KeyState::Held; break;
    case p::kKeyLeft: key.state = KeyState::Left; break;
    default: return Taken::Stray;
    }
    const std::int64_t code = m.values[p::kKeyCode];
    if (key.state == KeyState::Left ? code != 0 : (code <= 0 || code >= kKeyCodeEnd))
        return Taken::Stray;
    // A window that shows no video has no keyboard to give; a release or the
    // window's leaving may come after its device closed.
    if ((key.state == KeyState::Pressed || key.state == KeyState::Held) && !showsVideo())
        return Taken::Stray;
    key.code = std::uint32_t(code);
    key.repeatRate = int(std::clamp<std::int64_t>(m.values[p::kKeyRate], 0, 100));
    key.repeatDelay = int(std::clamp<std::int64_t>(m.values[p::kKeyDelay], 100, 2000));
    return postKeyboard([this, key] { emit q->keyTyped(key); });
}

// What a video window's keyboard sends reaches the GUI thread through the
// event queue, a bounded number at a time.
MciClient::Impl::Taken MciClient::Impl::postKeyboard(std::function<void()> emitIt)
{
    if (keysQueued >= kKeysQueuedLimit)
        return Taken::Broken;
    ++keysQueued;
    QMetaObject::invokeMethod(
        q,
        [this, emitIt = std::move(emitIt)] {
            --keysQueued;
            emitIt();
        },
        Qt::QueuedConnection);
    return Taken::Used;
}

void MciClient::Impl::readAvailable()
{
    while (channel.isOpen()) {
        Message m;
        const HostChannel::Received r = channel.poll(m);
        if (r == HostChannel::Received::Nothing)
            return;
        if (r == HostChannel::Received::Message) {
            if (take(m) == Taken::Broken)
                killHost();
            continue;
        }
        hostGone();
        return;
    }
}

ErrorCode MciClient::Impl::transact(Message& request, int timeoutMs, Message& reply)
{
    if (!startHost())
        return err::kHostStart;
    QElapsedTimer clock;
    clock.start();
    // A fresh host first loads GStreamer's registry; that start is bounded on
    // its own so the command keeps its full bound.
    const int startLimit = std::max(options().commandTimeoutMs, options().startTimeoutMs);
    request.seq = ++seq;
    if (!channel.send(request)) {
        hostGone();
        return err::kHostDied;
    }
    qint64 limit = ready ? timeoutMs : startLimit + timeoutMs;
    for (;;) {
        Message m;
        const HostChannel::Received r = channel.wait(m, clock, limit);
        if (r == HostChannel::Received::Closed) {
            hostGone();
            return err::kHostDied;
        }
        if (r == HostChannel::Received::Nothing) {
            killHost();
            return err::kHostTimeout;
        }
        if (m.op == Op::Reply && m.seq == request.seq) {
            strays = 0;
            reply = m;
            notices.schedule();
            return hostError(m.error);
        }
        const bool wasReady = ready;
        if (take(m) == Taken::Broken) {
            killHost();
            return err::kInternal;
        }
        if (!wasReady && ready)
            limit = clock.elapsed() + timeoutMs;
        // Messages that keep coming hold no command past its bound.
        if (clock.elapsed() >= limit) {
            killHost();
            return err::kHostTimeout;
        }
    }
}

ErrorCode MciClient::Impl::simple(Op op, DeviceId id, std::uint32_t flags, std::int64_t value, Message* out)
{
    auto it = devices.find(id);
    if (id == 0 || it == devices.end())
        return err::kInvalidDeviceId;
    if (it->second.lost)
        return err::kDeviceLost;
    if (op != Op::Status)
        cache.forget(id);
    Message request;
    request.op = op;
    request.device = id;
    request.generation = it->second.generation;
    request.flags = flags;
    request.values[0] = value;
    Message reply;
    const ErrorCode result = transact(request, options().commandTimeoutMs, reply);
    if (out)
        *out = reply;
    // Only an open finds a codec missing.
    return result == err::kMissingCodec ? err::kInternal : result;
}

// Play and resume. The host sends a notice after the reply of the request
// that asked for it (a superseded one, for the request before, may come
// first), so the notice is owed once the reply says the request was taken.
ErrorCode MciClient::Impl::start(Op op, DeviceId id, bool notify)
{
    const ErrorCode result = simple(op, id, notify ? std::uint32_t(p::kNotify) : 0u);
    auto it = devices.find(id);
    // A refused request owes no notice, and one still owed for an earlier request stays marked.
    if (it != devices.end() && notify && result == err::kNone)
        it->second.notifyPending = true;
    return result;
}

ErrorCode MciClient::Impl::readPosition(DeviceId id, std::int32_t& position, std::int32_t& length)
{
    auto it = devices.find(id);
    if (id != 0 && it != devices.end() && !it->second.lost && cache.position(id, position, length))
        return err::kNone;
    Message reply;
    const ErrorCode result = simple(Op::Status, id, 0, p::kPosition, &reply);
    if (result != err::kNone)
        return result;
    if (!saneTimes(reply.values[p::kStatusValue], reply.values[p::kStatusLength]))
        return err::kInternal;
    position = statusValue(reply.values[p::kStatusValue]);
    length = statusValue(reply.values[p::kStatusLength]);
    if (devices.count(id))
        cache.reading(id, position, length, reply.values[p::kStatusAdvancing] != 0);
    return err::kNone;
}

DeviceId MciClient::Impl::allocateId()
{
    // Goes on from the last id tried, so a closed device's id is not reused at once. Ids run from
    // 1 to 65535 and then begin again at 1; 0 is left out because it stands for no device, and is
    // returned when all are taken.
    for (int tries = 0; tries < 0xFFFF; ++tries) {
        lastId = DeviceId(lastId == 0xFFFF ? 1 : lastId + 1);
        if (!devices.count(lastId))
            return lastId;
    }
    return 0;
}

MciClient::MciClient(HostOptions options, QObject* parent)
    : MciClient(std::make_unique<HostProcess>(std::move(options)), parent)
{
}

MciClient::MciClient(std::unique_ptr<HostProcess> host, QObject* parent)
    : MediaClient(parent), d(std::make_unique<Impl>(this, std::move(host)))
{
    // Started now so that the first open finds GStreamer loaded.
    d->startHost();
}

MciClient::~MciClient()
{
    // Unlike hostGone this queues no notices and starts no new host. It can take about a second if
    // the host is slow to end.
    d->stopHost();
}

MciClient& MciClient::instance()
{
    if (!instanceSlot())
        setInstance(std::make_unique<MciClient>());
    return *instanceSlot();
}

void MciClient::setInstance(std::unique_ptr<MciClient> client)
{
    // A client already in the slot is destroyed by this, and its host is stopped with it.
    instanceSlot() = std::move(client);
    static bool registered = false;
    // Registered once at most. Without an application object the flag stays unset, so a later call
    // can still do it.
    if (!registered && QCoreApplication::instance()) {
        registered = true;
        qAddPostRoutine(dropInstance);
    }
}

qint64 MciClient::hostPid() const
{
    return d->host->pid();
}

ErrorCode MciClient::open(const QByteArray& fileName, DeviceId& id)
{
    id = 0;
    const DeviceId newId = d->allocateId();
    if (newId == 0)
        return err::kInvalidDeviceId;
    Message request;
    request.op = Op::Open;
    request.device = newId;
    request.generation = ++d->generations;
    request.text = fileName.toStdString();
    // The host keeps the directory it was started in; the player's changes.
    if (!fileName.isEmpty() && !fileName.startsWith('/')) {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd))
            request.text = std::string(cwd) + "/" + request.text;
    }
    Message reply;
    const ErrorCode result = d->transact(request, d->options().openTimeoutMs, reply);
    if (reply.flags & p::kRestartHost)
        d->killHost();
    if (result != err::kNone) {
        if (result == err::kMissingCodec)
            return reply.text.empty() ? err::kInvalidFile : codeForMissingCodec(QString::fromStdString(reply.text));
        return result;
    }
    // A device the client cannot keep stays open in the host: it goes with it.
    if (!knownMode(reply.values[p::kOpenMode])
        || !saneTimes(reply.values[p::kOpenPosition], reply.values[p::kOpenLength])) {
        d->killHost();
        return err::kInternal;
    }
    Impl::Device& device = d->devices[newId];
    device = Impl::Device{};
    device.generation = request.generation;
    device.caps = capsFrom(reply);
    d->cache.opened(newId, statusValue(reply.values[p::kOpenMode]), statusValue(reply.values[p::kOpenPosition]),
                    statusValue(reply.values[p::kOpenLength]));
    id = newId;
    return err::kNone;
}

ErrorCode MciClient::close(DeviceId id)
{
    auto it = d->devices.find(id);
    if (id == 0 || it == d->devices.end())
        return err::kInvalidDeviceId;
    if (it->second.lost) {
        d->devices.erase(it);
        d->cache.drop(id);
        return err::kNone;
    }
    const ErrorCode result = d->simple(Op::Close, id);
    // Whatever the host says, the device is gone from here: a host that timed
    // out has been killed with it.
    d->devices.erase(id);
    d->cache.drop(id);
    return result == err::kHostTimeout || result == err::kHostDied ? err::kNone : result;
}

ErrorCode MciClient::play(DeviceId id, bool notify)
{
    return d->start(Op::Play, id, notify);
}

ErrorCode MciClient::pause(DeviceId id)
{
    return d->simple(Op::Pause, id);
}

ErrorCode MciClient::resume(DeviceId id, bool notify)
{
    return d->start(Op::Resume, id, notify);
}

ErrorCode MciClient::stop(DeviceId id)
{
    return d->simple(Op::Stop, id);
}

ErrorCode MciClient::seekToStart(DeviceId id)
{
    return d->simple(Op::SeekToStart, id);
}

ErrorCode MciClient::status(DeviceId id, StatusItem item, std::int32_t& value)
{
    auto it = d->devices.find(id);
    if (id != 0 && it != d->devices.end() && !it->second.lost) {
        if (const auto opened = d->cache.takeOpened(id, item)) {
            value = *opened;
            return err::kNone;
        }
    }
    if (item == StatusItem::Position) {
        std::int32_t length = 0;
        return d->readPosition(id, value, length);
    }
    Message reply;
    const ErrorCode result = d->simple(Op::Status, id, 0, std::int64_t(item), &reply);
    if (result != err::kNone)
        return result;
    const std::int64_t read = reply.values[p::kStatusValue];
    if (item == StatusItem::Mode ? !knownMode(read) : read < 0)
        return err::kInternal;
    value = statusValue(read);
    return err::kNone;
}

ErrorCode MciClient::positionAndLength(DeviceId id, std::int32_t& position, std::int32_t& length)
{
    // Both values come from one reading and so belong together. The caller's variables are changed
    // only on success.
    std::int32_t readPosition = 0, readLength = 0;
    const ErrorCode result = d->readPosition(id, readPosition, readLength);
    if (result == err::kNone) {
        position = readPosition;
        length = readLength;
    }
    return result;
}

ErrorCode MciClient::capabilities(DeviceId id, Capabilities& caps)
{
    auto it = d->devices.find(id);
    if (id == 0 || it == d->devices.end())
        return err::kInvalidDeviceId;
    if (it->second.lost)
        return err::kDeviceLost;
    // Answered from the copy kept at the open, without a request to the host.
    caps = it->second.caps;
    return err::kNone;
}

// The host's test requests have no reply. The readings the player keeps
// are forgotten, so the next read goes to the host and meets what it does.
void MciClient::Impl::sendTestRequest(Op op)
{
    if (!startHost())
        return;
    cache.forgetAll();
    Message request;
    request.op = op;
    channel.send(request);
}

void MciClient::testMakeHostHang()
{
    d->sendTestRequest(Op::TestHang);
}

void MciClient::testMakeHostCrash()
{
    d->sendTestRequest(Op::TestCrash);
}

ErrorCode MciClient::testProbeSandbox(const QByteArray& path, int port, SandboxProbe& probe)
{
    Message request;
    request.op = Op::TestProbeSandbox;
    request.values[0] = port;
    request.text = path.toStdString();
    Message reply;
    const ErrorCode result = d->transact(request, d->options().commandTimeoutMs, reply);
    if (result == err::kNone) {
        probe.networkErrno = int(reply.values[0]);
        probe.fileErrno = int(reply.values[1]);
        probe.networkStep = QString::fromStdString(reply.text);
    }
    return result;
}

QString MciClient::ErrorText(ErrorCode code)
{
    return errorText(code);
}

} // namespace mci
