#include "platform/text.h"

#include <cstdlib>

#include "platform/win32/wide.h"

namespace zor::platform {

char* WideToAnsi(const char16_t* units, int32_t n) {
    char* out = static_cast<char*>(std::malloc(size_t(n) + 1));
    int written = n > 0 ? WideCharToMultiByte(CP_ACP, 0, W(units), n, out, n, nullptr, nullptr) : 0;
    out[written] = 0;
    return out;
}

} // namespace zor::platform
