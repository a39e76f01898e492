/*
 * Loads native libraries and looks up their functions through opaque handles. A null handle finds
 * no entry point and is ignored when freed.
 */
#include "platform/library.h"

#include "platform/win32/wide.h"

namespace zor::platform {

void* LoadNativeLibrary(const char* name) {
    return LoadLibraryA(name);
}

void* FindEntryPoint(void* library, const char* name) {
    return library ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name))
                   : nullptr;
}

void FreeNativeLibrary(void* library) {
    if (library) FreeLibrary(static_cast<HMODULE>(library));
}

} // namespace zor::platform
