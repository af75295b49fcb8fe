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

mci::HostOptions quickOptions()
{
    mci::HostOptions options = headlessOptions();
    options.commandTimeoutMs = 1500;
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

TEST(MediaHost, AHangingHostIsKilledWithinTheBoundAndReplaced)
{
    mci::MciClient client(quickOptions());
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
    // Bounded by commandTimeoutMs; the slack is for a loaded machine.
    EXPECT_LT(clock.elapsed(), 1500 + 3000);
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
// second the host is asked again. A stopped host shows which reads reach it.
TEST(MediaHost, PositionReadsWhilePlayingReachTheHostOncePerSecond)
{
    mci::MciClient client(quickOptions());
    Recorder recorder(client);
    mci::DeviceId id = 0;
    ASSERT_EQ(client.open(fixturePath("tone.wav"), id), 0u);
    ASSERT_EQ(client.play(id, false), 0u);
    ASSERT_TRUE(waitUntil([&] { return statusOf(client, id, StatusItem::Position) >= 150; }));
    // A command drops what the client knows: the next read is the host's.
    ASSERT_EQ(client.play(id, false), 0u);
    std::int32_t start = -1, length = -1;
    ASSERT_EQ(client.positionAndLength(id, start, length), 0u);
    QElapsedTimer clock;
    clock.start();
    const qint64 hostPid = client.hostPid();
    ASSERT_GT(hostPid, 0);
    ASSERT_EQ(::kill(pid_t(hostPid), SIGSTOP), 0);

    std::int32_t last = start;
    int reads = 0;
    while (clock.elapsed() < 600) {
        std::int32_t pos = -1, len = -1;
        const qint64 before = clock.elapsed();
        ASSERT_EQ(client.positionAndLength(id, pos, len), 0u);
        const qint64 after = clock.elapsed();
        EXPECT_LT(after - before, 100);
        EXPECT_EQ(len, length);
        EXPECT_GE(pos, last);
        EXPECT_GE(pos, start + before - 1);
        EXPECT_LE(pos, std::min<qint64>(length, start + after + 25));
        last = pos;
        ++reads;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_GE(reads, 5);
    EXPECT_GT(last, start + 400);

    // Past the second the read goes to the stopped host, which is given up.
    while (clock.elapsed() < 1100)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::int32_t value = 0;
    EXPECT_EQ(client.status(id, StatusItem::Position, value), err::kHostTimeout);
    EXPECT_TRUE(processGone(hostPid));
    EXPECT_EQ(client.close(id), 0u);
    expectNextFilePlays(client, recorder);
}

TEST(MediaHost, AHostThatHangsDuringOpenFailsTheOpen)
{
    mci::MciClient client(quickOptions());
    Recorder recorder(client);
    client.testMakeHostHang();
    mci::DeviceId id = 0;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(client.open(fixturePath("tone.wav"), id), err::kHostTimeout);
    EXPECT_EQ(id, 0);
    EXPECT_LT(clock.elapsed(), 3000 + 3000);
    expectNextFilePlays(client, recorder);
}

TEST(MediaHost, ACrashWhilePlayingEndsInAFailureNotice)
{
    mci::MciClient client(quickOptions());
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

TEST(MediaHost, AFileThatNeverPrerollsFailsWithItsOwnErrorAndTheHostIsReplaced)
{
    mci::HostOptions options = quickOptions();
    // A sink that swallows everything, the end of stream too: preroll never comes.
    options.audioSink = QStringLiteral("valve drop=true ! fakesink");
    mci::MciClient client(options);
    mci::DeviceId id = 0;
    EXPECT_EQ(client.open(fixturePath("tone.wav"), id), err::kPrerollTimeout);
    const qint64 stuckPid = client.hostPid();
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(stuckPid == -1 || waitUntil([&] { return client.hostPid() != stuckPid; }));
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
    // Without handling events, let the end come: its notice waits in the socket.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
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
    mci::MciClient::setInstance(std::make_unique<mci::MciClient>(headlessOptions()));
    mci::MciClient& client = mci::MciClient::instance();
    mci::DeviceId id = 0;
    EXPECT_EQ(client.open(fixturePath("tone.wav"), id), 0u);
    EXPECT_EQ(client.close(id), 0u);
    EXPECT_EQ(&mci::MciClient::instance(), &client);
    mci::MciClient::setInstance(nullptr);
}

} // namespace
