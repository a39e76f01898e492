// The local clock and the calendar clock.
#pragma once

#include <cstdint>

namespace zor::platform {

struct LocalTime {
    uint16_t year, month, day, hour, minute, second, millisecond;
};

LocalTime CurrentLocalTime();
// Whole seconds of the calendar clock (time()).
int64_t CalendarSeconds();

} // namespace zor::platform
