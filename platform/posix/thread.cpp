#include "platform/thread.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace zor::platform {

namespace {
// Asking the kernel is a system call; a thread's id never changes.
thread_local uint32_t tThreadId = 0;
} // namespace

uint32_t CurrentThreadId() {
    if (!tThreadId) tThreadId = uint32_t(syscall(SYS_gettid));
    return tThreadId;
}

} // namespace zor::platform
