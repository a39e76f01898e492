#include "stdlib/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace zor {
namespace {

std::u16string Text(const WString& s) {
    return std::u16string(s.CStr(), size_t(s.length));
}

LocaleTables& Separators(LocaleTables& t, char16_t decimal, char16_t thousands) {
    t.decimal_separator = decimal;
    t.thousands_separator = thousands;
    return t;
}

std::u16string Format(const LocaleTables& locale, const std::u16string& pattern, double value) {
    WString out;
    out.AssignNarrow("previous text");
    FormatNumberText(locale, pattern.data(), int32_t(pattern.size()), value, out);
    return Text(out);
}

struct Case {
    const char16_t* pattern;
    double value;
    const char16_t* expected;
};

void ExpectAll(const LocaleTables& locale, const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c->pattern)) + " with " +
                     testing::PrintToString(c->value));
        EXPECT_EQ(Format(locale, c->pattern, c->value), c->expected);
    }
}

class NumberFormatTest : public ::testing::Test {
  protected:
    void SetUp() override { Separators(english, u'.', u','); }
    LocaleTables english;
};

// The examples of the pattern language, with "." and ",".
TEST_F(NumberFormatTest, PatternExamples) {
    const Case cases[] = {
        {u"0.00", 3.14159, u"3.14"},
        {u",0.00 KB", 1536, u"1,536.00 KB"},
        {u",0", 1234567, u"1,234,567"},
        {u",0", -123456, u"-123,456"},
        {u"000", 7, u"007"},
        {u"0.", 2.6, u"3"},
        {u",", 999.5, u"1,000"},
        {u"Total: 0.0 'units'", 12.34, u"Total: 12.3 units"},
        // "#" is literal and ends the sections.
        {u"#,##0.00", 1234.56, u"#1,235##1234.56"},
        {u",00000000", 123456, u"00,123,456"},
    };
    ExpectAll(english, std::begin(cases), std::end(cases));
}

TEST_F(NumberFormatTest, SectionsAndLiterals) {
    const Case cases[] = {
        {u"0.00", -0.001, u"-0.00"},
        {u"0", 0.4, u"0"},
        {u"0", 2.6, u"3"},
        {u"0.0 / 0.0", 2.26, u"2.3 / 2.3"},
        {u"", 5, u""},
        {u"abc", 5, u"abc"},
        {u"#", 5, u"#"},
        // A later run of zeros before the point replaces the earlier one.
        {u"00,0", 5, u"5"},
        {u"00,0", 12345, u"12,345"},
        // The comma groups from anywhere in the section.
        {u"0.00,", 1234.5, u"1,234.50"},
        {u"0.0000000000", 1.0 / 3, u"0.3333333333"},
        {u"000000000000", 42, u"000000000042"},
    };
    ExpectAll(english, std::begin(cases), std::end(cases));
}

TEST_F(NumberFormatTest, QuotedText) {
    const Case cases[] = {
        {u"'a\"0", 7.6, u"a8"}, // either kind of mark closes
        {u"\"0.0\" 0", 3, u"0.0 3"},
        {u"0'x'", 5, u"5x"}, // the quotation ends the open section
        {u"0'x'0", 5, u"5x5"},
        {u"''0", 5, u"5"},
        {u"0 'abc", 5, u"5 abc"}, // unclosed: the rest of the pattern
        {u"'", 5, u""},
    };
    ExpectAll(english, std::begin(cases), std::end(cases));
}

TEST_F(NumberFormatTest, Grouping) {
    const Case cases[] = {
        {u",0", 999, u"999"},
        {u",0", -999, u"-999"},
        {u",0", 1000, u"1,000"},
        {u",0.00", 0.5, u"0.50"},
        {u",0.00", -1234567.891, u"-1,234,567.89"},
        // Padding zeros form the leading group.
        {u",000000", 123, u"000123"},
        {u",000000", -1234, u"-01,234"},
        {u",0000000", 1234, u"0001,234"},
        {u",0", 1e15, u"1,000,000,000,000,000"},
        // Longer than any small buffer: 2 to the power 256.
        {u",0", 115792089237316195423570985008687907853269984665640564039457584007913129639936.0,
         u"115,792,089,237,316,195,423,570,985,008,687,907,853,269,984,665,640,564,039,457,584,"
         u"007,913,129,639,936"},
    };
    ExpectAll(english, std::begin(cases), std::end(cases));
}

