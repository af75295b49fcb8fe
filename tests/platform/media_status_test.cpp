// The status reads the client answers without asking its host, against a
// host of the test's own whose clock does what the test says.
#include "platform/media/MciClient.h"
#include "protocol/MciErrors.h"
#include "support/PeerHost.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <mutex>

using namespace std::chrono_literals;
namespace p = mci::protocol;
using media_test::PeerHost;
using media_test::replyTo;

namespace {

// A host with one device whose clock starts `lateMs` after the play (a sound
// output that is slow to start) and then runs in real time; until then its
// position stays at 0 while it says the device plays. Optionally the clock
// stops again at `stopsAtMs` of position.
class LateClockHost {
public:
    explicit LateClockHost(qint64 lateMs, qint64 stopsAtMs = -1) : m_lateMs(lateMs), m_stopsAtMs(stopsAtMs)
    {
        m_clock.start();
    }
    // The device's position now.
    qint64 position() const
    {
        const qint64 played = m_playedAt.load();
        if (played < 0)
            return 0;
        qint64 pos = std::max<qint64>(0, m_clock.elapsed() - played - m_lateMs);
        if (m_stopsAtMs >= 0)
            pos = std::min(pos, m_stopsAtMs);
        return pos;
    }
    PeerHost::Answer answer()
    {
        return [this](int fd, const p::Message& request) {
            p::Message reply = replyTo(request);
            switch (request.op) {
            case p::Op::Open:
                reply.values[p::kCapsBits] = p::kCanPlay;
                reply.values[p::kCapsDeviceType] = p::kTypeWaveAudio;
                reply.values[p::kOpenMode] = p::kModeStopped;
                reply.values[p::kOpenLength] = kLength;
                break;
            case p::Op::Play:
                m_playedAt = m_clock.elapsed();
                break;
            case p::Op::Status:
                reply.values[p::kStatusValue] = request.values[0] == p::kPosition ? position()
                                                : request.values[0] == p::kLength ? kLength
                                                                                   : p::kModePlaying;
                reply.values[p::kStatusLength] = kLength;
                reply.values[p::kStatusAdvancing] = m_playedAt.load() >= 0;
                ++m_statusReads;
                break;
            default:
                break;
            }
            p::sendMessage(fd, reply);
        };
    }
    int statusReads() const { return m_statusReads; }
    static constexpr qint64 kLength = 60000;

private:
    QElapsedTimer m_clock;
    const qint64 m_lateMs, m_stopsAtMs;
    std::atomic<qint64> m_playedAt{-1};
    std::atomic<int> m_statusReads{0};
};

} // namespace

// The position the client answers is never ahead of the device's clock:
// while the clock has not started, a reading that says "playing" is no
// reason to move the position on; once it runs, the reads answered here
// follow it, and most ticks no longer go to the host.
TEST(MediaStatus, PositionsAreNeverAheadOfALateStartingClock)
{
    LateClockHost device(600);
    mci::MciClient client(std::make_unique<PeerHost>(mci::HostOptions{}, device.answer()));
    mci::DeviceId id = 0;
    ASSERT_EQ(client.open("/late.wav", id), 0u);
    ASSERT_EQ(client.play(id, false), 0u);
    std::int32_t shown = 0, length = 0;
    int reads = 0;
    ASSERT_TRUE(testing_support::waitUntil([&] {
        const mci::ErrorCode e = client.positionAndLength(id, shown, length);
        ++reads;
        const qint64 reached = device.position();
        EXPECT_EQ(e, 0u);
        EXPECT_LE(shown, reached) << "read " << reads;
        return shown > 1500;
    }, 20s));
    // Ticks of 10 ms over more than two seconds, most answered here.
    EXPECT_LT(device.statusReads(), reads / 2);
}

// A clock that stops after it ran: what is answered here catches up with
// the host, one reading's lifetime at most after the stop, and then stays
// where the clock is, however often it is read.
TEST(MediaStatus, AStoppedClockIsFollowedWithinTheReadingsLifetime)
{
    LateClockHost device(0, 300);
    mci::MciClient client(std::make_unique<PeerHost>(mci::HostOptions{}, device.answer()));
    mci::DeviceId id = 0;
    ASSERT_EQ(client.open("/stops.wav", id), 0u);
    ASSERT_EQ(client.play(id, false), 0u);
    std::int32_t shown = 0, length = 0;
    ASSERT_TRUE(testing_support::waitUntil([&] {
        EXPECT_EQ(client.positionAndLength(id, shown, length), 0u);
        return device.position() == 300;
    }, 20s));
    // Read on, as the indicators do. A reading answers reads for a second at
    // most: from then on every answer is where the clock stopped, none runs
    // on from a reading taken at the stop.
    QElapsedTimer sinceStop;
    sinceStop.start();
    ASSERT_TRUE(testing_support::waitUntil([&] {
        EXPECT_EQ(client.positionAndLength(id, shown, length), 0u);
        return sinceStop.elapsed() >= 1200;
    }, 5s));
    int ahead = 0, reads = 0;
    while (sinceStop.elapsed() < 1700) {
        EXPECT_EQ(client.positionAndLength(id, shown, length), 0u);
        ++reads;
        ahead += shown != 300;
        testing_support::waitUntil([&] { return true; });
    }
    EXPECT_GT(reads, 0);
    EXPECT_EQ(ahead, 0) << "of " << reads << " reads; last answer " << shown;
}
