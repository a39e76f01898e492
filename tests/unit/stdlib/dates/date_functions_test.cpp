#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <thread>

#include "stdlib/date_time.h"
#include "tests/unit/stdlib/std_call.h"

namespace zor {
namespace {

// 3 August 2010 (a Tuesday) and the same day at 14:05:09.007.
constexpr double kAug3 = 40393.0;
const double kAug3Afternoon = 40393.0 + 50709007.0 / 86400000;

class DateFunctionsTest : public test::StdCallTest {
  protected:
    double Serial(const char* name, double serial) {
        stack.PushDouble(serial);
        Call(name);
        return ResultDouble();
    }
    int32_t IntOf(const char* name, double serial) {
        stack.PushDouble(serial);
        Call(name);
        return ResultInt();
    }
    double SerialAndInt(const char* name, double serial, int32_t n) {
        stack.PushDouble(serial);
        stack.PushInt(n);
        Call(name);
        return ResultDouble();
    }
};

TEST_F(DateFunctionsTest, EncodeDate) {
    struct Case {
        int32_t year, month, day;
        double serial;
    };
    const Case cases[] = {
        {2010, 8, 3, 40393.0},
        {1899, 12, 30, 0.0},
        {1899, 12, 29, -1.0},
        {1, 1, 1, -693593.0},
        {9999, 12, 31, 2958465.0},
        {2000, 2, 29, 36585.0},
        {2011, 2, 29, 0.0}, // not a leap year
        {2010, 8, 32, 0.0},
        {2010, 13, 1, 0.0},
        {2010, 0, 1, 0.0},
        {0, 1, 1, 0.0},
        {10000, 1, 1, 0.0},
        // Each part counts by its low 16 bits only.
        {65536 + 2010, 8, 3, 40393.0},
        {2010, 65536 + 8, 3, 40393.0},
        {2010, 8, 65536 + 3, 40393.0},
        {2010, -1, 3, 0.0}, // 65535
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        stack.PushInt(c.year);
        stack.PushInt(c.month);
        stack.PushInt(c.day);
        Call("EncodeDate");
        EXPECT_EQ(ResultDouble(), c.serial);
    }
}

TEST_F(DateFunctionsTest, EncodeTime) {
    struct Case {
        int32_t hour, minute, second, ms;
        double fraction;
    };
    const Case cases[] = {
        {12, 0, 0, 0, 0.5},
        {6, 0, 0, 0, 0.25},
        {23, 59, 59, 999, 86399999.0 / 86400000},
        {0, 0, 0, 1, 1.0 / 86400000},
        {14, 5, 9, 7, 50709007.0 / 86400000},
        {24, 0, 0, 0, 0.0},
        {0, 60, 0, 0, 0.0},
        {0, 0, 60, 0, 0.0},
        {0, 0, 0, 1000, 0.0},
        {65548, 0, 0, 0, 0.5}, // 65536 + 12
        {0, 0, 65536 + 30, 0, 30.0 / 86400},
        {-1, 0, 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.hour << ":" << c.minute << ":" << c.second << "." << c.ms);
        stack.PushInt(c.hour);
        stack.PushInt(c.minute);
        stack.PushInt(c.second);
        stack.PushInt(c.ms);
        Call("EncodeTime");
        EXPECT_EQ(ResultDouble(), c.fraction);
    }
}

TEST_F(DateFunctionsTest, PartsOfASerial) {
    struct Case {
        double serial;
        int32_t year, month, day, hour, minute, second;
    };
    const Case cases[] = {
        {kAug3Afternoon, 2010, 8, 3, 14, 5, 9},
        {0.0, 1899, 12, 30, 0, 0, 0},
        // Before 30 December 1899 the time of day is the distance from the floor.
        {-0.25, 1899, 12, 29, 18, 0, 0},
        {-1.0 / 24, 1899, 12, 29, 23, 0, 0},
        {-693593.0, 1, 1, 1, 0, 0, 0},
        {2958465.75, 9999, 12, 31, 18, 0, 0},
        {36585.5, 2000, 2, 29, 12, 0, 0},
        // Within half a millisecond of the next day: hour 24 of the same day.
        {kAug3 + 1 - 0.4 / 86400000, 2010, 8, 3, 24, 0, 0},
        // 59.9996 seconds round to the next minute.
        {kAug3 + 59999.6 / 86400000, 2010, 8, 3, 0, 1, 0},
        // Before 1 January of year 1 the date parts are 0.
        {-693594.5, 0, 0, 0, 12, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "serial " << c.serial);
        EXPECT_EQ(IntOf("YearOf", c.serial), c.year);
        EXPECT_EQ(IntOf("MonthOf", c.serial), c.month);
        EXPECT_EQ(IntOf("DayOf", c.serial), c.day);
        EXPECT_EQ(IntOf("HourOf", c.serial), c.hour);
        EXPECT_EQ(IntOf("MinuteOf", c.serial), c.minute);
        EXPECT_EQ(IntOf("SecondOf", c.serial), c.second);
    }
}

TEST_F(DateFunctionsTest, DayOfWeek) {
    struct Case {
        double serial;
        int32_t day;
    };
    const Case cases[] = {
        {0.0, 5},  // Saturday
        {1.0, -1}, // Sunday
        {2.0, 0},  // Monday
        {0.99, 5},
        {kAug3Afternoon, 1}, // Tuesday
        {-0.25, 4},          // Friday 29 December 1899
        {-693593.0, 0},      // 1 January of year 1, a Monday
        // Before year 1 the cycle goes on: Sunday, then Saturday.
        {-693594.0, -1},
        {-693595.0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "serial " << c.serial);
        EXPECT_EQ(IntOf("DayOfWeek", c.serial), c.day);
    }
}

TEST_F(DateFunctionsTest, WeekOf) {
    struct Case {
        double serial;
        int32_t week;
    };
    const Case cases[] = {
        {40179.0, 53},                   // 1 January 2010, a Friday: the last week of 2009
        {40181.0, 53},                   // Sunday 3 January 2010
        {40182.0, 1},                    // Monday 4 January 2010
        {40182.99, 1},                   // the time of day does not count
        {40178.0, 53},                   // 31 December 2009, a Thursday
        {39813.0, 1},                    // 31 December 2008, a Wednesday of a leap year
        {39448.0, 1},                    // 1 January 2008, a Tuesday
        {42002.0, 1},                    // Monday 29 December 2014
        {42366.0, 53},                   // Monday 28 December 2015
        {38353.0, 53},                   // Saturday 1 January 2005
        {38718.0, 52},                   // Sunday 1 January 2006
        {40405.0, 32},                   // 15 August 2010
        {40543.0, 52},                   // 31 December 2010, a Friday
        {-693593.0, 1},                  // 1 January of year 1
        {2958465.0, 52}, {-693594.0, 0}, // before year 1: no week
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "serial " << c.serial);
        EXPECT_EQ(IntOf("WeekOf", c.serial), c.week);
    }
}

TEST_F(DateFunctionsTest, LeapYearsAndMonthLengths) {
    struct Leap {
        int32_t year;
        bool leap;
    };
    const Leap leaps[] = {
        {2000, true},  {1900, false}, {2012, true},         {2011, false},
        {2100, false}, {4, true},     {65536 + 2012, true}, {65536 + 1900, false},
    };
    for (const Leap& c : leaps) {
        SCOPED_TRACE(c.year);
        stack.PushInt(c.year);
        Call("IsLeapYear");
        EXPECT_EQ(ResultBool(), c.leap);
    }

    struct Length {
        int32_t year, month, days;
    };
    const Length lengths[] = {
        {2012, 2, 29}, {2011, 2, 28},        {1900, 2, 28},         {2000, 2, 29}, {2011, 1, 31},
        {2011, 4, 30}, {2011, 12, 31},       {65536 + 2012, 2, 29}, {2011, 0, 0},  {2011, 13, 0},
        {2011, -1, 0}, {2011, 65536 + 2, 0}, {2011, INT_MIN, 0},
    };
    for (const Length& c : lengths) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month);
        stack.PushInt(c.year);
        stack.PushInt(c.month);
        Call("DaysInMonth");
        EXPECT_EQ(ResultInt(), c.days);
    }
}

