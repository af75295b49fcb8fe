// A host device's transport seen on the wire: the messages each request
// brings, in their order, and the mode it leaves. A notice that a request
// ends (superseded, aborted) comes before that request's reply; the notice of
// a play done at once comes right after its reply; an end or a failure comes
// on its own, after the reply of the play that reached it.
#include "mediahost/RawHost.h"
#include "protocol/MciErrors.h"
#include "support/ControlsMediaFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace p = mci::protocol;
namespace err = mci::err;
using Messages = std::vector<std::string>;

namespace {

std::string noticeName(std::int64_t kind)
{
    switch (kind) {
    case p::kSuccessful:
        return "notice successful";
    case p::kSuperseded:
        return "notice superseded";
    case p::kAborted:
        return "notice aborted";
    case p::kFailure:
        return "notice failure";
    default:
        return "notice " + std::to_string(kind);
    }
}

std::string modeName(std::int64_t mode)
{
    switch (mode) {
    case p::kModeStopped:
        return "stopped";
    case p::kModePlaying:
        return "playing";
    case p::kModePaused:
        return "paused";
    case p::kModeSeeking:
        return "seeking";
    default:
        return "mode " + std::to_string(mode);
    }
}

// One device (id 1) on a raw host.
class Transport : public RawHost {
protected:
    // Sends a request for the device and reads up to its reply: what came,
    // in order ("reply", or "reply <error>", and the notices before it).
    Messages exchange(p::Op op, bool notify = false, std::int64_t value = 0, p::Message* reply = nullptr)
    {
        Messages seen;
        const std::uint32_t sent = request(op, 1, notify ? std::uint32_t(p::kNotify) : 0u, value);
        if (sent == 0)
            return {"not sent"};
        p::Message m;
        while (next(m)) {
            if (m.op == p::Op::Notice) {
                seen.push_back(noticeName(m.values[0]));
            } else if (m.op == p::Op::Reply && m.seq == sent) {
                seen.push_back(m.error ? "reply " + std::to_string(m.error) : "reply");
                if (reply)
                    *reply = m;
                return seen;
            } else {
                seen.push_back("reply to " + std::to_string(m.seq));
            }
        }
        seen.push_back("no reply");
        return seen;
    }
    // Sends requests in one go, before the host takes the first, and reads
    // up to the last one's reply: what came, in order, a reply named by the
    // label of its request.
    struct Request {
        const char* label;
        p::Op op;
        bool notify = false;
        std::int64_t value = 0;
    };
    Messages batch(const std::vector<Request>& requests)
    {
        std::map<std::uint32_t, std::string> labels;
        for (const Request& r : requests)
            labels[request(r.op, 1, r.notify ? std::uint32_t(p::kNotify) : 0u, r.value)] = r.label;
        Messages seen;
        p::Message m;
        while (seen.size() < 2 * requests.size() && next(m)) {
            if (m.op == p::Op::Notice)
                seen.push_back(noticeName(m.values[0]));
            else
                seen.push_back("reply " + labels[m.seq]);
            if (m.seq == seq)
                return seen;
        }
        seen.push_back("no reply");
        return seen;
    }
    // The next message, named.
    std::string nextMessage()
    {
        p::Message m;
        if (!next(m))
            return "nothing";
        return m.op == p::Op::Notice ? noticeName(m.values[0]) : "reply to " + std::to_string(m.seq);
    }
    // A mode read whose reply is the next message: the mode named, or what
    // came instead.
    std::string mode()
    {
        p::Message reply;
        const Messages seen = exchange(p::Op::Status, false, p::kMode, &reply);
        if (seen == Messages{"reply"})
            return modeName(reply.values[0]);
        return seen.size() == 1 ? seen[0] : testing::PrintToString(seen);
    }
    std::int64_t status(std::int64_t item)
    {
        p::Message reply;
        return exchange(p::Op::Status, false, item, &reply) == Messages{"reply"} ? reply.values[0] : -1;
    }
};

// A tone long enough never to end during the test, played in real time.
class ALongTone : public Transport {
protected:
    ALongTone()
    {
        audioSink = "fakesink sync=true";
        openFile = QFile::encodeName(dir.file(QStringLiteral("long.wav"), testing_support::toneWav(30)));
    }
    testing_support::TempDir dir;
};

struct Step {
    const char* request;
    p::Op op;
    bool notify;
    Messages messages;    // up to the reply
    std::string mode;     // after it
};

TEST_F(ALongTone, EachRequestBringsItsNoticesBeforeItsReplyAndLeavesItsMode)
{
    const Step steps[] = {
        {"open", p::Op::Open, false, {"reply"}, "stopped"},
        {"play", p::Op::Play, true, {"reply"}, "playing"},
        {"pause", p::Op::Pause, false, {"reply"}, "paused"},
        {"pause again", p::Op::Pause, false, {"reply"}, "paused"},
        {"resume", p::Op::Resume, true, {"notice superseded", "reply"}, "playing"},
        {"play while playing", p::Op::Play, true, {"notice superseded", "reply"}, "playing"},
        // Asks for no notice: the one owed stays owed.
        {"play without notify", p::Op::Play, false, {"reply"}, "playing"},
        {"stop", p::Op::Stop, false, {"notice aborted", "reply"}, "stopped"},
        {"stop again", p::Op::Stop, false, {"reply"}, "stopped"},
        {"pause while stopped", p::Op::Pause, false, {"reply"}, "stopped"},
        {"resume without notify", p::Op::Resume, false, {"reply"}, "playing"},
        {"play", p::Op::Play, true, {"reply"}, "playing"},
        {"rewind", p::Op::SeekToStart, false, {"notice aborted", "reply"}, "stopped"},
        {"play", p::Op::Play, true, {"reply"}, "playing"},
        {"close", p::Op::Close, false, {"notice aborted", "reply"}, "reply 257"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.request);
        EXPECT_EQ(exchange(step.op, step.notify), step.messages);
        EXPECT_EQ(mode(), step.mode);
        if (step.op == p::Op::SeekToStart)
            EXPECT_EQ(status(p::kPosition), 0);
        if (HasFailure())
            return;
    }
}

// The default sink takes the sound as fast as it comes: a play ends at once.
TEST_F(Transport, AtTheEndTheDeviceStaysThereUntilARewind)
{
    p::Message opened;
    ASSERT_EQ(exchange(p::Op::Open, false, 0, &opened), Messages{"reply"});
    ASSERT_GT(opened.values[p::kOpenLength], 1000);

    EXPECT_EQ(exchange(p::Op::Play, true), Messages{"reply"});
    EXPECT_EQ(nextMessage(), "notice successful");
    EXPECT_EQ(mode(), "stopped");
    const std::int64_t length = status(p::kLength);
    EXPECT_GE(length, opened.values[p::kOpenLength]);
    EXPECT_EQ(status(p::kPosition), length);

    // Nothing is owed, and nothing moves it from the end.
    EXPECT_EQ(exchange(p::Op::Stop), Messages{"reply"});
    EXPECT_EQ(exchange(p::Op::Pause), Messages{"reply"});
    EXPECT_EQ(mode(), "stopped");
    EXPECT_EQ(status(p::kPosition), length);

    // A play from the end is done at once: its notice follows its reply
    // before the host takes the next request, here already waiting.
    EXPECT_EQ(batch({{"play", p::Op::Play, true}, {"mode", p::Op::Status, false, p::kMode}}),
              Messages({"reply play", "notice successful", "reply mode"}));
    EXPECT_EQ(mode(), "stopped");
    EXPECT_EQ(status(p::kPosition), length);

    EXPECT_EQ(exchange(p::Op::SeekToStart), Messages{"reply"});
    EXPECT_EQ(mode(), "stopped");
    EXPECT_EQ(status(p::kPosition), 0);
    EXPECT_EQ(exchange(p::Op::Play, true), Messages{"reply"});
    EXPECT_EQ(nextMessage(), "notice successful");
    EXPECT_EQ(status(p::kPosition), length);
}

// A sink that fails a moment into playback.
class AFailingSink : public Transport {
protected:
    AFailingSink()
    {
        audioSink = "identity error-after=8 ! fakesink";
        openFile = QFile::encodeName(dir.file(QStringLiteral("long.wav"), testing_support::toneWav(30)));
    }
    testing_support::TempDir dir;
};

TEST_F(AFailingSink, AFailureEndsThePlayAndEveryCommandAfterFailsUntilClose)
{
    ASSERT_EQ(exchange(p::Op::Open), Messages{"reply"});
    EXPECT_EQ(exchange(p::Op::Play, true), Messages{"reply"});
    EXPECT_EQ(nextMessage(), "notice failure");
    EXPECT_EQ(mode(), "stopped");

    const std::string failed = "reply " + std::to_string(err::kPlaybackFailed);
    const p::Op commands[] = {p::Op::Play, p::Op::Resume, p::Op::Pause, p::Op::Stop, p::Op::SeekToStart};
    for (const p::Op op : commands) {
        SCOPED_TRACE(int(op));
        // Nothing owed: no notice before the reply.
        EXPECT_EQ(exchange(op, op == p::Op::Play || op == p::Op::Resume), Messages{failed});
        EXPECT_EQ(mode(), "stopped");
    }
    EXPECT_GE(status(p::kPosition), 0);
    EXPECT_EQ(exchange(p::Op::Close), Messages{"reply"});

    // The next file gets a pipeline of its own and plays until its sink fails too.
    ASSERT_EQ(exchange(p::Op::Open), Messages{"reply"});
    EXPECT_EQ(exchange(p::Op::Play, true), Messages{"reply"});
    EXPECT_EQ(nextMessage(), "notice failure");
}

} // namespace
