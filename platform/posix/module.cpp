#include "platform/module.h"

#include <limits.h>
#include <unistd.h>

#include <vector>

#include "platform/text.h"

namespace zor::platform {

std::u16string ExecutablePath() {
    std::vector<char> path(PATH_MAX + 1, 0);
    ssize_t n = readlink("/proc/self/exe", path.data(), PATH_MAX);
    if (n < 0) n = 0;
    // File names here are UTF-8; OpenFile encodes the units back the same way.
    std::u16string wide(size_t(n), u'\0');
    wide.resize(size_t(Utf8ToUtf16(path.data(), int32_t(n), &wide[0], int32_t(n))));
    return wide;
}

// Executables of this build carry no resources.
void* FindDataResource(const char16_t*) {
    return nullptr;
}

bool LoadDataResource(void*, const void**, uint32_t*) {
    return false;
}

} // namespace zor::platform
