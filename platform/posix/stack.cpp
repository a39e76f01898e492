/*
 * Asks the thread library for the calling thread's stack bounds and returns the low one, or 0 when
 * the query fails.
 */
#include "platform/stack.h"

#include <pthread.h>

namespace zor::platform {

uintptr_t ThreadStackLow() {
    pthread_attr_t attributes;
    void* low = nullptr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_getstack(&attributes, &low, &size);
        pthread_attr_destroy(&attributes);
    }
    return reinterpret_cast<uintptr_t>(low);
}

} // namespace zor::platform
