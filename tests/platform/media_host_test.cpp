// The media host as a separate process: a host that hangs or crashes costs
// the running command its error (within the bound) and the playing device a
// failure notice; a fresh host serves the next file. Stale notices of closed
// devices never reach the client's handler.
#include "platform/media/MciClient.h"
#include "support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>

#include <chrono>
#include <csignal>
#include <functional>
#include <ostream>
#include <thread>

using namespace media_test;
namespace err = mci::err;
using mci::Notify;
using mci::StatusItem;
using testing_support::waitUntil;

namespace {

bool processGone(qint64 pid)
{
    return !QDir(QStringLiteral("/proc/%1").arg(pid)).exists();
}

// For the tests that wait for a bound to run out on purpose: that bound is
// short so that they do not wait long. Everything else runs with the default
// bounds, which leave a loaded machine its time.
mci::HostOptions shortCommandBound()
{
    mci::HostOptions options = headlessOptions();
    options.commandTimeoutMs = 1500;
    return options;
}

mci::HostOptions shortOpenBound()
{
    mci::HostOptions options = headlessOptions();
    options.openTimeoutMs = 3000;
    return options;
}

void expectNextFilePlays(mci::MciClient& client, Recorder& recorder)
{
    mci::DeviceId id = 0;
    ASSERT_EQ(client.open(fixturePath("tone.mp3"), id), 0u);
    ASSERT_EQ(client.play(id, true), 0u);
    EXPECT_TRUE(waitUntil([&] { return recorder.has(id, Notify::Successful); }));
    EXPECT_EQ(client.close(id), 0u);
}

TEST(MediaHost, AHangingHostIsKilledAtTheBoundAndReplaced)
{
    const mci::HostOptions options = testCommandOptions(shortCommandBound());
    mci::MciClient client(options);
    Recorder recorder(client);
    mci::DeviceId id = 0;
    ASSERT_EQ(client.open(fixturePath("tone.wav"), id), 0u);
    ASSERT_EQ(client.play(id, true), 0u);
    const qint64 hungPid = client.hostPid();
    ASSERT_GT(hungPid, 0);

    client.testMakeHostHang();
    QElapsedTimer clock;
    clock.start();
    std::int32_t value = 0;
    EXPECT_EQ(client.status(id, StatusItem::Position, value), err::kHostTimeout);
    // Given up at the bound, not before: a slow host is not a hung one.
    EXPECT_GE(clock.elapsed(), options.commandTimeoutMs);
    EXPECT_TRUE(processGone(hungPid));
    ASSERT_TRUE(waitUntil([&] { return recorder.has(id, Notify::Failure); }));

    // The device died with its host.
    EXPECT_EQ(client.play(id, false), err::kDeviceLost);
    EXPECT_EQ(client.close(id), 0u);
    expectNextFilePlays(client, recorder);
    EXPECT_NE(client.hostPid(), hungPid);
}

// While a device plays, a position read within a second of one that the host
// answered is answered by the client, moved on by the time since; after that
// second the host is asked again. The host is stopped after its reading: a
// read that reaches it gets no answer and ends in the timeout, so a read
// answered at all was answered by the client. Every check follows from the
// order of events and holds however slow the machine is; a stall that lets
// the second pass during the reads makes the attempt inconclusive, and it is
// made again.
TEST(MediaHost, PositionReadsWhilePlayingReachTheHostOncePerSecond)
{
    constexpr qint64 kMs = 1000000;
    constexpr qint64 kCacheNs = 1000 * kMs;
    mci::MciClient client(headlessOptions());
    Recorder recorder(client);
    QElapsedTimer clock;
    clock.start();
    bool conclusive = false;
    for (int attempt = 1; attempt <= 5 && !conclusive; ++attempt) {
        SCOPED_TRACE(attempt);
        mci::DeviceId id = 0;
        ASSERT_EQ(client.open(fixturePath("tone.wav"), id), 0u);
        ASSERT_EQ(client.play(id, false), 0u);
        ASSERT_TRUE(waitUntil([&] { return statusOf(client, id, StatusItem::Position) >= 150; }));
        // A command drops what the client knows: the next read is the host's.
        ASSERT_EQ(client.play(id, false), 0u);
        std::int32_t start = -1, length = -1;
        const qint64 t0 = clock.nsecsElapsed();
        ASSERT_EQ(client.positionAndLength(id, start, length), 0u);
        const qint64 t1 = clock.nsecsElapsed();
        const qint64 hostPid = client.hostPid();
        ASSERT_GT(hostPid, 0);
        ASSERT_EQ(::kill(pid_t(hostPid), SIGSTOP), 0);

        // The tone may have ended before the reading (a stall): then there
        // is nothing that moves on.
        bool cutShort = start >= length;
        int answered = 0;
        qint64 latestAnsweredNs = 0;   // how far into the second, at the least
        std::int32_t last = start;
        while (!cutShort && clock.nsecsElapsed() - t0 < 800 * kMs) {
            std::int32_t pos = -1, len = -1;
            const qint64 before = clock.nsecsElapsed();
            const mci::ErrorCode e = client.positionAndLength(id, pos, len);
            const qint64 after = clock.nsecsElapsed();
            if (e == err::kHostTimeout) {
                // The read went to the host: a stall let the second pass, or
                // the client keeps its reading too short. This attempt shows
                // neither; attempts that all end so fail below.
                cutShort = true;
                break;
            }
            ASSERT_EQ(e, 0u);
            // The reading was taken between t0 and t1; the client answered
            // between `before` and `after`.
            EXPECT_EQ(len, length);
            EXPECT_GE(pos, last);
            EXPECT_GE(pos, std::min<qint64>(length, start + std::max<qint64>(0, before - t1) / kMs));
            EXPECT_LE(pos, std::min<qint64>(length, start + (after - t0) / kMs));
            last = pos;
            ++answered;
            latestAnsweredNs = std::max(latestAnsweredNs, before - t1);
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }

        if (!cutShort) {
            // Past the second the read goes to the stopped host, which is given up.
            while (clock.nsecsElapsed() - t1 <= kCacheNs)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::int32_t value = 0;
            EXPECT_EQ(client.status(id, StatusItem::Position, value), err::kHostTimeout);
            conclusive = answered >= 3 && latestAnsweredNs >= 500 * kMs;
        }
        EXPECT_TRUE(processGone(hostPid));
        EXPECT_EQ(client.close(id), 0u);
        if (HasFailure())
            return;
    }
    EXPECT_TRUE(conclusive) << "no attempt had the client answer reads half a second into the reading";
    expectNextFilePlays(client, recorder);
}

TEST(MediaHost, AHostThatHangsDuringOpenFailsTheOpen)
{
    const mci::HostOptions options = testCommandOptions(shortOpenBound());
    mci::MciClient client(options);
    Recorder recorder(client);
    client.testMakeHostHang();
    mci::DeviceId id = 0;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(client.open(fixturePath("tone.wav"), id), err::kHostTimeout);
    EXPECT_EQ(id, 0);
    EXPECT_GE(clock.elapsed(), options.openTimeoutMs);
    expectNextFilePlays(client, recorder);
}

TEST(MediaHost, ACrashWhilePlayingEndsInAFailureNotice)
{
    mci::MciClient client(testCommandOptions());
    Recorder recorder(client);
    mci::DeviceId id = 0;
    ASSERT_EQ(client.open(fixturePath("clip.avi"), id), 0u);
    ASSERT_EQ(client.play(id, true), 0u);
    const qint64 crashedPid = client.hostPid();

    client.testMakeHostCrash();
    // Seen by the socket notifier, with no command running.
    ASSERT_TRUE(waitUntil([&] { return recorder.has(id, Notify::Failure); }));
    EXPECT_EQ(recorder.notices.size(), 1u);
    EXPECT_TRUE(processGone(crashedPid));
    std::int32_t value = 0;
    EXPECT_EQ(client.status(id, StatusItem::Mode, value), err::kDeviceLost);
    EXPECT_EQ(client.close(id), 0u);
    expectNextFilePlays(client, recorder);
}

// Played again from its end, a device is done at once and its notice comes
// after the reply: the host's later death then owes that request nothing. Had
// the notice come first, the client would have taken the request as still
// waiting and reported a failure for a play that had ended.
TEST(MediaHost, APlayFromTheEndIsDoneAtOnceAndAHostDeathAfterReportsNothing)
{
    const std::pair<const char*, std::function<mci::ErrorCode(mci::MciClient&, mci::DeviceId)>> requests[] = {
        {"play", [](mci::MciClient& c, mci::DeviceId id) { return c.play(id, true); }},
        {"resume", [](mci::MciClient& c, mci::DeviceId id) { return c.resume(id, true); }},
    };
    for (const auto& [label, again] : requests) {
        SCOPED_TRACE(label);
        mci::MciClient client(testCommandOptions());
        Recorder recorder(client);
        mci::DeviceId id = 0;
        ASSERT_EQ(client.open(fixturePath("tone.wav"), id), 0u);
        ASSERT_EQ(client.play(id, true), 0u);
        ASSERT_TRUE(waitUntil([&] { return recorder.has(id, Notify::Successful); }));

        ASSERT_EQ(again(client, id), 0u);
        ASSERT_TRUE(waitUntil([&] { return recorder.notices.size() == 2; }));
        EXPECT_EQ(recorder.notices[1], std::make_pair(id, Notify::Successful));

        const qint64 crashedPid = client.hostPid();
        client.testMakeHostCrash();
        ASSERT_TRUE(waitUntil([&] { return processGone(crashedPid); }));
        std::int32_t mode = 0;
        EXPECT_EQ(client.status(id, StatusItem::Mode, mode), err::kDeviceLost);
        // Notices are handed on from the event loop, in the order they came:
        // a failure for the lost device would come before the notice of a
        // file played after the host's death.
        mci::DeviceId later = 0;
        ASSERT_EQ(client.open(fixturePath("tone.wav"), later), 0u);
        ASSERT_EQ(client.play(later, true), 0u);
        ASSERT_TRUE(waitUntil([&] { return recorder.has(later, Notify::Successful); }));
        // The device's two notices, then the later file's.
        EXPECT_EQ(recorder.notices.size(), 3u);
        EXPECT_EQ(recorder.notices.back(), std::make_pair(later, Notify::Successful));
        EXPECT_FALSE(recorder.has(id, Notify::Failure));
        EXPECT_EQ(client.close(id), 0u);
        EXPECT_EQ(client.close(later), 0u);
    }
}

// The host dies while a command waits for its answer: the host takes its
// messages in order, so the crash asked for just before the command comes
// before the command's reply. The command fails with the host's death (a
// close still succeeds: the device is gone either way), the device playing
// there reports a failure, and the next open gets a new host.
struct PendingCommand {
    const char* label;
    std::function<mci::ErrorCode(mci::MciClient&, mci::DeviceId)> run;
    mci::ErrorCode expected;
};

void PrintTo(const PendingCommand& command, std::ostream* out)
{
    *out << command.label;
}

class ACrashDuringACommand : public ::testing::TestWithParam<PendingCommand> {};

TEST_P(ACrashDuringACommand, EndsTheCommandAndTheNextOpenGetsANewHost)
{
    const PendingCommand& command = GetParam();
    const bool closes = command.label == std::string("close");
    mci::MciClient client(testCommandOptions());
    Recorder recorder(client);
    mci::DeviceId id = 0;
    ASSERT_EQ(client.open(fixturePath("tone.wav"), id), 0u);
    ASSERT_EQ(client.play(id, true), 0u);
    const qint64 crashedPid = client.hostPid();
    ASSERT_GT(crashedPid, 0);

    // No events are handled in between: nothing but the command sees the end.
    client.testMakeHostCrash();
    EXPECT_EQ(command.run(client, id), command.expected) << command.label;
    EXPECT_TRUE(processGone(crashedPid));

    if (closes) {
        EXPECT_EQ(client.play(id, false), err::kInvalidDeviceId);
    } else {
        ASSERT_TRUE(waitUntil([&] { return recorder.has(id, Notify::Failure); }));
        EXPECT_EQ(client.pause(id), err::kDeviceLost);
        EXPECT_EQ(client.close(id), 0u);
    }
    EXPECT_EQ(recorder.notices.size(), closes ? 0u : 1u);
    expectNextFilePlays(client, recorder);
    EXPECT_GT(client.hostPid(), 0);
    EXPECT_NE(client.hostPid(), crashedPid);
}

INSTANTIATE_TEST_SUITE_P(MediaHost, ACrashDuringACommand, ::testing::Values(
    PendingCommand{"pause", [](mci::MciClient& c, mci::DeviceId id) { return c.pause(id); }, err::kHostDied},
    PendingCommand{"play", [](mci::MciClient& c, mci::DeviceId id) { return c.play(id, true); }, err::kHostDied},
    PendingCommand{"seek_to_start", [](mci::MciClient& c, mci::DeviceId id) { return c.seekToStart(id); },
                   err::kHostDied},
    PendingCommand{"length", [](mci::MciClient& c, mci::DeviceId id) {
                       std::int32_t length = 0;
                       return c.status(id, StatusItem::Length, length);
                   }, err::kHostDied},
    PendingCommand{"position", [](mci::MciClient& c, mci::DeviceId id) {
                       std::int32_t position = 0, length = 0;
                       return c.positionAndLength(id, position, length);
                   }, err::kHostDied},
    PendingCommand{"open_of_another_file", [](mci::MciClient& c, mci::DeviceId) {
                       mci::DeviceId other = 0;
                       return c.open(fixturePath("tone.mp3"), other);
                   }, err::kHostDied},
    PendingCommand{"close", [](mci::MciClient& c, mci::DeviceId id) { return c.close(id); }, err::kNone}),
    [](const auto& info) { return std::string(info.param.label); });

// The player's client starts its host without the test requests: the host
// refuses them and serves on. It takes its messages in order, so a crash or
// hang it had obeyed would have failed the command sent after.
TEST(MediaHost, AHostStartedForThePlayerRefusesTheTestRequests)
{
    mci::MciClient client(headlessOptions());
    Recorder recorder(client);
    mci::DeviceId id = 0;
    ASSERT_EQ(client.open(fixturePath("tone.wav"), id), 0u);
    const qint64 hostPid = client.hostPid();
    ASSERT_GT(hostPid, 0);

    client.testMakeHostCrash();
    EXPECT_EQ(client.play(id, true), 0u);
    client.testMakeHostHang();
    std::int32_t mode = 0;
    EXPECT_EQ(client.status(id, StatusItem::Mode, mode), 0u);
    EXPECT_EQ(mci::Mode(mode), mci::Mode::Playing);
    mci::MciClient::SandboxProbe probe;
    EXPECT_EQ(client.testProbeSandbox("/dev/null", 1, probe), err::kInternal);
    EXPECT_EQ(probe.networkErrno, -1) << "a refused probe fills in nothing";

    EXPECT_EQ(client.hostPid(), hostPid);
    EXPECT_TRUE(waitUntil([&] { return recorder.has(id, Notify::Successful); }));
    EXPECT_EQ(client.close(id), 0u);
    EXPECT_EQ(client.hostPid(), hostPid);
}

TEST(MediaHost, AFileThatNeverPrerollsFailsWithItsOwnErrorAndTheHostIsReplaced)
{
    mci::HostOptions options = shortOpenBound();
    // A sink that swallows everything, the end of stream too: preroll never comes.
    options.audioSink = QStringLiteral("valve drop=true ! fakesink");
    mci::MciClient client(options);
    ASSERT_TRUE(waitUntil([&] { return client.hostPid() > 0; }));
    const qint64 stuckPid = client.hostPid();
    mci::DeviceId id = 0;
    EXPECT_EQ(client.open(fixturePath("tone.wav"), id), err::kPrerollTimeout);
    EXPECT_EQ(id, 0);
    // The host whose pipeline may be stuck is killed, and another one started.
    EXPECT_TRUE(processGone(stuckPid));
    EXPECT_TRUE(waitUntil([&] { return client.hostPid() > 0 && client.hostPid() != stuckPid; }));
}

TEST(MediaHost, ANoticeOfAClosedDeviceIsDropped)
{
    mci::MciClient client(headlessOptions());
    Recorder recorder(client);
    mci::DeviceId first = 0;
    ASSERT_EQ(client.open(fixturePath("tone.wav"), first), 0u);
    ASSERT_EQ(client.play(first, true), 0u);
    ASSERT_TRUE(waitUntil([&] {
        return statusOf(client, first, StatusItem::Position) > 1300;
    }));
    // Without handling events, let the end come: the host sends its notice
    // before it answers the mode read that finds the device stopped, and the
    // notice waits in the client until the event loop runs.
    QElapsedTimer clock;
    clock.start();
    while (modeOf(client, first) == mci::Mode::Playing && clock.elapsed() < 20000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(modeOf(client, first), mci::Mode::Stopped);
    ASSERT_EQ(client.close(first), 0u);

    mci::DeviceId second = 0;
    ASSERT_EQ(client.open(fixturePath("tone.mp3"), second), 0u);
    EXPECT_NE(second, first);
    ASSERT_EQ(client.play(second, true), 0u);
    ASSERT_TRUE(waitUntil([&] { return recorder.has(second, Notify::Successful); }));
    for (const auto& [id, kind] : recorder.notices)
        EXPECT_EQ(id, second) << "notice " << int(kind) << " of the closed device";
    EXPECT_EQ(recorder.notices.size(), 1u);
}

TEST(MediaHost, TheHostEndsWithItsClient)
{
    qint64 pid = -1;
    {
        mci::MciClient client(headlessOptions());
        mci::DeviceId id = 0;
        ASSERT_EQ(client.open(fixturePath("clip.mpg"), id), 0u);
        ASSERT_EQ(client.play(id, true), 0u);
        pid = client.hostPid();
        ASSERT_FALSE(processGone(pid));
    }
    // Reaped by the client's destructor: no zombie either.
    EXPECT_TRUE(processGone(pid));
}

TEST(MediaHost, TheProgramInstanceCanBeReplaced)
{
    auto first = std::make_unique<mci::MciClient>(headlessOptions());
    mci::MciClient* const given = first.get();
    mci::MciClient::setInstance(std::move(first));
    ASSERT_EQ(&mci::MciClient::instance(), given);
    mci::DeviceId id = 0;
    EXPECT_EQ(given->open(fixturePath("tone.wav"), id), 0u);
    EXPECT_EQ(mci::MciClient::instance().close(id), 0u);
    EXPECT_EQ(&mci::MciClient::instance(), given);

    // Replaced again: the new one is the instance from then on.
    auto second = std::make_unique<mci::MciClient>(headlessOptions());
    mci::MciClient* const replacement = second.get();
    mci::MciClient::setInstance(std::move(second));
    EXPECT_EQ(&mci::MciClient::instance(), replacement);
    mci::MciClient::setInstance(nullptr);
}

} // namespace
