// The parts of a string that the substring functions keep, computed once
// for the standard functions and for the interpreter's own MidStr.
#pragma once

#include <cstdint>

#include "base/wstring.h"

namespace zor {

// What a substring function keeps of s: the units from `first` on, `n` of
// them (0: s is cleared), or all of s as it is (`whole`).
struct Part {
    int32_t first;
    int32_t n;
    bool whole;
};

inline Part LeftPart(const WString& s, int32_t n) {
    if (s.length == 0 || n >= s.length) return {0, s.length, true};
    return {0, n > 0 ? n : 0, false};
}

inline Part RightPart(const WString& s, int32_t n) {
    if (s.length == 0 || n >= s.length) return {0, s.length, true};
    if (n <= 0) return {0, 0, false};
    return {s.length - n, n, false};
}

inline Part MidPart(const WString& s, int32_t start, int32_t count) {
    if (s.length == 0) return {0, 0, true};
    if (start > s.length || count <= 0) return {0, 0, false};
    if (start < 1) start = 1;
    int32_t rest = s.length - start + 1;
    return {start - 1, count < rest ? count : rest, false};
}

} // namespace zor
