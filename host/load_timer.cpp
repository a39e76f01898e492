/*
 * Measures the milliseconds between Start and Stop from whole seconds and a millisecond part: 10 s
 * 900 to 12 s 100 gives 2000 - 900 + 100 = 1200.
 */
#include "host/load_timer.h"

#include "platform/clock.h"

namespace zor {

void LoadTimer::Start() {
    startSeconds = platform::CalendarSeconds();
    startMs = platform::CurrentLocalTime().millisecond;
}

int32_t LoadTimer::Stop() {
    stopSeconds = platform::CalendarSeconds();
    stopMs = platform::CurrentLocalTime().millisecond;
    elapsed = int32_t((stopSeconds - startSeconds) * 1000 - startMs + stopMs);
    return elapsed;
}

} // namespace zor
