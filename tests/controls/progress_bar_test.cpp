// TProgressBar configures itself as the layouts need it.
#include "controls/TProgressBar.h"

#include <gtest/gtest.h>

#include <QStyle>

// Checks the state a TProgressBar gives itself when constructed and how it clamps the positions
// set afterwards.
TEST(ProgressBar, VerticalSegmentedZeroToHundred)
{
    TProgressBar bar;
    EXPECT_EQ(bar.orientation(), Qt::Vertical);
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 100);
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_FALSE(bar.isTextVisible());
    EXPECT_EQ(bar.style()->name().toLower(), QStringLiteral("windows"));
}

TEST(ProgressBar, PositionOutsideTheRangeShowsTheNearerEnd)
{
    TProgressBar bar;
    struct Case {
        // One bar takes the values in turn, so -3 must bring it from 100 down to 0. The last case
        // spells the lowest int as -2147483647 - 1, because 2147483648 does not fit an int.
        int value, expected;
    } cases[] = {{42, 42}, {150, 100}, {-3, 0}, {100, 100}, {2147483647, 100}, {-2147483647 - 1, 0}};
    for (const Case& c : cases) {
        bar.setPosition(c.value);
        EXPECT_EQ(bar.Position(), c.expected) << c.value;
    }
}
