#include "platform/media/MciClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Guard.h"
#include "protocol/MciErrors.h"
#include "protocol/Protocol.h"

namespace mci {

namespace p = protocol;
using p::Message;
using p::Op;

namespace {

std::unique_ptr<MciClient>& instanceSlot()
{
    static std::unique_ptr<MciClient> slot;
    return slot;
}

void dropInstance()
{
    instanceSlot().reset();
}

// Descriptions of missing plugins, each with its own error code.
std::vector<QString>& codecDescriptions()
{
    static std::vector<QString> list;
    return list;
}

ErrorCode codeForMissingCodec(const QString& description)
{
    auto& list = codecDescriptions();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == description)
            return err::kMissingCodecBase + ErrorCode(i);
    if (err::kMissingCodecBase + list.size() >= err::kMissingCodecLimit)
        return err::kInvalidFile;
    list.push_back(description);
    return err::kMissingCodecBase + ErrorCode(list.size() - 1);
}

// How soon after the open's reply a status read may still be answered from it.
constexpr qint64 kOpenStatusMs = 50;

// How long a position reading taken while playing answers position reads,
// moved on by the time since, before the host is asked again.
constexpr qint64 kAdvancingMs = 1000;

std::int32_t statusValue(std::int64_t value)
{
    return std::int32_t(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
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

QString hostLocation(const HostOptions& options)
{
    if (!options.hostPath.isEmpty())
        return options.hostPath;
    // Beside the program in the build tree; in libexec next to its bin once
    // installed, wherever the installed tree was put; else where the build
    // was configured to install it.
    if (QCoreApplication::instance()) {
        const QString dir = QCoreApplication::applicationDirPath();
        for (const QString& candidate : {dir + QStringLiteral("/sonvel-mediahost"),
                                         dir + QStringLiteral("/../libexec/sonvel/sonvel-mediahost")}) {
            if (QFileInfo(candidate).isExecutable())
                return QFileInfo(candidate).absoluteFilePath();
        }
    }
    return QStringLiteral(SONVEL_LIBEXEC_DIR "/sonvel-mediahost");
}

} // namespace

struct MciClient::Impl {
    struct Device {
        std::uint32_t generation = 0;
        bool lost = false;            // its host has gone
        bool notifyPending = false;
        Capabilities caps;            // from the open's reply; they never change
        // The mode, position and length the open's reply gave, indexed by
        // StatusItem: each answers the first read of its item, while no
        // other command has gone to the device and the open is that recent.
        std::optional<std::int32_t> opened[3];
        qint64 openedAt = 0;
        // A position reading the host said moves on with the clock; see
        // readPosition.
        struct Reading {
            std::int32_t position = 0;
            std::int32_t length = 0;
            qint64 atNs = 0;
        };
        std::optional<Reading> advancing;
        void forgetReadings()
        {
            for (auto& value : opened)
                value.reset();
            advancing.reset();
        }
    };

    MciClient* q;
    HostOptions options;
    QElapsedTimer clock;
    pid_t pid = -1;
    int fd = -1;
    bool ready = false;               // the host said hello
    std::unique_ptr<QSocketNotifier> notifier;
    std::uint32_t seq = 0;
    std::uint32_t generations = 0;
    DeviceId lastId = 0;
    std::map<DeviceId, Device> devices;
    std::deque<Message> notices;
    bool delivering = false;
    bool deliveryScheduled = false;

    bool startHost();
    void stopHost();
    void killHost();
    void hostGone();
    bool waitReady(QElapsedTimer& clock, int limitMs);
    ErrorCode transact(Message& request, int timeoutMs, Message& reply);
    ErrorCode simple(Op op, DeviceId id, std::uint32_t flags = 0, std::int64_t value = 0, Message* reply = nullptr);
    ErrorCode start(Op op, DeviceId id, bool notify);
    void sendTestRequest(Op op);
    ErrorCode readPosition(DeviceId id, std::int32_t& position, std::int32_t& length);
    void readAvailable();
    void take(const Message& m);
    void scheduleDelivery();
    void deliver();
    DeviceId allocateId();
};

bool MciClient::Impl::startHost()
{
    if (fd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(hostLocation(options));
    if (::access(path.constData(), X_OK) != 0)
        return false;
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0)
        return false;

    const int prerollMs = std::max(500, options.openTimeoutMs - 1500);
    std::vector<QByteArray> args = {path, "--fd", "3", "--preroll-timeout", QByteArray::number(prerollMs)};
    if (!options.audioSink.isEmpty())
        args.insert(args.end(), {"--audio-sink", options.audioSink.toUtf8()});
    if (!options.videoSink.isEmpty())
        args.insert(args.end(), {"--video-sink", options.videoSink.toUtf8()});
    if (!options.soundFontDir.isEmpty())
        args.insert(args.end(), {"--soundfont-dir", QFile::encodeName(options.soundFontDir)});
    if (options.testCommands)
        args.emplace_back("--test-commands");
    // The video windows go on the display the program's own windows are on.
    if (const QString platform = QGuiApplication::platformName(); platform == QLatin1String("wayland"))
        args.insert(args.end(), {"--session", "wayland"});
    else if (platform == QLatin1String("xcb"))
        args.insert(args.end(), {"--session", "x11"});
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(sv[0]);
        ::close(sv[1]);
        return false;
    }
    if (child == 0) {
        // Only async-signal-safe calls from here to exec.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        if (sv[1] == 3)
            ::fcntl(3, F_SETFD, 0);
        else if (::dup2(sv[1], 3) < 0)
            ::_exit(127);
        ::close_range(4, ~0U, 0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(sv[1]);
    pid = child;
    fd = sv[0];
    ready = false;
    notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, q, [this] {
        guard::run([this] {
            readAvailable();
            deliver();
        });
    });
    return true;
}

void MciClient::Impl::stopHost()
{
    if (fd < 0)
        return;
    notifier.reset();
    ::close(fd);
    fd = -1;
    // The host ends on end of file; give it a moment, then make sure.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1000) {
        const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD)) {
            pid = -1;
            return;
        }
        ::usleep(2000);
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
}

