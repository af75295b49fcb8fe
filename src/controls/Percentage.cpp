/*
 * Divides in 64 bits with floor semantics, then rounds and saturates the quotient.
 */
#include "controls/Percentage.h"

#include <limits>

std::optional<std::int32_t> percentage(std::int32_t position, std::int32_t length)
{
    if (length == 0)
        return std::nullopt;
    std::int64_t n = std::int64_t(position) * 100;
    std::int64_t d = length;
    if (d < 0) {
        n = -n;
        d = -d;
    }
    // Floor division, remainder in 0..d-1.
    std::int64_t q = n / d;
    std::int64_t r = n % d;
    // C++ division truncates towards zero. For -1 of 8, -100 / 8 gives -12 remainder -4, corrected
    // to -13 remainder 4; that is a half, so it rounds to -12.
    if (r < 0) {
        q -= 1;
        r += d;
    }
    if (2 * r > d || (2 * r == d && (q & 1)))
        q += 1;
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    return std::int32_t(q < lo ? lo : q > hi ? hi : q);
}
