// The media command layer against the real host and real files: each kind of
// file opens, plays to its end and reports completion; transport commands and
// the mode and position they leave behind.
#include "platform/media/MciClient.h"
#include "support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <ostream>

using namespace media_test;
using mci::DeviceType;
using mci::Mode;
using mci::Notify;
using mci::StatusItem;
using testing_support::waitUntil;

namespace {

struct Kind {
    const char* file;
    DeviceType type;
    bool video;
};

void PrintTo(const Kind& kind, std::ostream* out)
{
    *out << kind.file;
}

class EachKind : public ::testing::TestWithParam<Kind> {};

TEST_P(EachKind, OpensPlaysToTheEndAndNotifiesSuccess)
{
    const Kind kind = GetParam();
    mci::MciClient client(headlessOptions());
    Recorder recorder(client);
    mci::DeviceId id = 0;
    ASSERT_EQ(client.open(fixturePath(kind.file), id), 0u) << kind.file;
    ASSERT_NE(id, 0);

    mci::Capabilities caps;
    ASSERT_EQ(client.capabilities(id, caps), 0u);
    EXPECT_TRUE(caps.canPlay);
    EXPECT_FALSE(caps.canRecord);
    EXPECT_FALSE(caps.canEject);
    EXPECT_EQ(caps.hasVideo, kind.video);
    EXPECT_EQ(caps.deviceType, kind.type);

    EXPECT_EQ(modeOf(client, id), Mode::Stopped);
    EXPECT_EQ(statusOf(client, id, StatusItem::Position), 0);
    const std::int32_t length = statusOf(client, id, StatusItem::Length);
    EXPECT_GT(length, 1000);
    EXPECT_LT(length, 3000);

    ASSERT_EQ(client.play(id, true), 0u);
    EXPECT_EQ(modeOf(client, id), Mode::Playing);
    ASSERT_TRUE(waitUntil([&] { return !recorder.notices.empty(); }, std::chrono::seconds(20)));
    ASSERT_EQ(recorder.notices.size(), 1u);
    EXPECT_EQ(recorder.notices[0], std::make_pair(id, Notify::Successful));
    EXPECT_EQ(modeOf(client, id), Mode::Stopped);
    EXPECT_EQ(statusOf(client, id, StatusItem::Position), statusOf(client, id, StatusItem::Length));

    // Back to the start, and it plays again.
    ASSERT_EQ(client.seekToStart(id), 0u);
    EXPECT_EQ(statusOf(client, id, StatusItem::Position), 0);
    ASSERT_EQ(client.play(id, true), 0u);
    EXPECT_TRUE(waitUntil([&] { return statusOf(client, id, StatusItem::Position) >= 200; }));
    EXPECT_LT(statusOf(client, id, StatusItem::Position), statusOf(client, id, StatusItem::Length));
    EXPECT_EQ(client.close(id), 0u);
    EXPECT_EQ(recorder.notices.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Media, EachKind,
    ::testing::Values(Kind{"tone.wav", DeviceType::WaveAudio, false},
                      Kind{"tone.mp3", DeviceType::DigitalVideo, false},
                      Kind{"tone-vbr.mp3", DeviceType::DigitalVideo, false},
                      Kind{"tone.wma", DeviceType::DigitalVideo, false},
                      Kind{"clip.avi", DeviceType::DigitalVideo, true},
                      Kind{"clip.mpg", DeviceType::DigitalVideo, true},
                      Kind{"tune.mid", DeviceType::Sequencer, false}),
    [](const auto& info) {
        std::string name = info.param.file;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

} // namespace

namespace {

class Transport : public ::testing::Test {
protected:
    mci::MciClient client{headlessOptions()};
    Recorder recorder{client};
    mci::DeviceId id = 0;

    void SetUp() override { ASSERT_EQ(client.open(fixturePath("tone.wav"), id), 0u); }
    void TearDown() override
    {
        if (id)
            client.close(id);
    }
    std::int32_t position() { return statusOf(client, id, StatusItem::Position); }
    bool positionPast(std::int32_t ms)
    {
        return waitUntil([&] { return position() >= ms; }, std::chrono::seconds(10));
    }
};

TEST_F(Transport, PauseHoldsThePositionAndResumeGoesOnToTheEnd)
{
    ASSERT_EQ(client.play(id, true), 0u);
    ASSERT_TRUE(positionPast(300));
    ASSERT_EQ(client.pause(id), 0u);
    EXPECT_EQ(modeOf(client, id), Mode::Paused);
    const std::int32_t held = position();
    // While another device plays the whole file, longer than what was left
    // of this one: a pause that let it go on would have ended it first.
    ASSERT_EQ(referenceNotice(client, "tone.wav", false), Notify::Successful);
    EXPECT_LE(std::abs(position() - held), 30);
    EXPECT_TRUE(recorder.of(id).empty());
    EXPECT_EQ(modeOf(client, id), Mode::Paused);

    ASSERT_EQ(client.resume(id, true), 0u);
    EXPECT_EQ(modeOf(client, id), Mode::Playing);
    ASSERT_TRUE(waitUntil([&] { return recorder.has(id, Notify::Successful); }, std::chrono::seconds(10)));
    // The play's notice was superseded by the resume's own.
    EXPECT_EQ(recorder.of(id).front(), Notify::Superseded);
    EXPECT_EQ(recorder.of(id).size(), 2u);
}

// A position the client answers from an earlier reading while playing is
// the one the host gives: each pair is a read the client answers, then, after
// a command that drops the reading, the host's.
TEST_F(Transport, PositionsAnsweredWhilePlayingAgreeWithTheHost)
{
    ASSERT_EQ(client.play(id, false), 0u);
    ASSERT_TRUE(positionPast(100));
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(client.play(id, false), 0u);
        std::int32_t pos = 0, length = 0;
        ASSERT_EQ(client.positionAndLength(id, pos, length), 0u);   // the host's, kept
        // Until the answers have moved 150 ms on from the kept reading.
        ASSERT_TRUE(waitUntil([&] { return position() >= std::min(pos + 150, length); })) << i;
        QElapsedTimer between;
        between.start();
        const std::int32_t answered = position();
        ASSERT_EQ(client.play(id, false), 0u);
        const std::int32_t host = position();
        EXPECT_GE(host - answered, -15) << i;
        EXPECT_LE(host - answered, between.elapsed() + 15) << i;
    }
}

TEST_F(Transport, StopAbortsTheNoticeAndKeepsThePosition)
{
    ASSERT_EQ(client.play(id, true), 0u);
    ASSERT_TRUE(positionPast(300));
    ASSERT_EQ(client.stop(id), 0u);
    EXPECT_EQ(modeOf(client, id), Mode::Stopped);
    const std::int32_t stoppedAt = position();
    EXPECT_GE(stoppedAt, 300);
    ASSERT_TRUE(waitUntil([&] { return !recorder.notices.empty(); }));
    EXPECT_EQ(recorder.notices.back(), std::make_pair(id, Notify::Aborted));

    // Play goes on from there, not from the start: no position read until
    // it has played 100 ms more is below the stop.
    ASSERT_EQ(client.play(id, false), 0u);
    std::int32_t lowest = position();
    ASSERT_TRUE(waitUntil([&] {
        const std::int32_t now = position();
        lowest = std::min(lowest, now);
        return now >= stoppedAt + 100;
    }));
    EXPECT_GE(lowest, stoppedAt);
    EXPECT_EQ(recorder.notices.size(), 1u);
}

TEST_F(Transport, AfterTheEndPositionIsTheLengthUntilSeekToStart)
{
    ASSERT_EQ(client.play(id, true), 0u);
    ASSERT_TRUE(waitUntil([&] { return recorder.has(id, Notify::Successful); }));
    const std::int32_t length = statusOf(client, id, StatusItem::Length);
    EXPECT_EQ(position(), length);
    EXPECT_EQ(modeOf(client, id), Mode::Stopped);

    // Play from the end completes at once.
    recorder.notices.clear();
    ASSERT_EQ(client.play(id, true), 0u);
    ASSERT_TRUE(waitUntil([&] { return !recorder.notices.empty(); }, std::chrono::seconds(2)));
    EXPECT_EQ(recorder.notices[0], std::make_pair(id, Notify::Successful));
    EXPECT_EQ(position(), length);

    ASSERT_EQ(client.seekToStart(id), 0u);
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(modeOf(client, id), Mode::Stopped);
    recorder.notices.clear();
    ASSERT_EQ(client.play(id, true), 0u);
    ASSERT_TRUE(positionPast(200));
    EXPECT_LT(position(), length);
    ASSERT_TRUE(waitUntil([&] { return recorder.has(id, Notify::Successful); }));
    EXPECT_EQ(position(), length);
}

TEST_F(Transport, PlayWithNotifyWhilePlayingSupersedesAndSeekAborts)
{
    ASSERT_EQ(client.play(id, true), 0u);
    ASSERT_EQ(client.play(id, true), 0u);
    ASSERT_TRUE(waitUntil([&] { return !recorder.notices.empty(); }));
    EXPECT_EQ(recorder.notices[0], std::make_pair(id, Notify::Superseded));
    ASSERT_EQ(client.seekToStart(id), 0u);
    ASSERT_TRUE(waitUntil([&] { return recorder.notices.size() >= 2; }));
    EXPECT_EQ(recorder.notices[1], std::make_pair(id, Notify::Aborted));
    EXPECT_EQ(modeOf(client, id), Mode::Stopped);
}

TEST_F(Transport, VbrLengthIsEstimatedAtOnceAndFollowedWhilePlaying)
{
    client.close(id);
    ASSERT_EQ(client.open(fixturePath("tone-vbr.mp3"), id), 0u);
    const std::int32_t atOpen = statusOf(client, id, StatusItem::Length);
    EXPECT_GT(atOpen, 0);
    ASSERT_EQ(client.play(id, true), 0u);
    std::vector<std::int32_t> seen{atOpen};
    ASSERT_TRUE(waitUntil([&] {
        const std::int32_t l = statusOf(client, id, StatusItem::Length);
        if (l != seen.back())
            seen.push_back(l);
        return recorder.has(id, Notify::Successful);
    }, std::chrono::seconds(10)));
    // The encoder's 2 s of noise: the parser's figure replaces the estimate.
    EXPECT_GE(seen.size(), 2u);
    EXPECT_NEAR(seen.back(), 2000, 150);
    EXPECT_EQ(position(), statusOf(client, id, StatusItem::Length));
}

// The length that comes with a position read is the one a length read gives:
// it follows the VBR estimate while playing and equals the position at the end.
TEST_F(Transport, PositionReadBringsTheLengthAsALengthReadGivesIt)
{
    client.close(id);
    ASSERT_EQ(client.open(fixturePath("tone-vbr.mp3"), id), 0u);
    // Paused after the open, the parser goes on reading ahead, and its
    // estimate may move between two reads: the length that comes with the
    // position lies between the length reads before and after it.
    std::int32_t pos = -1, length = -1;
    const std::int32_t before = statusOf(client, id, StatusItem::Length);
    ASSERT_EQ(client.positionAndLength(id, pos, length), 0u);
    const std::int32_t after = statusOf(client, id, StatusItem::Length);
    EXPECT_EQ(pos, 0);
    EXPECT_GE(length, std::min(before, after));
    EXPECT_LE(length, std::max(before, after));
    ASSERT_EQ(client.play(id, true), 0u);
    std::vector<std::int32_t> seen{length};
    ASSERT_TRUE(waitUntil([&] {
        EXPECT_EQ(client.positionAndLength(id, pos, length), 0u);
        EXPECT_LE(pos, length);
        if (length != seen.back())
            seen.push_back(length);
        return recorder.has(id, Notify::Successful);
    }, std::chrono::seconds(10)));
    EXPECT_GE(seen.size(), 2u);
    ASSERT_EQ(client.positionAndLength(id, pos, length), 0u);
    EXPECT_EQ(length, statusOf(client, id, StatusItem::Length));
    EXPECT_EQ(pos, length);
}

// A WAV whose last sample frame is cut short: the parser pushes it all at
// once and then repeats the last timestamp without ever ending the stream.
// Standing at the length for a second while playing counts as the end, with
// its notice.
TEST_F(Transport, AFileThatNeverEndsItsStreamEndsAtItsLength)
{
    client.close(id);
    id = 0;
    testing_support::TempDir dir;
    QByteArray bytes = fixtureBytes("tone.wav");
    bytes.chop(1);
    ASSERT_EQ(client.open(QFile::encodeName(dir.file(QStringLiteral("cut.wav"), bytes)), id), 0u);
    const std::int32_t length = statusOf(client, id, StatusItem::Length);
    ASSERT_GT(length, 1000);
    ASSERT_EQ(client.play(id, true), 0u);
    ASSERT_TRUE(waitUntil([&] { return !recorder.notices.empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(recorder.notices[0], std::make_pair(id, Notify::Successful));
    EXPECT_EQ(position(), length);
    EXPECT_EQ(modeOf(client, id), Mode::Stopped);
}

// An error in the pipeline while it plays: the sink here fails on its eighth
// buffer, a few hundred milliseconds into the tone, after the open has
// prerolled it. The play's notice is a failure, the device stands stopped,
// and every later command that would need the pipeline reports that playback
// failed, until the device is closed. The host goes on serving: the next
// device opens and plays until its own sink fails.
// An MP3 plays to its end through libmpg123's decoder, which has the same rank
// as libav's: a host that took libav's would carry libavcodec and the many
// libraries it links for every song.
TEST(Mp3Decoder, AnMp3PlaysThroughLibmpg123WithoutLibav)
{
    mci::MciClient client(headlessOptions());
    Recorder recorder(client);
    mci::DeviceId id = 0;
    ASSERT_EQ(client.open(fixturePath("tone.mp3"), id), 0u);
    ASSERT_EQ(client.play(id, true), 0u);
    ASSERT_TRUE(waitUntil([&] { return recorder.has(id, Notify::Successful); }, std::chrono::seconds(10)));
    QFile maps(QStringLiteral("/proc/%1/maps").arg(client.hostPid()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_TRUE(mapped.contains("libmpg123")) << "no libmpg123 in the host";
    EXPECT_FALSE(mapped.contains("libavcodec")) << "libavcodec in the host";
    client.close(id);
}

TEST(PlaybackFailure, AnErrorWhilePlayingEndsInAFailureNoticeAndLaterCommandsFail)
{
    namespace err = mci::err;
    mci::HostOptions options = headlessOptions();
    options.audioSink = QStringLiteral("identity error-after=8 ! fakesink sync=true");
    mci::MciClient client(options);
    Recorder recorder(client);
    mci::DeviceId id = 0;
    ASSERT_EQ(client.open(fixturePath("tone.wav"), id), 0u);
    const std::int32_t length = statusOf(client, id, StatusItem::Length);
    ASSERT_EQ(client.play(id, true), 0u);
    ASSERT_TRUE(waitUntil([&] { return !recorder.notices.empty(); }));
    EXPECT_EQ(recorder.notices[0], std::make_pair(id, Notify::Failure));

    EXPECT_EQ(modeOf(client, id), Mode::Stopped);
    EXPECT_LT(statusOf(client, id, StatusItem::Position), length);
    EXPECT_EQ(client.play(id, true), err::kPlaybackFailed);
    EXPECT_EQ(client.resume(id, false), err::kPlaybackFailed);
    EXPECT_EQ(client.pause(id), err::kPlaybackFailed);
    EXPECT_EQ(client.stop(id), err::kPlaybackFailed);
    EXPECT_EQ(client.seekToStart(id), err::kPlaybackFailed);
    EXPECT_EQ(client.play(id, false), err::kPlaybackFailed);
    EXPECT_EQ(modeOf(client, id), Mode::Stopped);
    // Nothing else was reported: no end, and the failed plays left no notice
    // behind. Notices are delivered in order, so one would come before that
    // of another device played while this one is still open.
    mci::DeviceId other = 0;
    ASSERT_EQ(client.open(fixturePath("tone.wav"), other), 0u);
    ASSERT_EQ(client.play(other, true), 0u);
    ASSERT_TRUE(waitUntil([&] { return recorder.has(other, Notify::Failure); }));
    EXPECT_EQ(recorder.notices.size(), 2u);
    EXPECT_EQ(recorder.notices.back(), std::make_pair(other, Notify::Failure));
    EXPECT_EQ(client.close(other), 0u);
    EXPECT_EQ(client.close(id), 0u);

    ASSERT_EQ(client.open(fixturePath("tone.wav"), id), 0u);
    ASSERT_EQ(client.play(id, true), 0u);
    ASSERT_TRUE(waitUntil([&] { return recorder.notices.size() == 3; }));
    EXPECT_EQ(recorder.notices[2], std::make_pair(id, Notify::Failure));
    EXPECT_EQ(client.close(id), 0u);
}

TEST_F(Transport, CommandsOnAClosedOrUnknownDeviceFail)
{
    const mci::DeviceId closed = id;
    ASSERT_EQ(client.close(closed), 0u);
    id = 0;
    std::int32_t v = 0;
    EXPECT_EQ(client.play(closed, true), mci::err::kInvalidDeviceId);
    EXPECT_EQ(client.status(closed, StatusItem::Position, v), mci::err::kInvalidDeviceId);
    std::int32_t length = 7;
    EXPECT_EQ(client.positionAndLength(closed, v, length), mci::err::kInvalidDeviceId);
    EXPECT_EQ(length, 7);
    EXPECT_EQ(client.close(closed), mci::err::kInvalidDeviceId);
    EXPECT_EQ(client.stop(0), mci::err::kInvalidDeviceId);
}

} // namespace
