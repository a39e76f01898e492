/*
 * Splits a single gettimeofday reading into seconds and milliseconds, so both parts belong to the
 * same instant.
 */
#include "platform/clock.h"

#include <sys/time.h>
#include <time.h>

namespace zor::platform {

LocalTime CurrentLocalTime() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    time_t seconds = tv.tv_sec;
    struct tm parts;
    localtime_r(&seconds, &parts);
    // tm_year counts from 1900 and tm_mon from 0. The division drops the remainder: 1999
    // microseconds give 1 millisecond.
    return {uint16_t(parts.tm_year + 1900), uint16_t(parts.tm_mon + 1), uint16_t(parts.tm_mday),
            uint16_t(parts.tm_hour),        uint16_t(parts.tm_min),     uint16_t(parts.tm_sec),
            uint16_t(tv.tv_usec / 1000)};
}

CalendarTime CurrentCalendarTime() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return {int64_t(tv.tv_sec), int32_t(tv.tv_usec / 1000)};
}

} // namespace zor::platform
