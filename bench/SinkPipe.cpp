/*
 * Puts a pipe in place of standard input, while a thread empties it and stamps the first read
 * after each arm().
 */
#include "SinkPipe.h"

#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace bench {

SinkPipe::SinkPipe()
{
    int fds[2];
    // dup2 leaves close-on-exec off on descriptor 0, so child processes inherit it, but not the
    // reading end.
    if (::pipe2(fds, O_CLOEXEC) != 0 || ::dup2(fds[1], 0) < 0) {
        std::perror("sink pipe");
        std::exit(1);
    }
    ::close(fds[1]);
    m_read = fds[0];
    m_thread = std::thread([this] { drain(); });
}

SinkPipe::~SinkPipe()
{
    m_stop = true;
    m_thread.join();
    ::close(m_read);
}

void SinkPipe::drain()
{
    static char buffer[65536];
    while (!m_stop) {
        pollfd p{m_read, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        if (::read(m_read, buffer, sizeof buffer) > 0 && m_first.load() == 0)
            m_first = nowMs();
    }
}

} // namespace bench
