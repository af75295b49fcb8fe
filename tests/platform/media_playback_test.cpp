// The media command layer against the real host and real files: each kind of
// file opens, plays to its end and reports completion; transport commands and
// the mode and position they leave behind.
#include "platform/media/MciClient.h"
#include "platform/MediaTestSupport.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(client.close(id), 0u);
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