void MciClient::Impl::killHost()
{
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    pid = -1;
    hostGone();
}

// The host's devices died with it: playing ones report a failure, all of them
// refuse further commands until closed.
void MciClient::Impl::hostGone()
{
    notifier.reset();
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    const bool wasReady = ready;
    ready = false;
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
    }
    for (auto& [id, device] : devices) {
        if (device.lost)
            continue;
        device.lost = true;
        if (device.notifyPending) {
            device.notifyPending = false;
            Message failure;
            failure.op = Op::Notice;
            failure.device = id;
            failure.generation = device.generation;
            failure.values[0] = p::kFailure;
            notices.push_back(failure);
        }
    }
    scheduleDelivery();
    // Warm again for the next command; a host that never came up is started
    // only on demand, so a broken installation does not loop.
    if (wasReady)
        QTimer::singleShot(0, q, [this] { startHost(); });
}

void MciClient::Impl::take(const Message& m)
{
    if (m.op == Op::Hello) {
        ready = true;
    } else if (m.op == Op::Notice) {
        auto it = devices.find(DeviceId(m.device));
        if (it != devices.end() && it->second.generation == m.generation) {
            it->second.notifyPending = false;
            it->second.advancing.reset();
        }
        notices.push_back(m);
    }
    // A reply nobody waits for is one whose request timed out; its host is gone.
}

