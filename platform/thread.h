// The identity of the current thread.
#pragma once

#include <cstdint>

namespace zor::platform {

// The system's id of the calling thread, unique among the running threads.
uint32_t CurrentThreadId();

} // namespace zor::platform
