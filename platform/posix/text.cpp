#include "platform/text.h"

#include <cstdlib>

namespace zor::platform {

// The ANSI code page of this build is Latin-1; other units become '?'.
char* WideToAnsi(const char16_t* units, int32_t n) {
    char* out = static_cast<char*>(std::malloc(size_t(n) + 1));
    if (!out) return nullptr;
    for (int32_t i = 0; i < n; ++i)
        out[i] = units[i] < 256 ? char(units[i]) : '?';
    out[n] = 0;
    return out;
}

} // namespace zor::platform
