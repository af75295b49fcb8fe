// A user holding an arrow key in the file list: open and close 30 times a
// second for 10 seconds. Neither the player's process nor the host may gain
// descriptors, threads, children or memory, and the event loop keeps running.
#include "platform/media/MciClient.h"
#include "support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <unistd.h>

using namespace media_test;
using testing_support::waitUntil;

using testing_support::countEntries;
using testing_support::residentKb;

namespace {

int childCount()
{
    int n = 0;
    const QString self = QString::number(::getpid());
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(QStringLiteral("/proc/self/task/%1/children").arg(task));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray list = f.readAll().simplified();
        if (!list.isEmpty())
            n += int(list.split(' ').size());
    }
    return n;
}

struct Counts {
    int fds, threads, children;
    long rss;
    int hostFds, hostThreads;
    long hostRss;
};

Counts measure(const mci::MciClient& client)
{
    const QString host = QString::number(client.hostPid());
    return Counts{countEntries(QStringLiteral("/proc/self/fd")), countEntries(QStringLiteral("/proc/self/task")), childCount(),
                  residentKb(QStringLiteral("self")), countEntries(QStringLiteral("/proc/%1/fd").arg(host)),
                  countEntries(QStringLiteral("/proc/%1/task").arg(host)), residentKb(host)};
}

TEST(MediaLeaks, OpeningAndClosingThirtyTimesASecondLeaksNothing)
{
    mci::MciClient client(headlessOptions());
    Recorder recorder(client);
    const std::vector<QByteArray> files = {fixturePath("tone.wav"), fixturePath("tone.mp3"), fixturePath("clip.avi"),
                                fixturePath("tune.mid"), fixturePath("clip.mpg"), fixturePath("tone.wma"),
                                fixturePath("notmedia.mp3")};
    mci::DeviceId id = 0;
    int cycles = 0, failures = 0;
    int commandErrors = 0;   // close, play or status refused, or timed out
    auto cycle = [&] {
        if (id)
            commandErrors += client.close(id) != 0;
        id = 0;
        const QByteArray& file = files[cycles % files.size()];
        if (client.open(file, id) == 0) {
            commandErrors += client.play(id, true) != 0;
            std::int32_t v = 0;
            commandErrors += client.status(id, mci::StatusItem::Position, v) != 0;
        } else if (!file.endsWith("notmedia.mp3")) {
            ++failures;
        }
        ++cycles;
    };

    QTimer timer;
    timer.setInterval(33);
    QObject::connect(&timer, &QTimer::timeout, cycle);
    auto run = [&](int count) {
        const int target = cycles + count;
        timer.start();
        const bool done = waitUntil([&] { return cycles >= target; }, std::chrono::seconds(count / 5 + 30));
        timer.stop();
        client.close(id);
        id = 0;
        // The host hands freed memory back on a timer of its own, a quarter
        // second after the last close, and tells nobody: no reading tells a
        // trimmed heap from one with nothing to give back, so this waits past
        // the timer. Both measurements wait the same; a heap not yet trimmed
        // reads higher, which fails the bound rather than hiding a leak.
        waitUntil([] { return false; }, std::chrono::milliseconds(800));
        return done;
    };

    // Warm-up at the same pace: GStreamer loads its plugins, its thread pool
    // and the allocator reach their working size.
    ASSERT_TRUE(run(120));
    const Counts before = measure(client);
    const qint64 host = client.hostPid();
    ASSERT_TRUE(run(300));
    const Counts after = measure(client);

    EXPECT_EQ(failures, 0);
    // No command failed or ran out its bound: a host that overran one would
    // have been ended and replaced.
    EXPECT_EQ(commandErrors, 0);
    EXPECT_EQ(client.hostPid(), host);
    EXPECT_EQ(after.fds, before.fds);
    EXPECT_LE(after.threads, before.threads);
    EXPECT_EQ(after.children, 1);
    EXPECT_EQ(before.children, 1);
    EXPECT_LT(after.rss - before.rss, 8 * 1024) << before.rss << " -> " << after.rss;
    EXPECT_LE(after.hostFds, before.hostFds);
    // GLib's thread pools keep a few idle streaming threads for reuse.
    EXPECT_LE(after.hostThreads, before.hostThreads + 4);
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed blocks in its quarantine (256 MB) instead of
    // handing them back, so the host's resident size grows there by design.
    // The MIDI decoder loads the soundfont's samples (5.7 MiB) on a streaming
    // thread; between none and two copies' pages stay with that thread's heap
    // after the pipelines are gone, so the host measures at one of three
    // levels 5.5 MB apart at any point, whatever the number of cycles. The
    // bound allows for that, as the thousand-cycle test with the leak tracer
    // does.
    EXPECT_LT(after.hostRss - before.hostRss, 16 * 1024) << before.hostRss << " -> " << after.hostRss;
#endif
    std::printf("client fds %d->%d threads %d->%d rss %ld->%ld kB; host fds %d->%d threads %d->%d rss %ld->%ld kB\n",
                before.fds, after.fds, before.threads, after.threads, before.rss, after.rss, before.hostFds,
                after.hostFds, before.hostThreads, after.hostThreads, before.hostRss, after.hostRss);
}

} // namespace
