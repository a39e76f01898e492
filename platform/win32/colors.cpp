/*
 * Forwards to GetSysColor, whose result already holds red in the low byte.
 */
#include "platform/colors.h"

#include "platform/win32/lazy_imports.h"
#include "platform/win32/wide.h"

namespace zor::platform {

int32_t SystemColor(int32_t index) {
    return int32_t(lazy::GetSysColor(index));
}

} // namespace zor::platform