TEST_F(DateFunctionsTest, IncrementsOfDaysAndTimeUnits) {
    struct Case {
        const char* name;
        double serial;
        int32_t n;
        double expected;
    };
    const Case cases[] = {
        {"IncDay", kAug3, 1, 40394.0},
        {"IncDay", 40393.5, -2, 40391.5},
        {"IncWeek", kAug3, 2, 40407.0},
        {"IncWeek", 40393.25, -1, 40386.25},
        {"IncWeek", 0.0, INT_MAX, 7.0 * 2147483647},
        {"IncHour", 40393.5, 3, 40393.625},
        {"IncHour", 40393.5, -12, 40393.0},
        {"IncHour", 0.001, 1, 0.001 + 1.0 / 24},
        // At or below 0.0 the units are subtracted.
        {"IncHour", 0.0, 1, -1.0 / 24},
        {"IncHour", -0.25, 1, -7.0 / 24},
        {"IncHour", -0.25, -6, 0.0},
        {"IncMinute", 40393.5, 30, 40393.5 + 30.0 / 1440},
        {"IncMinute", -1.5, 60, -1.5 - 60.0 / 1440},
        {"IncSecond", 1.0, -1, 86399.0 / 86400},
        {"IncSecond", 0.0, 1, -1.0 / 86400},
        {"IncMilliSecond", 0.5, 1, 0.5 + 1.0 / 86400000},
        {"IncMilliSecond", 0.0, 1, -1.0 / 86400000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << "(" << c.serial << ", " << c.n << ")");
        EXPECT_DOUBLE_EQ(SerialAndInt(c.name, c.serial, c.n), c.expected);
    }
}

