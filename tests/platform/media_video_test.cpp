// Video plays in a window of the host's own on a real X server: named after
// the file, at the picture's size, never taking the keyboard focus, hidden
// (playback going on) when the user closes it, and gone from the screen when
// the device closes. Also: with the desktop's default sound output (none here,
// or a real one) playback still runs in real time.
#include "platform/media/MciClient.h"
#include "support/MediaTestSupport.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSize>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

using namespace media_test;
using mci::Notify;
using testing_support::ScopedEnv;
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

private:
    QProcess m_process;
    QByteArray m_display;
};

// What a window manager would read of the top-level windows, over a
// connection of the test's own. There is no window manager: top-level
// windows are the root window's children.
class Windows {
public:
    explicit Windows(const QByteArray& display)
    {
        int number = 0;
        m_c = xcb_connect(display.constData(), &number);
        if (xcb_connection_has_error(m_c))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_c));
        for (int i = 0; i < number && it.rem; ++i)
            xcb_screen_next(&it);
        m_root = it.rem ? it.data->root : 0;
    }
    ~Windows() { xcb_disconnect(m_c); }
    bool ok() const { return m_root != 0; }

    std::vector<xcb_window_t> shown() const
    {
        std::vector<xcb_window_t> found;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_root), nullptr);
        if (!tree)
            return found;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, children[i]), nullptr);
            if (a && a->map_state == XCB_MAP_STATE_VIEWABLE)
                found.push_back(children[i]);
            std::free(a);
        }
        std::free(tree);
        return found;
    }
    // The one shown window that is not in `before`; 0 unless exactly one.
    xcb_window_t newOne(const std::vector<xcb_window_t>& before) const
    {
        xcb_window_t found = 0;
        for (xcb_window_t w : shown()) {
            if (std::find(before.begin(), before.end(), w) != before.end())
                continue;
            if (found)
                return 0;
            found = w;
        }
        return found;
    }
    QByteArray property(xcb_window_t w, const char* name) const
    {
        xcb_get_property_reply_t* r =
            xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, w, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        QByteArray value;
        if (r)
            value = QByteArray(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
        std::free(r);
        return value;
    }
    std::vector<std::uint32_t> numbers(xcb_window_t w, const char* name) const
    {
        const QByteArray raw = property(w, name);
        std::vector<std::uint32_t> values(std::size_t(raw.size()) / 4);
        std::memcpy(values.data(), raw.constData(), values.size() * 4);
        return values;
    }
    QSize size(xcb_window_t w) const
    {
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, w), nullptr);
        const QSize s = g ? QSize(g->width, g->height) : QSize();
        std::free(g);
        return s;
    }
    // How many of the window's pixels are not black, inferior windows
    // included: the picture drawn into it.
    int litPixels(xcb_window_t w) const
    {
        const QSize s = size(w);
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            m_c, xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, std::uint16_t(s.width()), std::uint16_t(s.height()), ~0u),
            nullptr);
        int lit = 0;
        if (image) {
            const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
            for (int i = 0; i < xcb_get_image_data_length(image) / 4; ++i)
                lit += (data[i] & 0xFFFFFF) != 0;
        }
        std::free(image);
        return lit;
    }
    // What the window manager sends when the user closes the window.
    void askToClose(xcb_window_t w) const
    {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = w;
        m.type = atom("WM_PROTOCOLS");
        m.data.data32[0] = atom("WM_DELETE_WINDOW");
        m.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
        xcb_flush(m_c);
    }
    xcb_atom_t atom(const char* name) const
    {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        std::free(r);
        return a;
    }

private:
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
};

