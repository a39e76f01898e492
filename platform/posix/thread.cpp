#include "platform/thread.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace zor::platform {

uint32_t CurrentThreadId() {
    return uint32_t(syscall(SYS_gettid));
}

} // namespace zor::platform
