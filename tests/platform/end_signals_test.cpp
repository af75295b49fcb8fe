// The end-of-session signals turned into bytes on a pipe the loop can watch.
#include "platform/EndSignals.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Raises real signals in the test process and reads them back as numbers from a descriptor. The
// descriptor is installed once and shared by both tests, so each drains it first; a leftover
// signal would otherwise be taken for its own.
TEST(EndSignals, EachSignalArrivesOnTheDescriptorInsteadOfEndingTheProcess)
{
    const int descriptor = endSignalsDescriptor();
    ASSERT_GE(descriptor, 0);
    EXPECT_EQ(endSignalsDescriptor(), descriptor) << "installed once";
    takeEndSignal(descriptor);
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        EXPECT_FALSE(endSignalPending(descriptor));
        ASSERT_EQ(std::raise(signal), 0);   // the default action would end the test here
        EXPECT_TRUE(endSignalPending(descriptor));
        EXPECT_EQ(takeEndSignal(descriptor), signal);
        EXPECT_FALSE(endSignalPending(descriptor)) << "the pipe is emptied";
        EXPECT_EQ(takeEndSignal(descriptor), 0) << "nothing more arrived";
    }
}

TEST(EndSignals, SignalsThatComeTogetherLeaveTheLastOne)
{
    const int descriptor = endSignalsDescriptor();
    ASSERT_GE(descriptor, 0);
    takeEndSignal(descriptor);
    ASSERT_EQ(std::raise(SIGHUP), 0);
    ASSERT_EQ(std::raise(SIGHUP), 0);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    // A single take after three raises returns the newest signal, not the oldest or the most
    // frequent.
    EXPECT_EQ(takeEndSignal(descriptor), SIGTERM);
}

} // namespace