// A clip whose pixels are twice as wide as high, made with GStreamer's tools.
QByteArray wideClip(const testing_support::TempDir& dir)
{
    const QString path = dir.path() + QStringLiteral("/wide pixels.avi");
    const int code = QProcess::execute(QStringLiteral("gst-launch-1.0"),
        {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("num-buffers=10"), QStringLiteral("pattern=ball"),
         QStringLiteral("!"), QStringLiteral("video/x-raw,width=64,height=48,pixel-aspect-ratio=2/1,framerate=10/1"),
         QStringLiteral("!"), QStringLiteral("jpegenc"), QStringLiteral("!"), QStringLiteral("avimux"), QStringLiteral("!"),
         QStringLiteral("filesink"), QStringLiteral("location=") + path});
    return code == 0 ? QFile::encodeName(path) : QByteArray();
}

// A fresh X server named in DISPLAY, and a connection of the test's own to it.
class OnXServer : public testing::Test {
protected:
    void SetUp() override
    {
        if (x.display().isEmpty())
            GTEST_SKIP() << "no Xvfb";
        display.emplace("DISPLAY", x.display());
        windows.emplace(x.display());
        ASSERT_TRUE(windows->ok());
    }

    XServer x;
    std::optional<ScopedEnv> display;
    std::optional<Windows> windows;
};

// The sink the host chooses (an X one: Xvfb has no Xv, so the plain X sink)
// and the GL one: both draw into the window they are given.
class MediaVideo : public OnXServer, public testing::WithParamInterface<const char*> {};

