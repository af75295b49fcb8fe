// The client against a host that has been taken over: whatever it answers,
// and however much of it, every command returns, at worst with an error, and
// nothing it sends reaches the program as a value that cannot be.
#include "controls/Percentage.h"
#include "platform/media/ErrorTexts.h"
#include "platform/media/MciClient.h"
#include "platform/media/MissingCodecs.h"
#include "platform/media/NoticeQueue.h"
#include "protocol/MciErrors.h"
#include "support/PeerHost.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <atomic>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

namespace p = mci::protocol;
using media_test::PeerHost;
using media_test::replyTo;

namespace {

// Short bounds: a command the host never answers fails soon.
mci::HostOptions quickOptions()
{
    mci::HostOptions options;
    options.commandTimeoutMs = 300;
    options.openTimeoutMs = 300;
    options.startTimeoutMs = 300;
    return options;
}

// Sends `m` from the host's end, waiting while the channel is full; false
// once the client has ended the host.
bool sendWhileRunning(const PeerHost& host, int fd, const p::Message& m)
{
    while (!host.stopping()) {
        if (p::sendMessage(fd, m))
            return true;
        pollfd pfd{fd, POLLOUT, 0};
        ::poll(&pfd, 1, 20);
    }
    return false;
}

p::Message openReply(const p::Message& request)
{
    p::Message reply = replyTo(request);
    reply.values[p::kCapsBits] = p::kCanPlay;
    reply.values[p::kCapsDeviceType] = p::kTypeWaveAudio;
    reply.values[p::kOpenMode] = p::kModeStopped;
    reply.values[p::kOpenLength] = 60000;
    return reply;
}

// A message the client has no use for: a reply to a request never sent.
p::Message stray()
{
    p::Message m;
    m.op = p::Op::Reply;
    m.seq = 0xFFFFFFFFu;
    return m;
}

// Messages that keep coming while a command waits hold it no longer than its
// bound. Here the bound is 0 ms, so it has passed once the command has read
// anything: the host queues messages the client has no use for, and behind
// them the command's reply, which says it went well, before the command even
// starts. Had the client read on while messages wait, it would see that reply.
TEST(MediaHostile, MessagesThatKeepComingHoldNoCommandPastItsBound)
{
    mci::HostOptions options = quickOptions();
    options.commandTimeoutMs = 0;
    std::atomic<bool> queued{false};
    mci::MciClient client(std::make_unique<PeerHost>(options, [&](int fd, const p::Message& request) {
        if (request.op != p::Op::Open)
            return;
        p::sendMessage(fd, openReply(request));
        for (int i = 0; i < 5; ++i)
            p::sendMessage(fd, stray());
        p::Message next = replyTo(request);
        next.seq = request.seq + 1;
        p::sendMessage(fd, next);
        queued = true;
    }));
    mci::DeviceId id = 0;
    ASSERT_EQ(client.open("/flood.wav", id), 0u);
    // Without the event loop, which would read them.
    while (!queued)
        std::this_thread::yield();
    EXPECT_EQ(client.pause(id), mci::err::kHostTimeout);
}

// A host that floods the client with messages it has no use for is broken,
// whether the flood comes while a command waits or while none does: it is
// killed, the command fails, its devices are lost, and a fresh host serves
// the next open. A flood the client read to its end would leave the command
// with the reply that follows it, and the device with its host.
struct FloodCase {
    const char* name;
    bool duringCommand;   // else right after the open, while no command waits
};

void PrintTo(const FloodCase& c, std::ostream* os)
{
    *os << c.name;
}

class MediaHostileFlood : public ::testing::TestWithParam<FloodCase> {};

TEST_P(MediaHostileFlood, AHostThatFloodsIsTreatedAsBroken)
{
    constexpr int kFlood = 20000;
    const bool duringCommand = GetParam().duringCommand;
    PeerHost* host = nullptr;
    std::atomic<bool> over{false};
    auto peer = std::make_unique<PeerHost>(quickOptions(), [&](int fd, const p::Message& request) {
        if (request.op == p::Op::Open)
            p::sendMessage(fd, openReply(request));
        if (request.op == p::Op::Open && host->starts() == 1 && !duringCommand) {
            for (int i = 0; i < kFlood && sendWhileRunning(*host, fd, stray()); ++i) {
            }
            over = true;
        }
        if (request.op == p::Op::Pause) {
            for (int i = 0; i < kFlood && sendWhileRunning(*host, fd, stray()); ++i) {
            }
            sendWhileRunning(*host, fd, replyTo(request));
        }
        if (request.op == p::Op::Close)
            p::sendMessage(fd, replyTo(request));
    });
    host = peer.get();
    mci::MciClient client(std::move(peer));
    mci::DeviceId id = 0;
    ASSERT_EQ(client.open("/flood.wav", id), 0u);
    if (duringCommand) {
        EXPECT_EQ(client.pause(id), mci::err::kInternal);
    } else {
        ASSERT_TRUE(testing_support::waitUntil([&] { return over.load(); }));
        EXPECT_EQ(client.pause(id), mci::err::kDeviceLost);
    }
    EXPECT_EQ(client.close(id), 0u);
    ASSERT_EQ(client.open("/after.wav", id), 0u);
    EXPECT_EQ(host->starts(), 2);
}

INSTANTIATE_TEST_SUITE_P(Floods, MediaHostileFlood,
                         ::testing::Values(FloodCase{"DuringACommand", true}, FloodCase{"BetweenCommands", false}),
                         [](const ::testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.name); });

