#include "platform/text.h"

#include <cstdlib>

#include "platform/win32/wide.h"

namespace zor::platform {

namespace {

// The conversion measures itself first: a multi-byte code page takes as many
// bytes per unit as the character needs.
char* Convert(const char16_t* units, int32_t n, DWORD flags, int32_t* bytes) {
    int room =
        n > 0 ? WideCharToMultiByte(CP_ACP, flags, W(units), n, nullptr, 0, nullptr, nullptr) : 0;
    char* out = static_cast<char*>(std::malloc(size_t(room) + 1));
    if (!out) return nullptr;
    int written =
        room > 0 ? WideCharToMultiByte(CP_ACP, flags, W(units), n, out, room, nullptr, nullptr) : 0;
    out[written] = 0;
    if (bytes) *bytes = written;
    return out;
}

} // namespace

char* WideToAnsi(const char16_t* units, int32_t n, int32_t* bytes) {
    return Convert(units, n, 0, bytes);
}

char* WideToAnsiStrict(const char16_t* units, int32_t n) {
    return Convert(units, n, WC_NO_BEST_FIT_CHARS, nullptr);
}

int32_t AnsiToWide(const char* bytes, int32_t n, char16_t* out, int32_t room) {
    if (n <= 0 || room <= 0) return 0;
    return MultiByteToWideChar(CP_ACP, 0, bytes, n, W(out), room);
}

} // namespace zor::platform