TEST_F(NumberFormatTest, SeparatorsComeFromTheLocale) {
    LocaleTables german, swiss, none;
    Separators(german, u',', u'.');
    Separators(swiss, u'.', u'\'');
    Separators(none, 0, 0);
    const Case germanCases[] = {
        {u"0.00", 1.5, u"1,50"},
        {u",0.00", 1234567.891, u"1.234.567,89"},
        {u",0", 1234, u"1.234"},
        {u"'x.y' 0.0", 2.26, u"x.y 2,3"}, // quoted text keeps its point
    };
    ExpectAll(german, std::begin(germanCases), std::end(germanCases));
    const Case swissCases[] = {{u",0.00", 1234.5, u"1'234.50"}};
    ExpectAll(swiss, std::begin(swissCases), std::end(swissCases));
    // A separator of 0 writes nothing.
    const Case noneCases[] = {{u",0.00", 1234.5, u"123450"}};
    ExpectAll(none, std::begin(noneCases), std::end(noneCases));
}

// Whatever the C library writes for them; grouping never splits the text.
TEST_F(NumberFormatTest, InfinitiesAndNaN) {
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {u",0", inf, u"inf"},
        {u",0.00", -inf, u"-inf"},
        {u"x0x", inf, u"xinfx"},
    };
    ExpectAll(english, std::begin(cases), std::end(cases));
    std::u16string nan = Format(english, u",0", std::nan(""));
    EXPECT_NE(nan.find(u"nan"), std::u16string::npos) << testing::PrintToString(nan);
}

// The result may replace the pattern's own string.
TEST_F(NumberFormatTest, OutMayHoldThePattern) {
    const Case cases[] = {
        {u",0.00 KB", 1536, u"1,536.00 KB"},
        {u"0", 1e20, u"100000000000000000000"},
        {u"'a long literal text' 0", 1, u"a long literal text 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(c.pattern)));
        WString s;
        s.AssignWide(c.pattern);
        FormatNumberText(english, s.CStr(), s.length, c.value, s);
        EXPECT_EQ(Text(s), c.expected);
    }
}

TEST(RoundToDigits, HalfAwayFromZero) {
    struct Round {
        double value;
        int32_t digits;
        double expected;
    };
    const Round cases[] = {
        {1234.5678, 2, 1200.0},
        {2.5, 0, 3.0},
        {-2.5, 0, -3.0},
        {7, 1, 10.0},
        {1250, 2, 1300.0},
        {-1250, 2, -1300.0},
        {1249.9, 2, 1200.0},
        {0.49, 0, 0.0},
        {123, 0, 123.0},
        {6e20, 21, 1e21},
        {4.9e9, 9, 5e9},
        // Beyond the 32-bit range the whole number is kept, not wrapped.
        {3000000000.4, 0, 3000000000.0},
        {-3000000000.5, 0, -3000000001.0},
    };
    for (const Round& c : cases) {
        SCOPED_TRACE(testing::Message() << "RoundTo(" << c.value << ", " << c.digits << ")");
        EXPECT_EQ(RoundToDigits(c.value, c.digits), c.expected);
    }

    // Negative digits round to decimals, as near as doubles allow.
    EXPECT_DOUBLE_EQ(RoundToDigits(1234.5678, -2), 1234.57);
    EXPECT_DOUBLE_EQ(RoundToDigits(0.125, -2), 0.13);
    EXPECT_DOUBLE_EQ(RoundToDigits(-1234.5678, -1), -1234.6);

    // A negative value that rounds to zero gives 0.0, not -0.0.
    double zero = RoundToDigits(-0.2, 0);
    EXPECT_EQ(zero, 0.0);
    EXPECT_FALSE(std::signbit(zero));
}

} // namespace
} // namespace zor