// The notices a host sends after the reply to a play with notify. A play
// owes one notice: whatever else comes is dropped, and a kind the client
// does not know ends the play as a failure.
struct NoticeCase {
    const char* name;
    // Notices as (device offset from the played one, generation offset, kind).
    std::vector<std::array<std::int64_t, 3>> sent;
    std::vector<mci::Notify> expected;
};

void PrintTo(const NoticeCase& c, std::ostream* os)
{
    *os << c.name;
}

class MediaHostileNotices : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(MediaHostileNotices, APlayGetsOneNoticeOfAKnownKind)
{
    const NoticeCase& c = GetParam();
    PeerHost* host = nullptr;
    auto peer = std::make_unique<PeerHost>(quickOptions(), [&](int fd, const p::Message& request) {
        sendWhileRunning(*host, fd, request.op == p::Op::Open ? openReply(request) : replyTo(request));
        if (request.op != p::Op::Play)
            return;
        for (const auto& [device, generation, kind] : c.sent) {
            p::Message notice;
            notice.op = p::Op::Notice;
            notice.device = std::uint32_t(request.device + device);
            notice.generation = std::uint32_t(request.generation + generation);
            notice.values[0] = kind;
            sendWhileRunning(*host, fd, notice);
        }
    });
    host = peer.get();
    mci::MciClient client(std::move(peer));
    std::vector<mci::Notify> got;
    QObject::connect(&client, &mci::MediaClient::noticed, [&](mci::DeviceId, mci::Notify n) { got.push_back(n); });
    mci::DeviceId id = 0;
    ASSERT_EQ(client.open("/notices.wav", id), 0u);
    ASSERT_EQ(client.play(id, true), 0u);
    // Its reply comes after every notice: they have all been read.
    ASSERT_EQ(client.pause(id), 0u);
    ASSERT_TRUE(testing_support::waitUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got, c.expected);
}

const NoticeCase kNoticeCases[] = {
    {"AFlood", std::vector<std::array<std::int64_t, 3>>(200, {0, 0, p::kSuccessful}), {mci::Notify::Successful}},
    {"UnknownKind", {{0, 0, 3}, {0, 0, p::kSuccessful}}, {mci::Notify::Failure}},
    {"NegativeKind", {{0, 0, -8}}, {mci::Notify::Failure}},
    {"OtherDevicesFirst", {{1, 0, p::kFailure}, {0, 1, p::kFailure}, {0xFFFF, 0, p::kFailure}, {0, 0, p::kAborted}},
     {mci::Notify::Aborted}},
};

