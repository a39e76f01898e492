/*
 * Returns the Win32 identifier of the calling thread as a uint32_t.
 */
#include "platform/thread.h"

#include "platform/win32/wide.h"

namespace zor::platform {

uint32_t CurrentThreadId() {
    return GetCurrentThreadId();
}

} // namespace zor::platform
