// Number text over UTF-16 units: blanks, signs, prefixes, clamping, and
// correctly rounded decimals with their range limits.
#include "stdlib/text_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace zor {
namespace {

// Feeds texts straight to the three number readers, as a pointer and a unit count, and compares
// the values they return. The readers skip leading ASCII blanks, accept one sign and stop at the
// first unit that does not fit, so trailing text is ignored and a text without digits gives 0.
// Values out of range become the nearest limit for integers, and infinity or a signed zero for
// doubles.
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
const double kInf = std::numeric_limits<double>::infinity();

// Used for trace labels only. Each unit is cut down to one char, so U+FF11 does not show up
// readably in a label, but the text handed to the reader is not affected.
std::string Narrow(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

TEST(TextNumbers, ReadInt32) {
    struct Read {
        std::u16string text;
        int base;
        int32_t want;
    };
    // Base 16 allows a "0x" after the sign. "0x80000000" is one above the maximum and clamps to it
    // instead of wrapping to a negative number, while "-0x80000000" is exactly the minimum. The
    // literal with the NUL is split in two because "\02" would be read as a single octal escape.
    const Read cases[] = {
        {u"2147483647", 10, kMax32},
        {u"2147483648", 10, kMax32},
        {u"-2147483648", 10, kMin32},
        {u"-2147483649", 10, kMin32},
        {u"99999999999999999999999999", 10, kMax32},
        {u"0000000000000000000042", 10, 42},
        {u"+5", 10, 5},
        {u"+-5", 10, 0},
        {u"- 5", 10, 0},
        {u" \v\f\t12", 10, 12},
        {u"12 34", 10, 12},
        {u"", 10, 0},
        // Only ASCII blanks and digits count.
        {u"\u00A012", 10, 0},
        {u"\uFF11", 10, 0},
        {std::u16string(u"4\0"
                        u"2",
                        3),
         10, 4},
        {u"ff", 16, 255},
        {u"0X1f", 16, 31},
        {u"0x7FFFFFFF", 16, kMax32},
        {u"0x80000000", 16, kMax32},
        {u"FFFFFFFFFFFFFFFFFFFF", 16, kMax32},
        {u"-0x80000000", 16, kMin32},
        {u"-0x80000001", 16, kMin32},
        {u"  -0x10", 16, -16},
        {u"0x", 16, 0},
        {u"0xz", 16, 0},
        {u"1g", 16, 1},
    };
    for (const Read& c : cases) {
        SCOPED_TRACE(Narrow(c.text) + " in base " + std::to_string(c.base));
        EXPECT_EQ(ReadInt32(c.text.data(), int32_t(c.text.size()), c.base), c.want);
    }
}

TEST(TextNumbers, ReadInt64) {
    struct Read {
        std::u16string text;
        int64_t want;
    };
    // 18446744073709551616 is 2^64, which would wrap to 0 in a 64-bit accumulator. 4294967296 is
    // 2^32, which would be lost in a 32-bit one.
    const Read cases[] = {
        {u"9223372036854775807", kMax64},  {u"9223372036854775808", kMax64},
        {u"18446744073709551616", kMax64}, {u"-9223372036854775808", kMin64},
        {u"-9223372036854775809", kMin64}, {u" -1", -1},
        {u"4294967296", 4294967296},       {u"ab", 0},
    };
    for (const Read& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        EXPECT_EQ(ReadInt64(c.text.data(), int32_t(c.text.size())), c.want);
    }
}

TEST(TextNumbers, ReadDouble) {
    struct Read {
        std::u16string text;
        double want;
    };
    // 9007199254740993 is 2^53 + 1, halfway between two doubles, and rounds to the even one. Range
    // is judged on the whole value and not on the exponent alone: "0.000001e314" is 1e308 and
    // fits, while "100000e305" is 1e310 and does not. An exponent without digits, as in "1e-", is
    // ignored.
    const Read cases[] = {
        {u"0.1", 0.1},
        {u"0.30000000000000004", 0.30000000000000004},
        {u"1.", 1.0},
        {u".5", 0.5},
        {u"-.5", -0.5},
        {u"+1.5e+2", 150.0},
        {u"1e-2", 0.01},
        {u"1E2x", 100.0},
        {u"1e", 1.0},
        {u"1e-", 1.0},
        {u"  \t3", 3.0},
        {u".", 0.0},
        {u"-", 0.0},
        {u"-0.0", -0.0},
        {u"inf", 0.0},
        {u"nan", 0.0},
        {u"0x1p3", 0.0},
        {u"9007199254740993", 9007199254740992.0},
        {u"1234567890123456789012345678901234567890", 1.2345678901234568e39},
        {u"2.4703282292062328e-324", 4.9406564584124654e-324},
        {u"0.000001e314", 1e308},
        {u"1e309", kInf},
        {u"100000e305", kInf},
        {u"-1e99999999999999999999999", -kInf},
        {u"1e-400", 0.0},
        {u"-1e-400", -0.0},
        {u"0.001e-321", 0.0},
        {u"0e99999999999", 0.0},
        {u"1" + std::u16string(400, u'0') + u"e-400", 1.0},
    };
    for (const Read& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        double got = ReadDouble(c.text.data(), int32_t(c.text.size()));
        EXPECT_EQ(got, c.want);
        // The comparison above treats 0.0 and -0.0 as equal, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(got), std::signbit(c.want));
    }
}

} // namespace
} // namespace zor
