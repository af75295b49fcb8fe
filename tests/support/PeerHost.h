#pragma once
// A media host of the test's own: the client's HostProcess, but the other end
// of the socket pair is served by a thread of the test, which answers each
// request through `answer` (it writes what it likes, or nothing). A new start
// after the client killed its host gives a new pair and a new thread.
#include "platform/media/HostProcess.h"
#include "protocol/Protocol.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace media_test {

class PeerHost : public mci::HostProcess {
public:
    using Answer = std::function<void(int fd, const mci::protocol::Message& request)>;
    PeerHost(mci::HostOptions options, Answer answer) : HostProcess(std::move(options)), m_answer(std::move(answer))
    {
    }
    ~PeerHost() override { end(0); }

    int start() override
    {
        end(0);
        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0)
            return -1;
        m_fd = sv[1];
        // Never blocks, so that a flood cannot hold up the end.
        ::fcntl(m_fd, F_SETFL, O_NONBLOCK);
        m_stop = false;
        ++m_starts;
        mci::protocol::Message hello;
        hello.op = mci::protocol::Op::Hello;
        mci::protocol::sendMessage(m_fd, hello);
        m_thread = std::thread([this, fd = m_fd] { serve(fd); });
        return sv[0];
    }
    void end(int) override
    {
        if (!m_thread.joinable())
            return;
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
        m_fd = -1;
    }
    // No process of its own.
    qint64 pid() const override { return -1; }
    bool stopping() const { return m_stop; }
    int starts() const { return m_starts; }

private:
    void serve(int fd)
    {
        while (!m_stop) {
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, 20) <= 0)
                continue;
            mci::protocol::Message m;
            const auto r = mci::protocol::receiveMessage(fd, m);
            if (r == mci::protocol::Received::Closed)
                return;
            if (r == mci::protocol::Received::Message)
                m_answer(fd, m);
        }
    }

    Answer m_answer;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    int m_fd = -1;
    int m_starts = 0;
};

// The reply to `request` with `error` and the values given.
inline mci::protocol::Message replyTo(const mci::protocol::Message& request, std::uint32_t error = 0)
{
    mci::protocol::Message reply;
    reply.op = mci::protocol::Op::Reply;
    reply.seq = request.seq;
    reply.device = request.device;
    reply.generation = request.generation;
    reply.error = error;
    return reply;
}

} // namespace media_test
