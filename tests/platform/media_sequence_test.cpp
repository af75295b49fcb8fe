// One host, file after file, as the file list opens them: each file reports
// the same capabilities, status and errors as on a host that has opened
// nothing before it, whatever was opened, played to its end or refused
// earlier. And the status reads that follow an open straight away agree with
// the host and follow the commands after it.
#include "platform/media/MciClient.h"
#include "support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace media_test;
using mci::Mode;
using mci::Notify;
using mci::StatusItem;
using testing_support::waitUntil;

namespace {

struct Report {
    mci::ErrorCode error = 0;
    QString errorText;
    bool hasVideo = false;
    mci::DeviceType type = mci::DeviceType::Other;
    std::int32_t mode = 0, position = 0, length = 0;

    bool operator==(const Report&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Report& r)
{
    return out << "{error " << r.error << " '" << r.errorText.toStdString() << "', video " << r.hasVideo << ", type "
               << int(r.type) << ", mode " << r.mode << ", position " << r.position << ", length " << r.length << "}";
}

// Opens the file, reads what the player reads after an open, plays it to its
// end when asked, and closes it.
Report openAndRead(mci::MciClient& client, Recorder& recorder, const char* file, bool playToEnd)
{
    Report r;
    mci::DeviceId id = 0;
    r.error = client.open(fixturePath(file), id);
    if (r.error) {
        r.errorText = mci::MciClient::ErrorText(r.error);
        return r;
    }
    mci::Capabilities caps;
    EXPECT_EQ(client.capabilities(id, caps), 0u) << file;
    r.hasVideo = caps.hasVideo;
    r.type = caps.deviceType;
    r.mode = statusOf(client, id, StatusItem::Mode);
    r.position = statusOf(client, id, StatusItem::Position);
    r.length = statusOf(client, id, StatusItem::Length);
    if (playToEnd) {
        EXPECT_EQ(client.play(id, true), 0u) << file;
        EXPECT_TRUE(waitUntil([&] { return recorder.has(id, Notify::Successful); }, std::chrono::seconds(20))) << file;
    }
    EXPECT_EQ(client.close(id), 0u) << file;
    return r;
}

TEST(MediaSequence, EachFileReportsWhatItReportsOnAHostOfItsOwn)
{
    struct Step {
        const char* file;
        bool playToEnd;
    };
    // Kinds change at every step: a video after audio and audio after video,
    // MIDI between, files after a refused one and after one played out.
    const Step steps[] = {
        {"tone.wav", false}, {"tone.mp3", false}, {"clip.avi", true}, {"tone.wav", false},
        {"tune.mid", false}, {"notmedia.mp3", false}, {"tone.mp3", false}, {"tone.wma", true},
        {"clip.mpg", false}, {"playlist.m3u", false}, {"tune.mid", true}, {"tone.wav", false},
    };
    std::map<std::string, Report> alone;
    for (const Step& step : steps) {
        if (alone.count(step.file))
            continue;
        mci::MciClient fresh(headlessOptions());
        Recorder recorder(fresh);
        alone[step.file] = openAndRead(fresh, recorder, step.file, false);
    }
    EXPECT_NE(alone["notmedia.mp3"].error, 0u);
    EXPECT_NE(alone["playlist.m3u"].error, 0u);
    EXPECT_TRUE(alone["clip.avi"].hasVideo);

    mci::MciClient client(headlessOptions());
    Recorder recorder(client);
    for (const Step& step : steps)
        EXPECT_EQ(openAndRead(client, recorder, step.file, step.playToEnd), alone[step.file]) << step.file;
}

TEST(MediaSequence, StatusReadRightAfterAnOpenAgreesWithTheHost)
{
    mci::MciClient client(headlessOptions());
    for (const char* file : {"tone.wav", "tone.mp3", "tune.mid", "clip.avi", "tone.wma"}) {
        mci::DeviceId id = 0;
        ASSERT_EQ(client.open(fixturePath(file), id), 0u) << file;
        // The first read of each item comes with the open's reply, the
        // second one from the host.
        for (StatusItem item : {StatusItem::Mode, StatusItem::Position, StatusItem::Length}) {
            const std::int32_t first = statusOf(client, id, item);
            EXPECT_EQ(statusOf(client, id, item), first) << file << " item " << int(item);
        }
        EXPECT_EQ(modeOf(client, id), Mode::Stopped) << file;
        EXPECT_GT(statusOf(client, id, StatusItem::Length), 1000) << file;
        EXPECT_EQ(client.close(id), 0u);
    }
}

TEST(MediaSequence, ACommandAfterTheOpenIsSeenByTheNextStatusRead)
{
    mci::MciClient client(headlessOptions());
    Recorder recorder(client);
    mci::DeviceId id = 0;

    // Not playing before the play, playing after it, with or without a read
    // in between.
    ASSERT_EQ(client.open(fixturePath("tone.wav"), id), 0u);
    EXPECT_EQ(modeOf(client, id), Mode::Stopped);
    ASSERT_EQ(client.play(id, true), 0u);
    EXPECT_EQ(modeOf(client, id), Mode::Playing);
    EXPECT_EQ(client.close(id), 0u);

    ASSERT_EQ(client.open(fixturePath("tone.wav"), id), 0u);
    ASSERT_EQ(client.play(id, false), 0u);
    EXPECT_EQ(modeOf(client, id), Mode::Playing);
    ASSERT_EQ(client.pause(id), 0u);
    EXPECT_EQ(modeOf(client, id), Mode::Paused);
    EXPECT_EQ(client.close(id), 0u);

    // A device closed right after its open reads nothing of it.
    ASSERT_EQ(client.open(fixturePath("tone.wav"), id), 0u);
    const mci::DeviceId closed = id;
    EXPECT_EQ(client.close(closed), 0u);
    std::int32_t value = 0;
    EXPECT_EQ(client.status(closed, StatusItem::Mode, value), mci::err::kInvalidDeviceId);
    mci::Capabilities caps;
    EXPECT_EQ(client.capabilities(closed, caps), mci::err::kInvalidDeviceId);
}

} // namespace
