#pragma once
// Coin, point and count arithmetic that saturates instead of overflowing: a balance or a counter stops
// at the limit of its 32-bit store rather than wrapping to a negative number.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace td::coin_math {

inline int32_t Clamp32(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
inline int32_t Add(int32_t a, int64_t b) {
    // |b| beyond 2^32 only matters for its sign: clamp it first so the sum cannot overflow 64 bits.
    return Clamp32(int64_t{a} + std::clamp<int64_t>(b, -(int64_t{1} << 33), int64_t{1} << 33));
}
inline int32_t Multiply(int32_t a, int32_t b) {
    return Clamp32(int64_t{a} * int64_t{b});
}

// floor(multiplier x base): a price scaled by a remote factor. A positive base price never becomes
// free or negative (at least 1), a price of 0 (not sold for coins) stays 0, and no factor overflows it.
inline int32_t ScaledPrice(int32_t base, float multiplier) {
    if (base <= 0) return base;
    const double scaled = std::floor(static_cast<double>(multiplier) * static_cast<double>(base));
    if (!(scaled >= 1.0)) return 1;  // NaN lands here too
    return scaled >= 2147483647.0 ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(scaled);
}

}  // namespace td::coin_math
