// The display's system colours.
#pragma once

#include <cstdint>

namespace zor::platform {

// The current colour of display element `index` (the Windows COLOR_* numbers)
// as red in bits 0 to 7, green 8 to 15, blue 16 to 23; 0 for an unknown index.
int32_t SystemColor(int32_t index);

} // namespace zor::platform
