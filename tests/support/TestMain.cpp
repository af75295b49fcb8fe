// Test entry: one application object for the whole test program, on the
// offscreen platform unless a display is asked for.
#include "app/TApplication.h"

#include <gtest/gtest.h>

#include <QByteArray>

#if defined(__SANITIZE_ADDRESS__)
#include <algorithm>
#include <cstdio>
#include <cstring>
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
// forwards the report of a test program that aborts.
class SanitizerReportRelay {
public:
    SanitizerReportRelay()
    {
        void* shared = mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        int fds[2];
        if (shared == MAP_FAILED || pipe(fds) != 0)
            return;
        m_seen = static_cast<volatile int*>(shared);
        m_stderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        m_relay = fork();
        if (m_relay == 0) {
            close(fds[1]);
            relay(fds[0], m_stderr, m_seen);
        }
        close(fds[0]);
        if (m_relay < 0) {
            close(fds[1]);
            return;
        }
        dup2(fds[1], STDERR_FILENO);
        close(fds[1]);
    }

    // The test program's result, failed when another program reported.
    int finish(int result)
    {
        if (m_relay <= 0)
            return result;
        dup2(m_stderr, STDERR_FILENO);
        // Programs still ending hold the pipe open for a moment.
        for (int i = 0; i < 500 && waitpid(m_relay, nullptr, WNOHANG) == 0; ++i)
            usleep(10000);
        if (waitpid(m_relay, nullptr, WNOHANG) == 0) {
            kill(m_relay, SIGKILL);
            waitpid(m_relay, nullptr, 0);
        }
        if (*m_seen && result == 0) {
            std::fprintf(stderr, "A program started by this test reported a sanitizer error (above).\n");
            return 1;
        }
        return result;
    }

private:
    [[noreturn]] static void relay(int in, int out, volatile int* seen)
    {
        // Not leak reports: a host's leak check at its exit may be cut short
        // when the client stops waiting for it, so they come and go with the
        // load; the leak tests watch the host in their own way.
        static constexpr std::string_view kMarkers[] = {"ERROR: AddressSanitizer", "runtime error: "};
        char buffer[8192 + 64];
        std::size_t carried = 0;   // the end of the last read, for markers cut in two
        for (;;) {
            const ssize_t n = read(in, buffer + carried, 8192);
            if (n <= 0)
                _exit(0);
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = write(out, buffer + carried + done, size_t(n - done));
                if (w <= 0)
                    break;
                done += w;
            }
            const std::string_view text(buffer, carried + std::size_t(n));
            for (std::string_view marker : kMarkers)
                if (text.find(marker) != std::string_view::npos)
                    *seen = 1;
            carried = std::min<std::size_t>(text.size(), 64);
            std::memmove(buffer, buffer + text.size() - carried, carried);
        }
    }

    volatile int* m_seen = nullptr;
    int m_stderr = -1;
    pid_t m_relay = -1;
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
