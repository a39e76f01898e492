#include "platform/files.h"

#include <vector>

#include "platform/text.h"

namespace zor::platform {

std::FILE* OpenFile(const char16_t* path, const char* mode) {
    int32_t n = 0;
    while (path[n])
        ++n;
    std::vector<char> narrow(3 * size_t(n) + 1, 0);
    Utf16ToUtf8(path, n, narrow.data(), 3 * n);
    return std::fopen(narrow.data(), mode);
}

} // namespace zor::platform
