/*
 * Drives the number functions by name through an evaluation stack and compares the strings or
 * doubles they leave there. The fixture refills the process-wide locale tables before and after
 * each of its tests, so a test may overwrite the separators without touching its neighbours.
 * Arguments are pushed in source order, and each result is popped before the next case starts. The
 * last test only looks names up and needs neither stack nor tables.
 */
#include <gtest/gtest.h>

#include <string>

#include "stdlib/locale_tables.h"
#include "tests/unit/stdlib/std_call.h"

namespace zor {
namespace {

class NumberFunctionsTest : public test::StdCallTest {
  protected:
    void SetUp() override {
        StdCallTest::SetUp();
        FillLocaleTables();
    }
    // Other tests expect the platform's separators in the process tables.
    void TearDown() override { FillLocaleTables(); }

    // The pattern and the value in source order.
    std::u16string Format(const char* name, const char16_t* pattern, double value) {
        stack.PushString(pattern);
        stack.PushDouble(value);
        Call(name);
        return ResultString();
    }
};

// Both names run the formatter with the process tables' separators.
TEST_F(NumberFunctionsTest, FormatFloatAndFormatNumberUseTheProcessLocale) {
    Locale().decimal_separator = u',';
    Locale().thousands_separator = u'.';
    struct Case {
        const char16_t* pattern;
        double value;
        const char16_t* expected;
    };
    // In a pattern the point and comma keep their fixed meaning and only the output follows the
    // locale: 1536 under ",0.00 KB" groups with "." and ends its whole part with ",".
    const Case cases[] = {
        {u"0.00", 1.5, u"1,50"},
        {u",0.00 KB", 1536, u"1.536,00 KB"},
        {u"Total: 0.0 'units'", 12.34, u"Total: 12,3 units"},
        {u"0", 1e20, u"100000000000000000000"}, // longer than the pattern's slot held
        {u"", 5, u""},
    };
    for (const char* name : {"FormatFloat", "FormatNumber"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + " " +
                         testing::PrintToString(std::u16string(c.pattern)));
            EXPECT_EQ(Format(name, c.pattern, c.value), c.expected);
        }
    }
}

TEST_F(NumberFunctionsTest, FormatFloatTakesAnIntValue) {
    stack.PushString(u"000");
    stack.PushInt(7);
    Call("FormatFloat");
    ASSERT_TRUE(stack.TopIs(kTagString));
    const WString& text = stack.PopString();
    EXPECT_EQ(std::u16string(text.CStr(), size_t(text.length)), u"007");
}

#ifndef _WIN32
// This build's platform gives "." and ",".
TEST_F(NumberFunctionsTest, PlatformSeparators) {
    EXPECT_EQ(Format("FormatFloat", u",0.00", 1234567.891), u"1,234,567.89");
    EXPECT_EQ(Format("FormatNumber", u",0.00", -1536), u"-1,536.00");
}
#endif

TEST_F(NumberFunctionsTest, RoundTo) {
    struct Case {
        double value;
        int32_t digits;
        double expected;
    };
    // The digits count places left of the point: 1234.5678 with 2 is 12.345678 hundreds, rounds to
    // 12 and gives 1200. Halves move away from zero, so -12.5 hundreds becomes -13.
    const Case cases[] = {
        {1234.5678, 2, 1200.0},
        {2.5, 0, 3.0},
        {-2.5, 0, -3.0},
        {-1250, 2, -1300.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "RoundTo(" << c.value << ", " << c.digits << ")");
        stack.PushDouble(c.value);
        stack.PushInt(c.digits);
        Call("RoundTo");
        EXPECT_EQ(stack.count, 1);
        ASSERT_TRUE(stack.TopIs(kTagDouble));
        EXPECT_EQ(stack.PopDouble(), c.expected);
    }
    // An int value is taken as a double.
    stack.PushInt(7);
    // 7 is 0.7 tens, which rounds up to one ten.
    stack.PushInt(1);
    Call("RoundTo");
    EXPECT_EQ(stack.PopDouble(), 10.0);
}

TEST(NumberFunctionNames, EveryNameHasAHandler) {
    for (const char* name : {"RoundTo", "FormatFloat", "FormatNumber"})
        EXPECT_NE(FindStandardFunction(name), nullptr) << name;
    // Both names must share one handler, not merely two that agree.
    EXPECT_EQ(FindStandardFunction("FormatNumber"), FindStandardFunction("FormatFloat"));
}

} // namespace
} // namespace zor
