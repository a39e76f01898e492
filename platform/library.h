// Native libraries loaded by name, and their entry points.
#pragma once

namespace zor::platform {

// The system's search rules; null when the library cannot be loaded.
void* LoadNativeLibrary(const char* name);
void* FindEntryPoint(void* library, const char* name);
void FreeNativeLibrary(void* library);

// Told when a system function that the runtime binds on its first call
// (Windows) cannot be bound: `file` is the library, `name` the function.
// It raises the program's error; if it returns, the call does nothing.
using BindingFailure = void (*)(const char* file, const char* name);
void SetBindingFailure(BindingFailure failure);

} // namespace zor::platform
