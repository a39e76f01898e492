/*
 * Finds the running executable's path and reads its RCDATA resources. FindDataResource yields the
 * handle that LoadDataResource turns into bytes owned by the module, which the caller must not
 * free.
 */
#include "platform/module.h"

#include "platform/win32/wide.h"

namespace zor::platform {

std::u16string ExecutablePath() {
    // Grow the buffer until the whole path fits; long paths are not cut at 260.
    std::u16string path(MAX_PATH, u'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, W(&path[0]), DWORD(path.size()));
        // A cut path returns the whole buffer size: 300 units fail at 260 and fit at 520.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

void* FindDataResource(const char16_t* name) {
    return FindResourceW(nullptr, W(name), MAKEINTRESOURCEW(10));
}

bool LoadDataResource(void* resource, const void** data, uint32_t* size) {
    if (!resource) return false;
    HRSRC info = static_cast<HRSRC>(resource);
    HGLOBAL handle = LoadResource(nullptr, info);
    const void* bytes = handle ? LockResource(handle) : nullptr;
    if (!bytes) return false;
    *data = bytes;
    *size = SizeofResource(nullptr, info);
    return true;
}

} // namespace zor::platform
