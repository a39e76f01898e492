// The numeric functions: arithmetic on doubles, colours packed in an int,
// sets held as the bits of an int.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/unit/stdlib/std_call.h"

namespace zor::test {
namespace {

const double kNaN = std::nan("");
// Read at run time: the expected values below then come from the same library
// calls as the results, not from the compiler's own evaluation.
volatile double gHalf = 0.5;

// Each name on a value that tells it from the others; ints and longs are
// taken as doubles.
TEST(NumericFunctions, Arithmetic) {
    const double half = gHalf;
    const Case cases[] = {
        {"Sin", {Dbl(0.5)}, Gives(Dbl(std::sin(half)))},
        {"Cos", {Dbl(0.5)}, Gives(Dbl(std::cos(half)))},
        {"Tan", {Dbl(0.5)}, Gives(Dbl(std::tan(half)))},
        {"ArcSin", {Dbl(0.5)}, Gives(Dbl(std::asin(half)))},
        {"ArcCos", {Dbl(0.5)}, Gives(Dbl(std::acos(half)))},
        {"ArcTan", {Dbl(0.5)}, Gives(Dbl(std::atan(half)))},
        {"Sinh", {Dbl(0.5)}, Gives(Dbl(std::sinh(half)))},
        {"Cosh", {Dbl(0.5)}, Gives(Dbl(std::cosh(half)))},
        {"Tanh", {Dbl(0.5)}, Gives(Dbl(std::tanh(half)))},
        {"Exp", {Int(0)}, Gives(Dbl(1.0))},
        {"Ln", {Dbl(1.0)}, Gives(Dbl(0.0))},
        {"Ln", {Dbl(0.0)}, Gives(Dbl(-std::numeric_limits<double>::infinity()))},
        {"Log10", {Long(1000)}, Gives(Dbl(3.0))},
        {"Sqrt", {Int(9)}, Gives(Dbl(3.0))},
        {"Sqrt", {Dbl(-1.0)}, Gives(Dbl(kNaN))},
        {"Ceil", {Dbl(-1.5)}, Gives(Dbl(-1.0))},
        {"Ceil", {Dbl(-0.5)}, Gives(Dbl(-0.0))},
        {"Floor", {Dbl(-1.5)}, Gives(Dbl(-2.0))},
        {"AbsFloat", {Dbl(-2.5)}, Gives(Dbl(2.5))},
        {"AbsFloat", {Dbl(-0.0)}, Gives(Dbl(0.0))},
        {"Sqrt", {Str(u"4")}, Raises("Cannot convert 'string' to 'double'", 0)},
        {"Sin", {Ptr(1)}, Raises("Cannot convert 'pointer' to 'double'", 0)},
        // Power(exponent, base): the base is on top.
        {"Power", {Dbl(3.0), Dbl(2.0)}, Gives(Dbl(8.0))},
        {"Power", {Dbl(0.5), Int(9)}, Gives(Dbl(3.0))},
        {"Power", {Int(-1), Dbl(4.0)}, Gives(Dbl(0.25))},
    };
    StdCaller().CheckAll(cases);
}

TEST(NumericFunctions, Colours) {
    const Case cases[] = {
        {"RGB", {Int(1), Int(2), Int(3)}, Gives(Int(0x030201))},
        // Each part counts by its low byte.
        {"RGB", {Int(0x1FF), Int(-1), Int(256)}, Gives(Int(0x00FFFF))},
        {"RGB", {Bool(1), Int(0), Int(0)}, Gives(Int(1))},
        {"RGB", {Int(1), Int(2), Dbl(3.0)}, Raises("Cannot convert 'double' to 'int'", 2)},
        {"GetRValue", {Int(0x030201)}, Gives(Int(1))},
        {"GetGValue", {Int(0x030201)}, Gives(Int(2))},
        {"GetBValue", {Int(0x030201)}, Gives(Int(3))},
        {"GetBValue", {Int(-1)}, Gives(Int(255))},
        {"GetRValue", {Str(u"1")}, Raises("Cannot convert 'string' to 'int'", 0)},
    };
    StdCaller().CheckAll(cases);
}

// Colours pass through; negative values name system colours.
TEST(NumericFunctions, ColorToRGB) {
    struct Case {
        uint32_t colour;
        int32_t expected;
    };
    const Case cases[] = {
        {0, 0},
        {255, 255},
        {0x00F0E0D0, 0x00F0E0D0},
        {0x7FFFFFFF, 0x7FFFFFFF},
        {0x80000005, 0xFFFFFF}, // window background: white
        {0x80000008, 0},        // window text: black
        {0xFFFFFF05, 0xFFFFFF}, // only the low byte names the element
        {0x80000108, 0},
    };
    StdCaller call;
    for (const Case& c : cases) {
        call.stack.PushInt(int32_t(c.colour));
        call.Call("ColorToRGB");
        EXPECT_EQ(call.ResultInt(), c.expected) << std::hex << c.colour;
    }
}

// The bit number counts modulo 32. SetAdd and SetRemove rewrite the set in
// its own slot, which must hold an int; SetContains pops it as an int.
TEST(NumericFunctions, Sets) {
    const Case cases[] = {
        {"SetAdd", {Int(0b0001), Int(3)}, Gives(Int(0b1001))},
        {"SetAdd", {Int(0b1000), Int(3)}, Gives(Int(0b1000))},
        {"SetAdd", {Int(0), Int(35)}, Gives(Int(0b1000))},
        {"SetAdd", {Int(0), Int(31)}, Gives(Int(std::numeric_limits<int32_t>::min()))},
        {"SetAdd", {Int(0), Int(-1)}, Gives(Int(std::numeric_limits<int32_t>::min()))},
        {"SetRemove", {Int(0b1001), Int(0)}, Gives(Int(0b1000))},
        {"SetRemove", {Int(0b1000), Int(0)}, Gives(Int(0b1000))},
        {"SetRemove", {Int(-1), Int(63)}, Gives(Int(std::numeric_limits<int32_t>::max()))},
        {"SetContains", {Int(0b1000), Int(3)}, Gives(Bool(1))},
        {"SetContains", {Int(0b1000), Int(2)}, Gives(Bool(0))},
        {"SetContains", {Int(1), Int(32)}, Gives(Bool(1))},
        {"SetContains", {Bool(1), Int(0)}, Gives(Bool(1))},
        {"SetAdd", {Bool(1), Int(3)}, Raises("Cannot convert 'bool' to 'int'", 1)},
        {"SetRemove", {Dbl(1.0), Int(3)}, Raises("Cannot convert 'double' to 'int'", 1)},
        {"SetAdd", {Int(1), Dbl(3.0)}, Raises("Cannot convert 'double' to 'int'", 1)},
        {"SetContains", {Str(u""), Int(3)}, Raises("Cannot convert 'string' to 'int'", 0)},
    };
    StdCaller().CheckAll(cases);
}

// An in-place set function without its set fails as the pops of the others do.
TEST(NumericFunctions, MissingArgumentIsAStackUnderflow) {
    const Missing cases[] = {
        {"Sin", {}},
        {"Power", {Dbl(2.0)}},
        {"RGB", {Int(1), Int(2)}},
        {"GetGValue", {}},
        {"ColorToRGB", {}},
        {"SetAdd", {Int(3)}},
        {"SetRemove", {Int(3)}},
        {"SetContains", {Int(3)}},
    };
    StdCaller().CheckUnderflows(cases);
}

} // namespace
} // namespace zor::test