TEST_P(MediaVideo, PlaysInAWindowOfTheHostsOwnThatNeverTakesTheFocus)
{
    testing_support::TempDir dir;
    const QByteArray wide = wideClip(dir);
    ASSERT_FALSE(wide.isEmpty()) << "gst-launch-1.0 could not make the clip";

    mci::HostOptions options = headlessOptions();
    options.videoSink = QString::fromLatin1(GetParam());
    mci::MciClient client(options);
    Recorder recorder(client);
    const std::vector<xcb_window_t> before = windows->shown();

    struct Case {
        QByteArray path;
        const char* title;
        QSize size;   // at square pixels
    };
    // A name that is no UTF-8 is shown with the replacement character: the
    // window manager takes the name as UTF-8.
    const QByteArray notUtf8 = QFile::encodeName(dir.path()) + "/\xff\xfe" "clip.avi";
    {
        const QByteArray clip = fixtureBytes("clip.avi");
        std::FILE* f = std::fopen(notUtf8.constData(), "wb");   // the bytes as they are
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(clip.constData(), 1, std::size_t(clip.size()), f), std::size_t(clip.size()));
        std::fclose(f);
    }
    const Case cases[] = {
        {fixturePath("clip.avi"), "clip.avi", QSize(96, 72)},
        {fixturePath("clip.mpg"), "clip.mpg", QSize(96, 64)},
        {wide, "wide pixels.avi", QSize(128, 48)},
        {notUtf8, "\xef\xbf\xbd\xef\xbf\xbd" "clip.avi", QSize(96, 72)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        mci::DeviceId id = 0;
        ASSERT_EQ(client.open(c.path, id), 0u);
        mci::Capabilities caps;
        ASSERT_EQ(client.capabilities(id, caps), 0u);
        EXPECT_TRUE(caps.hasVideo);

        // Exactly one window more: the sink drew into the host's, it made none.
        xcb_window_t video = 0;
        ASSERT_TRUE(waitUntil([&] { return (video = windows->newOne(before)) != 0; }));
        EXPECT_EQ(windows->property(video, "_NET_WM_NAME"), QByteArray(c.title));
        EXPECT_EQ(windows->size(video), c.size);
        const std::vector<std::uint32_t> hints = windows->numbers(video, "WM_HINTS");
        ASSERT_GE(hints.size(), 2u);
        EXPECT_TRUE(hints[0] & 1) << "no input hint";
        EXPECT_EQ(hints[1], 0u) << "the window accepts the focus";
        EXPECT_EQ(windows->numbers(video, "_NET_WM_USER_TIME"), std::vector<std::uint32_t>{0});
        const std::vector<std::uint32_t> protocols = windows->numbers(video, "WM_PROTOCOLS");
        EXPECT_NE(std::find(protocols.begin(), protocols.end(), windows->atom("WM_DELETE_WINDOW")), protocols.end());
        EXPECT_EQ(windows->property(video, "WM_CLASS"), QByteArray("sonvel\0sonvel\0", 14));

        ASSERT_EQ(client.play(id, true), 0u);
        EXPECT_TRUE(waitUntil([&] { return windows->litPixels(video) > 0; })) << "nothing drawn in the window";
        // Closed by the user: the window goes, the playback does not.
        windows->askToClose(video);
        EXPECT_TRUE(waitUntil([&] { return windows->shown() == before; }));
        ASSERT_TRUE(waitUntil([&] { return !recorder.notices.empty(); }));
        EXPECT_TRUE(recorder.has(id, Notify::Successful));
        EXPECT_FALSE(recorder.has(id, Notify::Failure));
        recorder.notices.clear();
        // Played again: the same window comes back, at its size, and is drawn in.
        ASSERT_EQ(client.seekToStart(id), 0u);
        EXPECT_EQ(windows->shown(), before) << "the seek brought the window back";
        ASSERT_EQ(client.play(id, true), 0u);
        EXPECT_TRUE(waitUntil([&] { return windows->newOne(before) == video; }));
        EXPECT_EQ(windows->size(video), c.size);
        EXPECT_TRUE(waitUntil([&] { return windows->litPixels(video) > 0; }));
        ASSERT_TRUE(waitUntil([&] { return recorder.has(id, Notify::Successful); }));
        recorder.notices.clear();
        EXPECT_EQ(client.close(id), 0u);
    }

    // Closing the device takes the window off the screen, also when the
    // user left it there; the next video shows it again.
    for (int round = 0; round < 2; ++round) {
        mci::DeviceId id = 0;
        ASSERT_EQ(client.open(fixturePath("clip.avi"), id), 0u);
        ASSERT_TRUE(waitUntil([&] { return windows->newOne(before) != 0; })) << round;
        EXPECT_EQ(client.close(id), 0u);
        EXPECT_TRUE(waitUntil([&] { return windows->shown() == before; })) << round;
        // A file without a picture shows none.
        ASSERT_EQ(client.open(fixturePath("tone.wav"), id), 0u);
        EXPECT_EQ(windows->shown(), before) << round;
        EXPECT_EQ(client.close(id), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Sinks, MediaVideo, testing::Values("", "glimagesink"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(*info.param ? info.param : "default");
                         });

// A WAYLAND_DISPLAY that names no compositor leaves the host on the X
// server, where the GL sink draws in the host's window like the X ones (its
// window system follows the session, not what the environment names).
class MediaVideoNoCompositor : public OnXServer {};

TEST_F(MediaVideoNoCompositor, TheGlSinkDrawsInTheHostsXWindow)
{
    // The case is the GL sink by name: without it there is nothing to check.
    if (QProcess::execute(QStringLiteral("gst-inspect-1.0"), {QStringLiteral("--exists"), QStringLiteral("glimagesink")}) != 0)
        GTEST_SKIP() << "GStreamer has no glimagesink here (gstreamer1.0-gl)";
    ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-none");   // none there: the sink draws through X after all
    mci::HostOptions options = headlessOptions();
    options.videoSink = QStringLiteral("glimagesink");
    mci::MciClient client(options);
    Recorder recorder(client);
    const std::vector<xcb_window_t> before = windows->shown();

    mci::DeviceId id = 0;
    ASSERT_EQ(client.open(fixturePath("clip.avi"), id), 0u);
    xcb_window_t video = 0;
    ASSERT_TRUE(waitUntil([&] { return (video = windows->newOne(before)) != 0; }));
    EXPECT_EQ(windows->property(video, "_NET_WM_NAME"), QByteArray("clip.avi")) << "the sink made a window of its own";
    ASSERT_EQ(client.play(id, true), 0u);
    EXPECT_TRUE(waitUntil([&] { return windows->litPixels(video) > 0; })) << "nothing drawn in the window";
    EXPECT_TRUE(waitUntil([&] { return recorder.has(id, Notify::Successful); }));
    EXPECT_EQ(client.close(id), 0u);
}

// A headless weston of the test's own, named in WAYLAND_DISPLAY, with no X
// display in the environment; what it shows is read from its scene graph
// (weston-debug).
class Weston {
public:
    Weston()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("weston-debug")).isEmpty())
            return;
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_process.setProcessEnvironment(m_env);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("weston"), {QStringLiteral("--backend=headless-backend.so"),
                                                   QStringLiteral("--socket=wayland-test"), QStringLiteral("--idle-time=0"),
                                                   QStringLiteral("--debug"), QStringLiteral("--no-config")});
        if (!m_process.waitForStarted(5000))
            return;
        const QString socket = m_runtime.path() + QStringLiteral("/wayland-test");
        // Ready once its shell has put up the background.
        if (waitUntil([&] { return QFile::exists(socket) && sceneGraph().contains("background for output"); },
                      std::chrono::seconds(30)))
            m_ready = true;
    }
    ~Weston()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    bool ready() const { return m_ready; }
    QByteArray runtimeDir() const { return QFile::encodeName(m_runtime.path()); }
    void stop()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // The scene graph as weston-debug prints it.
    QByteArray sceneGraph() const
    {
        QProcess debug;
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-test"));
        debug.setProcessEnvironment(env);
        debug.start(QStringLiteral("weston-debug"), {QStringLiteral("scene-graph")});
        if (!debug.waitForFinished(10000)) {
            debug.kill();
            debug.waitForFinished();
        }
        return debug.readAllStandardOutput();
    }

    struct Toplevel {
        QByteArray title;
        QByteArray appId;
        qint64 pid = 0;
        QSize size;
    };
    // The toplevel windows shown. Weston lists a toplevel only once it is
    // mapped, which takes a buffer committed on it. The buffer itself is no
    // sign: weston copies a shared-memory buffer and lets it go at its next
    // repaint, so the scene graph names it for a frame at most.
    std::vector<Toplevel> toplevels() const
    {
        std::vector<Toplevel> found;
        const QList<QByteArray> lines = sceneGraph().split('\n');
        for (int i = 0; i < lines.size(); ++i) {
            const QByteArray& line = lines[i];
            const int role = line.indexOf("(role xdg_toplevel, PID ");
            if (role < 0)
                continue;
            Toplevel t;
            t.pid = line.mid(role + 24, line.indexOf(',', role + 24) - role - 24).toLongLong();
            const int open = line.indexOf("top-level window '");
            const int close = line.lastIndexOf("' of ");
            if (open >= 0 && close > open) {
                t.title = line.mid(open + 18, close - open - 18);
                t.appId = line.mid(close + 5, line.lastIndexOf(',') - close - 5);
            }
            for (int j = i + 1; j < lines.size() && lines[j].startsWith('\t') && !lines[j].contains("View "); ++j) {
                int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                if (std::sscanf(lines[j].constData(), "\t\tposition: (%d, %d) -> (%d, %d)", &x0, &y0, &x1, &y1) == 4)
                    t.size = QSize(x1 - x0, y1 - y0);
            }
            found.push_back(t);
        }
        return found;
    }
    std::optional<Toplevel> toplevel(const QByteArray& title) const
    {
        for (const Toplevel& t : toplevels())
            if (t.title == title)
                return t;
        return std::nullopt;
    }

