#include "platform/text.h"

#include <cstdlib>

#include "platform/win32/wide.h"

namespace zor::platform {

// The conversion measures itself first: a multi-byte code page takes as many
// bytes per unit as the character needs.
char* WideToAnsi(const char16_t* units, int32_t n) {
    int bytes =
        n > 0 ? WideCharToMultiByte(CP_ACP, 0, W(units), n, nullptr, 0, nullptr, nullptr) : 0;
    char* out = static_cast<char*>(std::malloc(size_t(bytes) + 1));
    if (!out) return nullptr;
    int written =
        bytes > 0 ? WideCharToMultiByte(CP_ACP, 0, W(units), n, out, bytes, nullptr, nullptr) : 0;
    out[written] = 0;
    return out;
}

int32_t AnsiToWide(const char* bytes, int32_t n, char16_t* out, int32_t room) {
    if (n <= 0 || room <= 0) return 0;
    return MultiByteToWideChar(CP_ACP, 0, bytes, n, W(out), room);
}

} // namespace zor::platform
