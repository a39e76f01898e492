/*
 * Reads the system clock in two forms: local time split into fields, and UTC as seconds since 1970
 * with the remaining milliseconds.
 */
#include "platform/clock.h"

#include "platform/win32/wide.h"

namespace zor::platform {

LocalTime CurrentLocalTime() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

CalendarTime CurrentCalendarTime() {
    // 100-nanosecond ticks since 1601; time() counts seconds since 1970.
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    uint64_t ticks = (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // 10000 ticks make a millisecond; the constant is the 1601-to-1970 gap in milliseconds.
    uint64_t ms = ticks / 10000 - 11644473600000ULL;
    return {int64_t(ms / 1000), int32_t(ms % 1000)};
}

} // namespace zor::platform
