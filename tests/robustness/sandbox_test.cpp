// The media host's confinement: from inside it a TCP connection and the
// creation or change of a file fail, while a WAV, a MIDI and an AVI still
// play to their end in it.
#include "platform/media/MciClient.h"
#include "support/MediaTestSupport.h"
#include "robustness/RobustnessSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <cerrno>

#include <linux/landlock.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace media_test;
using namespace robustness;
using testing_support::TempDir;

namespace {

bool kernelHasLandlock()
{
    return ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) > 0;
}

QByteArray procStatusField(qint64 pid, const char* field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(QByteArray(field) + ':'))
            return line.mid(int(qstrlen(field)) + 1).trimmed();
    return {};
}

TEST(Sandbox, TheHostRunsWithNoNewPrivilegesAndASeccompFilter)
{
    mci::MciClient client(headlessOptions());
    mci::DeviceId id = 0;
    ASSERT_EQ(client.open(fixturePath("tone.wav"), id), 0u);
    ASSERT_GT(client.hostPid(), 0);
    EXPECT_EQ(procStatusField(client.hostPid(), "NoNewPrivs").toStdString(), "1");
    // 2: filter mode.
    EXPECT_EQ(procStatusField(client.hostPid(), "Seccomp").toStdString(), "2");
}

TEST(Sandbox, TheHostStartedByRootHoldsNoCapability)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not root: the host has no capabilities to give up";
    // The player's own sets, read the same way, show what the host had.
    ASSERT_NE(procStatusField(::getpid(), "CapEff").toStdString(), "0000000000000000")
        << "this root process holds no capability to begin with";
    mci::MciClient client(headlessOptions());
    mci::DeviceId id = 0;
    ASSERT_EQ(client.open(fixturePath("tone.wav"), id), 0u);
    ASSERT_GT(client.hostPid(), 0);
    for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapBnd", "CapAmb"})
        EXPECT_EQ(procStatusField(client.hostPid(), set).toStdString(), "0000000000000000") << set;
    // That it still plays so confined: ConfinedPlayback below.
}

TEST(Sandbox, TheHostGivesUpItsCapabilitiesBeforeItOpensAFile)
{
    if (!haveStrace())
        GTEST_SKIP() << "no strace";
    TempDir dir;
    const QString trace = dir.path() + QStringLiteral("/trace");
    // A host with no player to talk to goes as soon as it finds that out.
    QProcess host;
    host.start(QStringLiteral("strace"), {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), trace,
                                          QStringLiteral("-e"), QStringLiteral("trace=open,openat,openat2,capset"),
                                          testing_support::mediaHostBinary(), QStringLiteral("--fd"),
                                          QStringLiteral("987")});
    ASSERT_TRUE(host.waitForFinished(60000));
    QFile f(trace);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    bool dropped = false;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.contains("capset(")) {
            dropped = true;
            EXPECT_TRUE(line.contains("effective=0, permitted=0, inheritable=0}) = 0")) << line.toStdString();
            break;
        }
        if (!line.contains("open"))
            continue;
        // Before main only the loader opens files: its cache and the libraries.
        const bool loader = line.contains("\"/etc/ld.so.cache\"") || line.contains(".so");
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer's runtime reads the process's own tables and the
        // suppression files its options name at start.
        if (line.contains("\"/proc/") || line.contains("\"/sys/") || line.contains(".supp\""))
            continue;
#endif
        EXPECT_TRUE(loader) << "opened before the capabilities went: " << line.toStdString();
    }
    EXPECT_TRUE(dropped) << "no capset call";
}

TEST(Sandbox, NoConnectionAndNoFileFromInsideTheHost)
{
    TempDir dir;
    Listener listener;
    mci::MciClient client(testCommandOptions());

    mci::MciClient::SandboxProbe probe;
    const QString created = dir.path() + QStringLiteral("/created-by-host");
    ASSERT_EQ(client.testProbeSandbox(QFile::encodeName(created), listener.port(), probe), 0u);
    EXPECT_EQ(probe.networkErrno, EACCES) << qPrintable(probe.networkStep);
    EXPECT_EQ(probe.networkStep.toStdString(), "socket");
    EXPECT_FALSE(listener.contacted());
    if (!kernelHasLandlock())
        GTEST_SKIP() << "this kernel has no Landlock; file writes are not confined";
    EXPECT_EQ(probe.fileErrno, EACCES);
    EXPECT_FALSE(QFileInfo::exists(created));

    // An existing file can be read by the host but not opened for writing.
    const QString existing = dir.file(QStringLiteral("existing.wav"), "RIFF");
    ASSERT_EQ(client.testProbeSandbox(QFile::encodeName(existing), listener.port(), probe), 0u);
    EXPECT_EQ(probe.fileErrno, EACCES);
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("RIFF"));

    // Neither in the home folder nor in /tmp. What an unconfined host made
    // there goes, whatever the checks find.
    const QString inHome = QDir::homePath() + QStringLiteral("/.sonvel-sandbox-probe");
    const QString inTmp = QStringLiteral("/tmp/sonvel-sandbox-probe-%1").arg(::getpid());
    struct Remove {
        QStringList paths;
        ~Remove()
        {
            for (const QString& path : paths)
                QFile::remove(path);
        }
    } remove{{inHome, inTmp}};
    QFile::remove(inHome);   // left by an unconfined host, if ever
    ASSERT_EQ(client.testProbeSandbox(QFile::encodeName(inHome), listener.port(), probe), 0u);
    EXPECT_EQ(probe.fileErrno, EACCES);
    EXPECT_FALSE(QFileInfo::exists(inHome));
    ASSERT_EQ(client.testProbeSandbox(QFile::encodeName(inTmp), listener.port(), probe), 0u);
    EXPECT_EQ(probe.fileErrno, EACCES);
    EXPECT_FALSE(QFileInfo::exists(inTmp));

    // The one device that playback writes to and that every system has.
    ASSERT_EQ(client.testProbeSandbox("/dev/null", listener.port(), probe), 0u);
    EXPECT_EQ(probe.fileErrno, 0);
}

