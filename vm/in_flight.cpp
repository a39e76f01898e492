#include "vm/in_flight.h"

#include <atomic>

namespace zor {

namespace {
thread_local void* tInFlight = nullptr;
// The threads whose slot holds an exception. The check after every native
// call reads this word first: the thread's own slot costs far more to reach
// (emulated thread-local storage on Windows), and is nearly always empty.
std::atomic<int32_t> gParked{0};
} // namespace

bool ParkInFlight(void* exception) {
    if (tInFlight) return false;
    tInFlight = exception;
    gParked.fetch_add(1, std::memory_order_relaxed);
    return true;
}

bool HasInFlight() {
    return gParked.load(std::memory_order_relaxed) != 0 && tInFlight != nullptr;
}

void* TakeInFlight() {
    void* exception = tInFlight;
    if (exception) {
        tInFlight = nullptr;
        gParked.fetch_sub(1, std::memory_order_relaxed);
    }
    return exception;
}

void RethrowInFlight() {
    if (gParked.load(std::memory_order_relaxed) == 0) return;
    if (void* exception = TakeInFlight()) throw zor_exception{exception};
}

} // namespace zor
