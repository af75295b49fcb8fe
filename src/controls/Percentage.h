#pragma once
// The indicators' percentage: position × 100 ÷ length, exact, rounded to the
// nearest integer with halves to the even neighbour. Computed in 64-bit
// integers so that no pair of 32-bit values overflows; a quotient beyond the
// 32-bit range saturates. No value for a length of 0.
#include <cstdint>
#include <optional>

std::optional<std::int32_t> percentage(std::int32_t position, std::int32_t length);