void MciClient::Impl::readAvailable()
{
    while (fd >= 0) {
        Message m;
        const p::Received r = p::receiveMessage(fd, m);
        if (r == p::Received::Nothing)
            return;
        if (r == p::Received::Message) {
            take(m);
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
    const int startLimit = std::max(options.commandTimeoutMs, 10000);
    request.seq = ++seq;
    if (!p::sendMessage(fd, request)) {
        hostGone();
        return err::kHostDied;
    }
    int limit = ready ? timeoutMs : startLimit + timeoutMs;
    for (;;) {
        Message m;
        const p::Received r = p::receiveMessage(fd, m);
        if (r == p::Received::Closed || r == p::Received::Malformed) {
            hostGone();
            return err::kHostDied;
        }
        if (r == p::Received::Message) {
            if (m.op == Op::Reply && m.seq == request.seq) {
                reply = m;
                if (!notices.empty())
                    scheduleDelivery();
                return ErrorCode(m.error);
            }
            const bool wasReady = ready;
            take(m);
            if (!wasReady && ready)
                limit = int(clock.elapsed()) + timeoutMs;
            continue;
        }
        const qint64 left = limit - clock.elapsed();
        if (left <= 0) {
            killHost();
            return err::kHostTimeout;
        }
        pollfd pfd{fd, POLLIN, 0};
        const int n = ::poll(&pfd, 1, int(left));
        if (n < 0 && errno != EINTR) {
            hostGone();
            return err::kHostDied;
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
        it->second.forgetReadings();
    Message request;
    request.op = op;
    request.device = id;
    request.generation = it->second.generation;
    request.flags = flags;
    request.values[0] = value;
    Message reply;
    const ErrorCode result = transact(request, options.commandTimeoutMs, reply);
    if (out)
        *out = reply;
    return result;
}

// Play and resume. The host sends a notice after the reply of the request
// that asked for it (a superseded one, for the request before, may come
// first), so the notice is owed once the reply says the request was taken.
ErrorCode MciClient::Impl::start(Op op, DeviceId id, bool notify)
{
    const ErrorCode result = simple(op, id, notify ? std::uint32_t(p::kNotify) : 0u);
    auto it = devices.find(id);
    if (it != devices.end() && notify && result == err::kNone)
        it->second.notifyPending = true;
    return result;
}

// While a device plays, its position is the pipeline's clock time, so a
// reading the host marked as advancing, plus the time since, is what the host
// would answer now (up to the length, where the position stops). Such a
// reading answers reads for kAdvancingMs, until a command or a notice for the
// device; the indicators' ticks then ask the host once a second, not ten times.
ErrorCode MciClient::Impl::readPosition(DeviceId id, std::int32_t& position, std::int32_t& length)
{
    auto it = devices.find(id);
    if (id != 0 && it != devices.end() && !it->second.lost && it->second.advancing) {
        const Device::Reading& r = *it->second.advancing;
        const qint64 sinceNs = clock.nsecsElapsed() - r.atNs;
        if (sinceNs >= 0 && sinceNs <= kAdvancingMs * 1000000) {
            const std::int64_t moved = std::int64_t(r.position) + sinceNs / 1000000;
            position = statusValue(r.length > 0 ? std::min<std::int64_t>(moved, r.length) : moved);
            length = r.length;
            return err::kNone;
        }
        it->second.advancing.reset();
    }
    Message reply;
    const ErrorCode result = simple(Op::Status, id, 0, p::kPosition, &reply);
    if (result != err::kNone)
        return result;
    position = statusValue(reply.values[p::kStatusValue]);
    length = statusValue(reply.values[p::kStatusLength]);
    it = devices.find(id);
    if (it != devices.end() && reply.values[p::kStatusAdvancing])
        it->second.advancing = Device::Reading{position, length, clock.nsecsElapsed()};
    return err::kNone;
}

void MciClient::Impl::scheduleDelivery()
{
    if (deliveryScheduled || notices.empty())
        return;
    deliveryScheduled = true;
    QTimer::singleShot(0, q, [this] {
        deliveryScheduled = false;
        guard::run([this] { deliver(); });
    });
}

// Hands queued notices to OnNotify, dropping those of devices closed (or
// reopened) since. A handler that runs commands may queue more; they are
// delivered by the same loop, never by a nested one.
void MciClient::Impl::deliver()
{
    if (delivering)
        return;
    delivering = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{delivering};
    while (!notices.empty()) {
        const Message m = notices.front();
        notices.pop_front();
        auto it = devices.find(DeviceId(m.device));
        if (it == devices.end() || it->second.generation != m.generation)
            continue;
        if (q->OnNotify)
            q->OnNotify(DeviceId(m.device), Notify(int(m.values[0])));
    }
}

DeviceId MciClient::Impl::allocateId()
{
    for (int tries = 0; tries < 0xFFFF; ++tries) {
        lastId = DeviceId(lastId == 0xFFFF ? 1 : lastId + 1);
        if (!devices.count(lastId))
            return lastId;
    }
    return 0;
}

MciClient::MciClient(HostOptions options, QObject* parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->q = this;
    d->options = std::move(options);
    d->clock.start();
    // Started now so that the first open finds GStreamer loaded.
    d->startHost();
}

MciClient::~MciClient()
{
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
    instanceSlot() = std::move(client);
    static bool registered = false;
    if (!registered && QCoreApplication::instance()) {
        registered = true;
        qAddPostRoutine(dropInstance);
    }
}

qint64 MciClient::hostPid() const
{
    return d->pid;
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
    const ErrorCode result = d->transact(request, d->options.openTimeoutMs, reply);
    if (reply.flags & p::kRestartHost)
        d->killHost();
    if (result != err::kNone) {
        if (result == err::kMissingCodec)
            return reply.text.empty() ? err::kInvalidFile : codeForMissingCodec(QString::fromStdString(reply.text));
        return result;
    }
    Impl::Device& device = d->devices[newId];
    device = Impl::Device{};
    device.generation = request.generation;
    device.caps = capsFrom(reply);
    device.openedAt = d->clock.elapsed();
    device.opened[int(StatusItem::Position)] = statusValue(reply.values[p::kOpenPosition]);
    device.opened[int(StatusItem::Length)] = statusValue(reply.values[p::kOpenLength]);
    device.opened[int(StatusItem::Mode)] = statusValue(reply.values[p::kOpenMode]);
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
        return err::kNone;
    }
    const ErrorCode result = d->simple(Op::Close, id);
    // Whatever the host says, the device is gone from here: a host that timed
    // out has been killed with it.
    d->devices.erase(id);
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
    const int index = int(item);
    if (id != 0 && it != d->devices.end() && !it->second.lost && index >= 0 && index < 3) {
        std::optional<std::int32_t>& opened = it->second.opened[index];
        if (opened && d->clock.elapsed() - it->second.openedAt <= kOpenStatusMs) {
            value = *opened;
            opened.reset();
            return err::kNone;
        }
        opened.reset();
    }
    if (item == StatusItem::Position) {
        std::int32_t length = 0;
        return d->readPosition(id, value, length);
    }
    Message reply;
    const ErrorCode result = d->simple(Op::Status, id, 0, std::int64_t(item), &reply);
    if (result == err::kNone)
        value = statusValue(reply.values[p::kStatusValue]);
    return result;
}

ErrorCode MciClient::positionAndLength(DeviceId id, std::int32_t& position, std::int32_t& length)
{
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
    caps = it->second.caps;
    return err::kNone;
}

// The host's test requests have no reply. The readings the player keeps
// are forgotten, so the next read goes to the host and meets what it does.
void MciClient::Impl::sendTestRequest(Op op)
{
    if (fd < 0 && !startHost())
        return;
    for (auto& [id, device] : devices)
        device.forgetReadings();
    Message request;
    request.op = op;
    p::sendMessage(fd, request);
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
    const ErrorCode result = d->transact(request, d->options.commandTimeoutMs, reply);
    if (result == err::kNone) {
        probe.networkErrno = int(reply.values[0]);
        probe.fileErrno = int(reply.values[1]);
        probe.networkStep = QString::fromStdString(reply.text);
    }
    return result;
}

QString MciClient::ErrorText(ErrorCode code)
{
    if (code >= err::kMissingCodecBase && code < err::kMissingCodecLimit) {
        const auto& list = codecDescriptions();
        const std::size_t index = code - err::kMissingCodecBase;
        if (index < list.size())
            return QStringLiteral("The codec for this file is missing: %1.").arg(list[index]);
        return QStringLiteral("Unknown error code");
    }
    switch (code) {
    case err::kNone:
        return QStringLiteral("The specified command was carried out.");
    case err::kInvalidDeviceId:
        return QStringLiteral("Invalid MCI device ID. Use the ID returned when opening the MCI device.");
    case err::kInternal:
        return QStringLiteral("The media host sent an answer that cannot be understood.");
    case err::kFileNotFound:
        return QStringLiteral("The specified file was not found. Make sure the path and filename are correct.");
    case err::kInvalidFile:
        return QStringLiteral("The specified file cannot be played on the specified MCI device. The file may be "
                              "corrupt, not in the correct format, or no file handler available for this format.");
    case err::kFileRead:
        return QStringLiteral("A problem occurred in reading the specified file. Make sure the file is still "
                              "present, or check your disk or network connection.");
    case err::kHostTimeout:
        return QStringLiteral("The media host did not respond in time.");
    case err::kHostDied:
        return QStringLiteral("The media host stopped unexpectedly.");
    case err::kHostStart:
        return QStringLiteral("The media host cannot be started. Make sure sonvel-mediahost is installed.");
    case err::kDeviceLost:
        return QStringLiteral("The device was lost when the media host stopped. Close it and open the file again.");
    case err::kNoSoundFont:
        return QStringLiteral("There is no soundfont for MIDI playback installed (looked in /usr/share/sounds/sf2).");
    case err::kPrerollTimeout:
        return QStringLiteral("The specified file could not be prepared for playback in time. The file may be "
                              "corrupt or not in a format the media layer can read.");
    case err::kCorruptFile:
        return QStringLiteral("The specified file is damaged or incomplete and cannot be played.");
    case err::kAccessDenied:
        return QStringLiteral("Access to the specified file was denied. Make sure you are allowed to read it.");
    case err::kIsDirectory:
        return QStringLiteral("The specified name is a folder, not a file. Make sure the path and filename are correct.");
    case err::kNoFileName:
        return QStringLiteral("No file name was given. Specify the file to open.");
    case err::kRedirect:
        return QStringLiteral("The specified file only refers to media at another location, which is not opened.");
    case err::kPlaybackFailed:
        return QStringLiteral("The media device could not play the file. The sound or video output may be "
                              "unavailable, or the file may be corrupt.");
    default:
        return QStringLiteral("Unknown error code");
    }
}

} // namespace mci
