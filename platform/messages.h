// The calling thread's window messages.
#pragma once

#include <cstdint>
#include <optional>

namespace zor::platform {

// Retrieves the calling thread's messages from any of its windows,
// translates and dispatches each until the quit message, and returns the
// quit message's exit code. `afterEach` runs after every retrieval and
// every dispatch; what it throws ends the loop. A failed retrieval
// dispatches nothing, and the loop goes on. Nothing where the system has no
// window messages.
std::optional<int32_t> RunMessageLoop(void (*afterEach)());

} // namespace zor::platform
