#include "platform/text.h"

#include <cstdlib>

namespace zor::platform {

// The ANSI code page of this build is Latin-1; other units become '?'.
char* WideToAnsi(const char16_t* units, int32_t n, int32_t* bytes) {
    char* out = static_cast<char*>(std::malloc(size_t(n) + 1));
    if (!out) return nullptr;
    for (int32_t i = 0; i < n; ++i)
        out[i] = units[i] < 256 ? char(units[i]) : '?';
    out[n] = 0;
    if (bytes) *bytes = n;
    return out;
}

// Latin-1 has no similar letters to offer: every conversion is strict.
char* WideToAnsiStrict(const char16_t* units, int32_t n) {
    return WideToAnsi(units, n);
}

int32_t AnsiToWide(const char* bytes, int32_t n, char16_t* out, int32_t room) {
    int32_t count = n < room ? n : room;
    for (int32_t i = 0; i < count; ++i)
        out[i] = char16_t(uint8_t(bytes[i]));
    return count;
}

} // namespace zor::platform
