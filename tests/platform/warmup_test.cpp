// The start-up thread: the icon's images in the order of their files, leaving
// out (without blocking) a file that is missing or no PNG.
#include "platform/Warmup.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

TEST(Warmup, DecodesEveryImageOfTheIconInOrder)
{
    // The widths are deliberately not ascending: a result sorted by size would put 16 first, while
    // images[0] must be 128 wide.
    const QList<int> widths = {128, 16, 32, 48, 64, 72, 96};
    QStringList paths;
    for (int width : widths)
        paths.append(QStringLiteral(":/icons/mainicon-%1.png").arg(width));
    Warmup warmup(paths);
    warmup.waitFonts();
    const QList<QImage> images = warmup.iconImages();
    // Stops the test on a count mismatch, since the loop uses the image index to read widths too.
    ASSERT_EQ(images.size(), widths.size());
    for (int i = 0; i < images.size(); ++i) {
        EXPECT_EQ(images[i].size(), QSize(widths[i], widths[i]));
        EXPECT_TRUE(images[i].hasAlphaChannel());
    }
}

TEST(Warmup, MissingOrBrokenFilesAreLeftOut)
{
    testing_support::TempDir dir;
    const QString text = dir.file(QStringLiteral("icon.png"), "not an icon at all\n");
    // Only the fourth of five entries may yield an image, so a failed entry must not end the
    // reading of those after it.
    Warmup warmup({dir.path() + QStringLiteral("/missing.png"), text, QStringLiteral(":/pictures/about.jpg"),
                   QStringLiteral(":/icons/mainicon-32.png"), QString()});
    const QList<QImage> images = warmup.iconImages();
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].size(), QSize(32, 32));
    // Here the fonts are waited for after the images, the reverse of the test above.
    warmup.waitFonts();

    Warmup none(QStringList{});
    EXPECT_TRUE(none.iconImages().isEmpty());
    none.waitFonts();
}

// The thread's state as the kernel shows it: 'S' when it sleeps, and the
// number of the system call it is in ("running" gives -1).
struct ThreadState {
    char state = '?';
    long syscall = -1;
};

ThreadState stateOf(const QString& tid)
{
    ThreadState s;
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        const qsizetype close = text.lastIndexOf(')');
        if (close >= 0 && close + 2 < text.size())
            s.state = text[close + 2];
    }
    QFile call(QStringLiteral("/proc/self/task/%1/syscall").arg(tid));
    if (call.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const long nr = call.readAll().split(' ').first().trimmed().toLong(&ok);
        s.syscall = ok ? nr : -1;
    }
    return s;
}

QStringList threads()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

// The toolkit's image reader looks its plugins up through the application's
// library paths, which the application object's construction resets without a
// lock: a picture read while the application object is being made crashed the
// program now and then. The icon is read only once the toolkit has started.
// Its file here is a pipe, whose opening for reading waits for a writer: the
// thread is seen waiting either for the toolkit or in that opening.
TEST(Warmup, ReadsTheIconOnlyOnceTheToolkitHasStarted)
{
    testing_support::TempDir dir;
    const QString pipe = dir.path() + QStringLiteral("/icon.png");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QFile png(QStringLiteral(":/icons/mainicon-16.png"));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    const QByteArray bytes = png.readAll();

    const QStringList before = threads();
    Warmup warmup({pipe});
    warmup.waitFonts();
    QStringList started = threads();
    for (const QString& tid : before)
        started.removeAll(tid);
    ASSERT_EQ(started.size(), 1) << started.join(' ').toStdString();
    ThreadState s;
    ASSERT_TRUE(testing_support::waitUntil([&] {
        s = stateOf(started.front());
        return s.state == 'S' && (s.syscall == SYS_futex || s.syscall == SYS_openat || s.syscall == SYS_open);
    })) << s.state << " " << s.syscall;
    EXPECT_EQ(s.syscall, SYS_futex) << "the icon's file was opened before the toolkit started";

    warmup.toolkitStarted();
    int writer = -1;
    // Opening without waiting succeeds once the thread has the pipe open.
    ASSERT_TRUE(testing_support::waitUntil([&] {
        writer = open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return writer >= 0;
    }));
    EXPECT_EQ(write(writer, bytes.constData(), size_t(bytes.size())), bytes.size());
    close(writer);
    const QList<QImage> images = warmup.iconImages();
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].size(), QSize(16, 16));
}