private:
    testing_support::TempDir m_runtime;
    QProcessEnvironment m_env = QProcessEnvironment::systemEnvironment();
    QProcess m_process;
    bool m_ready = false;
};

// DISPLAY taken out of the environment while the object lives.
class NoXDisplay {
public:
    NoXDisplay() : m_old(qgetenv("DISPLAY")), m_set(qEnvironmentVariableIsSet("DISPLAY")) { qunsetenv("DISPLAY"); }
    ~NoXDisplay() { m_set ? qputenv("DISPLAY", m_old) : qunsetenv("DISPLAY"); }

private:
    QByteArray m_old;
    bool m_set;
};

class OnWeston : public testing::Test {
protected:
    void SetUp() override
    {
        if (!weston.ready())
            GTEST_SKIP() << "no weston";
        env.emplace(std::initializer_list<std::pair<const char*, QByteArray>>{
            {"XDG_RUNTIME_DIR", weston.runtimeDir()}, {"WAYLAND_DISPLAY", "wayland-test"}});
    }

    NoXDisplay noX;
    Weston weston;
    std::optional<ScopedEnv> env;
};

// The sink the host chooses on a Wayland session (none named), and the GL
// one: both draw in a toplevel of the host's own.
class MediaVideoOnWayland : public OnWeston, public testing::WithParamInterface<const char*> {};

