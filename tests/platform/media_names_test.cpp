// File names are bytes: names with URI characters, non-ASCII and non-UTF-8
// bytes open exactly the file named, never a neighbour a mangled URI names.
#include "platform/media/MciClient.h"
#include "support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

using namespace media_test;
using testing_support::TempDir;

namespace {

void copyBytes(const QByteArray& from, const QByteArray& to)
{
    QFile in(QFile::decodeName(from));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray data = in.readAll();
    const int fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << to.constData();
    ASSERT_EQ(::write(fd, data.constData(), size_t(data.size())), ssize_t(data.size()));
    ::close(fd);
}

struct Name {
    QByteArray name;    // the audio file's name
    QByteArray decoy;   // a video file where a wrongly escaped URI would point
};

TEST(MediaNames, EveryNameOpensItsOwnFile)
{
    const Name names[] = {
        {"with space.wav", "with"},
        {"hash#1.wav", "hash"},
        {"100%.wav", "100"},
        {"%41.wav", "A.wav"},
        {"what?x=1.wav", "what"},
        {"semi;colon&amp.wav", "semi"},
        {"\xd0\xbf\xd1\x96\xd1\x81\xd0\xbd\xd1\x8f.wav", "x.wav"},   // UTF-8 Cyrillic
        {"\xef\xf3\xf1\xea.wav", "y.wav"},                             // Windows-1251, not UTF-8
        {"\xff\xfe bytes.wav", "z.wav"},
        {"[brackets] and 'quotes'.wav", "w.wav"},
    };
    TempDir dir;
    const QByteArray base = QFile::encodeName(dir.path()) + '/';
    for (const Name& n : names) {
        copyBytes(fixturePath("tone.wav"), base + n.name);
        copyBytes(fixturePath("clip.avi"), base + n.decoy);
    }
    mci::MciClient client(headlessOptions());
    for (const Name& n : names) {
        mci::DeviceId id = 0;
        ASSERT_EQ(client.open(base + n.name, id), 0u) << n.name.toHex().constData();
        mci::Capabilities caps;
        ASSERT_EQ(client.capabilities(id, caps), 0u);
        EXPECT_FALSE(caps.hasVideo) << n.name.toHex().constData();
        EXPECT_EQ(caps.deviceType, mci::DeviceType::WaveAudio) << n.name.toHex().constData();
        EXPECT_NEAR(statusOf(client, id, mci::StatusItem::Length), 1500, 20);
        EXPECT_EQ(client.close(id), 0u);
    }
}

TEST(MediaNames, ARelativeNameIsTakenFromTheWorkingDirectory)
{
    TempDir dir;
    copyBytes(fixturePath("tone.mp3"), QFile::encodeName(dir.path()) + "/rel ative#.mp3");
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    mci::MciClient client(headlessOptions());
    mci::DeviceId id = 0;
    ASSERT_EQ(client.open(fixturePath("tone.wav"), id), 0u);
    EXPECT_EQ(client.close(id), 0u);
    // The host runs already; the player's directory changes after it started.
    ASSERT_EQ(::chdir(QFile::encodeName(dir.path()).constData()), 0);
    EXPECT_EQ(client.open("rel ative#.mp3", id), 0u);
    EXPECT_EQ(client.close(id), 0u);
    ASSERT_EQ(::chdir(previous), 0);
}

} // namespace
