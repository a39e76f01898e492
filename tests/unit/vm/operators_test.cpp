/*
 * Runs the interpreter's two-operand operators directly on an EvalStack, with no program loaded,
 * and checks the tag and value they leave or the message they raise. In the table tests a row
 * gives two operands and an outcome; Check pushes the operands onto a fresh stack, calls the
 * operator and compares the slots through ExpectSlot. Pairs that an operator refuses are rows too,
 * so the tables also fix the wording of the conversion errors. Behaviour that a row cannot
 * express, such as a short stack, embedded NULs or the reuse of a string buffer, is tested on a
 * stack built by hand.
 */
#include "../support/raised.h"
#include "vm/operators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

#include "vm/exceptions.h"

namespace zor {
namespace {

// Tag numbers as programs see them.
enum : int32_t {
    // The list has gaps: the tests reach other tags by number, such as 6, which the error text
    // calls 'float', or 21 and -1, which it calls 'undefined type'.
    kBool = 0,
    kByte = 1,
    kPointer = 4,
    kInt = 5,
    kDouble = 7,
    kString = 8,
    kLong = 9
};

constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
// NaN compares unequal to itself, so an expected NaN needs the separate branch in ExpectSlot.
const double kNaN = std::nan("");

using test::FreeException;
using test::RaisedMessage;
using test::Text;
using test::Widen;

// One operand, or an expected result, by tag.
struct Operand {
    // Decides which of the fields below is read; the others hold zero or null.
    int32_t tag;
    int64_t i; // bool, int, pointer, long and any other tag
    double d;
    // Not owned. For a string operand it must be non-null and NUL-terminated, because Describe and
    // ExpectSlot read up to the terminator.
    const char16_t* s;
};

// Takes a byte rather than a C++ bool so that rows can hold values such as Bool(2), which a bool
// parameter would turn into 1.
Operand Bool(uint8_t v) {
    return {kBool, v, 0, nullptr};
}
Operand Int(int32_t v) {
    return {kInt, v, 0, nullptr};
}
Operand Long(int64_t v) {
    return {kLong, v, 0, nullptr};
}
Operand Dbl(double v) {
    return {kDouble, 0, v, nullptr};
}
// The unsigned parameter keeps high addresses positive in the 64-bit field: 0xFFFFFFF8 is stored
// as 4294967288, not as -8.
Operand Ptr(uint32_t v) {
    return {kPointer, v, 0, nullptr};
}
Operand Str(const char16_t* v) {
    return {kString, 0, 0, v};
}
// Builds operands whose tag has no helper of its own, including tags that are not valid types.
// They reach the stack through the default branch of Push.
Operand Raw(int32_t tag, int32_t v) {
    return {tag, v, 0, nullptr};
}

// Uses the typed push for each tag that has one, so the operands are laid out as the stack itself
// lays them out. The casts undo the widening done by the helpers: Int(-1) is held as a 64-bit -1
// and pushed as a 32-bit -1.
void Push(EvalStack& stack, const Operand& o) {
    switch (o.tag) {
    case kBool: stack.PushBool(uint8_t(o.i)); break;
    case kInt: stack.PushInt(int32_t(o.i)); break;
    case kLong: stack.PushLong(o.i); break;
    case kDouble: stack.PushDouble(o.d); break;
    case kPointer: stack.PushPointerWord(uint32_t(o.i)); break;
    case kString: stack.PushString(o.s); break;
    // PushScalar hands back the new slot, and the full 64-bit payload is written here. This lets a
    // row use a tag the stack has no push method for.
    default: stack.PushScalar(o.tag).payload.i64 = o.i;
    }
}

// Compares the tag first, since the tag says which payload member is meaningful. A failed ASSERT
// leaves only this function, so the caller goes on with its remaining checks.
void ExpectSlot(const Value& v, const Operand& want) {
    ASSERT_EQ(v.tag, want.tag);
    switch (want.tag) {
    case kLong: EXPECT_EQ(v.payload.i64, want.i); break;
    case kDouble:
        // An ordinary comparison would fail even when both sides are NaN. In the other branch 0.0
        // and -0.0 count as equal.
        if (std::isnan(want.d))
            EXPECT_TRUE(std::isnan(v.payload.f64)) << v.payload.f64;
        else
            EXPECT_EQ(v.payload.f64, want.d);
        break;
    case kString: EXPECT_EQ(Text(v.text), std::u16string(want.s)); break;
    // Bools, ints, pointers and unusual tags are compared by their low 32 bits, so a stale high
    // word does not matter here. Ptr(4294967288) becomes -8 on the expected side, the same bits
    // the slot holds.
    default: EXPECT_EQ(v.payload.i32, int32_t(want.i));
    }
}

// Gives the operand's type and value for the failure trace, so that a failing table row can be
// found without a line number of its own.
std::string Describe(const Operand& o) {
    switch (o.tag) {
    case kLong: return "long " + std::to_string(o.i);
    case kDouble: return "double " + std::to_string(o.d);
    case kString: {
        std::string s;
        // Narrows unit by unit, which is enough for the ASCII strings used in the tables.
        for (const char16_t* p = o.s; *p; ++p)
            s += char(*p);
        return "string \"" + s + "\"";
    }
    case kBool: return "bool " + std::to_string(o.i);
    case kInt: return "int " + std::to_string(o.i);
    case kPointer: return "pointer " + std::to_string(o.i);
    default: return "tag " + std::to_string(o.tag) + " " + std::to_string(o.i);
    }
}

struct Outcome {
    // Read only when error is null; Raises leaves it zeroed.
    Operand value;
    const char* error; // null: the value is expected
};
Outcome Gives(const Operand& v) {
    return {v, nullptr};
}
// The message must match in full, because Check compares whole strings and not a part.
Outcome Raises(const char* message) {
    return {{}, message};
}

using OperatorFn = void (*)(EvalStack&);

struct Case {
    // Name for the failure trace only; fn is what runs, so the two have to be kept in step by
    // hand.
    const char* op;
    OperatorFn fn;
    // a is pushed first and b ends up on top, so a row reads like the expression: Sub of 1008 and
    // 1000 gives 8.
    Operand a, b;
    Outcome want;
};

// A sits above a sentinel slot that no operator may touch. A result replaces
// A and removes B; an error leaves both in place. The operand slots held
// longs before, so a 32-bit value has a stale high word behind it.
void Check(const Case& c) {
    SCOPED_TRACE(std::string(c.op) + " of " + Describe(c.a) + " and " + Describe(c.b));
    EvalStack stack;
    stack.PushInt(77);
    // The low words are zero and the high words are not. An operator that read 64 bits of an
    // Int(1) in the first operand slot would see 0x1111111100000001 instead of 1.
    stack.PushLong(0x1111111100000000);
    stack.PushLong(0x2222222200000000);
    stack.Drop();
    stack.Drop();
    Push(stack, c.a);
    Push(stack, c.b);
    if (c.want.error) {
        // The raised error must come out of the operator itself; the pushes are done before,
        // outside the lambda.
        EXPECT_EQ(RaisedMessage([&] { c.fn(stack); }), Widen(c.want.error));
        // Stops before the operand slots are read if the operator has already popped something.
        // Slot 0 is the sentinel, 1 is A and 2 is B.
        ASSERT_EQ(stack.count, 3);
        ExpectSlot(stack.slots[1], c.a);
        ExpectSlot(stack.slots[2], c.b);
    } else {
        c.fn(stack);
        ASSERT_EQ(stack.count, 2);
        // The result has to be in A's old slot, directly above the sentinel, with its tag changed
        // where the result type differs.
        ExpectSlot(stack.slots[1], c.want.value);
    }
    ExpectSlot(stack.slots[0], Int(77));
}

// Taking the array by reference lets the compiler deduce its length. A failed ASSERT inside Check
// returns from that one call, so the remaining rows still run.
template <size_t N> void CheckAll(const Case (&cases)[N]) {
    for (const Case& c : cases)
        Check(c);
}

// Two ints wrap at 32 bits; a long on either side makes the result a long, and a double makes it a
// double. Int(-1) plus Long(4294967296) gives 4294967295 only if the int is sign-extended; zero
// extension would give 8589934591. A pointer takes an int on either side and wraps at 32 bits, so
// 0xFFFFFFF8 plus 8 is 0. The conversion errors name B's type first and A's second.
TEST(Operators, Add) {
    const Case cases[] = {
        {"Add", Add, Int(2147483647), Int(1), Gives(Int(-2147483647 - 1))},
        {"Add", Add, Int(1), Dbl(0.5), Gives(Dbl(1.5))},
        {"Add", Add, Long(1), Int(2), Gives(Long(3))},
        {"Add", Add, Int(-1), Long(4294967296), Gives(Long(4294967295))},
        {"Add", Add, Long(kInt64Max), Long(1), Gives(Long(kInt64Min))},
        {"Add", Add, Dbl(0.5), Long(2), Gives(Dbl(2.5))},
        // The long is rounded to a double before the addition.
        {"Add", Add, Long(9007199254740993), Dbl(0.0), Gives(Dbl(9007199254740992.0))},
        {"Add", Add, Ptr(1000), Int(8), Gives(Ptr(1008))},
        {"Add", Add, Int(8), Ptr(1000), Gives(Ptr(1008))},
        {"Add", Add, Ptr(0xFFFFFFF8u), Int(8), Gives(Ptr(0))},
        {"Add", Add, Str(u"ab"), Str(u"cd"), Gives(Str(u"abcd"))},
        {"Add", Add, Str(u""), Str(u"x"), Gives(Str(u"x"))},
        {"Add", Add, Str(u"x"), Str(u""), Gives(Str(u"x"))},
        {"Add", Add, Ptr(1000), Ptr(8), Raises("Cannot convert 'pointer' to 'pointer'")},
        {"Add", Add, Ptr(1000), Long(8), Raises("Cannot convert 'long' to 'pointer'")},
        {"Add", Add, Dbl(1.0), Ptr(8), Raises("Cannot convert 'pointer' to 'double'")},
        {"Add", Add, Str(u"x"), Int(1), Raises("Cannot convert 'int' to 'string'")},
        {"Add", Add, Int(1), Str(u"x"), Raises("Cannot convert 'string' to 'int'")},
        {"Add", Add, Bool(1), Int(1), Raises("Cannot convert 'int' to 'bool'")},
        {"Add", Add, Raw(kByte, 1), Int(1), Raises("Cannot convert 'int' to 'byte'")},
        // Tag 21 must not pass for an int: 5 << 4 | 21 is the int-int key.
        {"Add", Add, Int(1), Raw(21, 1), Raises("Cannot convert 'undefined type' to 'int'")},
        {"Add", Add, Raw(-1, 1), Int(1), Raises("Cannot convert 'int' to 'undefined type'")},
    };
    CheckAll(cases);
}

// Subtraction is stricter with pointers than Add: two pointers give a signed int distance, 1000 -
// 1008 = -8, while a pointer minus an int is refused. Products keep the low bits, so 65536 * 65536
// = 2^32 leaves 0 in an int, and the smallest long times -1 stays the smallest long.
TEST(Operators, SubAndMul) {
    const Case cases[] = {
        {"Sub", Sub, Int(-2147483647 - 1), Int(1), Gives(Int(2147483647))},
        {"Sub", Sub, Int(1), Long(2), Gives(Long(-1))},
        {"Sub", Sub, Long(kInt64Min), Int(1), Gives(Long(kInt64Max))},
        {"Sub", Sub, Dbl(2.5), Int(1), Gives(Dbl(1.5))},
        {"Sub", Sub, Long(1), Dbl(0.25), Gives(Dbl(0.75))},
        {"Sub", Sub, Ptr(1008), Ptr(1000), Gives(Int(8))},
        {"Sub", Sub, Ptr(1000), Ptr(1008), Gives(Int(-8))},
        {"Sub", Sub, Ptr(1008), Int(8), Raises("Cannot convert 'int' to 'pointer'")},
        {"Sub", Sub, Int(1008), Ptr(8), Raises("Cannot convert 'pointer' to 'int'")},
        {"Sub", Sub, Str(u"ab"), Str(u"b"), Raises("Cannot convert 'string' to 'string'")},
        {"Mul", Mul, Int(65536), Int(65536), Gives(Int(0))},
        {"Mul", Mul, Int(-3), Long(4), Gives(Long(-12))},
        {"Mul", Mul, Long(kInt64Min), Int(-1), Gives(Long(kInt64Min))},
        {"Mul", Mul, Int(3), Dbl(0.5), Gives(Dbl(1.5))},
        {"Mul", Mul, Dbl(0.5), Long(-4), Gives(Dbl(-2.0))},
        {"Mul", Mul, Ptr(4), Int(2), Raises("Cannot convert 'int' to 'pointer'")},
        {"Mul", Mul, Int(2), Bool(1), Raises("Cannot convert 'bool' to 'int'")},
        {"Mul", Mul, Str(u"ab"), Int(2), Raises("Cannot convert 'int' to 'string'")},
    };
    CheckAll(cases);
}

// An exact integer division keeps A's type, whatever B is: Long(9) by Int(3) is a long, Int(9) by
// Long(3) an int. A remainder switches the result to double. In the rounding row 9007199254740995
// first becomes the double 9007199254740996, and a third of that is 3002399751580332; the exact
// quotient ends in 331.67 and would round to 331.5.
TEST(Operators, Div) {
    const Case cases[] = {
        {"Div", Div, Int(7), Int(2), Gives(Dbl(3.5))},
        {"Div", Div, Int(8), Int(2), Gives(Int(4))},
        {"Div", Div, Int(-7), Int(7), Gives(Int(-1))},
        {"Div", Div, Int(-7), Int(2), Gives(Dbl(-3.5))},
        {"Div", Div, Long(9), Int(3), Gives(Long(3))},
        {"Div", Div, Int(9), Long(3), Gives(Int(3))},
        {"Div", Div, Int(1), Long(2), Gives(Dbl(0.5))},
        {"Div", Div, Long(10), Long(4), Gives(Dbl(2.5))},
        {"Div", Div, Int(0), Long(kInt64Min), Gives(Int(0))},
        // The smallest integer by -1 wraps to itself.
        {"Div", Div, Int(-2147483647 - 1), Int(-1), Gives(Int(-2147483647 - 1))},
        {"Div", Div, Int(-2147483647 - 1), Long(-1), Gives(Int(-2147483647 - 1))},
        {"Div", Div, Long(kInt64Min), Long(-1), Gives(Long(kInt64Min))},
        {"Div", Div, Long(kInt64Min), Int(-1), Gives(Long(kInt64Min))},
        {"Div", Div, Int(5), Int(-1), Gives(Int(-5))},
        // Both converted to double first: not the exact quotient, rounded.
        {"Div", Div, Long(9007199254740995), Int(3), Gives(Dbl(3002399751580332.0))},
        {"Div", Div, Dbl(7.0), Int(2), Gives(Dbl(3.5))},
        {"Div", Div, Int(1), Dbl(4.0), Gives(Dbl(0.25))},
        {"Div", Div, Dbl(6.0), Dbl(3.0), Gives(Dbl(2.0))},
        {"Div", Div, Dbl(1.0), Dbl(kNaN), Gives(Dbl(kNaN))},
        {"Div", Div, Dbl(1.0), Int(0), Raises("Division by zero.")},
        {"Div", Div, Dbl(1.0), Dbl(-0.0), Raises("Division by zero.")},
        {"Div", Div, Dbl(1.0), Dbl(0.0), Raises("Division by zero.")},
        {"Div", Div, Int(5), Int(0), Raises("Division by zero.")},
        {"Div", Div, Int(5), Long(0), Raises("Division by zero.")},
        // A zero divisor is found before the pair is looked at.
        {"Div", Div, Str(u"x"), Int(0), Raises("Division by zero.")},
        {"Div", Div, Str(u"x"), Int(1), Raises("Cannot convert 'int' to 'string'")},
        {"Div", Div, Ptr(8), Int(2), Raises("Cannot convert 'int' to 'pointer'")},
        {"Div", Div, Int(8), Bool(1), Raises("Cannot convert 'bool' to 'int'")},
    };
    CheckAll(cases);
}

// The remainder takes the sign of the dividend: -7 by 2 gives -1, and 7 by -2 gives 1. A long on
// either side makes the result long, unlike Div, where A alone sets the integer type. The smallest
// value by -1 must give 0; the plain C++ % is undefined for that pair. Doubles are refused on
// either side.
TEST(Operators, Rem) {
    const Case cases[] = {
        {"Rem", Rem, Int(-7), Int(2), Gives(Int(-1))},
        {"Rem", Rem, Int(7), Int(-2), Gives(Int(1))},
        {"Rem", Rem, Long(-7), Int(2), Gives(Long(-1))},
        {"Rem", Rem, Int(7), Long(4), Gives(Long(3))},
        {"Rem", Rem, Long(10000000007), Long(10000000000), Gives(Long(7))},
        {"Rem", Rem, Int(-2147483647 - 1), Int(-1), Gives(Int(0))},
        {"Rem", Rem, Long(kInt64Min), Long(-1), Gives(Long(0))},
        {"Rem", Rem, Int(5), Int(0), Raises("Division by zero.")},
        {"Rem", Rem, Long(5), Long(0), Raises("Division by zero.")},
        {"Rem", Rem, Dbl(7.0), Dbl(2.0), Raises("Cannot convert 'double' to 'double'")},
        {"Rem", Rem, Int(7), Dbl(2.0), Raises("Cannot convert 'double' to 'int'")},
        {"Rem", Rem, Dbl(7.0), Int(2), Raises("Cannot convert 'int' to 'double'")},
        {"Rem", Rem, Ptr(7), Int(2), Raises("Cannot convert 'int' to 'pointer'")},
    };
    CheckAll(cases);
}

// An int on the left uses the count modulo 32: 33 acts as 1 and 36 as 4, even when a long count
// makes the result a long. A long on the left does not wrap at 64: a count of 64 or 100 shifts
// everything out, leaving 0, or -1 for a negative value under Shr. Yet 257 acts as 1 and 288 as
// 32, which fits a count cut to its low eight bits. Shr keeps the sign.
TEST(Operators, Shifts) {
    const Case cases[] = {
        {"Shl", Shl, Int(1), Int(33), Gives(Int(2))},
        {"Shl", Shl, Int(1), Int(31), Gives(Int(-2147483647 - 1))},
        {"Shl", Shl, Int(-1), Int(1), Gives(Int(-2))},
        {"Shl", Shl, Long(1), Int(64), Gives(Long(0))},
        {"Shl", Shl, Long(1), Int(257), Gives(Long(2))},
        {"Shl", Shl, Long(1), Long(63), Gives(Long(kInt64Min))},
        {"Shl", Shl, Long(-1), Long(0x100000001), Gives(Long(-2))},
        {"Shl", Shl, Int(1), Long(33), Gives(Long(2))},
        // A 32-bit shift, its result sign-extended.
        {"Shl", Shl, Int(0x40000000), Long(1), Gives(Long(-2147483647 - 1))},
        {"Shr", Shr, Int(-8), Int(1), Gives(Int(-4))},
        {"Shr", Shr, Int(16), Int(36), Gives(Int(1))},
        {"Shr", Shr, Int(-2147483647 - 1), Int(31), Gives(Int(-1))},
        {"Shr", Shr, Long(-1), Int(100), Gives(Long(-1))},
        {"Shr", Shr, Long(8), Int(100), Gives(Long(0))},
        {"Shr", Shr, Long(kInt64Max), Int(64), Gives(Long(0))},
        {"Shr", Shr, Long(-8), Long(64), Gives(Long(-1))},
        {"Shr", Shr, Long(kInt64Min), Long(63), Gives(Long(-1))},
        {"Shr", Shr, Long(0x100000000), Int(288), Gives(Long(1))},
        {"Shr", Shr, Int(-8), Long(33), Gives(Long(-4))},
        {"Shl", Shl, Dbl(1.0), Int(1), Raises("Cannot convert 'int' to 'double'")},
        {"Shl", Shl, Int(1), Bool(1), Raises("Cannot convert 'bool' to 'int'")},
        {"Shr", Shr, Ptr(8), Int(1), Raises("Cannot convert 'int' to 'pointer'")},
    };
    CheckAll(cases);
}

// An int paired with a long is sign-extended first: -1 AND 0x100000000 keeps the high bit, where
// zero extension would give 0. Bools are refused here, though LogicalAnd and LogicalOr take them.
TEST(Operators, Bitwise) {
    const Case cases[] = {
        {"BitOr", BitOr, Int(12), Int(3), Gives(Int(15))},
        {"BitOr", BitOr, Int(-1), Long(0), Gives(Long(-1))},
        {"BitXor", BitXor, Long(0xF0), Int(0xFF), Gives(Long(0x0F))},
        {"BitXor", BitXor, Int(-1), Int(0x0F), Gives(Int(-16))},
        {"BitAnd", BitAnd, Int(-1), Long(0x100000000), Gives(Long(0x100000000))},
        {"BitAnd", BitAnd, Int(12), Int(10), Gives(Int(8))},
        {"BitAnd", BitAnd, Bool(1), Bool(1), Raises("Cannot convert 'bool' to 'bool'")},
        {"BitOr", BitOr, Int(1), Dbl(2.0), Raises("Cannot convert 'double' to 'int'")},
        {"BitXor", BitXor, Ptr(1), Int(1), Raises("Cannot convert 'int' to 'pointer'")},
    };
    CheckAll(cases);
}

// Equal and NotEqual on one pair: opposite bools, or the same error.
struct EqualityCase {
    Operand a, b;
    // Ignored when error is set.
    bool equal;
    const char* error;
};

// Int and long compare at 64 bits with the sign kept, so Long(4294967297) differs from Int(1)
// although their low words match. Long against double compares as doubles, so 9007199254740993
// equals 9007199254740992.0 after rounding. Bools compare by stored number, not by truth: 2 and 1
// differ.
TEST(Operators, EqualAndNotEqual) {
    const EqualityCase cases[] = {
        {Str(u"a"), Str(u"A"), false, nullptr},
        {Str(u"ab"), Str(u"ab"), true, nullptr},
        {Str(u""), Str(u""), true, nullptr},
        {Str(u"ab"), Str(u"abc"), false, nullptr},
        {Int(1), Dbl(1.0), true, nullptr},
        {Dbl(kNaN), Dbl(kNaN), false, nullptr},
        {Dbl(0.0), Dbl(-0.0), true, nullptr},
        {Int(1), Long(1), true, nullptr},
        {Int(-1), Long(4294967295), false, nullptr},
        {Long(4294967297), Int(1), false, nullptr},
        {Long(9007199254740993), Dbl(9007199254740992.0), true, nullptr},
        {Bool(2), Bool(1), false, nullptr},
        {Bool(1), Int(1), true, nullptr},
        {Int(2), Bool(2), true, nullptr},
        {Int(1000), Ptr(1000), true, nullptr},
        {Ptr(1000), Ptr(1001), false, nullptr},
        {Str(u"1"), Int(1), false, "Cannot convert 'int' to 'string'"},
        {Bool(1), Long(1), false, "Cannot convert 'long' to 'bool'"},
        {Ptr(1), Long(1), false, "Cannot convert 'long' to 'pointer'"},
        {Dbl(1.0), Bool(1), false, "Cannot convert 'bool' to 'double'"},
        {Ptr(0), Dbl(0.0), false, "Cannot convert 'double' to 'pointer'"},
    };
    for (const EqualityCase& c : cases) {
        if (c.error) {
            Check({"Equal", Equal, c.a, c.b, Raises(c.error)});
            Check({"NotEqual", NotEqual, c.a, c.b, Raises(c.error)});
        } else {
            Check({"Equal", Equal, c.a, c.b, Gives(Bool(c.equal ? 1 : 0))});
            // NotEqual has to be the exact opposite even for NaN, where Equal gives 0 and NotEqual
            // gives 1.
            Check({"NotEqual", NotEqual, c.a, c.b, Gives(Bool(c.equal ? 0 : 1))});
        }
    }
}

// The four orderings of one pair, or one error for all of them.
struct OrderingCase {
    Operand a, b;
    // Four separate flags, because none can be derived from another by negation: with a NaN
    // operand all four are false.
    bool greater, less, greaterEqual, less_equal;
    const char* error;
};

// Orderings accept the numeric pairs but refuse two strings or two pointers, which Equal does
// compare. Int(-1) is below Long(4294967295), so the int is sign-extended and not read as
// unsigned.
TEST(Operators, Orderings) {
    const OrderingCase cases[] = {
        {Int(1), Long(2), false, true, false, true, nullptr},
        {Int(2), Int(2), false, false, true, true, nullptr},
        {Int(-1), Int(1), false, true, false, true, nullptr},
        {Int(-1), Long(4294967295), false, true, false, true, nullptr},
        {Long(4294967296), Int(1), true, false, true, false, nullptr},
        {Dbl(1.5), Int(1), true, false, true, false, nullptr},
        {Long(3), Dbl(3.0), false, false, true, true, nullptr},
        {Long(9007199254740993), Dbl(9007199254740992.0), false, false, true, true, nullptr},
        {Dbl(kNaN), Int(1), false, false, false, false, nullptr},
        {Int(1), Dbl(kNaN), false, false, false, false, nullptr},
        {Dbl(kNaN), Dbl(kNaN), false, false, false, false, nullptr},
        {Str(u"a"), Str(u"b"), false, false, false, false, "Cannot convert 'string' to 'string'"},
        {Ptr(1), Ptr(2), false, false, false, false, "Cannot convert 'pointer' to 'pointer'"},
        {Bool(1), Int(0), false, false, false, false, "Cannot convert 'int' to 'bool'"},
        {Int(1), Ptr(0), false, false, false, false, "Cannot convert 'pointer' to 'int'"},
    };
    for (const OrderingCase& c : cases) {
        // Pairs each operator with the flag it must produce, so that one row of the outer table
        // drives four checks, each on a new stack.
        const struct {
            const char* op;
            OperatorFn fn;
            bool result;
        } ops[] = {{"Greater", Greater, c.greater},
                   {"Less", Less, c.less},
                   {"GreaterEqual", GreaterEqual, c.greaterEqual},
                   {"LessEqual", LessEqual, c.less_equal}};
        for (const auto& o : ops)
            Check(
                {o.op, o.fn, c.a, c.b, c.error ? Raises(c.error) : Gives(Bool(o.result ? 1 : 0))});
    }
}

// A string counts as true when it is not empty, so "0" is true. A long is tested at full width, so
// 0x100000000 is true despite its zero low word; NaN is true and -0.0 false. Bool(2) with Bool(1)
// gives 1, where a bitwise AND would give 0.
TEST(Operators, LogicalAndOr) {
    const Case cases[] = {
        {"LogicalAnd", LogicalAnd, Str(u"x"), Int(0), Gives(Bool(0))},
        {"LogicalOr", LogicalOr, Ptr(0), Str(u""), Gives(Bool(0))},
        {"LogicalOr", LogicalOr, Str(u"0"), Int(0), Gives(Bool(1))},
        {"LogicalAnd", LogicalAnd, Long(0x100000000), Dbl(kNaN), Gives(Bool(1))},
        {"LogicalAnd", LogicalAnd, Dbl(-0.0), Int(1), Gives(Bool(0))},
        {"LogicalAnd", LogicalAnd, Bool(2), Bool(1), Gives(Bool(1))},
    };
    CheckAll(cases);
}

// B is popped before A's conversion fails; the slot below stays.
TEST(Operators, LogicalOperandThatIsNoBool) {
    for (OperatorFn fn : {LogicalAnd, LogicalOr}) {
        EvalStack stack;
        stack.PushInt(77);
        stack.PushScalar(6).payload.i64 = 1; // float never lives on the stack
        stack.PushInt(1);
        EXPECT_EQ(RaisedMessage([&] { fn(stack); }), u"Cannot convert 'float' to 'bool'");
        // Both operands are gone after the failure. Check expects them to stay in place, which is
        // why this case has a test of its own.
        ASSERT_EQ(stack.count, 1);
        EXPECT_EQ(stack.slots[0].payload.i32, 77);
    }
}

TEST(Operators, TooFewOperandsLeaveTheStackAlone) {
    // Kept by hand: a new two-operand operator is covered by this test only once it is added here.
    const OperatorFn ops[] = {Add,     Mul,   Sub,          Div,       Rem,       Shl,
                              Shr,     BitOr, BitXor,       BitAnd,    Equal,     NotEqual,
                              Greater, Less,  GreaterEqual, LessEqual, LogicalOr, LogicalAnd};
    for (size_t i = 0; i < std::size(ops); ++i) {
        SCOPED_TRACE("operator " + std::to_string(i));
        EvalStack stack;
        EXPECT_EQ(RaisedMessage([&] { ops[i](stack); }), u"Stack underflow");
        // The same stack is used again below with one operand, so a failed call must not have
        // moved the count.
        EXPECT_EQ(stack.count, 0);
        stack.PushInt(3);
        EXPECT_EQ(RaisedMessage([&] { ops[i](stack); }), u"Stack underflow");
        ASSERT_EQ(stack.count, 1);
        // With a single operand the depth has to be checked before anything is popped, or the 3
        // would be lost.
        EXPECT_EQ(stack.slots[0].tag, kInt);
        EXPECT_EQ(stack.slots[0].payload.i32, 3);
    }
}

// Strings compare unit by unit over their whole length, NULs included.
TEST(Operators, EqualStringsWithEmbeddedNul) {
    const struct {
        const char16_t* tail; // appended behind "a"
        bool equal;
    } cases[] = {{u"\0b", true}, {u"\0c", false}};
    for (const auto& c : cases) {
        WString left, right;
        left.AssignNarrow("a");
        // The length is passed explicitly because the text begins with NUL. Left becomes three
        // units: a, NUL, b.
        left.AppendUnits(u"\0b", 2);
        right.AssignNarrow("a");
        right.AppendUnits(c.tail, 2);
        EvalStack stack;
        stack.PushString(left);
        stack.PushString(right);
        Equal(stack);
        ASSERT_EQ(stack.count, 1);
        EXPECT_EQ(stack.Top().tag, kBool);
        // A comparison that stopped at the NUL would see "a" on both sides and report the second
        // pair as equal.
        EXPECT_EQ(stack.Top().payload.i32, c.equal ? 1 : 0);
    }
}

// Appending reuses A's buffer when it has room: no allocation per add.
TEST(Operators, StringAddAppendsIntoTheExistingBuffer) {
    WString longer, shorter;
    longer.AssignNarrow("abcdef");
    shorter.AssignNarrow("ab");
    EvalStack stack;
    // Pushing and dropping the six-unit string first leaves a buffer in the slot that is large
    // enough for "abcd", the four units needed later.
    stack.PushString(longer);
    stack.Drop();
    stack.PushString(shorter);
    // Taken before Add, so that the address can be compared afterwards; a reallocation would
    // normally show as a different one.
    const char16_t* buffer = stack.Top().text.buffer;
    stack.PushString(u"cd");
    Add(stack);
    EXPECT_EQ(stack.Top().text.buffer, buffer);
    EXPECT_EQ(Text(stack.Top().text), u"abcd");
}

} // namespace
} // namespace zor
