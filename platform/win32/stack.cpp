#include "platform/stack.h"

#include "platform/win32/wide.h"

namespace zor::platform {

// The stack is one reservation; its base is the lowest address.
uintptr_t ThreadStackLow() {
    MEMORY_BASIC_INFORMATION info;
    char here = 0;
    VirtualQuery(&here, &info, sizeof info);
    return reinterpret_cast<uintptr_t>(info.AllocationBase);
}

} // namespace zor::platform