TEST_P(MediaVideoOnWayland, PlaysInAToplevelOfTheHostsOwn)
{
    testing_support::TempDir dir;
    const QByteArray wide = wideClip(dir);
    ASSERT_FALSE(wide.isEmpty()) << "gst-launch-1.0 could not make the clip";

    mci::HostOptions options = headlessOptions();
    options.videoSink = QString::fromLatin1(GetParam());
    mci::MciClient client(options);
    Recorder recorder(client);
    const std::size_t shellWindows = weston.toplevels().size();

    struct Case {
        QByteArray path;
        const char* title;
        QSize size;   // at square pixels
    };
    const Case cases[] = {
        {fixturePath("clip.avi"), "clip.avi", QSize(96, 72)},
        {fixturePath("clip.mpg"), "clip.mpg", QSize(96, 64)},
        {wide, "wide pixels.avi", QSize(128, 48)},
    };
    qint64 host = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        mci::DeviceId id = 0;
        ASSERT_EQ(client.open(c.path, id), 0u);
        if (host < 0)
            host = client.hostPid();
        std::optional<Weston::Toplevel> video;
        ASSERT_TRUE(waitUntil([&] { return (video = weston.toplevel(c.title)).has_value(); }))
            << weston.sceneGraph().constData();
        EXPECT_EQ(video->pid, host) << "not the host's window";
        EXPECT_EQ(video->appId, QByteArray("sonvel"));
        EXPECT_EQ(video->size, c.size);
        EXPECT_EQ(weston.toplevels().size(), shellWindows + 1) << "the sink made a window of its own";

        std::int32_t start = -1, later = -1;
        ASSERT_EQ(client.status(id, mci::StatusItem::Position, start), 0u);
        ASSERT_EQ(client.play(id, true), 0u);
        EXPECT_TRUE(waitUntil([&] { return client.status(id, mci::StatusItem::Position, later) == 0 && later > start; }));
        ASSERT_TRUE(waitUntil([&] { return recorder.has(id, Notify::Successful); }));
        EXPECT_FALSE(recorder.has(id, Notify::Failure));
        recorder.notices.clear();
        EXPECT_EQ(client.hostPid(), host) << "the host was replaced";
        // Closing the device takes the toplevel away; a file without a
        // picture brings none, the next video brings it back.
        EXPECT_EQ(client.close(id), 0u);
        EXPECT_TRUE(waitUntil([&] { return weston.toplevels().size() == shellWindows; }));
        ASSERT_EQ(client.open(fixturePath("tone.wav"), id), 0u);
        EXPECT_EQ(weston.toplevels().size(), shellWindows);
        EXPECT_EQ(client.close(id), 0u);
    }
    EXPECT_EQ(client.hostPid(), host);
}

INSTANTIATE_TEST_SUITE_P(Sinks, MediaVideoOnWayland, testing::Values("", "glimagesink"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(*info.param ? info.param : "chosen");
                         });

