#pragma once
// The media host binary on one end of a socket pair, started without the
// client and spoken to in the protocol's own messages.
#include "protocol/Protocol.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>

#include <csignal>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

class RawHost : public ::testing::Test {
protected:
    // How the host is started: a derived fixture sets these in its
    // constructor. By default as the player starts it (no test requests), on
    // a sink that takes the sound as fast as it comes.
    std::string audioSink = "fakesink";
    bool testCommands = false;
    QByteArray openFile = QFile::encodeName(testing_support::fixture(QStringLiteral("tone.wav")));

    int fd = -1;
    pid_t pid = -1;
    std::uint32_t seq = 0;   // of the last request sent

    void SetUp() override
    {
        int sv[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv), 0);
        const QByteArray path = QFile::encodeName(testing_support::mediaHostBinary());
        std::vector<std::string> args = {path.toStdString(), "--fd", "3", "--audio-sink", audioSink};
        if (testCommands)
            args.emplace_back("--test-commands");
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::dup2(sv[1], 3);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(sv[1]);
        fd = sv[0];
        mci::protocol::Message hello;
        ASSERT_TRUE(next(hello));
        EXPECT_EQ(hello.op, mci::protocol::Op::Hello);
        EXPECT_EQ(hello.values[0], pid);
    }
    void TearDown() override
    {
        if (fd >= 0)
            ::close(fd);
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    bool next(mci::protocol::Message& m, int timeoutMs = 20000)
    {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, timeoutMs) != 1)
            return false;
        return mci::protocol::receiveMessage(fd, m) == mci::protocol::Received::Message;
    }
    // Sends the next request for `device` (its generation the same number),
    // an open naming openFile; the request's sequence number, or 0 when it
    // could not be sent.
    std::uint32_t request(mci::protocol::Op op, std::uint32_t device, std::uint32_t flags = 0, std::int64_t value = 0)
    {
        mci::protocol::Message m;
        m.op = op;
        m.seq = ++seq;
        m.device = device;
        m.generation = device;
        m.flags = flags;
        m.values[0] = value;
        if (op == mci::protocol::Op::Open)
            m.text = openFile.toStdString();
        return mci::protocol::sendMessage(fd, m) ? seq : 0u;
    }
    // Waits for the host to end; its exit status, or -1 when it does not end.
    int exitStatus(int limitMs)
    {
        for (int waited = 0; waited < limitMs; waited += 10) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            ::usleep(10000);
        }
        return -1;
    }
};
