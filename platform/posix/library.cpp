#include "platform/library.h"

#include <dlfcn.h>

namespace zor::platform {

void* LoadNativeLibrary(const char* name) {
    // RTLD_NOW makes unresolved functions fail the load here instead of at their first call.
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void* FindEntryPoint(void* library, const char* name) {
    return library ? dlsym(library, name) : nullptr;
}

void FreeNativeLibrary(void* library) {
    if (library) dlclose(library);
}

// Every system function here is bound when the process starts.
void SetBindingFailure(BindingFailure) {}

} // namespace zor::platform
