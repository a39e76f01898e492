// The native stack of the current thread.
#pragma once

#include <cstdint>

namespace zor::platform {

// The lowest usable address of the current thread's stack (stacks grow down).
uintptr_t ThreadStackLow();

} // namespace zor::platform
