// Native libraries loaded by name, and their entry points.
#pragma once

namespace zor::platform {

// The system's search rules; null when the library cannot be loaded.
void* LoadNativeLibrary(const char* name);
void* FindEntryPoint(void* library, const char* name);
void FreeNativeLibrary(void* library);

} // namespace zor::platform
