/*
 * Converts between double serials and calendar or clock parts. Decoding starts in ToDateStamp,
 * which splits a serial into a day number and a millisecond, after which the date and the time are
 * worked out separately. Encoding sums whole days or milliseconds and reports bad parts through
 * its return value. CurrentSerial joins both encoders, the date giving the whole part and the time
 * the fraction.
 */
#include "stdlib/date_time.h"

#include <cmath>

#include "platform/clock.h"

namespace zor {

namespace {

const uint8_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Serials outside the 32-bit day range (and NaN) decode as day 0.
int32_t ClampToInt32(double value) {
    // The test is negated so that NaN, which fails both comparisons, lands here instead of
    // reaching a cast with no defined result.
    if (!(value >= -2147483648.0 && value <= 2147483647.0)) return 0;
    return int32_t(value);
}

} // namespace

DateStamp ToDateStamp(double serial) {
    double whole = std::floor(serial);
    DateStamp stamp;
    stamp.day = ClampToInt32(whole + kSerialDayOffset);
    // Flooring keeps the fraction non-negative, so a negative serial's time also runs forward:
    // -1.25 is whole day -2 plus 0.75, or 64800000 ms.
    double ms = std::floor((serial - whole) * kMillisecondsPerDay + 0.5);
    stamp.millisecond = ms >= 0 && ms <= kMillisecondsPerDay ? int32_t(ms) : 0;
    return stamp;
}

bool IsLeapYear(uint16_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int32_t DaysInMonth(uint16_t year, uint16_t month) {
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kMonthDays[month - 1];
}

bool EncodeDateParts(int32_t year, int32_t month, int32_t day, double* serial) {
    uint16_t y = uint16_t(year), m = uint16_t(month), d = uint16_t(day);
    *serial = 0.0;
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
    int32_t dayOfYear = d;
    for (uint16_t i = 1; i < m; ++i)
        dayOfYear += DaysInMonth(y, i);
    // Days of the earlier years, leap days included, plus the day of this one: for 1 January 1900,
    // p is 1899 and 693135 + 474 - 18 + 4 + 1 - 693594 gives 2.
    int32_t p = y - 1;
    *serial = double(p * 365 + p / 4 - p / 100 + p / 400 + dayOfYear - kSerialDayOffset);
    return true;
}

bool EncodeTimeParts(int32_t hour, int32_t minute, int32_t second, int32_t ms, double* fraction) {
    uint16_t h = uint16_t(hour), mi = uint16_t(minute), s = uint16_t(second), z = uint16_t(ms);
    *fraction = 0.0;
    if (h > 23 || mi > 59 || s > 59 || z > 999) return false;
    *fraction = double((h * 3600 + mi * 60 + s) * 1000 + z) / kMillisecondsPerDay;
    return true;
}

DateParts DecodeDateParts(double serial) {
    DateParts parts = {0, 0, 0, 0, false};
    int32_t dayNumber = ToDateStamp(serial).day;
    if (dayNumber < 1) return parts;
    parts.day_of_week = uint16_t(dayNumber % 7 + 1);
    int32_t t = dayNumber - 1;
    int32_t year = (t / 146097) * 400 + 1;
    t %= 146097;
    int32_t centuries = t / 36524;
    t %= 36524;
    // The last day of a 400-year cycle would start a fifth century: day number 146097 leaves t =
    // 146096, which divides to 4. Keeping it in century 3, and likewise in year 3 below, gives 31
    // December 400.
    if (centuries == 4) {
        centuries = 3;
        t += 36524;
    }
    year += centuries * 100 + (t / 1461) * 4;
    t %= 1461;
    int32_t years = t / 365;
    t %= 365;
    if (years == 4) {
        years = 3;
        t += 365;
    }
    parts.year = uint16_t(year + years);
    parts.leap = IsLeapYear(parts.year);
    uint16_t month = 1;
    while (month < 12 && t >= DaysInMonth(parts.year, month))
        t -= DaysInMonth(parts.year, month++);
    parts.month = month;
    parts.day = uint16_t(t + 1);
    return parts;
}

TimeParts DecodeTimeParts(double serial) {
    int32_t m = ToDateStamp(serial).millisecond;
    return {uint16_t(m / 3600000), uint16_t((m / 60000) % 60), uint16_t((m % 60000) / 1000),
            uint16_t(m % 1000)};
}

double CurrentSerial() {
    platform::LocalTime now = platform::CurrentLocalTime();
    double date = 0.0, time = 0.0;
    EncodeDateParts(now.year, now.month, now.day, &date);
    EncodeTimeParts(now.hour, now.minute, now.second, now.millisecond, &time);
    return date + time;
}

} // namespace zor
