#include "platform/text.h"

#include <cstdlib>

#include "platform/win32/wide.h"

namespace zor::platform {

// A double-byte code page takes up to two bytes per unit.
char* WideToAnsi(const char16_t* units, int32_t n) {
    char* out = static_cast<char*>(std::malloc(2 * size_t(n) + 1));
    int written =
        n > 0 ? WideCharToMultiByte(CP_ACP, 0, W(units), n, out, 2 * n, nullptr, nullptr) : 0;
    out[written] = 0;
    return out;
}

} // namespace zor::platform
