// A window's timer that cannot be started is an error of the window.
#include "controls/Timers.h"
#include "platform/Exceptions.h"
#include "support/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

namespace {

TEST(WindowTimers, AStartedTimerTicks)
{
    QTimer timer;
    timer.setInterval(1);
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    startWindowTimer(timer);
    EXPECT_GT(timer.timerId(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&ticks] { return ticks >= 2; }));
}

TEST(WindowTimers, ATimerTheSystemRefusesIsAnError)
{
    // A timer that belongs to no thread has no event loop to tick in, and the
    // toolkit refuses to start it.
    QTimer timer;
    timer.moveToThread(nullptr);
    EXPECT_THROW_MESSAGE(startWindowTimer(timer), EOutOfResources, "Not enough timers available");
}

} // namespace
