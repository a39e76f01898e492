// Locale information of the current thread, by Windows LCTYPE item number.
#pragma once

#include <cstdint>
#include <string>

namespace zor::platform {

// The item's text as read into a buffer of `bufferUnits` units (NUL included),
// so a short buffer keeps only the first units. Empty when the item is unknown.
std::u16string LocaleText(uint32_t item, int32_t bufferUnits);

} // namespace zor::platform
