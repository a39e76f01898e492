#include "stdlib/load_timer.h"

#include "platform/clock.h"

namespace zor {

void LoadTimer::Start() {
    platform::CalendarTime now = platform::CurrentCalendarTime();
    startSeconds = now.seconds;
    startMs = now.millisecond;
}

int32_t LoadTimer::Stop() {
    platform::CalendarTime now = platform::CurrentCalendarTime();
    stopSeconds = now.seconds;
    stopMs = now.millisecond;
    elapsed = int32_t((stopSeconds - startSeconds) * 1000 - startMs + stopMs);
    return elapsed;
}

} // namespace zor
