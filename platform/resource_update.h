// Changing the resources of an executable file through the system's own
// resource update service. Only the Windows platform has one; other hosts
// write the resource section themselves (tools/pe_resources.h).
#pragma once

#ifdef _WIN32

#include <cstdint>
#include <string>

namespace zor::platform {

// Sets the RCDATA resource `name` of `language` in the executable `file` to
// `data`, replacing one that is there. False when the service fails.
bool UpdateDataResource(const std::u16string& file, const char16_t* name, uint16_t language,
                        const void* data, uint32_t size);

} // namespace zor::platform

#endif
