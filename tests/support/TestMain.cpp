// Test entry: one application object for the whole test program, on the
// offscreen platform unless a display is asked for.
#include "app/TApplication.h"

#include <gtest/gtest.h>

#include <QByteArray>

#if defined(__SANITIZE_ADDRESS__)
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The programs a test starts (the media host, the player) report sanitizer
// errors on the standard error they inherit, and a crashed host is often an
// expected outcome. So that such a report fails the test all the same, the
// standard error goes through a relay process that copies everything and
// notes whether a report passed by. Being a process of its own, it also
// forwards the report of a test program that aborts; forked twice, it is no
// child of the test, whose tests count their children.
class SanitizerReportRelay {
public:
    SanitizerReportRelay()
    {
        void* shared = mmap(nullptr, sizeof(State), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        int fds[2];
        if (shared == MAP_FAILED || pipe(fds) != 0)
            return;
        m_state = new (shared) State;
        m_stderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        const pid_t middle = fork();
        if (middle == 0) {
            close(fds[1]);
            const pid_t relayPid = fork();
            if (relayPid == 0)
                relay(fds[0], m_stderr, m_state);
            m_state->pid = relayPid;
            _exit(relayPid > 0 ? 0 : 1);
        }
        close(fds[0]);
        int status = 0;
        if (middle < 0 || waitpid(middle, &status, 0) != middle || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            close(fds[1]);
            m_state = nullptr;
            return;
        }
        dup2(fds[1], STDERR_FILENO);
        close(fds[1]);
    }

    // The test program's result, failed when another program reported.
    int finish(int result)
    {
        if (!m_state)
            return result;
        dup2(m_stderr, STDERR_FILENO);
        // Programs still ending hold the pipe open for a moment.
        for (int i = 0; i < 500 && !m_state->done; ++i)
            usleep(10000);
        if (!m_state->done && m_state->pid > 0)
            kill(m_state->pid, SIGKILL);
        if (m_state->seen && result == 0) {
            std::fprintf(stderr, "A program started by this test reported a sanitizer error (above).\n");
            return 1;
        }
        return result;
    }

private:
    struct State {
        volatile int seen = 0;   // a report passed by
        volatile int done = 0;   // the relay has copied everything
        volatile pid_t pid = 0;
    };

    [[noreturn]] static void relay(int in, int out, State* state)
    {
        // Not leak reports: a host's leak check at its exit may be cut short
        // when the client stops waiting for it, so they come and go with the
        // load; the leak tests watch the host in their own way.
        static constexpr std::string_view kMarkers[] = {"ERROR: AddressSanitizer", "runtime error: "};
        char buffer[8192 + 64];
        std::size_t carried = 0;   // the end of the last read, for markers cut in two
        for (;;) {
            const ssize_t n = read(in, buffer + carried, 8192);
            if (n <= 0) {
                state->done = 1;
                _exit(0);
            }
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = write(out, buffer + carried + done, size_t(n - done));
                if (w <= 0)
                    break;
                done += w;
            }
            const std::string_view text(buffer, carried + std::size_t(n));
            for (std::string_view marker : kMarkers)
                if (text.find(marker) != std::string_view::npos)
                    state->seen = 1;
            carried = std::min<std::size_t>(text.size(), 64);
            std::memmove(buffer, buffer + text.size() - carried, carried);
        }
    }

    State* m_state = nullptr;
    int m_stderr = -1;
};

} // namespace
#endif

int main(int argc, char** argv)
{
#if defined(__SANITIZE_ADDRESS__)
    SanitizerReportRelay reports;   // before any thread starts
#endif
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        TApplication app(argc, argv);
        app.Title = QStringLiteral("Sonvel 7.07 KZ");
        result = RUN_ALL_TESTS();
    }
#if defined(__SANITIZE_ADDRESS__)
    result = reports.finish(result);
#endif
    return result;
}