TEST_F(DateFunctionsTest, IncMonthAndIncYear) {
    struct Case {
        const char* name;
        double serial;
        int32_t n;
        double expected;
    };
    const Case cases[] = {
        // End of the month is clipped; the time of day is always dropped.
        {"IncMonth", 40574.75, 1, 40602.0},  // 31 Jan 2011 -> 28 Feb 2011
        {"IncMonth", 40574.75, -1, 40543.0}, // -> 31 Dec 2010
        {"IncMonth", 40939.0, 1, 40968.0},   // 31 Jan 2012 -> 29 Feb 2012
        {"IncMonth", 40617.5, 0, 40617.0},   // 15 Mar 2011
        {"IncMonth", 40617.0, 12, 40983.0},  // -> 15 Mar 2012
        {"IncMonth", 40617.0, -12, 40252.0}, // -> 15 Mar 2010
        {"IncMonth", 40617.0, -3, 40527.0},  // month 0: 15 Dec 2010
        {"IncMonth", 40617.0, -15, 40162.0}, // -> 15 Dec 2009
        {"IncMonth", 40862.0, 2, 40923.0},   // 15 Nov 2011 -> 15 Jan 2012
        {"IncMonth", 40862.0, 14, 41289.0},  // -> 15 Jan 2013
        {"IncMonth", 2958465.0, 1, 0.0},     // past 9999
        {"IncMonth", -693593.0, -1, 0.0},    // before year 1
        {"IncMonth", -693595.0, 1, 0.0},     // from before year 1
        // Far years are refused, not reduced to 16 bits.
        {"IncMonth", 40617.0, 65536 * 12, 0.0},
        {"IncMonth", 40617.0, INT_MAX, 0.0},
        {"IncMonth", 40617.0, INT_MIN, 0.0},
        {"IncYear", 40968.25, 1, 41333.0}, // 29 Feb 2012 -> 28 Feb 2013
        {"IncYear", 40968.0, 4, 42429.0},  // -> 29 Feb 2016
        {"IncYear", 40617.5, -1, 40252.0},
        {"IncYear", 40617.0, 65536, 0.0},
        {"IncYear", 40617.0, 200000000, 0.0}, // 12 n beyond 32 bits
        {"IncYear", 40617.0, -200000000, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << "(" << c.serial << ", " << c.n << ")");
        EXPECT_EQ(SerialAndInt(c.name, c.serial, c.n), c.expected);
    }
}

