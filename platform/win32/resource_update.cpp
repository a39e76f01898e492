/*
 * Sets one RCDATA resource in an executable as a single update, keeping its other resources.
 */
#include "platform/resource_update.h"

#include "platform/win32/wide.h"

namespace zor::platform {

bool UpdateDataResource(const std::u16string& file, const char16_t* name, uint16_t language,
                        const void* data, uint32_t size) {
    HANDLE update = BeginUpdateResourceW(W(file.c_str()), FALSE);
    if (!update) return false;
    bool ok = UpdateResourceW(update, MAKEINTRESOURCEW(10), W(name), language,
                              const_cast<void*>(data), size);
    // The second argument discards the update, so a failed change is not written, yet the handle
    // is still closed.
    return EndUpdateResourceW(update, !ok) && ok;
}

} // namespace zor::platform
