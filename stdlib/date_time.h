// Date-time serials: days since 30 December 1899, the time of day as the
// fraction. The calendar is the proleptic Gregorian one.
#pragma once

#include <cstdint>

namespace zor {

// Day number of serial 0.0 (day number 1 is 1 January of year 1).
constexpr int32_t kSerialDayOffset = 693594;
constexpr int32_t kMillisecondsPerDay = 86400000;

struct DateStamp {
    int32_t day;         // floor(serial) + 693594
    int32_t millisecond; // of the day, 0 to 86400000
};

struct DateParts {
    uint16_t year, month, day;
    uint16_t day_of_week; // 1 Sunday .. 7 Saturday; 0 before year 1
    bool leap;
};

struct TimeParts {
    uint16_t hour, minute, second, millisecond;
};

DateStamp ToDateStamp(double serial);
bool IsLeapYear(uint16_t year);
// 0 for a month outside 1 to 12.
int32_t DaysInMonth(uint16_t year, uint16_t month);

// Parts are reduced to their low 16 bits; false (and 0.0) when invalid.
bool EncodeDateParts(int32_t year, int32_t month, int32_t day, double* serial);
bool EncodeTimeParts(int32_t hour, int32_t minute, int32_t second, int32_t ms, double* fraction);

DateParts DecodeDateParts(double serial);
TimeParts DecodeTimeParts(double serial);

// The local clock as a serial.
double CurrentSerial();

} // namespace zor
