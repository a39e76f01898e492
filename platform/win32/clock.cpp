#include "platform/clock.h"

#include <ctime>

#include "platform/win32/wide.h"

namespace zor::platform {

LocalTime CurrentLocalTime() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

int64_t CalendarSeconds() {
    return int64_t(std::time(nullptr));
}

} // namespace zor::platform
