/*
 * Starts the media host by fork and exec with one end of a socket pair as its fd 3, and hands the
 * other end to the caller. The argument list is built before the fork, since the child may not
 * allocate. m_pid remembers one child: start() sets it, end() clears it and reaps the child, so
 * end() has to come before another start().
 */
#include "platform/media/HostProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mci {

namespace {

QString hostLocation(const HostOptions& options)
{
    if (!options.hostPath.isEmpty())
        return options.hostPath;
    // Beside the program in the build tree; in libexec next to its bin once
    // installed, wherever the installed tree was put; else where the build
    // was configured to install it.
    if (QCoreApplication::instance()) {
        const QString dir = QCoreApplication::applicationDirPath();
        for (const QString& candidate : {dir + QStringLiteral("/sonvel-mediahost"),
                                         dir + QStringLiteral("/../libexec/sonvel/sonvel-mediahost")}) {
            if (QFileInfo(candidate).isExecutable())
                return QFileInfo(candidate).absoluteFilePath();
        }
    }
    return QStringLiteral(SONVEL_LIBEXEC_DIR "/sonvel-mediahost");
}

} // namespace

HostProcess::HostProcess(HostOptions options) : m_options(std::move(options))
{
}

HostProcess::~HostProcess()
{
    // In a destructor the virtual call reaches this class's end(), not an override.
    end(0);
}

int HostProcess::start()
{
    const QByteArray path = QFile::encodeName(hostLocation(m_options));
    // Checked before the fork because a failed exec shows only as exit status 127 in the child,
    // after start() has returned.
    if (::access(path.constData(), X_OK) != 0)
        return -1;
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0)
        return -1;

    // The host should give up on preroll before the client's open times out: 6000 gives 4500,
    // while 1800 would give 300 and is raised to 500.
    const int prerollMs = std::max(500, m_options.openTimeoutMs - 1500);
    std::vector<QByteArray> args = {path, "--fd", "3", "--preroll-timeout", QByteArray::number(prerollMs)};
    if (!m_options.audioSink.isEmpty())
        args.insert(args.end(), {"--audio-sink", m_options.audioSink.toUtf8()});
    if (!m_options.videoSink.isEmpty())
        args.insert(args.end(), {"--video-sink", m_options.videoSink.toUtf8()});
    if (!m_options.soundFontDir.isEmpty())
        args.insert(args.end(), {"--soundfont-dir", QFile::encodeName(m_options.soundFontDir)});
    if (m_options.testCommands)
        args.emplace_back("--test-commands");
    // The video windows go on the display the program's own windows are on.
    if (const QString platform = QGuiApplication::platformName(); platform == QLatin1String("wayland"))
        args.insert(args.end(), {"--session", "wayland"});
    else if (platform == QLatin1String("xcb"))
        args.insert(args.end(), {"--session", "x11"});
    // These pointers lead into args, which must not change from here on.
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(sv[0]);
        ::close(sv[1]);
        return -1;
    }
    if (child == 0) {
        // Only async-signal-safe calls from here to exec.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent that died before the prctl call sends no death signal; the changed parent id
        // shows it.
        if (::getppid() != parent)
            ::_exit(127);
        // dup2 onto the same number would leave close-on-exec set, and exec would close the
        // channel.
        if (sv[1] == 3)
            ::fcntl(3, F_SETFD, 0);
        else if (::dup2(sv[1], 3) < 0)
            ::_exit(127);
        ::close_range(4, ~0U, 0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(sv[1]);
    m_pid = child;
    return sv[0];
}

void HostProcess::end(int graceMs)
{
    if (m_pid <= 0)
        return;
    const pid_t pid = m_pid;
    // Cleared first, so a second end() has nothing to do.
    m_pid = -1;
    if (graceMs > 0) {
        // The host ends on end of file; give it a moment, then make sure.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < graceMs) {
            const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
            // ECHILD means there is no child left to reap, so its old process id must not be
            // killed.
            if (r == pid || (r < 0 && errno == ECHILD))
                return;
            ::usleep(2000);
        }
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace mci
