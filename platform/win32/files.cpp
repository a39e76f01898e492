#include "platform/files.h"

#include <string>

#include "platform/win32/wide.h"

namespace zor::platform {

std::FILE* OpenFile(const char16_t* path, const char* mode) {
    std::wstring wideMode(mode, mode + strlen(mode));
    return _wfopen(W(path), wideMode.c_str());
}

} // namespace zor::platform
