// Copying UTF-16 units between places that do not overlap, and comparing
// them.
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

// Whether n units agree, for the same reason without the C library's memcmp.
inline bool SameUnits(const char16_t* a, const char16_t* b, int32_t n) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(x, y)) != 0xFFFF) return false;
    }
    for (; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

} // namespace zor
