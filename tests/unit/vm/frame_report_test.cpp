/*
 * Checks ReportText, the UTF-16 text builder for reports, by putting numbers and text into it and
 * comparing what CStr returns with the expected units. The last case copies a long text into a
 * WString, where length and capacity count too.
 */
#include "vm/frame_report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace zor {
namespace {

std::u16string Text(ReportText& text) {
    return std::u16string(text.CStr());
}

TEST(ReportText, NumbersInDecimal) {
    struct Case {
        int64_t value;
        const char16_t* expected;
    };
    const Case cases[] = {
        {0, u"0"},
        {7, u"7"},
        {10, u"10"},
        {99, u"99"},
        {100, u"100"},
        {-1, u"-1"},
        {-305, u"-305"},
        {1234567890, u"1234567890"},
        {INT32_MAX, u"2147483647"},
        {INT32_MIN, u"-2147483648"},
        {4294967296LL, u"4294967296"},
        {-4294967297LL, u"-4294967297"},
        {INT64_MAX, u"9223372036854775807"},
        {INT64_MIN, u"-9223372036854775808"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The brackets show that digits land between the earlier and the later text, with no unit
        // lost or added.
        const std::u16string expected = u"<" + std::u16string(c.expected) + u">";
        ReportText wide;
        wide.Put(u"<");
        wide.PutDecimal(c.value);
        wide.Put(u">");
        EXPECT_EQ(Text(wide), expected);
        // 4294967296 stops here, because the cast to int32_t would change it; -2147483648 still
        // fits and goes on.
        if (c.value < INT32_MIN || c.value > INT32_MAX) continue;
        ReportText narrow;
        narrow.Put(u"<");
        narrow.PutDecimal(int32_t(c.value));
        narrow.Put(u">");
        EXPECT_EQ(Text(narrow), expected);
    }
}

TEST(ReportText, NarrowTextIsWidenedByteByByte) {
    ReportText text;
    // Byte E9 must become unit 00E9; sign extension of a negative char would give FFE9.
    text.PutNarrow("caf\xE9");
    text.PutNarrow("");
    text.PutFixed(0.5);
    EXPECT_EQ(Text(text), u"caf\u00E90.500000");
}

// A report longer than the buffer on the native stack moves to the heap
// whole, and its WString gets exactly its length.
TEST(ReportText, ALongReportKeepsEveryUnit) {
    ReportText text;
    std::u16string expected;
    // The 3000 passes put one digit and two letters each, 9000 units in all.
    for (int32_t i = 0; i < 3000; ++i) {
        text.PutDecimal(i % 10);
        text.Put(u"ab");
        expected += char16_t(u'0' + i % 10);
        expected += u"ab";
    }
    WString copy;
    // The copy starts with other text, so CopyTo has to replace it.
    copy.AssignNarrow("old");
    text.CopyTo(copy);
    ASSERT_EQ(copy.length, int32_t(expected.size()));
    EXPECT_EQ(copy.capacity, copy.length);
    EXPECT_EQ(std::u16string(copy.CStr()), expected);
    EXPECT_EQ(Text(text), expected);
}

} // namespace
} // namespace zor
