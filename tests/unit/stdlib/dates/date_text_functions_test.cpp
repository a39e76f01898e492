/*
 * Checks how date serials become text and how month and day names are looked up, calling the
 * standard functions by name on a bare stack. The locale tables belong to the whole process, so
 * each fixture fills them before its cases run, and the injected one swaps in test values and
 * refills from the platform afterwards. A case pushes its arguments in source order, makes the
 * call and pops the one string result, which leaves the stack empty for the next case. The last
 * test only looks names up and needs neither tables nor stack.
 */
#include <gtest/gtest.h>

#include <climits>

#include "../../support/test_locale.h"
#include "stdlib/locale_tables.h"
#include "tests/unit/stdlib/std_call.h"

namespace zor {
namespace {

// A serial counts days in its whole part and holds the time of day as a fraction, here 50709007 of
// the day's 86400000 milliseconds. The decimal points matter: 13 / 24 in integers would be 0 and
// the time would be lost.
const double kAfternoon = 40393.0 + 50709007.0 / 86400000; // 3 Aug 2010 14:05:09.007
const double kOnePm = 40393.0 + 13.0 / 24 + 5.0 / 1440;    // 13:05
const double kHalfPastMidnight = 40393.0 + 30.0 / 1440;    // 00:30
const double kChristmas = 40537.25;                        // Saturday 25 Dec 2010 06:00

// The process tables, set to a locale unlike the platform's for the test
// and filled from the platform again afterwards.
class InjectedLocaleTest : public test::StdCallTest {
  protected:
    // The base runs first because it binds the frame to the stack. The platform fill comes next,
    // then the test locale over it, and the three formats last, so that they stand whatever the
    // locale helper wrote.
    void SetUp() override {
        StdCallTest::SetUp();
        FillLocaleTables();
        LocaleTables& t = Locale();
        test::FillTestLocale(t);
        t.short_date_format.AssignNarrow("dd/mm/yyyy");
        t.long_time_format.AssignNarrow("h:nn:ss AMPM");
        t.date_time_format.AssignNarrow("ddd d mmm yy, hh:nn");
    }
    void TearDown() override { FillLocaleTables(); }

