// The local clock and the calendar clock.
#pragma once

#include <cstdint>

namespace zor::platform {

struct LocalTime {
    uint16_t year, month, day, hour, minute, second, millisecond;
};

LocalTime CurrentLocalTime();

// One reading of the calendar clock: whole seconds (as time() counts them)
// and the millisecond within that second, taken together so that the two
// never straddle a second boundary.
struct CalendarTime {
    int64_t seconds;
    int32_t millisecond;
};
CalendarTime CurrentCalendarTime();

} // namespace zor::platform
