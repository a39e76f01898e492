/*
 * Keeps one handler for all threads and runs it when growth fails.
 */
#include "base/growth.h"

namespace zor {

namespace {
GrowthFailure gGrowthFailed = nullptr;
} // namespace

void SetGrowthFailure(GrowthFailure fail) {
    gGrowthFailed = fail;
}

void GrowthFailed() {
    static thread_local bool tFailing = false;
    if (!gGrowthFailed || tFailing) return;
    tFailing = true;
    // Clears the flag even if the handler throws.
    struct Reset {
        ~Reset() { tFailing = false; }
    } reset;
    gGrowthFailed();
}

} // namespace zor
