// The conversion and scalar functions: in-place rewrites of the top slot,
// their tag checks, number text in and out.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/unit/stdlib/std_call.h"

namespace zor::test {
namespace {

// Runs conversion functions by name and checks the one slot each leaves. A table row holds a
// function, its arguments and either the expected value or an error text with the number of
// arguments still on the stack. CheckAll empties the stack for each row, pushes the sentinel 77
// and the arguments, makes the call, then compares the result and the sentinel. One caller, and so
// one runtime and stack, serves a whole table. The buffer test drives the stack by hand, since it
// must know what the slot held before the call.
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
const double kInf = std::numeric_limits<double>::infinity();
// ExpectSlot accepts one NaN for another, so the sign and payload bits of this one do not matter.
const double kNaN = std::nan("");

// The 1 in the error rows means that the refused argument stays in its slot with tag and value
// unchanged, because the tag is checked before the slot is rewritten.
TEST(TextConversions, ChrAndAsc) {
    // Chr keeps the low 16 bits: 65601 is 65536 + 65 and gives "A", and -1 gives unit 0xFFFF. Chr
    // of 0 is a text of length 1 holding a NUL, not an empty text. Asc reads the first unit as
    // unsigned and gives 0 for an empty text.
    const Case cases[] = {
        {"Chr", {Int(65)}, Gives(Str(u"A"))},
        {"Chr", {Int(65601)}, Gives(Str(u"A"))},
        {"Chr", {Int(0)}, Gives(Str(std::u16string(1, u'\0')))},
        {"Chr", {Int(-1)}, Gives(Str(u"\uFFFF"))},
        {"Chr", {Str(u"A")}, Raises("Cannot convert 'string' to 'int'", 1)},
        {"Chr", {Bool(1)}, Raises("Cannot convert 'bool' to 'int'", 1)},
        {"Asc", {Str(u"ABC")}, Gives(Int(65))},
        {"Asc", {Str(u"")}, Gives(Int(0))},
        {"Asc", {Str(u"\uFFFF")}, Gives(Int(65535))},
        {"Asc", {Int(65)}, Raises("Cannot convert 'int' to 'string'", 1)},
    };
    // A failed ASSERT leaves only the helper it stands in, so the rows after it still run, and the
    // trace names the row that failed.
    StdCaller().CheckAll(cases);
}

TEST(TextConversions, IntOfEveryTag) {
    // Overflow depends on the source. A double is truncated towards zero, and one that does not
    // fit gives the minimum, so 3e9 and NaN both give kMin32; a plain C++ cast would be undefined
    // there. Text saturates on its own side, so 99999999999 gives kMax32. A long just loses its
    // high half: 0x100000005 becomes 5. Number text may start with white space and ends at the
    // first unit that does not fit, which is why "0x1F" reads as 0.
    const Case cases[] = {
        {"Int", {Bool(0)}, Gives(Int(0))},
        {"Int", {Bool(5)}, Gives(Int(1))},
        {"Int", {Dbl(3.9)}, Gives(Int(3))},
        {"Int", {Dbl(-3.9)}, Gives(Int(-3))},
        {"Int", {Dbl(2147483647.9)}, Gives(Int(kMax32))},
        {"Int", {Dbl(-2147483648.9)}, Gives(Int(kMin32))},
        {"Int", {Dbl(3e9)}, Gives(Int(kMin32))},
        {"Int", {Dbl(kNaN)}, Gives(Int(kMin32))},
        {"Int", {Str(u"  42abc")}, Gives(Int(42))},
        {"Int", {Str(u"abc")}, Gives(Int(0))},
        {"Int", {Str(u"99999999999")}, Gives(Int(kMax32))},
        {"Int", {Str(u"-99999999999")}, Gives(Int(kMin32))},
        {"Int", {Str(u"\t\r\n-17")}, Gives(Int(-17))},
        {"Int", {Str(u"0x1F")}, Gives(Int(0))},
        {"Int", {Long(0x100000005)}, Gives(Int(5))},
        {"Int", {Long(-1)}, Gives(Int(-1))},
        {"Int", {Ptr(0x80000000u)}, Gives(Int(kMin32))},
        {"Int", {Raw(kTagDispatch, 9)}, Gives(Int(9))},
        {"Int", {Int(-8)}, Gives(Int(-8))},
        {"Int", {Raw(kTagByte, 1)}, Raises("Cannot convert 'byte' to 'int'", 1)},
        {"Int", {Raw(99, 1)}, Raises("Cannot convert 'undefined type' to 'int'", 1)},
    };
    StdCaller().CheckAll(cases);
}

TEST(TextConversions, LongOfEveryTag) {
    // A pointer is widened as a signed 32-bit value, so 0xFFFFFFFF becomes -1 and not 4294967295.
    // 1e19 lies above 2^63 (about 9.22e18) and gives the minimum, while text that is too large
    // saturates. IDispatch is refused here although Int takes it.
    const Case cases[] = {
        {"Long", {Bool(2)}, Gives(Long(1))},
        {"Long", {Int(-1)}, Gives(Long(-1))},
        {"Long", {Ptr(0xFFFFFFFFu)}, Gives(Long(-1))},
        {"Long", {Dbl(-3.9)}, Gives(Long(-3))},
        {"Long", {Dbl(9.2e18)}, Gives(Long(9200000000000000000))},
        {"Long", {Dbl(1e19)}, Gives(Long(kMin64))},
        {"Long", {Dbl(kNaN)}, Gives(Long(kMin64))},
        {"Long", {Str(u" 1099511627776x")}, Gives(Long(1099511627776))},
        {"Long", {Str(u"9223372036854775807")}, Gives(Long(kMax64))},
        {"Long", {Str(u"99999999999999999999")}, Gives(Long(kMax64))},
        {"Long", {Str(u"-9223372036854775808")}, Gives(Long(kMin64))},
        {"Long", {Str(u"-9223372036854775809")}, Gives(Long(kMin64))},
        {"Long", {Long(kMax64)}, Gives(Long(kMax64))},
        {"Long", {Raw(kTagDispatch, 1)}, Raises("Cannot convert 'IDispatch' to 'long'", 1)},
        {"Long", {Raw(kTagByte, 1)}, Raises("Cannot convert 'byte' to 'long'", 1)},
    };
    StdCaller().CheckAll(cases);
}

TEST(TextConversions, FloatOfEveryTag) {
    // The zero rows are strict because doubles are compared by their bits: "-0" must keep its
    // sign, and "abc" must give a positive zero. An exponent too large for a double gives
    // infinity, not an error.
    const Case cases[] = {
        {"Float", {Bool(1)}, Gives(Dbl(1.0))},
        {"Float", {Bool(0)}, Gives(Dbl(0.0))},
        {"Float", {Int(-7)}, Gives(Dbl(-7.0))},
        // 2^53 + 1 rounds to the even neighbour.
        {"Float", {Long(9007199254740993)}, Gives(Dbl(9007199254740992.0))},
        {"Float", {Str(u"1e3")}, Gives(Dbl(1000.0))},
        {"Float", {Str(u" -2.5e-3xyz")}, Gives(Dbl(-0.0025))},
        {"Float", {Str(u"abc")}, Gives(Dbl(0.0))},
        {"Float", {Str(u"-0")}, Gives(Dbl(-0.0))},
        {"Float", {Str(u"1e400")}, Gives(Dbl(kInf))},
        {"Float", {Dbl(2.5)}, Gives(Dbl(2.5))},
        {"Float", {Ptr(4)}, Raises("Cannot convert 'pointer' to 'double'", 1)},
        {"Float", {Raw(kTagDispatch, 4)}, Raises("Cannot convert 'IDispatch' to 'double'", 1)},
    };
    StdCaller().CheckAll(cases);
}

TEST(TextConversions, StringOfEveryTag) {
    // Doubles get six decimals, so -0.0000004 rounds to zero but keeps its minus sign. 1e300 needs
    // 301 digits before the point, which rules out a small fixed buffer for the formatted text.
    // Pointers print as signed 32-bit numbers. The bool words are lower-case here, unlike those of
    // BoolToStr.
    const Case cases[] = {
        {"String", {Dbl(1.5)}, Gives(Str(u"1.500000"))},
        {"String", {Dbl(-0.0000004)}, Gives(Str(u"-0.000000"))},
        {"String", {Dbl(1e20)}, Gives(Str(u"100000000000000000000.000000"))},
        {"String",
         {Dbl(1e300)},
         Gives(Str(u"10000000000000000525047602552044202487044685811081591549158541155118024579"
                   u"88908195786371375080447864043704443832883878176942523235360430575644792184"
                   u"78670698284838720092657580373783023379478809005936895323497079994508111903"
                   u"89676408800746527427801424945792587888200568428381156694721963868654594005"
                   u"40160.000000"))},
        {"String", {Dbl(kNaN)}, Gives(Str(u"nan"))},
        {"String", {Dbl(-kInf)}, Gives(Str(u"-inf"))},
        {"String", {Bool(0)}, Gives(Str(u"false"))},
        {"String", {Bool(3)}, Gives(Str(u"true"))},
        {"String", {Long(int64_t(1) << 40)}, Gives(Str(u"1099511627776"))},
        {"String", {Long(kMin64)}, Gives(Str(u"-9223372036854775808"))},
        {"String", {Int(-42)}, Gives(Str(u"-42"))},
        {"String", {Ptr(0x80000000u)}, Gives(Str(u"-2147483648"))},
        {"String", {Raw(kTagDispatch, 12)}, Gives(Str(u"12"))},
        {"String", {Str(u"keep")}, Gives(Str(u"keep"))},
        {"String", {Raw(kTagByte, 1)}, Raises("Cannot convert 'byte' to 'string'", 1)},
    };
    StdCaller().CheckAll(cases);
}

// The formatted text goes into the slot's own buffer when it is large enough.
TEST(TextConversions, StringReusesTheSlotBuffer) {
    StdCaller call;
    call.stack.PushString(u"a text of more than thirty-two units, long enough");
    // Kept only to compare addresses after the call.
    const char16_t* buffer = call.stack.Top().text.buffer;
    // The dropped slot must keep its buffer, as the next push takes the same slot and String is
    // expected to write into it.
    call.stack.Drop();
    call.stack.PushInt(12345);
    call.Call("String");
    // Stops the test before Top is read from a stack with the wrong count.
    ASSERT_EQ(call.stack.count, 1);
    ExpectSlot(call.stack.Top(), Str(u"12345"));
    EXPECT_EQ(call.stack.Top().text.buffer, buffer);
}

TEST(TextConversions, StrToIntStrToFloatStrToBool) {
    // Hexadecimal text saturates as a signed number, so "0xFFFFFFFF" gives kMax32 and not -1.
    // "1x5" gives 1 because the x ends the number. StrToFloat drops an exponent without digits, so
    // "1e+" is 1, and reads no hexadecimal. StrToBool needs the whole word in either case, hence 0
    // for "true " with its space; a value that is not text passes through unchanged instead of
    // raising.
    const Case cases[] = {
        {"StrToInt", {Str(u"0x1F")}, Gives(Int(31))},
        {"StrToInt", {Str(u"1F")}, Gives(Int(1))},
        {"StrToInt", {Str(u"")}, Gives(Int(0))},
        {"StrToInt", {Str(u"1x5")}, Gives(Int(1))},
        {"StrToInt", {Str(u"0xFFFFFFFF")}, Gives(Int(kMax32))},
        {"StrToInt", {Str(u"0xg")}, Gives(Int(0))},
        // Only a lower-case "x" in the second unit selects hexadecimal.
        {"StrToInt", {Str(u"0X1F")}, Gives(Int(0))},
        {"StrToInt", {Str(u"-0x10")}, Gives(Int(0))},
        {"StrToInt", {Str(u"  123")}, Gives(Int(123))},
        {"StrToInt", {Int(5)}, Raises("Cannot convert 'int' to 'string'", 1)},
        {"StrToFloat", {Str(u"3.25")}, Gives(Dbl(3.25))},
        {"StrToFloat", {Str(u"")}, Gives(Dbl(0.0))},
        {"StrToFloat", {Str(u"2E2")}, Gives(Dbl(200.0))},
        {"StrToFloat", {Str(u"1e+")}, Gives(Dbl(1.0))},
        {"StrToFloat", {Str(u"-1e999")}, Gives(Dbl(-kInf))},
        {"StrToFloat", {Str(u"0x10")}, Gives(Dbl(0.0))},
        {"StrToFloat", {Int(1)}, Raises("Cannot convert 'int' to 'string'", 1)},
        {"StrToBool", {Str(u"TRUE")}, Gives(Bool(1))},
        {"StrToBool", {Str(u"tRuE")}, Gives(Bool(1))},
        {"StrToBool", {Str(u"False")}, Gives(Bool(0))},
        {"StrToBool", {Str(u"true ")}, Gives(Bool(0))},
        {"StrToBool", {Str(u"tru")}, Gives(Bool(0))},
        {"StrToBool", {Str(u"")}, Gives(Bool(0))},
        {"StrToBool", {Int(1)}, Gives(Int(1))},
    };
    StdCaller().CheckAll(cases);
}

TEST(TextConversions, BoolToStr) {
    // The argument is popped before its tag is refused, so the error row leaves 0. Text counts as
    // true when it is not empty, and NaN counts as true. The long 2^32 has a zero low half, so
    // this row fails if only 32 bits are tested.
    const Case cases[] = {
        {"BoolToStr", {Int(0)}, Gives(Str(u"False"))},
        {"BoolToStr", {Bool(1)}, Gives(Str(u"True"))},
        {"BoolToStr", {Str(u"x")}, Gives(Str(u"True"))},
        {"BoolToStr", {Str(u"")}, Gives(Str(u"False"))},
        {"BoolToStr", {Dbl(kNaN)}, Gives(Str(u"True"))},
        {"BoolToStr", {Long(int64_t(1) << 32)}, Gives(Str(u"True"))},
        {"BoolToStr", {Raw(kTagByte, 1)}, Raises("Cannot convert 'byte' to 'bool'", 0)},
    };
    StdCaller().CheckAll(cases);
}

TEST(TextConversions, IntToHex) {
    // The second argument is a minimum width and never shortens the number: 4096 with width 1
    // stays "1000". Zero and negative widths add no padding, and a huge one stops at 32 digits.
    // The width is on top and is consumed first, so a bad width leaves just the value, and a value
    // that is not an int is returned as it is.
    const Case cases[] = {
        {"IntToHex", {Int(255), Int(4)}, Gives(Str(u"00FF"))},
        {"IntToHex", {Int(255), Int(0)}, Gives(Str(u"FF"))},
        {"IntToHex", {Int(-1), Int(2)}, Gives(Str(u"FFFFFFFF"))},
        {"IntToHex", {Int(4096), Int(1)}, Gives(Str(u"1000"))},
        {"IntToHex", {Int(0), Int(0)}, Gives(Str(u"0"))},
        {"IntToHex", {Int(10), Int(-3)}, Gives(Str(u"A"))},
        {"IntToHex", {Int(255), Int(9)}, Gives(Str(u"0000000FF"))},
        {"IntToHex", {Int(255), Int(12)}, Gives(Str(u"0000000000FF"))},
        {"IntToHex", {Int(1), Int(kMax32)}, Gives(Str(u"00000000000000000000000000000001"))},
        {"IntToHex", {Str(u"x"), Int(2)}, Gives(Str(u"x"))},
        {"IntToHex", {Int(1), Dbl(2.0)}, Raises("Cannot convert 'double' to 'int'", 1)},
    };
    StdCaller().CheckAll(cases);
}

TEST(TextConversions, NotAndBNot) {
    // Not tests all 64 bits of a long, so 2^32 counts as true, but it refuses the doubles and
    // texts that BoolToStr takes. BNot keeps the operand's tag: the long 0xFFFFFFFF becomes
    // 0xFFFFFFFF00000000, which is -4294967296, where an int result would be 0.
    const Case cases[] = {
        {"Not", {Int(0)}, Gives(Bool(1))},
        {"Not", {Int(7)}, Gives(Bool(0))},
        {"Not", {Bool(0)}, Gives(Bool(1))},
        {"Not", {Bool(2)}, Gives(Bool(0))},
        {"Not", {Ptr(0)}, Gives(Bool(1))},
        {"Not", {Long(int64_t(1) << 32)}, Gives(Bool(0))},
        {"Not", {Long(0)}, Gives(Bool(1))},
        {"Not", {Dbl(1.0)}, Raises("Cannot convert 'double' to 'bool'", 1)},
        {"Not", {Str(u"")}, Raises("Cannot convert 'string' to 'bool'", 1)},
        {"BNot", {Int(0)}, Gives(Int(-1))},
        {"BNot", {Int(0x0F0F0F0F)}, Gives(Int(-252645136))},
        {"BNot", {Long(0)}, Gives(Long(-1))},
        {"BNot", {Long(0xFFFFFFFF)}, Gives(Long(-4294967296))},
        {"BNot", {Dbl(1.0)}, Raises("Cannot convert 'double' to 'int'", 1)},
        {"BNot", {Bool(0)}, Raises("Cannot convert 'bool' to 'int'", 1)},
    };
    StdCaller().CheckAll(cases);
}

TEST(TextConversions, UnsignedAbsAndPtr) {
    // The unsigned functions mask but still return an int: 0x12345 keeps 0x2345, and 256 keeps 0
    // as a byte. AbsInt of kMin32 returns kMin32, since 2147483648 does not fit. Their errors
    // leave 0 because the argument is already popped. Ptr keeps the 32 bits of an int or of parsed
    // text, so "-2147483648" becomes 0x80000000, and leaves a double untouched, tag included.
    const Case cases[] = {
        {"UnsignedShort", {Int(-1)}, Gives(Int(65535))},
        {"UnsignedShort", {Int(0x12345)}, Gives(Int(0x2345))},
        {"UnsignedShort", {Bool(1)}, Gives(Int(1))},
        {"UnsignedByte", {Int(-1)}, Gives(Int(255))},
        {"UnsignedByte", {Int(256)}, Gives(Int(0))},
        {"AbsInt", {Int(-5)}, Gives(Int(5))},
        {"AbsInt", {Int(7)}, Gives(Int(7))},
        {"AbsInt", {Int(kMin32)}, Gives(Int(kMin32))},
        {"AbsInt", {Dbl(1.0)}, Raises("Cannot convert 'double' to 'int'", 0)},
        {"UnsignedByte", {Str(u"1")}, Raises("Cannot convert 'string' to 'int'", 0)},
        {"Ptr", {Int(-1)}, Gives(Ptr(0xFFFFFFFFu))},
        {"Ptr", {Str(u"1234")}, Gives(Ptr(1234))},
        {"Ptr", {Str(u"-2147483648")}, Gives(Ptr(0x80000000u))},
        {"Ptr", {Str(u"junk")}, Gives(Ptr(0))},
        {"Ptr", {Dbl(1.5)}, Gives(Dbl(1.5))},
        {"Ptr", {Ptr(8)}, Gives(Ptr(8))},
    };
    StdCaller().CheckAll(cases);
}

} // namespace
} // namespace zor::test
