#include "platform/locale.h"

#include <vector>

#include "platform/win32/wide.h"

namespace zor::platform {

std::u16string LocaleText(uint32_t item, int32_t bufferUnits) {
    std::vector<wchar_t> buffer(size_t(bufferUnits) + 1, L'\0');
    // A buffer too short for the item still leaves its first units behind.
    int n = GetLocaleInfoW(GetThreadLocale(), item, buffer.data(), bufferUnits);
    if (n == 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        std::vector<wchar_t> full(GetLocaleInfoW(GetThreadLocale(), item, nullptr, 0) + 1, 0);
        GetLocaleInfoW(GetThreadLocale(), item, full.data(), int(full.size()));
        for (int32_t i = 0; i + 1 < bufferUnits; ++i)
            buffer[i] = full[i];
        buffer[bufferUnits - 1] = 0;
    }
    return std::u16string(U(buffer.data()));
}

} // namespace zor::platform