// A media host whose socket filter could not be loaded, as on a kernel
// without seccomp: strace answers its seccomp calls with EINVAL, so
// libseccomp takes the call to be there but the filter fails to load, and
// the host goes on with the Landlock rules alone.
QString hostWithoutSocketFilter(const TempDir& dir)
{
    const QString script = dir.file(QStringLiteral("unfiltered-mediahost"),
        QByteArray("#!/bin/sh\n"
                   "# LeakSanitizer cannot run under a tracer.\n"
                   "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"; export ASAN_OPTIONS\n"
                   "exec strace -f -qq -o /dev/null -e trace=seccomp -e inject=seccomp:error=EINVAL '")
            + QFile::encodeName(testing_support::mediaHostBinary()) + "' \"$@\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

// The host under strace is strace's one child.
qint64 tracedChild(qint64 tracer)
{
    QFile f(QStringLiteral("/proc/%1/task/%1/children").arg(tracer));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> children = f.readAll().trimmed().split(' ');
    return children.size() == 1 && !children[0].isEmpty() ? children[0].toLongLong() : -1;
}

TEST(Sandbox, AConnectionIsRefusedEvenWhenTheProbeGetsASocket)
{
    if (!haveStrace())
        GTEST_SKIP() << "no strace";
    if (::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) < 4)
        GTEST_SKIP() << "this kernel's Landlock has no network rules";
    TempDir dir;
    Listener listener;
    mci::HostOptions options = testCommandOptions();
    options.hostPath = hostWithoutSocketFilter(dir);
    mci::MciClient client(options);

    mci::MciClient::SandboxProbe probe;
    const QString created = dir.path() + QStringLiteral("/created-by-host");
    ASSERT_EQ(client.testProbeSandbox(QFile::encodeName(created), listener.port(), probe), 0u);
    const qint64 host = tracedChild(client.hostPid());
    ASSERT_GT(host, 0);
    ASSERT_EQ(procStatusField(host, "Seccomp").toStdString(), "0") << "the filter was loaded after all";
    EXPECT_EQ(procStatusField(host, "NoNewPrivs").toStdString(), "1");
    // The socket is made; the connect is what fails.
    EXPECT_EQ(probe.networkStep.toStdString(), "connect");
    EXPECT_EQ(probe.networkErrno, EACCES);
    EXPECT_FALSE(listener.contacted());
    EXPECT_EQ(probe.fileErrno, EACCES);
    EXPECT_FALSE(QFileInfo::exists(created));

    // The same connection from outside the host reaches the listener: the
    // refusal is the host's confinement, not the machine's.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(s, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(std::uint16_t(listener.port()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
    ::close(s);
    EXPECT_TRUE(waitUntilContacted(listener));
}

class ConfinedPlayback : public ::testing::TestWithParam<const char*> {};

TEST_P(ConfinedPlayback, PlaysToTheEndInsideTheConfinedHost)
{
    mci::MciClient client(headlessOptions());
    Recorder recorder(client);
    mci::DeviceId id = 0;
    ASSERT_EQ(client.open(fixturePath(GetParam()), id), 0u) << GetParam();
    ASSERT_EQ(procStatusField(client.hostPid(), "Seccomp").toStdString(), "2");
    ASSERT_EQ(client.play(id, true), 0u);
    EXPECT_TRUE(testing_support::waitUntil([&] { return recorder.has(id, mci::Notify::Successful); },
                                           std::chrono::seconds(20)));
    EXPECT_FALSE(recorder.has(id, mci::Notify::Failure));
    EXPECT_GT(statusOf(client, id, mci::StatusItem::Position), 1000);
    EXPECT_EQ(client.close(id), 0u);
}

INSTANTIATE_TEST_SUITE_P(Media, ConfinedPlayback, ::testing::Values("tone.wav", "tune.mid", "clip.avi"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '.')
                                     c = '_';
                             return name;
                         });

} // namespace
