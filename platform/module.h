// The running executable: its path and its RCDATA resources.
#pragma once

#include <cstdint>
#include <string>

namespace zor::platform {

// Full path of the running executable.
std::u16string ExecutablePath();

// An RCDATA resource of the executable, or null when there is none.
void* FindDataResource(const char16_t* name);
// Maps a found resource; false when it cannot be loaded (also for null).
bool LoadDataResource(void* resource, const void** data, uint32_t* size);

} // namespace zor::platform