// A compositor that goes while a video plays takes the picture's window with
// it; the host goes on, reports what fails through the error codes, and the
// next file plays.
TEST_F(OnWeston, ACompositorThatGoesFailsNoMoreThanThePicture)
{
    mci::HostOptions options = headlessOptions();
    options.videoSink.clear();
    mci::MciClient client(options);
    Recorder recorder(client);
    mci::DeviceId id = 0;
    ASSERT_EQ(client.open(fixturePath("clip.avi"), id), 0u);
    const qint64 host = client.hostPid();
    ASSERT_TRUE(waitUntil([&] { return weston.toplevel("clip.avi").has_value(); }));
    ASSERT_EQ(client.play(id, true), 0u);
    weston.stop();
    ASSERT_TRUE(waitUntil([&] { return !recorder.notices.empty(); }));
    EXPECT_EQ(client.close(id), 0u);
    EXPECT_EQ(client.hostPid(), host) << "the host died with the compositor";

    // The next video fails with the player's own error, not the host's death.
    const mci::ErrorCode video = client.open(fixturePath("clip.avi"), id);
    if (video == 0) {
        EXPECT_EQ(client.close(id), 0u);
    }
    EXPECT_NE(video, mci::err::kHostDied);
    EXPECT_EQ(client.hostPid(), host);
    ASSERT_EQ(client.open(fixturePath("tone.wav"), id), 0u);
    recorder.notices.clear();
    ASSERT_EQ(client.play(id, true), 0u);
    EXPECT_TRUE(waitUntil([&] { return recorder.has(id, Notify::Successful); }));
    EXPECT_EQ(client.close(id), 0u);
    EXPECT_EQ(client.hostPid(), host);
}

// A compositor on which no sink of the host's starts (the Wayland and GL
// sinks left out of the plugins it sees): the open of a video fails with
// the player's own error, and sound still plays on the same host.
TEST_F(OnWeston, NoSinkThatStartsFailsTheVideoNotTheSound)
{
    const QDir system(QStringLiteral("/usr/lib/x86_64-linux-gnu/gstreamer-1.0"));
    if (!system.exists(QStringLiteral("libgstwaylandsink.so")))
        GTEST_SKIP() << "no Wayland sink installed to leave out";
    testing_support::TempDir plugins;
    for (const QString& name : system.entryList({QStringLiteral("*.so")}, QDir::Files)) {
        if (name != QLatin1String("libgstwaylandsink.so") && name != QLatin1String("libgstopengl.so")) {
            ASSERT_TRUE(QFile::link(system.filePath(name), plugins.path() + u'/' + name));
        }
    }
    ScopedEnv registry({{"GST_PLUGIN_SYSTEM_PATH_1_0", QFile::encodeName(plugins.path())},
                        {"GST_PLUGIN_PATH_1_0", ""},
                        {"GST_REGISTRY_1_0", QFile::encodeName(plugins.path() + QStringLiteral("/registry.bin"))}});
    mci::HostOptions options = headlessOptions();
    options.videoSink.clear();
    // The first start builds the registry of the plugins it sees.
    options.openTimeoutMs = 60000;
    options.commandTimeoutMs = 60000;
    mci::MciClient client(options);
    Recorder recorder(client);
    mci::DeviceId id = 0;
    ASSERT_EQ(client.open(fixturePath("tone.wav"), id), 0u);
    const qint64 host = client.hostPid();
    EXPECT_EQ(client.close(id), 0u);
    EXPECT_EQ(client.open(fixturePath("clip.avi"), id), mci::err::kPlaybackFailed);
    EXPECT_EQ(client.hostPid(), host) << "the host was replaced";
    ASSERT_EQ(client.open(fixturePath("tone.wav"), id), 0u);
    ASSERT_EQ(client.play(id, true), 0u);
    EXPECT_TRUE(waitUntil([&] { return recorder.has(id, Notify::Successful); }));
    EXPECT_EQ(client.close(id), 0u);
    EXPECT_EQ(client.hostPid(), host);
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
