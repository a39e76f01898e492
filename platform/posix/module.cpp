#include "platform/module.h"

#include <limits.h>
#include <unistd.h>

#include <vector>

namespace zor::platform {

std::u16string ExecutablePath() {
    std::vector<char> path(PATH_MAX + 1, 0);
    ssize_t n = readlink("/proc/self/exe", path.data(), PATH_MAX);
    if (n < 0) n = 0;
    // Paths of this build are taken byte for byte.
    return std::u16string(path.begin(), path.begin() + n);
}

// Executables of this build carry no resources.
void* FindDataResource(const char16_t*) { return nullptr; }

bool LoadDataResource(void*, const void**, uint32_t*) { return false; }

} // namespace zor::platform
