// The wire format shared by the player and the host, and the host program
// spoken to directly over a socket pair: garbage is answered, not fatal, and
// the host ends when its peer goes.
#include "mediahost/RawHost.h"
#include "protocol/MciErrors.h"
#include "protocol/Protocol.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <map>
#include <ostream>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace p = mci::protocol;

namespace {

TEST(Protocol, MessagesSurviveTheRoundTrip)
{
    p::Message m;
    m.op = p::Op::Open;
    m.seq = 0xDEADBEEF;
    m.device = 65535;
    m.generation = 7;
    m.error = 0x10001;
    m.flags = p::kNotify | p::kRestartHost;
    m.values[0] = -5;
    m.values[1] = std::int64_t(1) << 40;
    m.values[2] = INT64_MIN;
    m.values[3] = INT64_MAX;
    m.values[4] = 3;
    static const char text[] = "/a b/\xff\xfe#%?.mp3\0tail";
    m.text = std::string(text, sizeof text - 1);   // the NUL inside included
    const std::string bytes = p::encode(m);
    p::Message back;
    ASSERT_TRUE(p::decode(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.op, m.op);
    EXPECT_EQ(back.seq, m.seq);
    EXPECT_EQ(back.device, m.device);
    EXPECT_EQ(back.generation, m.generation);
    EXPECT_EQ(back.error, m.error);
    EXPECT_EQ(back.flags, m.flags);
    for (int i = 0; i < p::Message::kValues; ++i)
        EXPECT_EQ(back.values[i], m.values[i]) << i;
    EXPECT_EQ(back.text, m.text);
}

TEST(Protocol, MalformedDatagramsAreRefused)
{
    p::Message m;
    m.op = p::Op::Status;
    std::string good = p::encode(m);
    p::Message out;
    EXPECT_FALSE(p::decode(good.data(), p::kHeaderSize - 1, out));
    EXPECT_FALSE(p::decode(good.data(), 0, out));
    // The ends of the two ranges of operations: the host's last one is
    // known, the next is not.
    for (const int op : {0, 13, 99, 105}) {
        std::string unknownOp = good;
        unknownOp[0] = char(op);
        EXPECT_FALSE(p::decode(unknownOp.data(), unknownOp.size(), out)) << "op " << op;
    }
    for (const p::Op op : {p::Op::Open, p::Op::TestProbeSandbox, p::Op::Hello, p::Op::Activation}) {
        std::string known = good;
        known[0] = char(op);
        EXPECT_TRUE(p::decode(known.data(), known.size(), out)) << "op " << int(op);
        EXPECT_EQ(out.op, op);
    }
    std::string tooBig(p::kMaxMessage + 1, '\0');
    std::memcpy(tooBig.data(), good.data(), good.size());
    EXPECT_FALSE(p::decode(tooBig.data(), tooBig.size(), out));
    EXPECT_TRUE(p::decode(good.data(), good.size(), out));
}

TEST_F(RawHost, GarbageIsAnsweredAndTheHostGoesOn)
{
    ASSERT_EQ(::send(fd, "nonsense", 8, 0), 8);
    p::Message reply;
    ASSERT_TRUE(next(reply));
    EXPECT_EQ(reply.op, p::Op::Reply);
    EXPECT_EQ(reply.error, mci::err::kInternal);

    p::Message status;
    status.op = p::Op::Status;
    status.seq = 42;
    status.device = 9;
    ASSERT_TRUE(p::sendMessage(fd, status));
    ASSERT_TRUE(next(reply));
    EXPECT_EQ(reply.seq, 42u);
    EXPECT_EQ(reply.error, mci::err::kInvalidDeviceId);

    p::Message badOpen;
    badOpen.op = p::Op::Open;
    badOpen.seq = 43;
    badOpen.device = 0;
    ASSERT_TRUE(p::sendMessage(fd, badOpen));
    ASSERT_TRUE(next(reply));
    EXPECT_EQ(reply.seq, 43u);
    EXPECT_EQ(reply.error, mci::err::kInvalidDeviceId);
}

TEST_F(RawHost, TheHostEndsAtEndOfFileEvenWithADeviceOpen)
{
    ASSERT_NE(request(p::Op::Open, 1), 0u);
    p::Message reply;
    ASSERT_TRUE(next(reply));
    ASSERT_EQ(reply.error, 0u);
    ::close(fd);
    fd = -1;
    EXPECT_EQ(exitStatus(10000), 0);
}

// A successful open's reply carries the capabilities and the mode, position
// and length, as the requests for them answer after it.
TEST_F(RawHost, TheOpenReplyCarriesWhatCapabilityAndStatusRequestsAnswer)
{
    auto answer = [&](p::Op op, std::uint32_t device, std::int64_t value, p::Message& reply) {
        const std::uint32_t sent = request(op, device, 0, value);
        return sent != 0 && next(reply) && reply.seq == sent;
    };
    for (std::uint32_t device = 1; device <= 3; ++device) {
        p::Message opened, caps, mode, position, length;
        ASSERT_TRUE(answer(p::Op::Open, device, 0, opened));
        ASSERT_EQ(opened.error, 0u);
        ASSERT_TRUE(answer(p::Op::Capabilities, device, 0, caps));
        EXPECT_EQ(opened.values[p::kCapsBits], caps.values[p::kCapsBits]);
        EXPECT_EQ(opened.values[p::kCapsDeviceType], caps.values[p::kCapsDeviceType]);
        EXPECT_EQ(opened.values[p::kCapsDeviceType], p::kTypeWaveAudio);
        ASSERT_TRUE(answer(p::Op::Status, device, p::kMode, mode));
        EXPECT_EQ(opened.values[p::kOpenMode], mode.values[0]);
        EXPECT_EQ(mode.values[0], p::kModeStopped);
        ASSERT_TRUE(answer(p::Op::Status, device, p::kPosition, position));
        EXPECT_EQ(opened.values[p::kOpenPosition], position.values[0]);
        ASSERT_TRUE(answer(p::Op::Status, device, p::kLength, length));
        EXPECT_EQ(opened.values[p::kOpenLength], length.values[0]);
        EXPECT_GT(length.values[0], 1000);
        // The next open gets the pipeline this one leaves behind.
        p::Message closed;
        ASSERT_TRUE(answer(p::Op::Close, device, 0, closed));
        EXPECT_EQ(closed.error, 0u);
    }
}

// A play from the end is done at once: its notice comes right after its
// reply, before the host takes the next request, even one already waiting.
// Here the requests after it come in the same batch: a stop, which finds
// nothing to abort, or a rewind and a play from the start, whose notice comes
// at its own end.
struct AfterAPlayFromTheEnd {
    const char* label;
    std::vector<p::Op> next;
    std::vector<std::int64_t> notices;   // from the play from the end on
};

void PrintTo(const AfterAPlayFromTheEnd& c, std::ostream* out)
{
    *out << c.label;
}

class RawHostPlayFromTheEnd : public RawHost, public ::testing::WithParamInterface<AfterAPlayFromTheEnd> {};

TEST_P(RawHostPlayFromTheEnd, ItsNoticeIsSuccessfulWhateverComesNext)
{
    const AfterAPlayFromTheEnd& c = GetParam();
    auto send = [&](p::Op op, std::uint32_t flags = 0, std::int64_t value = 0) {
        return request(op, 1, flags, value);
    };
    // Reads messages until `done` holds, keeping the notices and the replies.
    std::vector<std::int64_t> notices;
    std::map<std::uint32_t, p::Message> replies;
    auto until = [&](auto done) {
        p::Message m;
        while (!done()) {
            if (!next(m))
                return false;
            if (m.op == p::Op::Notice)
                notices.push_back(m.values[0]);
            else if (m.op == p::Op::Reply)
                replies[m.seq] = m;
        }
        return true;
    };
    auto replyTo = [&](std::uint32_t request, p::Message* out = nullptr) {
        if (!until([&] { return replies.count(request) != 0; }))
            return false;
        if (out)
            *out = replies[request];
        return true;
    };

    p::Message opened;
    ASSERT_TRUE(replyTo(send(p::Op::Open), &opened));
    ASSERT_EQ(opened.error, 0u);
    const std::int64_t length = opened.values[p::kOpenLength];
    ASSERT_GT(length, 1000);
    ASSERT_TRUE(replyTo(send(p::Op::Play, p::kNotify)));
    ASSERT_TRUE(until([&] { return !notices.empty(); }));
    ASSERT_EQ(notices, std::vector<std::int64_t>({p::kSuccessful}));
    notices.clear();

    // At the end now: the play from the end and what follows, in one go.
    std::vector<std::uint32_t> sent = {send(p::Op::Play, p::kNotify)};
    for (p::Op op : c.next)
        sent.push_back(send(op, op == p::Op::Play ? std::uint32_t(p::kNotify) : 0u));
    for (std::uint32_t request : sent) {
        ASSERT_NE(request, 0u);
        ASSERT_TRUE(replyTo(request));
    }
    ASSERT_TRUE(until([&] { return notices.size() >= c.notices.size(); }));
    EXPECT_EQ(notices, c.notices);
    // Each notice came when its play was done: the device stands at its end.
    p::Message position;
    ASSERT_TRUE(replyTo(send(p::Op::Status, 0, p::kPosition), &position));
    EXPECT_EQ(position.values[0], length);
    EXPECT_EQ(notices, c.notices) << "a notice more";
}

INSTANTIATE_TEST_SUITE_P(RawHost, RawHostPlayFromTheEnd, ::testing::Values(
    AfterAPlayFromTheEnd{"stop", {p::Op::Stop}, {p::kSuccessful}},
    AfterAPlayFromTheEnd{"rewind_and_play", {p::Op::SeekToStart, p::Op::Play}, {p::kSuccessful, p::kSuccessful}}));

// The requests that hang, crash or probe the host are answered only by a
// host started for tests; the player's host refuses them and goes on.
const p::Op kTestRequests[] = {p::Op::TestHang, p::Op::TestCrash, p::Op::TestProbeSandbox};

TEST_F(RawHost, TestRequestsAreRefusedAndTheHostGoesOn)
{
    for (const p::Op op : kTestRequests) {
        SCOPED_TRACE(int(op));
        const std::uint32_t sent = request(op, 0);
        ASSERT_NE(sent, 0u);
        p::Message reply;
        ASSERT_TRUE(next(reply));
        EXPECT_EQ(reply.op, p::Op::Reply);
        EXPECT_EQ(reply.seq, sent);
        EXPECT_EQ(reply.error, mci::err::kInternal);
        // Still answering, in order: the next request's reply is the next message.
        const std::uint32_t status = request(p::Op::Status, 9, 0, p::kMode);
        ASSERT_TRUE(next(reply));
        EXPECT_EQ(reply.seq, status);
        EXPECT_EQ(reply.error, mci::err::kInvalidDeviceId);
    }
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "the host ended";
}

class RawTestHost : public RawHost {
protected:
    RawTestHost() { testCommands = true; }
};

TEST_F(RawTestHost, AnswersTheProbeAndCrashesWhenAsked)
{
    const std::uint32_t probe = request(p::Op::TestProbeSandbox, 0, 0, 1);
    p::Message reply;
    ASSERT_TRUE(next(reply));
    EXPECT_EQ(reply.seq, probe);
    EXPECT_EQ(reply.error, mci::err::kNone);
    // The probe ran: nothing listens on port 1, and there is no file named "".
    EXPECT_NE(reply.values[0], 0);
    EXPECT_FALSE(reply.text.empty()) << "no step named";
    EXPECT_EQ(reply.values[1], ENOENT);

    ASSERT_NE(request(p::Op::TestCrash, 0), 0u);
    EXPECT_EQ(exitStatus(10000), 128 + SIGABRT);
}

TEST(RawHostArguments, BadArgumentsEndWithUsage)
{
    const QByteArray path = QFile::encodeName(testing_support::mediaHostBinary());
    for (const char* arg : {"--bogus", "--fd"}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::execl(path.constData(), path.constData(), arg, nullptr);
            ::_exit(127);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2) << arg;
    }
}

} // namespace
