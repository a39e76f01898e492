/*
 * Checks the conversions between date serials and calendar parts in both directions. A serial
 * counts days from 30 December 1899 and carries the time as a fraction; its day is the floor, so
 * the time runs forward from midnight for negative serials too. The encoders report whether the
 * parts are valid and write the serial through a pointer, while the decoders return structs and
 * give zeros for what lies before year 1. Most tests walk a table of cases, and the last one sends
 * whole years through encoder and decoder.
 */
#include "stdlib/date_time.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zor {
namespace {

TEST(DateTime, EncodeDateParts) {
    struct Case {
        int32_t year, month, day;
        bool valid;
        double serial;
    };
    // Rejected parts also give 0.0, which is the valid serial of 30 December 1899, so only the
    // returned flag tells the two apart. The reduction comes before the range check: 2010 + 65536
    // passes as 2010, while -1 becomes 65535 and is refused as a year.
    const Case cases[] = {
        {2010, 8, 3, true, 40393.0},
        {1899, 12, 30, true, 0.0},
        {1899, 12, 31, true, 1.0},
        {1899, 12, 29, true, -1.0},
        {1, 1, 1, true, -693593.0},
        {9999, 12, 31, true, 2958465.0},
        {2000, 2, 29, true, 36585.0}, // divisible by 400: leap
        {2011, 2, 29, false, 0.0},
        {1900, 2, 29, false, 0.0}, // divisible by 100: not leap
        {2004, 2, 29, true, 38046.0},
        {2010, 4, 31, false, 0.0},
        {2010, 12, 31, true, 40543.0},
        {0, 1, 1, false, 0.0},
        {10000, 1, 1, false, 0.0},
        {2010, 0, 1, false, 0.0},
        {2010, 13, 1, false, 0.0},
        {2010, 1, 0, false, 0.0},
        {-1, 1, 1, false, 0.0}, // 65535 after the reduction
        // Only the low 16 bits of each part count.
        {2010 + 65536, 8, 3, true, 40393.0},
        {2010, 8 + 65536, 3, true, 40393.0},
        {2010, 8, 3 + 65536, true, 40393.0},
    };
    for (const Case& c : cases) {
        // A value that no case expects, so an encoder that left the output untouched on failure
        // would be noticed.
        double serial = -12345.0;
        EXPECT_EQ(EncodeDateParts(c.year, c.month, c.day, &serial), c.valid)
            << c.year << "-" << c.month << "-" << c.day;
        // Exact comparison is right here, as whole day numbers of this size have an exact double.
        EXPECT_EQ(serial, c.serial) << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST(DateTime, EncodeTimeParts) {
    struct Case {
        int32_t hour, minute, second, ms;
        bool valid;
        double fraction;
    };
    // The fraction is the milliseconds since midnight over 86400000: 14:05:09 is 50400000 + 300000
    // + 9000 = 50709000. An hour of -1 reduces to 65535 and is refused.
    const Case cases[] = {
        {12, 0, 0, 0, true, 0.5},
        {0, 0, 0, 0, true, 0.0},
        {6, 0, 0, 0, true, 0.25},
        {18, 0, 0, 0, true, 0.75},
        {0, 0, 0, 1, true, 1.0 / 86400000.0},
        {23, 59, 59, 999, true, 86399999.0 / 86400000.0},
        {14, 5, 9, 0, true, 50709000.0 / 86400000.0},
        {24, 0, 0, 0, false, 0.0},
        {0, 60, 0, 0, false, 0.0},
        {0, 0, 60, 0, false, 0.0},
        {0, 0, 0, 1000, false, 0.0},
        {65548, 0, 0, 0, true, 0.5}, // 65548 = 65536 + 12
        {-1, 0, 0, 0, false, 0.0},
    };
    for (const Case& c : cases) {
        double fraction = -1.0;
        EXPECT_EQ(EncodeTimeParts(c.hour, c.minute, c.second, c.ms, &fraction), c.valid)
            << c.hour << ":" << c.minute << ":" << c.second << "." << c.ms;
        // Allows a few units in the last place, because most of these fractions have no exact
        // binary form.
        EXPECT_DOUBLE_EQ(fraction, c.fraction)
            << c.hour << ":" << c.minute << ":" << c.second << "." << c.ms;
    }
}

TEST(DateTime, DecodeDateParts) {
    // The ends of cycles are the hard rows. 400 years have 146097 days, one more than four
    // centuries of 36524, so plain division puts the last day, 31 December 2000 or 400, into a
    // fifth century that does not exist. Likewise the last day of a leap year must not slip into
    // the next year.
    struct Case {
        double serial;
        uint16_t year, month, day, day_of_week;
        bool leap;
    };
    // Days of the week: 1 is Sunday, 7 is Saturday.
    const Case cases[] = {
        {40393.0, 2010, 8, 3, 3, false},
        {40393.99, 2010, 8, 3, 3, false},
        {0.0, 1899, 12, 30, 7, false},
        {1.0, 1899, 12, 31, 1, false},
        {2.0, 1900, 1, 1, 2, false},
        {60.0, 1900, 2, 28, 4, false},
        {61.0, 1900, 3, 1, 5, false},
        {-0.25, 1899, 12, 29, 6, false},
        {-693593.0, 1, 1, 1, 2, false},
        {2958465.0, 9999, 12, 31, 6, false},
        {36585.0, 2000, 2, 29, 3, true},
        {36586.0, 2000, 3, 1, 4, true},
        // Last days of a 400-year cycle, of a century and of a 4-year period.
        {36891.0, 2000, 12, 31, 1, true},
        {-547497.0, 400, 12, 31, 1, true},
        {-547496.0, 401, 1, 1, 2, false},
        {35430.0, 1996, 12, 31, 3, true},
        {-692131.0, 5, 1, 2, 1, false},
        // Before 1 January of year 1 everything is 0.
        {-693594.0, 0, 0, 0, 0, false},
        {-693593.5, 0, 0, 0, 0, false},
        {-1000000.0, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        DateParts parts = DecodeDateParts(c.serial);
        EXPECT_EQ(parts.year, c.year) << c.serial;
        EXPECT_EQ(parts.month, c.month) << c.serial;
        EXPECT_EQ(parts.day, c.day) << c.serial;
        EXPECT_EQ(parts.day_of_week, c.day_of_week) << c.serial;
        // For dates before year 1 there is no year to judge, so the leap flag in those rows is
        // only a filler and is not compared.
        if (c.year) {
            EXPECT_EQ(parts.leap, c.leap) << c.serial;
        }
    }
}

TEST(DateTime, DecodeTimeParts) {
    struct Case {
        double serial;
        uint16_t hour, minute, second, ms;
    };
    // The floor of -1.75 is -2, which leaves 0.25 of a day, or 6 hours. For 0.4 ms before midnight
    // the rounding gives 86400000 ms, which splits into hour 24 and no minutes; 0.6 ms before it
    // gives 86399999.
    const Case cases[] = {
        {0.5, 12, 0, 0, 0},
        {40393.5, 12, 0, 0, 0},
        {0.0, 0, 0, 0, 0},
        // The time of a negative serial is its distance from the floor.
        {-0.25, 18, 0, 0, 0},
        {-1.75, 6, 0, 0, 0},
        {50709123.0 / 86400000.0, 14, 5, 9, 123},
        // Rounded to the nearest millisecond; within half of one before
        // midnight it is hour 24 of the same day.
        {1.0 - 0.4 / 86400000.0, 24, 0, 0, 0},
        {1.0 - 0.6 / 86400000.0, 23, 59, 59, 999},
        {1.6 / 86400000.0, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        TimeParts parts = DecodeTimeParts(c.serial);
        EXPECT_EQ(parts.hour, c.hour) << c.serial;
        EXPECT_EQ(parts.minute, c.minute) << c.serial;
        EXPECT_EQ(parts.second, c.second) << c.serial;
        EXPECT_EQ(parts.millisecond, c.ms) << c.serial;
    }
    // Hour 24 stays on the day that it ends.
    DateParts day = DecodeDateParts(1.0 - 0.4 / 86400000.0);
    // The date comes from the floor alone and ignores the rounding of the time. Day 0 with hour 24
    // still adds up to the right moment; moving the date on as well would count the day twice.
    EXPECT_EQ(day.year, 1899);
    EXPECT_EQ(day.month, 12);
    EXPECT_EQ(day.day, 30);
}

TEST(DateTime, SerialsOutsideTheCalendarDecodeSafely) {
    // C++ leaves the conversion of a NaN, an infinity or a too large double to an integer
    // undefined, so the decoders must settle these before they convert. Even -3e9 lies outside 32
    // bits.
    const double zeros[] = {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300, -3e9};
    for (double serial : zeros) {
        DateParts date = DecodeDateParts(serial);
        TimeParts time = DecodeTimeParts(serial);
        // One sum replaces four checks: parts that are not negative add up to 0 only when each of
        // them is 0.
        EXPECT_EQ(date.year + date.month + date.day + date.day_of_week, 0) << serial;
        EXPECT_EQ(time.hour + time.minute + time.second + time.millisecond, 0) << serial;
    }
    // Far beyond year 9999 the parts are meaningless, but they stay in range.
    for (double serial : {2.0e9, 2147483647.0 - 693594.0, 1.0e6 + 0.75}) {
        // The second serial plus 693594 is 2147483647, the largest signed 32-bit day number. The
        // year is not compared, since two billion days are over five million years, far more than
        // 16 bits hold.
        DateParts date = DecodeDateParts(serial);
        EXPECT_GE(date.month, 1) << serial;
        EXPECT_LE(date.month, 12) << serial;
        EXPECT_GE(date.day, 1) << serial;
        EXPECT_LE(date.day, 31) << serial;
    }
}

TEST(DateTime, DateStamp) {
    // The stamp counts 1 January of year 1 as day 1, which puts serial 0 at 693594. For -0.25 the
    // floor is -1, hence day 693593, and the remaining 0.75 of a day is 64800000 ms.
    DateStamp stamp = ToDateStamp(-0.25);
    EXPECT_EQ(stamp.day, 693593);
    EXPECT_EQ(stamp.millisecond, 64800000);
    stamp = ToDateStamp(0.0);
    EXPECT_EQ(stamp.day, 693594);
    EXPECT_EQ(stamp.millisecond, 0);
    stamp = ToDateStamp(-693593.0);
    EXPECT_EQ(stamp.day, 1);
}

TEST(DateTime, LeapYearsAndMonthLengths) {
    struct Case {
        uint16_t year;
        bool leap;
    };
    // 2100 and 2400 separate the two century rules: divisible by 100 is not enough, divisible by
    // 400 is.
    const Case years[] = {{2000, true},  {1900, false}, {2004, true}, {2010, false},
                          {2100, false}, {2400, true},  {1, false},   {4, true}};
    for (const Case& c : years)
        EXPECT_EQ(IsLeapYear(c.year), c.leap) << c.year;

    // Lengths for a common year, with January at index 0 while the months count from 1.
    const int32_t lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (uint16_t month = 1; month <= 12; ++month)
        EXPECT_EQ(DaysInMonth(2010, month), lengths[month - 1]) << month;
    // The length of February must follow the century rule too.
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
}

TEST(DateTime, EncodeDecodeRoundTripOverTheCalendar) {
    // Every day of a few years spanning the century rules decodes to itself.
    for (int32_t year : {1600, 1899, 1900, 1999, 2000, 2010, 9999}) {
        for (int32_t month = 1; month <= 12; ++month) {
            // DaysInMonth sets the bound, so 29 February is tried in 1600 and 2000 but not in
            // 1900, where the encoder would refuse it.
            for (int32_t day = 1; day <= DaysInMonth(uint16_t(year), uint16_t(month)); ++day) {
                double serial = 0;
                // The assertions stop at the first mismatch; otherwise a single wrong rule could
                // report hundreds of days.
                ASSERT_TRUE(EncodeDateParts(year, month, day, &serial));
                DateParts parts = DecodeDateParts(serial);
                ASSERT_EQ(parts.year, year);
                ASSERT_EQ(parts.month, month);
                ASSERT_EQ(parts.day, day);
            }
        }
    }
}

} // namespace
} // namespace zor