    // Serves functions that take one serial. The pop inside ResultString also empties the stack,
    // which the next call's check for a single result relies on.
    std::u16string Formatted(const char* name, double serial) {
        stack.PushDouble(serial);
        Call(name);
        return ResultString();
    }
};

TEST_F(InjectedLocaleTest, LocaleFormats) {
    struct Case {
        const char* name;
        double serial;
        const char16_t* expected;
    };
    // The separators come from the tables: "/" in a format turns into "." and ":" into "-", so
    // dd/mm/yyyy gives 03.08.2010. With AMPM the hour after midnight is 0 and not 12, so 00:30
    // reads "0-30-00 vorm"; without it hh stays on the 24-hour clock and gives 14.
    const Case cases[] = {
        {"DateToStr", kAfternoon, u"03.08.2010"},
        {"DateToStr", kChristmas, u"25.12.2010"},
        {"TimeToStr", kAfternoon, u"2-05-09 nachm"},
        {"TimeToStr", kHalfPastMidnight, u"0-30-00 vorm"},
        {"TimeToStr", 0.0, u"0-00-00 vorm"},
        {"DateTimeToStr", kAfternoon, u"Di 3 Aug 10, 14-05"},
        {"DateTimeToStr", kChristmas, u"Sa 25 Dez 10, 06-00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << "(" << c.serial << ")");
        EXPECT_EQ(Formatted(c.name, c.serial), c.expected);
    }
}

TEST_F(InjectedLocaleTest, FormatDateTime) {
    struct Case {
        const char16_t* pattern;
        double serial;
        const char16_t* expected;
    };
    // In the row with mixed quotes either kind ends the literal, so the first dd is copied and the
    // second is the day, 03. Five d in a row give no text, upper and lower case mean the same, and
    // z pads the milliseconds to three digits, 007.
    const Case cases[] = {
        // The second MM follows HH, so it is the minute.
        {u"YYYY-MM-DD HH-MM-SS", kAfternoon, u"2010-08-03 14-05-09"},
        {u"h:nn AMPM", kOnePm, u"1-05 nachm"},
        {u"h:nn AMPM", kHalfPastMidnight, u"0-30 vorm"},
        {u"dddd, d. mmmm", kAfternoon, u"Dienstag, 3. August"},
        {u"ddddd", kAfternoon, u""},
        {u"'dd\"dd", kAfternoon, u"dd03"},
        {u"d/m/yy z", kAfternoon, u"3.8.10 007"},
        {u"", kAfternoon, u""},
        // A pattern far longer than its result, and the other way round.
        {u"'                                  'd", kAfternoon,
         u"                                  3"},
        {u"dddd dddd dddd", kAfternoon, u"Dienstag Dienstag Dienstag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.pattern)));
        // The pattern is the first argument, so it lies beneath the serial.
        stack.PushString(c.pattern);
        stack.PushDouble(c.serial);
        Call("FormatDateTime");
        EXPECT_EQ(ResultString(), c.expected);
    }
}

// Out of range, a name index gives an empty string.
TEST_F(InjectedLocaleTest, NamesByIndex) {
    struct Case {
        const char* name;
        int32_t index;
        const char16_t* expected;
    };
    // Indexes start at 0, which is January or Sunday, so 12 and 7 are the first ones past the end.
    // INT_MIN and INT_MAX would expose a bounds check that overflows or looks at one side only.
    const Case cases[] = {
        {"ShortMonthName", 0, u"Jan"},
        {"ShortMonthName", 2, u"Mrz"},
        {"ShortMonthName", 11, u"Dez"},
        {"ShortMonthName", 12, u""},
        {"ShortMonthName", -1, u""},
        {"LongMonthName", 0, u"Januar"},
        {"LongMonthName", 11, u"Dezember"},
        {"LongMonthName", 12, u""},
        {"LongMonthName", INT_MIN, u""},
        {"ShortDayName", 0, u"So"},
        {"ShortDayName", 6, u"Sa"},
        {"ShortDayName", 7, u""},
        {"ShortDayName", -1, u""},
        {"LongDayName", 0, u"Sonntag"},
        {"LongDayName", 1, u"Montag"},
        {"LongDayName", 6, u"Samstag"},
        {"LongDayName", 7, u""},
        {"LongDayName", INT_MAX, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << "(" << c.index << ")");
        stack.PushInt(c.index);
        Call(c.name);
        EXPECT_EQ(ResultString(), c.expected);
    }
}

#ifndef _WIN32
// This build's platform answers with fixed US-English values.
class PlatformLocaleTest : public test::StdCallTest {
  protected:
    // Fills the tables anew, so the result does not depend on which test ran before in this
    // process.
    void SetUp() override {
        StdCallTest::SetUp();
        FillLocaleTables();
    }
};

TEST_F(PlatformLocaleTest, FormatsAndNames) {
    struct Case {
        const char* name;
        bool by_index; // an int index instead of a serial
        // A double carries both kinds of argument; the small indexes convert to int32_t exactly.
        double argument;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"DateToStr", false, kAfternoon, u"8/3/2010"},
        {"TimeToStr", false, kAfternoon, u"2:05:09 PM"},
        {"DateTimeToStr", false, kAfternoon, u"8/3/2010 2:05:09 PM"},
        {"ShortMonthName", true, 0, u"Jan"},
        {"LongMonthName", true, 7, u"August"},
        {"ShortDayName", true, 6, u"Sat"},
        {"LongDayName", true, 0, u"Sunday"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.by_index)
            stack.PushInt(int32_t(c.argument));
        else
            stack.PushDouble(c.argument);
        Call(c.name);
        EXPECT_EQ(ResultString(), c.expected);
    }
}
#endif

// The handlers are looked up but not run, so this catches a name that is not registered, not a
// wrong argument count.
TEST(DateFunctionNames, EveryNameHasAHandler) {
    const char* names[] = {
        "Now",          "CurrentDate",   "CurrentTime",    "EncodeDate",     "EncodeTime",
        "DecodeDate",   "DecodeTime",    "YearOf",         "MonthOf",        "DayOf",
        "HourOf",       "MinuteOf",      "SecondOf",       "DayOfWeek",      "WeekOf",
        "IsLeapYear",   "DaysInMonth",   "IncDay",         "IncWeek",        "IncHour",
        "IncMinute",    "IncSecond",     "IncMilliSecond", "IncMonth",       "IncYear",
        "DateOf",       "TimeOf",        "TimerStart",     "TimerStop",      "DateToStr",
        "TimeToStr",    "DateTimeToStr", "FormatDateTime", "ShortMonthName", "LongMonthName",
        "ShortDayName", "LongDayName",
    };
    for (const char* name : names)
        EXPECT_NE(FindStandardFunction(name), nullptr) << name;
    // Names are case-sensitive.
    EXPECT_EQ(FindStandardFunction("yearof"), nullptr);
}

} // namespace
} // namespace zor
