// Copying UTF-16 units between places that do not overlap.
#pragma once

#include <cstdint>
#include <cstring>
#include <emmintrin.h>

namespace zor {

namespace detail {
inline void MoveEight(char16_t* to, const char16_t* from) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
}
} // namespace detail

// Texts are mostly short, and a call of the C library's memcpy costs more
// than copying them here (under Wine, a hundred instructions before the
// first byte moves).
inline void CopyUnits(char16_t* to, const char16_t* from, int32_t n) {
    constexpr int32_t kShortUnits = 256;
    if (n > kShortUnits) {
        std::memcpy(to, from, size_t(n) * sizeof(char16_t));
    } else if (n >= 8) {
        // Eight at a time, the last eight overlapping the ones before.
        for (int32_t i = 0; i < n - 8; i += 8)
            detail::MoveEight(to + i, from + i);
        detail::MoveEight(to + n - 8, from + n - 8);
    } else {
        for (int32_t i = 0; i < n; ++i)
            to[i] = from[i];
    }
}

} // namespace zor
