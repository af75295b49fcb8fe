// Video plays in the host's own window (the video sink's), on a real X server;
// closing the device closes the window. Also: with the desktop's default sound
// output (none here, or a real one) playback still runs in real time.
#include "platform/media/MciClient.h"
#include "support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

using namespace media_test;
using mci::Notify;
using testing_support::waitUntil;

namespace {

class XServer {
public:
    XServer()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return;
        m_process.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                 QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                                                 QStringLiteral("tcp")});
        if (!m_process.waitForStarted(5000))
            return;
        waitUntil([&] { return m_process.canReadLine() || m_process.state() != QProcess::Running; }, std::chrono::seconds(20));
        const QByteArray number = m_process.readLine().trimmed();
        if (!number.isEmpty())
            m_display = ":" + number;
    }
    ~XServer()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    const QByteArray& display() const { return m_display; }
    // The names of the top-level windows, from xwininfo.
    QStringList windows() const
    {
        QProcess info;
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-display"), QString::fromLatin1(m_display),
                                                QStringLiteral("-root"), QStringLiteral("-children")});
        info.waitForFinished(10000);
        QStringList found;
        for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (line.trimmed().startsWith(QLatin1String("0x")))
                found << line.trimmed();
        return found;
    }

private:
    QProcess m_process;
    QByteArray m_display;
};

class Display {
public:
    explicit Display(const QByteArray& value) : m_old(qgetenv("DISPLAY")) { qputenv("DISPLAY", value); }
    ~Display() { qputenv("DISPLAY", m_old); }

private:
    QByteArray m_old;
};

TEST(MediaVideo, VideoShowsInTheSinkWindowWhichClosesWithTheDevice)
{
    XServer x;
    if (x.display().isEmpty())
        GTEST_SKIP() << "no Xvfb";
    Display display(x.display());
    mci::HostOptions options = headlessOptions();
    options.videoSink.clear();   // the default sink: a window on the X server
    mci::MciClient client(options);
    Recorder recorder(client);
    const int before = int(x.windows().size());

    for (const char* file : {"clip.avi", "clip.mpg"}) {
        mci::DeviceId id = 0;
        ASSERT_EQ(client.open(fixturePath(file), id), 0u) << file;
        mci::Capabilities caps;
        ASSERT_EQ(client.capabilities(id, caps), 0u);
        EXPECT_TRUE(caps.hasVideo);
        ASSERT_TRUE(waitUntil([&] { return int(x.windows().size()) > before; })) << file;
        ASSERT_EQ(client.play(id, true), 0u);
        ASSERT_TRUE(waitUntil([&] { return recorder.has(id, Notify::Successful); }));
        EXPECT_EQ(client.close(id), 0u);
        EXPECT_TRUE(waitUntil([&] { return int(x.windows().size()) == before; })) << x.windows().join(QLatin1Char('\n')).toStdString();
    }
}

TEST(MediaAudio, TheDefaultSoundOutputPlaysInRealTime)
{
    mci::HostOptions options = headlessOptions();
    options.audioSink.clear();
    mci::MciClient client(options);
    Recorder recorder(client);
    // The second open plays on the pipeline the first one left behind.
    for (int round = 0; round < 2; ++round) {
        mci::DeviceId id = 0;
        ASSERT_EQ(client.open(fixturePath("tone.wav"), id), 0u) << round;
        QElapsedTimer clock;
        clock.start();
        ASSERT_EQ(client.play(id, true), 0u);
        ASSERT_TRUE(waitUntil([&] { return recorder.has(id, Notify::Successful); })) << round;
        // 1.5 s of sound cannot end sooner, whatever sink was found.
        EXPECT_GE(clock.elapsed(), 1300) << round;
        EXPECT_EQ(client.close(id), 0u);
    }
}

} // namespace
