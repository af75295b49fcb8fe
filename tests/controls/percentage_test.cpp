// The indicators' rounding: exact quotient, halves to even, no overflow.
#include "controls/Percentage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {
// The extremes of the 32-bit range, where position times 100 no longer fits the argument type. The
// tests pin down a quotient rounded half to even and clamped to this range, and an empty result
// for length zero.
constexpr std::int32_t MIN = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();
} // namespace

TEST(Percentage, Table)
{
    // For 30'000'000 of 36'000'000 the product is 3'000'000'000, already above MAX, yet the result
    // must be 83. MAX over 50 gives 4294967294, which clamps to MAX.
    struct Case {
        std::int32_t position, length, expected;
    } cases[] = {
        {0, 200, 0},
        {200, 200, 100},
        {1, 200, 0},           // 0.5 -> 0
        {3, 200, 2},           // 1.5 -> 2
        {5, 200, 2},           // 2.5 -> 2
        {199, 200, 100},       // 99.5 -> 100
        {7, 200, 4},           // 3.5 -> 4
        {2, 300, 1},           // 0.67 -> 1
        {1, 300, 0},           // 0.33 -> 0
        {30'000'000, 36'000'000, 83},
        {12345, 12345, 100},
        {400, 200, 200},       // beyond the end
        {-1, 200, 0},          // -0.5 -> 0
        {-3, 200, -2},         // -1.5 -> -2
        {-5, 200, -2},         // -2.5 -> -2
        {-7, 200, -4},         // -3.5 -> -4
        {-2, 300, -1},
        {-200, 200, -100},
        {50, -200, -25},       // negative length
        {-50, -200, 25},
        {3, -200, -2},         // -1.5 -> -2
        {MAX, MAX, 100},
        {MIN, MIN, 100},
        {MAX, MIN, -100},      // -99.99999995 -> -100
        {MIN, MAX, -100},      // -100.00000005 -> -100
        {MAX / 2, MAX, 50},    // 49.99999998 -> 50
        {1, MAX, 0},
        {MAX, 1'000'000'000, 215},
        {MAX, 100, MAX},       // 2147483647 exactly
        {MAX, 50, MAX},        // saturates
        {MIN, 100, MIN},
        {MIN, 1, MIN},         // saturates
        {MIN, -1, MAX},        // saturates
        {MAX, -1, MIN},        // saturates
    };
    for (const Case& c : cases) {
        const auto got = percentage(c.position, c.length);
        // Stops the test before an empty optional is dereferenced below.
        ASSERT_TRUE(got.has_value()) << c.position << " / " << c.length;
        EXPECT_EQ(*got, c.expected) << c.position << " / " << c.length;
    }
}

TEST(Percentage, EveryPositionOfAShortLengthStaysInRange)
{
    for (std::int32_t length : {1, 2, 3, 7, 199, 200, 1000}) {
        // Starting from 0 makes the first comparison also reject a negative result.
        std::int32_t previous = 0;
        for (std::int32_t position = 0; position <= length; ++position) {
            // Dereferenced unchecked, which relies on every length in the list being nonzero.
            const std::int32_t p = *percentage(position, length);
            // Rounding may repeat a value but must not step back: length 7 gives 0, 14, 29, 43,
            // 57, 71, 86, 100.
            EXPECT_GE(p, previous) << position << " / " << length;
            EXPECT_LE(p, 100);
            previous = p;
        }
        // The loop includes position == length, so previous now holds the result for the full
        // length.
        EXPECT_EQ(previous, 100);
    }
}

TEST(Percentage, NoValueForLengthZero)
{
    // Zero over zero is empty too, not 0 or 100.
    EXPECT_FALSE(percentage(0, 0).has_value());
    EXPECT_FALSE(percentage(5, 0).has_value());
    EXPECT_FALSE(percentage(MIN, 0).has_value());
}