INSTANTIATE_TEST_SUITE_P(Notices, MediaHostileNotices, ::testing::ValuesIn(kNoticeCases),
                         [](const ::testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

// The queue of notices is bounded.
TEST(MediaHostile, TheNoticeQueueTakesNoMoreThanItsCapacity)
{
    QObject context;
    int handedOn = 0;
    mci::NoticeQueue queue(&context, [](const mci::NoticeQueue::Notice&) { return true; },
                           [&](mci::DeviceId, mci::Notify) { ++handedOn; });
    for (std::size_t i = 0; i < mci::NoticeQueue::kCapacity; ++i)
        ASSERT_TRUE(queue.push({1, 1, mci::Notify::Successful}));
    EXPECT_FALSE(queue.push({1, 1, mci::Notify::Successful}));
    queue.deliver();
    EXPECT_EQ(handedOn, int(mci::NoticeQueue::kCapacity));
    EXPECT_TRUE(queue.push({1, 1, mci::Notify::Successful}));
}

// A host that answers every open with a missing codec of a description of
// its own making, as long as a message allows: the codes it gets run out
// soon, each text stays a line, and a description met before keeps its code.
TEST(MediaHostile, MadeUpMissingCodecsGetFewCodesAndShortTexts)
{
    std::atomic<int> opens{0};
    mci::MciClient client(std::make_unique<PeerHost>(quickOptions(), [&](int fd, const p::Message& request) {
        p::Message reply = replyTo(request, mci::err::kMissingCodec);
        const int n = request.text == "/first.avi" ? 0 : ++opens;
        reply.text = std::to_string(n) + std::string(p::kMaxMessage - p::kHeaderSize - 8, 'x');
        p::sendMessage(fd, reply);
    }));
    mci::DeviceId id = 0;
    const mci::ErrorCode first = client.open("/first.avi", id);
    ASSERT_TRUE(mci::isMissingCodecCode(first)) << first;
    EXPECT_LE(mci::errorText(first).size(), 300);
    int codes = 1;
    mci::ErrorCode e = first;
    while (codes < 2000 && mci::isMissingCodecCode(e = client.open("/other.avi", id))) {
        ++codes;
        EXPECT_LE(mci::errorText(e).size(), 300);
    }
    EXPECT_EQ(e, mci::err::kInvalidFile) << "after " << codes << " codes";
    EXPECT_EQ(client.open("/first.avi", id), first);
}

// A host that answers every command in one hostile way, after a good open
// or from the open on. Whatever it sends, each command returns, with an
// error or with a value that can be: positions and lengths of 0 or more, the
// position not past a known length (so the indicators' percentage lies in
// 0..100), a known mode, a known notice for an open device, and an error
// whose text says something, in a line or two.
struct HostileAnswer {
    const char* name;
    // What the host sends for `request` (its reply, if any, among them).
    std::function<std::vector<p::Message>(const p::Message& request)> answer;
};

void PrintTo(const HostileAnswer& c, std::ostream* os)
{
    *os << c.name;
}

p::Message withValues(p::Message m, std::initializer_list<std::int64_t> values)
{
    int i = 0;
    for (const std::int64_t v : values)
        m.values[i++] = v;
    return m;
}

p::Message noticeFor(std::uint32_t device, std::uint32_t generation, std::int64_t kind)
{
    p::Message m;
    m.op = p::Op::Notice;
    m.device = device;
    m.generation = generation;
    m.values[0] = kind;
    return m;
}

const HostileAnswer kHostileAnswers[] = {
    {"Silent", [](const p::Message&) { return std::vector<p::Message>{}; }},
    {"WrongSequence", [](const p::Message& r) {
         p::Message m = replyTo(r);
         m.seq += 1;
         return std::vector<p::Message>{m};
     }},
    {"NegativeValues", [](const p::Message& r) {
         return std::vector<p::Message>{withValues(replyTo(r), {-1, -1, -1, -1, -1})};
     }},
    {"SmallestValues", [](const p::Message& r) {
         return std::vector<p::Message>{withValues(replyTo(r), {INT64_MIN, INT64_MIN, 1, INT64_MIN, INT64_MIN})};
     }},
    {"LargestValues", [](const p::Message& r) {
         return std::vector<p::Message>{withValues(replyTo(r), {INT64_MAX, INT64_MAX, 1, INT64_MAX, INT64_MAX})};
     }},
    {"PositionPastTheLength", [](const p::Message& r) {
         return std::vector<p::Message>{withValues(replyTo(r), {5000, 10, 1, p::kModePlaying, 5000})};
     }},
    {"UnknownModes", [](const p::Message& r) {
         return std::vector<p::Message>{withValues(replyTo(r), {0, 0, 1, 3, 0})};
     }},
    {"ClientsOwnCodes", [](const p::Message& r) {
         static const std::uint32_t codes[] = {mci::err::kHostTimeout, mci::err::kHostDied, mci::err::kDeviceLost,
                                               mci::err::kHostStart, mci::err::kMissingCodecBase + 1, 0xFFFFFFFFu};
         return std::vector<p::Message>{replyTo(r, codes[r.seq % std::size(codes)])};
     }},
    {"LongMissingCodecs", [](const p::Message& r) {
         p::Message m = replyTo(r, mci::err::kMissingCodec);
         m.text = std::to_string(r.seq) + std::string(p::kMaxMessage - p::kHeaderSize - 12, '\n');
         return std::vector<p::Message>{m};
     }},
    {"NoticesOfEveryKind", [](const p::Message& r) {
         std::vector<p::Message> out;
         for (int i = 0; i < 100; ++i)
             out.push_back(noticeFor(r.device + std::uint32_t(i % 3), r.generation + std::uint32_t(i % 2), i - 50));
         out.push_back(replyTo(r));
         return out;
     }},
    {"HellosAndStrays", [](const p::Message& r) {
         std::vector<p::Message> out;
         for (int i = 0; i < 300; ++i) {
             p::Message m = replyTo(r);
             m.op = i % 2 ? p::Op::Hello : p::Op::Reply;
             m.seq = r.seq - 1;
             out.push_back(m);
         }
         out.push_back(replyTo(r));
         return out;
     }},
    {"RestartFlags", [](const p::Message& r) {
         p::Message m = replyTo(r);
         m.flags = 0xFFFFFFFFu;
         return std::vector<p::Message>{m};
     }},
};

class MediaHostileAnswers : public ::testing::TestWithParam<HostileAnswer> {};

TEST_P(MediaHostileAnswers, EveryCommandReturnsAtWorstWithAnError)
{
    for (const bool hostileOpen : {false, true}) {
        SCOPED_TRACE(hostileOpen ? "from the open on" : "after a good open");
        PeerHost* host = nullptr;
        auto peer = std::make_unique<PeerHost>(quickOptions(), [&](int fd, const p::Message& request) {
            if (request.op == p::Op::Open && !hostileOpen) {
                sendWhileRunning(*host, fd, openReply(request));
                return;
            }
            for (const p::Message& m : GetParam().answer(request))
                sendWhileRunning(*host, fd, m);
        });
        host = peer.get();
        mci::MciClient client(std::move(peer));
        std::vector<mci::DeviceId> opened;
        QObject::connect(&client, &mci::MediaClient::noticed, [&](mci::DeviceId id, mci::Notify n) {
            EXPECT_NE(std::find(opened.begin(), opened.end(), id), opened.end()) << id;
            EXPECT_TRUE(n == mci::Notify::Successful || n == mci::Notify::Superseded || n == mci::Notify::Aborted
                        || n == mci::Notify::Failure)
                << int(n);
        });
        const auto sayable = [](mci::ErrorCode e) {
            const QString text = mci::errorText(e);
            EXPECT_NE(text.toStdString(), "Unknown error code") << e;
            EXPECT_LE(text.size(), 400) << e;
        };
        mci::DeviceId id = 0;
        const mci::ErrorCode opening = client.open("/hostile.wav", id);
        sayable(opening);
        if (opening != 0)
            EXPECT_EQ(id, 0);
        else
            opened.push_back(id);
        for (int round = 0; round < 2; ++round) {
            std::int32_t position = -1, length = -1, mode = 0;
            if (const mci::ErrorCode e = client.positionAndLength(id, position, length); e != 0) {
                sayable(e);
            } else {
                EXPECT_GE(position, 0);
                EXPECT_GE(length, 0);
                if (length > 0) {
                    EXPECT_LE(position, length);
                    const auto percent = percentage(position, length);
                    ASSERT_TRUE(percent);
                    EXPECT_GE(*percent, 0);
                    EXPECT_LE(*percent, 100);
                }
            }
            if (const mci::ErrorCode e = client.status(id, mci::StatusItem::Length, length); e != 0)
                sayable(e);
            else
                EXPECT_GE(length, 0);
            if (const mci::ErrorCode e = client.status(id, mci::StatusItem::Mode, mode); e != 0)
                sayable(e);
            else
                EXPECT_TRUE(mode >= int(mci::Mode::NotReady) && mode <= int(mci::Mode::Open)) << mode;
            mci::Capabilities caps;
            sayable(client.capabilities(id, caps));
            sayable(client.play(id, true));
            sayable(client.pause(id));
            sayable(client.resume(id, true));
            sayable(client.stop(id));
            sayable(client.seekToStart(id));
            testing_support::waitUntil([] { return true; });
        }
        sayable(client.close(id));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, MediaHostileAnswers, ::testing::ValuesIn(kHostileAnswers),
                         [](const ::testing::TestParamInfo<HostileAnswer>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

namespace {

// A host whose opens succeed, an AVI's with video; every other request gets
// `before` (which may send what it likes) and then its reply.
std::unique_ptr<PeerHost> videoPeer(PeerHost*& host, std::function<void(int, const p::Message&)> before)
{
    auto peer = std::make_unique<PeerHost>(quickOptions(), [&host, before](int fd, const p::Message& request) {
        if (request.op == p::Op::Open) {
            p::Message reply = openReply(request);
            if (QByteArray::fromStdString(request.text).endsWith(".avi"))
                reply.values[p::kCapsBits] |= p::kHasVideo;
            sendWhileRunning(*host, fd, reply);
            return;
        }
        before(fd, request);
        sendWhileRunning(*host, fd, replyTo(request));
    });
    host = peer.get();
    return peer;
}

p::Message typedKey(std::int64_t code, std::int64_t state, std::int64_t rate = 25, std::int64_t delay = 400)
{
    p::Message m;
    m.op = p::Op::Key;
    m.values[p::kKeyCode] = code;
    m.values[p::kKeyState] = state;
    m.values[p::kKeyRate] = rate;
    m.values[p::kKeyDelay] = delay;
    return m;
}

struct KeySeen {
    std::uint32_t code;
    mci::KeyState state;
    int rate, delay;
    bool operator==(const KeySeen&) const = default;
};

void PrintTo(const KeySeen& k, std::ostream* os)
{
    *os << "key " << k.code << " state " << int(k.state) << " rate " << k.rate << " delay " << k.delay;
}

} // namespace

// Keys typed into a video window: the client passes on those that can be,
// with the repeat bounded, presses only while a device with video is open,
// and never inside a command; a host that floods it with keys is broken.
TEST(MediaHostile, TypedKeysComeOnlyForAVideoAndOutsideCommands)
{
    PeerHost* host = nullptr;
    auto peer = videoPeer(host, [&](int fd, const p::Message& request) {
        if (request.op == p::Op::Pause) {
            // Ahead of the reply, all of them: none is for a device, some
            // cannot be.
            const p::Message keys[] = {
                typedKey(108, p::kKeyPressed), typedKey(108, p::kKeyReleased, 1000, 1),
                typedKey(0, p::kKeyPressed), typedKey(0x300, p::kKeyPressed), typedKey(-5, p::kKeyHeld),
                typedKey(108, 7), typedKey(108, -1), typedKey(5, p::kKeyLeft), typedKey(0, p::kKeyLeft, -3, 99999),
                typedKey(103, p::kKeyHeld, 40, 250),
            };
            for (const p::Message& key : keys)
                sendWhileRunning(*host, fd, key);
        }
    });
    mci::MciClient client(std::move(peer));
    std::vector<KeySeen> seen;
    QObject::connect(&client, &mci::MediaClient::keyTyped, [&](const mci::TypedKey& k) {
        seen.push_back({k.code, k.state, k.repeatRate, k.repeatDelay});
    });

    // A sound alone gets no presses.
    const std::pair<const char*, std::vector<KeySeen>> cases[] = {
        {"/keys.wav", {{108, mci::KeyState::Released, 100, 100}, {0, mci::KeyState::Left, 0, 2000}}},
        {"/keys.avi",
         {{108, mci::KeyState::Pressed, 25, 400},
          {108, mci::KeyState::Released, 100, 100},
          {0, mci::KeyState::Left, 0, 2000},
          {103, mci::KeyState::Held, 40, 250}}},
    };
    for (const auto& [file, expected] : cases) {
        SCOPED_TRACE(file);
        seen.clear();
        mci::DeviceId id = 0;
        ASSERT_EQ(client.open(file, id), 0u);
        ASSERT_EQ(client.pause(id), 0u);
        EXPECT_TRUE(seen.empty()) << "keys came inside the command";
        ASSERT_TRUE(testing_support::waitUntil([&] { return seen.size() >= expected.size(); }));
        EXPECT_EQ(seen, expected);
        ASSERT_EQ(client.close(id), 0u);
    }
    EXPECT_EQ(host->starts(), 1);
}

// A video window's token for the player's window: passed on only while a
// device with video is open, and only when it is a short run of printable
// characters (the toolkit hands it to the compositor).
TEST(MediaHostile, KeyboardTokensComeOnlyForAVideoAndOnlyPrintable)
{
    PeerHost* host = nullptr;
    auto peer = videoPeer(host, [&](int fd, const p::Message& request) {
        if (request.op == p::Op::Pause) {
            for (const std::string& token : {std::string("good-token_1"), std::string(), std::string("with space"),
                                             std::string("new\nline"), std::string(257, 'x'), std::string(256, 'y'),
                                             std::string("\xd0\x9a")}) {
                p::Message m;
                m.op = p::Op::Activation;
                m.text = token;
                sendWhileRunning(*host, fd, m);
            }
        }
    });
    mci::MciClient client(std::move(peer));
    std::vector<QByteArray> seen;
    QObject::connect(&client, &mci::MediaClient::keyboardOffered, [&](const QByteArray& t) { seen.push_back(t); });
    const std::pair<const char*, std::vector<QByteArray>> cases[] = {
        {"/token.wav", {}},
        {"/token.avi", {"good-token_1", QByteArray(256, 'y')}},
    };
    for (const auto& [file, expected] : cases) {
        SCOPED_TRACE(file);
        seen.clear();
        mci::DeviceId id = 0;
        ASSERT_EQ(client.open(file, id), 0u);
        ASSERT_EQ(client.pause(id), 0u);
        EXPECT_TRUE(seen.empty()) << "a token came inside the command";
        // Its close's reply comes after every token: they have been read.
        ASSERT_EQ(client.close(id), 0u);
        QCoreApplication::processEvents();
        EXPECT_EQ(seen, expected);
    }
    EXPECT_EQ(host->starts(), 1);
}

TEST(MediaHostile, AHostThatFloodsWithKeysIsTreatedAsBroken)
{
    PeerHost* host = nullptr;
    auto peer = videoPeer(host, [&](int fd, const p::Message& request) {
        if (request.op == p::Op::Pause && host->starts() == 1) {
            for (int i = 0; i < 20000 && sendWhileRunning(*host, fd, typedKey(108, p::kKeyPressed)); ++i) {
            }
        }
    });
    mci::MciClient client(std::move(peer));
    int seen = 0;
    QObject::connect(&client, &mci::MediaClient::keyTyped, [&](const mci::TypedKey&) { ++seen; });
    mci::DeviceId id = 0;
    ASSERT_EQ(client.open("/flood.avi", id), 0u);
    EXPECT_NE(client.pause(id), 0u);
    QCoreApplication::processEvents();
    EXPECT_LE(seen, 64);
    ASSERT_EQ(client.close(id), 0u);
    mci::DeviceId next = 0;
    EXPECT_EQ(client.open("/next.avi", next), 0u);
    EXPECT_EQ(host->starts(), 2);
}
