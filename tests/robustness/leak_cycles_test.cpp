// A thousand open, play and close cycles over the six kinds of media leave
// both processes flat: the player's and the host's descriptors, threads and
// resident memory after a warm-up; and GStreamer's leak tracer, run inside
// the host and reporting when the host ends, finds no object alive.
#include "platform/media/MciClient.h"
#include "support/MediaTestSupport.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <map>
#include <string>

using namespace media_test;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::waitUntil;
using namespace std::chrono_literals;

using testing_support::countEntries;
using testing_support::residentKb;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer keeps freed memory in quarantine: resident sizes grow by
// design there, and LeakSanitizer watches the memory instead.
constexpr bool kMeasureMemory = false;
#else
constexpr bool kMeasureMemory = true;
#endif

struct Sample {
    int fds = 0, threads = 0;
    long rss = 0;
    int hostFds = 0, hostThreads = 0;
    long hostRss = 0;
};

Sample sample(const mci::MciClient& client)
{
    const QString host = QString::number(client.hostPid());
    return Sample{countEntries(QStringLiteral("/proc/self/fd")), countEntries(QStringLiteral("/proc/self/task")),
                  residentKb(QStringLiteral("self")), countEntries(QStringLiteral("/proc/%1/fd").arg(host)),
                  countEntries(QStringLiteral("/proc/%1/task").arg(host)), residentKb(host)};
}

TEST(LeakCycles, AThousandCyclesOverSixKindsLeaveBothProcessesFlatAndTheTracerFindsNoLeak)
{
    TempDir dir;
    const QString log = dir.path() + QStringLiteral("/gst-leaks.log");
    // GST_INIT at INFO gives the line that shows GStreamer was deinitialised,
    // so a missing report cannot pass for an empty one.
    ScopedEnv env({{"GST_TRACERS", "leaks"},
                   {"GST_DEBUG", "GST_TRACER:7,GST_INIT:4"},
                   {"GST_DEBUG_NO_COLOR", "1"},
                   {"GST_DEBUG_FILE", QFile::encodeName(log)}});

    const std::vector<QByteArray> files = {fixturePath("tone.wav"), fixturePath("tone.mp3"), fixturePath("tone.wma"),
                                           fixturePath("clip.avi"), fixturePath("clip.mpg"), fixturePath("tune.mid")};
    auto client = std::make_unique<mci::MciClient>(headlessOptions());
    Recorder recorder(*client);
    const qint64 host = client->hostPid();
    int cycles = 0, failures = 0, stillAtZero = 0;

    auto run = [&](int count) {
        for (int i = 0; i < count; ++i, ++cycles) {
            mci::DeviceId id = 0;
            if (client->open(files[cycles % files.size()], id) != 0 || client->play(id, true) != 0) {
                ++failures;
                continue;
            }
            // Until the position first moves, or a few milliseconds: enough
            // for the streaming threads to run, short enough for a thousand.
            const bool moved = waitUntil([&] { return statusOf(*client, id, mci::StatusItem::Position) > 0; }, 30ms);
            stillAtZero += moved ? 0 : 1;
            if (client->close(id) != 0)
                ++failures;
        }
        // The host hands freed memory back on a timer of its own, a quarter
        // second after the last close, and tells nobody: no reading tells a
        // trimmed heap from one with nothing to give back, so this waits past
        // the timer. Both measurements wait the same; a heap not yet trimmed
        // reads higher, which fails the bound rather than hiding a leak.
        waitUntil([] { return false; }, 800ms);
    };

    run(100);
    const Sample warm = sample(*client);
    QElapsedTimer clock;
    clock.start();
    run(900);
    const Sample end = sample(*client);
    std::printf("robustness figures: group=leaks cycles=%d failures=%d not_yet_moving=%d seconds=%.1f "
                "client fds %d->%d threads %d->%d rss %ld->%ld kB; host fds %d->%d threads %d->%d rss %ld->%ld kB\n",
                cycles, failures, stillAtZero, clock.elapsed() / 1000.0, warm.fds, end.fds, warm.threads, end.threads,
                warm.rss, end.rss, warm.hostFds, end.hostFds, warm.hostThreads, end.hostThreads, warm.hostRss,
                end.hostRss);

    EXPECT_EQ(failures, 0);
    EXPECT_EQ(client->hostPid(), host) << "the host was restarted";
    EXPECT_GT(warm.hostFds, 0);
    EXPECT_EQ(end.fds, warm.fds);
    EXPECT_LE(end.threads, warm.threads);
    EXPECT_LE(end.hostFds, warm.hostFds);
    // GLib's thread pools keep a few idle streaming threads for reuse.
    EXPECT_LE(end.hostThreads, warm.hostThreads + 4);
    if (kMeasureMemory) {
        EXPECT_LT(end.rss - warm.rss, 8 * 1024) << warm.rss << " -> " << end.rss;
        EXPECT_LT(end.hostRss - warm.hostRss, 16 * 1024) << warm.hostRss << " -> " << end.hostRss;
    }

    // The host ends cleanly when its client goes; the tracer reports then.
    client.reset();
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no tracer log: the environment did not reach the host";
    const QByteArray report = f.readAll();
    EXPECT_TRUE(report.contains("deinitialized GStreamer")) << "the host did not end cleanly";
    int alive = 0;
    std::map<std::string, int> byType;
    for (const QByteArray& line : report.split('\n')) {
        // The record's own format line names the fields with %s.
        const qsizetype at = line.indexOf("object-alive, type-name=(string)");
        if (at < 0 || line.contains("(string)%s"))
            continue;
        ++alive;
        const QByteArray rest = line.mid(at + 32);
        ++byType[rest.left(rest.indexOf(',')).toStdString()];
    }
    for (const auto& [type, count] : byType)
        ADD_FAILURE() << count << " alive of " << (type.empty() ? std::string("(no type name)") : type);
    std::printf("robustness figures: group=gst-leaks objects_alive=%d\n", alive);
    EXPECT_EQ(alive, 0);
}

} // namespace
