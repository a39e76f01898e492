#include "interop/native_boundary.h"

namespace zor {

namespace {
thread_local void* tInFlight = nullptr;
} // namespace

bool ParkInFlight(void* exception) {
    if (tInFlight) return false;
    tInFlight = exception;
    return true;
}

void* TakeInFlight() {
    void* exception = tInFlight;
    tInFlight = nullptr;
    return exception;
}

void RethrowInFlight() {
    if (void* exception = TakeInFlight()) throw zor_exception{exception};
}

} // namespace zor
