/*
 * Checks FormatDateTimeText against tables that pair a pattern and a date serial with the expected
 * text. The serials are built once from calendar parts, and ExpectAll runs a table row by row
 * through Format, which calls the formatter and copies its result. The expected texts depend on
 * the tables that FillTestLocale writes: German names, a dot for the slash and a hyphen for the
 * colon. The last test calls the formatter directly, because it needs a unit count smaller than
 * the text.
 */
#include "../support/test_locale.h"
#include "stdlib/date_format.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "stdlib/date_time.h"

namespace zor {
namespace {

using test::FillTestLocale;

// Whole days plus a fraction of a day: 3 August 2010 at 12:00 gives 40393 + 0.5. The sum also
// holds for negative dates, since the time counts forward from the start of the day. The results
// of the encoders are not checked, so the parts must be valid.
double Serial(int y, int mo, int d, int h, int mi, int s, int ms) {
    double date = 0, time = 0;
    EncodeDateParts(y, mo, d, &date);
    EncodeTimeParts(h, mi, s, ms, &time);
    return date + time;
}

// Day, month, minute, second and millisecond each need leading zeros when padded, so padded and
// plain output differ for all of them.
const double kAfternoon = Serial(2010, 8, 3, 14, 5, 9, 7); // a Tuesday
const double kOnePm = Serial(2010, 8, 3, 13, 5, 0, 0);
const double kNoon = Serial(2010, 8, 3, 12, 0, 0, 0);
const double kHalfPastMidnight = Serial(2010, 8, 3, 0, 30, 0, 0);
const double kChristmas = Serial(2010, 12, 25, 9, 7, 3, 0); // a Saturday
// A one-digit year shows the padding of the year; its serial is negative.
const double kYearFive = Serial(5, 1, 2, 0, 0, 0, 0);       // a Sunday
// Two days before 1 January of year 1, which is -693593. It is written as a number because the
// encoder accepts no year below 1.
const double kBeforeYearOne = -693595.0;

// The texts end at their first zero unit, so a pattern in a table cannot contain one.
struct Case {
    const char16_t* pattern;
    double serial;
    const char16_t* expected;
};

std::u16string Format(const LocaleTables& locale, const std::u16string& pattern, double serial) {
    WString out;
    // The old text must be replaced: a formatter that appended, or returned early on an empty
    // pattern, would leave it visible in the result.
    out.AssignNarrow("previous text");
    FormatDateTimeText(locale, pattern.data(), int32_t(pattern.size()), serial, out);
    // Built from the stored length and not from the terminator, so a wrong length fails the
    // comparison too.
    return std::u16string(out.CStr(), size_t(out.length));
}

void ExpectAll(const LocaleTables& locale, const Case* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const Case& c = cases[i];
        // The index is part of the message because several rows share a pattern and differ only in
        // the serial. A failed row does not stop the ones after it.
        EXPECT_EQ(Format(locale, c.pattern, c.serial), c.expected)
            << "case " << i << ": " << testing::PrintToString(std::u16string(c.pattern));
    }
}

// The framework creates a new fixture for each test, so every test starts with freshly filled
// tables.
class FormatDateTimeTest : public ::testing::Test {
  protected:
    void SetUp() override { FillTestLocale(locale); }
    LocaleTables locale;
};

TEST_F(FormatDateTimeTest, QuotedText) {
    // In the last row the apostrophe closes the text that the double quote opened, so s prints the
    // second, 9, and the next double quote opens text that runs to the end. In yy''yy the empty
    // quotes split the run: the year prints twice as 10, not once as 2010.
    const Case cases[] = {
        {u"'dd\"dd", kAfternoon, u"dd03"},
        {u"\"yy'yy", kAfternoon, u"yy10"},
        {u"'hh:nn", kAfternoon, u"hh:nn"}, // unclosed: the rest of the pattern
        {u"yy''yy", kAfternoon, u"1010"},
        // Either kind of quotation mark closes.
        {u"\"it's\" d", kAfternoon, u"it9 d"},
    };
    ExpectAll(locale, cases, std::size(cases));
}

TEST_F(FormatDateTimeTest, Separators) {
    // Separators do not form runs: each slash or colon prints its own.
    const Case cases[] = {
        {u"d/m/yy", kAfternoon, u"3.8.10"},
        {u"h:n:s", kAfternoon, u"14-5-9"},
        {u"//::", kAfternoon, u"..--"},
    };
    ExpectAll(locale, cases, std::size(cases));

    LocaleTables bare;
    // Filled with false, the tables give the separators no text, so 3, 8 and 10 run together as
    // 3810.
    FillTestLocale(bare, false);
    const Case none[] = {
        {u"d/m/yy", kAfternoon, u"3810"},
        {u"h:n", kAfternoon, u"145"},
    };
    ExpectAll(bare, none, std::size(none));
}

TEST_F(FormatDateTimeTest, Years) {
    // One or two letters print the last two digits, three or four the year padded to four. A
    // change of case ends a run.
    const Case cases[] = {
        {u"y", kAfternoon, u"10"},      {u"yy", kAfternoon, u"10"},
        {u"yyy", kAfternoon, u"2010"},  {u"yyyy", kAfternoon, u"2010"},
        {u"YYYY", kAfternoon, u"2010"}, {u"Yy", kAfternoon, u"1010"}, // two runs of one
        {u"yy", kYearFive, u"05"},      {u"yyy", kYearFive, u"0005"},
        {u"yyyy", kYearFive, u"0005"},
    };
    ExpectAll(locale, cases, std::size(cases));
}

TEST_F(FormatDateTimeTest, MonthsAndMinutesAfterTheHour) {
    // The run length picks the form: number, two digits, short name, and from four letters on the
    // full name. An hour makes the next m run the minute, and an n uses that up: in "h n m" the m
    // is the month again, 8.
    const Case cases[] = {
        {u"m", kAfternoon, u"8"},
        {u"mm", kAfternoon, u"08"},
        {u"M", kAfternoon, u"8"},
        {u"mmm", kAfternoon, u"Aug"},
        {u"mmmm", kAfternoon, u"August"},
        {u"mmmmmm", kAfternoon, u"August"},
        {u"m", kChristmas, u"12"},
        {u"mmm", kChristmas, u"Dez"},
        {u"YYYY-MM-DD HH-MM-SS", kAfternoon, u"2010-08-03 14-05-09"},
        {u"hh:mm", kAfternoon, u"14-05"},
        {u"hmm", kAfternoon, u"1405"},
        // Only the first m run after the hour is the minute.
        {u"h m m", kAfternoon, u"14 5 8"},
        {u"h n m", kAfternoon, u"14 5 8"},
        {u"m h m", kAfternoon, u"8 14 5"},
    };
    ExpectAll(locale, cases, std::size(cases));
}

TEST_F(FormatDateTimeTest, Days) {
    // Runs of five or more print nothing, yet the text around them stays, which leaves two spaces
    // in "x  x".
    const Case cases[] = {
        {u"d", kAfternoon, u"3"},    {u"dd", kAfternoon, u"03"},
        {u"D", kAfternoon, u"3"},    {u"Dd", kAfternoon, u"33"},
        {u"ddd", kAfternoon, u"Di"}, {u"dddd", kAfternoon, u"Dienstag"},
        {u"ddddd", kAfternoon, u""}, {u"x dddddd x", kAfternoon, u"x  x"},
        {u"d", kChristmas, u"25"},   {u"dddd", kChristmas, u"Samstag"},
        {u"ddd", kYearFive, u"So"},
    };
    ExpectAll(locale, cases, std::size(cases));
}

TEST_F(FormatDateTimeTest, HoursAndTheTwelveHourRule) {
    // Only hours above 12 drop by 12, so 13 becomes 1 and noon stays 12. Midnight depends on the
    // order: the hour is written as 0 when the marker is still ahead and as 12 when it has already
    // been passed.
    const Case cases[] = {
        {u"h", kAfternoon, u"14"},
        {u"H", kAfternoon, u"14"},
        {u"hh", kChristmas, u"09"},
        {u"h", kHalfPastMidnight, u"0"},
        // A marker after the hour: afternoon hours drop by 12, midnight stays 0.
        {u"h:nn AMPM", kOnePm, u"1-05 nachm"},
        {u"h:nn AMPM", kHalfPastMidnight, u"0-30 vorm"},
        {u"h AMPM", kNoon, u"12 nachm"},
        {u"h AM/PM", kOnePm, u"1 PM"},
        {u"h AM/PM", kHalfPastMidnight, u"0 AM"},
        {u"h A/P", kOnePm, u"1 P"},
        {u"hh A/P", kAfternoon, u"02 P"},
        // The search looks at the raw rest of the pattern, quotes included.
        {u"h 'AM/PM'", kOnePm, u"1 AM/PM"},
        // A marker before the hour: midnight prints 12.
        {u"AMPM h:nn", kHalfPastMidnight, u"vorm 12-30"},
        {u"AMPM h:nn", kOnePm, u"nachm 1-05"},
        {u"AMPM h", kNoon, u"nachm 12"},
    };
    ExpectAll(locale, cases, std::size(cases));
}

TEST_F(FormatDateTimeTest, MinutesSecondsMilliseconds) {
    // For minutes the run length is the least width, so nnn gives 005. Milliseconds have three
    // digits whatever the run length.
    const Case cases[] = {
        {u"n", kAfternoon, u"5"},      {u"nn", kAfternoon, u"05"}, {u"N", kAfternoon, u"5"},
        {u"nnn", kAfternoon, u"005"},  {u"s", kAfternoon, u"9"},   {u"ss", kAfternoon, u"09"},
        {u"S", kAfternoon, u"9"},      {u"z", kAfternoon, u"007"}, {u"zz", kAfternoon, u"007"},
        {u"zzzz", kAfternoon, u"007"}, {u"Z", kAfternoon, u"007"}, {u"z", kOnePm, u"000"},
    };
    ExpectAll(locale, cases, std::size(cases));
}

TEST_F(FormatDateTimeTest, MarkersAndDayNamesOfA) {
    // AMPM prints the texts of the locale, while AM/PM and A/P print their own letters. Without a
    // marker, three letters give the short day name, four the full one, and two or five nothing.
    const Case cases[] = {
        {u"AMPM", kOnePm, u"nachm"},
        {u"AMPM", kHalfPastMidnight, u"vorm"},
        {u"AMPM", kNoon, u"nachm"},
        {u"AM/PM", kOnePm, u"PM"},
        {u"AM/PM", kHalfPastMidnight, u"AM"},
        {u"A/P", kOnePm, u"P"},
        {u"A/P", kHalfPastMidnight, u"A"},
        {u"aaa", kAfternoon, u"Di"},
        {u"AAA", kAfternoon, u"Di"},
        {u"aaaa", kAfternoon, u"Dienstag"},
        {u"aa", kAfternoon, u""},
        {u"aaaaa", kAfternoon, u""},
        // A lone a that starts no marker writes itself and still switches
        // the hour to the twelve-hour clock.
        {u"a h", kOnePm, u"a 1"},
        {u"a h", kHalfPastMidnight, u"a 12"},
        {u"A", kOnePm, u"A"},
    };
    ExpectAll(locale, cases, std::size(cases));
}

TEST_F(FormatDateTimeTest, OtherUnitsAndEmptyPatterns) {
    // Units without a meaning are copied, including those outside ASCII, and brackets do not
    // protect what they enclose. The empty pattern must still clear the earlier text.
    const Case cases[] = {
        {u"", kAfternoon, u""},
        {u"[d]", kAfternoon, u"[3]"},
        {u"x#!c t", kAfternoon, u"x#!c t"},
        {u"--", kAfternoon, u"--"},
        {u"\u00E9\u65E5", kAfternoon, u"\u00E9\u65E5"},
    };
    ExpectAll(locale, cases, std::size(cases));
}

TEST_F(FormatDateTimeTest, BeforeYearOneNumbersAreZero) {
    // Padding applies to the zeros as well: d gives 0, dd gives 00 and yyyy gives 0000.
    const Case cases[] = {
        {u"yyyy-mm-dd", kBeforeYearOne, u"0000-00-00"},
        {u"d/m/yy", kBeforeYearOne, u"0.0.00"},
    };
    ExpectAll(locale, cases, std::size(cases));
}

TEST_F(FormatDateTimeTest, ReadsExactlyTheGivenUnits) {
    // The units behind n are not part of the pattern, not even for the
    // marker search of an hour.
    const char16_t text[] = u"ddyy";
    WString out;
    FormatDateTimeText(locale, text, 2, kAfternoon, out);
    EXPECT_EQ(std::u16string(out.CStr()), u"03");
    const char16_t hour[] = u"hAMPM";
    // With one unit the hour stays 13. A search that read on into AMPM would find the marker and
    // print 1.
    FormatDateTimeText(locale, hour, 1, kOnePm, out);
    EXPECT_EQ(std::u16string(out.CStr()), u"13");
    // The string still holds 13 from the call before, so a length of 0 shows that an empty pattern
    // empties it.
    FormatDateTimeText(locale, hour, 0, kOnePm, out);
    EXPECT_EQ(out.length, 0);
}

} // namespace
} // namespace zor
