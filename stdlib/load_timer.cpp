/*
 * Takes two calendar clock readings and returns the milliseconds between them.
 */
#include "stdlib/load_timer.h"

#include "platform/clock.h"

namespace zor {

void LoadTimer::Start() {
    platform::CalendarTime now = platform::CurrentCalendarTime();
    start_seconds = now.seconds;
    start_ms = now.millisecond;
}

int32_t LoadTimer::Stop() {
    platform::CalendarTime now = platform::CurrentCalendarTime();
    stop_seconds = now.seconds;
    stop_ms = now.millisecond;
    // From 10 s 900 ms to 12 s 100 ms: 2000 - 900 + 100 = 1200.
    elapsed = int32_t((stop_seconds - start_seconds) * 1000 - start_ms + stop_ms);
    return elapsed;
}

} // namespace zor