TEST_F(DateFunctionsTest, DateOfAndTimeOf) {
    struct Case {
        double serial, date, time;
    };
    const Case cases[] = {
        {40393.75, 40393.0, 0.75},
        {0.0, 0.0, 0.0},
        {-0.25, -1.0, 0.75},
        {-2.5, -3.0, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(Serial("DateOf", c.serial), c.date);
        EXPECT_EQ(Serial("TimeOf", c.serial), c.time);
    }
}

// Each part is written as two bytes; the bytes after them keep their values.
TEST_F(DateFunctionsTest, DecodeDateAndTimeWriteTwoBytesPerPart) {
    struct Case {
        double serial;
        uint16_t date[3]; // year, month, day
        uint16_t time[4]; // hour, minute, second, ms
    };
    const Case cases[] = {
        {kAug3Afternoon, {2010, 8, 3}, {14, 5, 9, 7}},
        {-0.25, {1899, 12, 29}, {18, 0, 0, 0}},
        {kAug3 + 1 - 0.4 / 86400000, {2010, 8, 3}, {24, 0, 0, 0}},
        {-693594.5, {0, 0, 0}, {12, 0, 0, 0}},
    };
    // Decodes into 4-byte cells filled with 0xAB: each part writes 2 bytes.
    auto decode = [&](const char* name, double serial, int parts, const uint16_t* expected) {
        uint8_t bytes[4 * 4];
        std::memset(bytes, 0xAB, sizeof bytes);
        stack.PushDouble(serial);
        for (int i = 0; i < parts; ++i)
            stack.PushPointer(bytes + 4 * i);
        Call(name);
        EXPECT_EQ(stack.count, 0);
        for (int i = 0; i < parts; ++i) {
            uint16_t part;
            std::memcpy(&part, bytes + 4 * i, 2);
            EXPECT_EQ(part, expected[i]) << name << " part " << i;
            EXPECT_EQ(bytes[4 * i + 2], 0xAB);
            EXPECT_EQ(bytes[4 * i + 3], 0xAB);
        }
        if (parts < 4) {
            EXPECT_EQ(bytes[4 * parts], 0xAB);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        decode("DecodeDate", c.serial, 3, c.date);
        decode("DecodeTime", c.serial, 4, c.time);
    }
}

// A null address stands for a part the program does not want.
TEST_F(DateFunctionsTest, DecodeSkipsNullAddresses) {
    uint16_t month = 0, minute = 0;
    stack.PushDouble(kAug3Afternoon);
    stack.PushPointer(nullptr);
    stack.PushPointer(&month);
    stack.PushPointer(nullptr);
    Call("DecodeDate");
    EXPECT_EQ(month, 8);

    stack.PushDouble(kAug3Afternoon);
    stack.PushPointer(nullptr);
    stack.PushPointer(&minute);
    stack.PushPointer(nullptr);
    stack.PushPointer(nullptr);
    Call("DecodeTime");
    EXPECT_EQ(minute, 5);
    EXPECT_EQ(stack.count, 0);
}

// The functions read the local clock: each lies between two readings of it.
TEST_F(DateFunctionsTest, ClockFunctionsReadTheLocalTime) {
    double before = CurrentSerial();
    Call("Now");
    double now = ResultDouble();
    Call("CurrentDate");
    double date = ResultDouble();
    Call("CurrentTime");
    double time = ResultDouble();
    double after = CurrentSerial();

    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    EXPECT_EQ(date, std::floor(date));
    EXPECT_LE(std::floor(before), date);
    EXPECT_LE(date, std::floor(after));
    EXPECT_GE(time, 0.0);
    EXPECT_LT(time, 1.0);
    // Not across midnight; the margin absorbs the rounding of the subtraction.
    if (std::floor(before) == std::floor(after)) {
        const double margin = 1e-9; // under a tenth of a millisecond
        EXPECT_LE(before - std::floor(before) - margin, time);
        EXPECT_LE(time, after - std::floor(after) + margin);
    }
}

TEST_F(DateFunctionsTest, TimerMeasuresMilliseconds) {
    Call("TimerStart");
    ASSERT_TRUE(stack.TopIs(kTagPointer));
    ASSERT_NE(stack.Top().payload.ptr, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    Call("TimerStop"); // the timer is still on top: its own argument
    int32_t elapsed = ResultInt();
    EXPECT_GE(elapsed, 25);
    EXPECT_LT(elapsed, 2000);
}

TEST_F(DateFunctionsTest, TimerStopOfNullRaises) {
    stack.PushPointer(nullptr);
    EXPECT_EQ(RaisedMessage("TimerStop"), u"TimerStop: the timer is null");
    EXPECT_EQ(stack.count, 0);
}

} // namespace
} // namespace zor
