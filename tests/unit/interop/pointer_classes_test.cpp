// The pointer classes called the way the interpreter calls them: creation of
// every class from its argument, every member on native memory, the cell
// indirection of the string arrays, and what null addresses, wrong tags and
// names without an entry do.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/runtime.h"
#include "interop/pointer_classes.h"
#include "tests/unit/stdlib/std_call.h"
#include "tests/unit/support/raised.h"
#include "vm/eval_stack.h"
#include "vm/frame.h"

namespace zor {
namespace {

using test::Bool;
using test::Dbl;
using test::Int;
using test::Long;
using test::Operand;
using test::Ptr;
using test::Str;

constexpr NativeSelector kCall = NativeSelector::Call;
constexpr NativeSelector kGet = NativeSelector::Get;
constexpr NativeSelector kSet = NativeSelector::Set;

// Copies the elements as they lie in memory, in the host's byte order, so expected contents can be
// compared byte for byte, floating point included: U16({0, 0x2345}) becomes four bytes, with the
// element at offset 2.
template <typename T> std::vector<uint8_t> Bytes(std::initializer_list<T> values) {
    std::vector<uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}
// The wrappers fix the element width. Called directly with {0, 5}, the template would deduce int
// and lay out four bytes per element whatever the class under test uses.
std::vector<uint8_t> I32(std::initializer_list<int32_t> v) {
    return Bytes(v);
}
std::vector<uint8_t> U32(std::initializer_list<uint32_t> v) {
    return Bytes(v);
}
std::vector<uint8_t> U16(std::initializer_list<uint16_t> v) {
    return Bytes(v);
}
// List initialization rejects constants that do not fit, so 0x1FF here fails to compile instead of
// being cut to 0xFF. Truncation is thus left to the member under test.
std::vector<uint8_t> U8(std::initializer_list<uint8_t> v) {
    return Bytes(v);
}
std::vector<uint8_t> F32(std::initializer_list<float> v) {
    return Bytes(v);
}
std::vector<uint8_t> F64(std::initializer_list<double> v) {
    return Bytes(v);
}
std::vector<uint8_t> I64(std::initializer_list<int64_t> v) {
    return Bytes(v);
}

// The cast keeps the low 32 bits. The address survives the round trip only where pointers are 32
// bits wide or the object lies below 4 GiB, and the tests that turn such a value back into a
// pointer depend on it.
uint32_t AddressOf(const void* p) {
    return uint32_t(reinterpret_cast<uintptr_t>(p));
}

const char* SelectorName(NativeSelector selector) {
    switch (selector) {
    case NativeSelector::Call: return "call";
    case NativeSelector::Get: return "get";
    case NativeSelector::Set: return "set";
    }
    // Reached only by a value that is none of the enumerators. With no default label, a compiler
    // can still warn when a new selector is missing from the switch.
    return "?";
}

// A test calls Prepare to lay out the stack, then Access or Raised to run one member, then
// ExpectLeft to check what remains. Create does the first two steps for an instance. GoogleTest
// builds a new fixture for each test, so runtime and stack are not carried from one test to the
// next.
class PointerClasses : public ::testing::Test {
  protected:
    Runtime runtime;
    // Must stay declared after runtime, because members are initialized in declaration order and
    // this reference is taken from the runtime's main stack.
    EvalStack& stack = *runtime.main_stack;
    Frame frame;

    // NativeMemberAccess is given the frame and not the stack, so the frame has to be tied to the
    // same stack that Prepare fills and ExpectLeft inspects.
    void SetUp() override { Frame::InitBare(frame, &stack); }

    // The sentinel, then the arguments in the order the program pushes them.
    void Prepare(const std::vector<Operand>& args) {
        // Drops whatever the previous step left by resetting the count, without popping. This lets
        // a loop go on to its next case even after a member left too much or too little behind.
        stack.count = 0;
        // The sentinel occupies slot 0, so the arguments start at slot 1. A member that pops one
        // value too many lowers the count below 1, and ExpectLeft notices.
        stack.PushInt(77);
        for (const Operand& a : args)
            test::Push(stack, a);
    }

    // The object travels as a parameter of its own and is not on the stack; the stack holds just
    // the index and the value.
    void Access(uint32_t object, const char* cls, NativeSelector selector, const char* member) {
        NativeMemberAccess(frame, object, selector, cls, member);
    }

    // What is left above the sentinel, which must be untouched.
    void ExpectLeft(const std::vector<Operand>& left) {
        // Stops before slots above the count are read. An ASSERT in a helper returns from the
        // helper alone, so the calling test carries on with its next statement.
        ASSERT_EQ(stack.count, 1 + int32_t(left.size()));
        test::ExpectSlot(stack.slots[0], Int(77));
        for (size_t i = 0; i < left.size(); ++i)
            test::ExpectSlot(stack.slots[1 + i], left[i]);
    }

    // Returns an instance that the caller owns. Element blocks and character arrays can go to
    // std::free or to the class's Free; string arrays must go through Free, because their pointer
    // lies behind a count word.
    void* Create(const char* cls, const Operand& argument) {
        Prepare({argument});
        void* instance = CreateNativeObject(stack, cls);
        // An EXPECT, since the fatal ASSERT form cannot be used in a function that returns a
        // value. The instance is therefore handed back even when the count is wrong, and the
        // caller can still release it.
        EXPECT_EQ(stack.count, 1) << "the argument is popped";
        return instance;
    }

    // The stack stays as the failing member left it, so ExpectLeft can follow and show how many
    // arguments were popped before the error.
    std::u16string Raised(uint32_t object, const char* cls, NativeSelector selector,
                          const char* member) {
        return test::RaisedMessage([&] { Access(object, cls, selector, member); });
    }
};

// Names the failing table row in the test output, for instance "call PInt.Write" followed by a
// description of each argument. Without it the rows of one loop could not be told apart.
std::string Trace(const char* cls, NativeSelector selector, const char* member,
                  const std::vector<Operand>& args) {
    std::string trace = std::string(SelectorName(selector)) + " " + cls + "." + member;
    for (const Operand& a : args)
        trace += " " + test::Describe(a);
    return trace;
}

// ---- Members on memory ----

struct MemberCase {
    // Handed over as text and matched with its case: "pint" finds no entry where "PInt" does.
    const char* cls;
    NativeSelector selector;
    const char* member;
    std::vector<uint8_t> memory; // at the object before the call
    std::vector<Operand> args;   // pushed before the object
    std::vector<Operand> left;   // on the stack afterwards
    // The empty marker means that a row for a read also proves the memory was left alone: the test
    // then expects the contents from before the call.
    std::vector<uint8_t> after;  // the memory afterwards; empty when unchanged
};

// Arguments stand in push order, index first and value on top: {Int(2), Int(-5)} puts -5 into
// element 2, at byte offset 8 of a PInt. Some values are picked at the edge of a conversion.
// 0x1F600 in a PChar keeps 0xF600. The long 1 << 40 has 32 zero low bits, so a PBool that looked
// at those alone would store 0 instead of 1. The double 0.1 is rounded to a float, and reading it
// back gives double(0.1f), which is not 0.1.
const MemberCase kMembers[] = {
    {"PInt", kCall, "Write", I32({0, 0, 0}), {Int(2), Int(-5)}, {}, I32({0, 0, -5})},
    {"PInt", kCall, "Read", I32({0, 123456789, 0}), {Int(1)}, {Int(123456789)}, {}},
    // An int is a pointer's 32 bits.
    {"PPointer", kCall, "Write", U32({0, 0}), {Int(1), Ptr(0xDEADBEEF)}, {}, U32({0, 0xDEADBEEF})},
    {"PPointer", kCall, "Write", U32({0, 0}), {Int(0), Int(-1)}, {}, U32({0xFFFFFFFF, 0})},
    {"PPointer", kCall, "Read", U32({0, 0x1234}), {Int(1)}, {Ptr(0x1234)}, {}},
    // 16-bit elements keep the low bits; reads are sign-extended, PChar's too.
    {"PShort", kCall, "Write", U16({0, 0}), {Int(1), Int(0x12345)}, {}, U16({0, 0x2345})},
    {"PShort", kCall, "Read", U16({0x8000}), {Int(0)}, {Int(-32768)}, {}},
    {"PChar", kCall, "Write", U16({0, 0}), {Int(0), Int(0x1F600)}, {}, U16({0xF600, 0})},
    {"PChar", kCall, "Read", U16({0, 0xFFFF}), {Int(1)}, {Int(-1)}, {}},
    // 8-bit elements: Read sign-extends, URead and uvalue zero-extend.
    {"PByte", kCall, "Write", U8({0, 0}), {Int(1), Int(0x1FF)}, {}, U8({0, 0xFF})},
    {"PByte", kCall, "Read", U8({0, 0xFF}), {Int(1)}, {Int(-1)}, {}},
    {"PByte", kCall, "URead", U8({0, 0xFF}), {Int(1)}, {Int(255)}, {}},
    {"PByte", kGet, "uvalue", U8({0xFF, 1}), {}, {Int(255)}, {}},
    {"PByte", kSet, "uvalue", U8({0, 1}), {Int(0x180)}, {}, U8({0x80, 1})},
    {"PAnsiChar", kCall, "Write", U8({0}), {Int(0), Int(-128)}, {}, U8({0x80})},
    {"PAnsiChar", kCall, "Read", U8({0x80}), {Int(0)}, {Int(-128)}, {}},
    // Any true value is stored as 1; a read pushes the byte as it is.
    {"PBool", kCall, "Write", U8({0, 0}), {Int(1), Str(u"x")}, {}, U8({0, 1})},
    {"PBool", kCall, "Write", U8({1}), {Int(0), Dbl(0.0)}, {}, U8({0})},
    {"PBool", kCall, "Write", U8({0}), {Int(0), Long(int64_t(1) << 40)}, {}, U8({1})},
    {"PBool", kCall, "Read", U8({0, 5}), {Int(1)}, {Bool(5)}, {}},
    {"PFloat", kCall, "Write", F32({0, 0}), {Int(1), Int(3)}, {}, F32({0, 3.0f})},
    {"PFloat", kCall, "Write", F32({0}), {Int(0), Dbl(0.1)}, {}, F32({0.1f})},
    {"PFloat", kCall, "Read", F32({0, 0.1f}), {Int(1)}, {Dbl(double(0.1f))}, {}},
    {"PDouble", kCall, "Write", F64({0, 0}), {Int(1), Dbl(-2.5)}, {}, F64({0, -2.5})},
    {"PDouble", kCall, "Write", F64({0}), {Int(0), Int(7)}, {}, F64({7.0})},
    {"PDouble", kCall, "Read", F64({0, 1e300}), {Int(1)}, {Dbl(1e300)}, {}},
    {"PLong",
     kCall,
     "Write",
     I64({0, 0}),
     {Int(1), Long(0x123456789AB)},
     {},
     I64({0, 0x123456789AB})},
    {"PLong", kCall, "Write", I64({0}), {Int(0), Int(-1)}, {}, I64({-1})},
    {"PLong", kCall, "Read", I64({0, -0x123456789AB}), {Int(1)}, {Long(-0x123456789AB)}, {}},
    // Texts end at the first zero unit or byte; 8-bit text widens byte by byte.
    {"PChar", kGet, "str", U16({'h', 'i', 0, 'x', 0}), {}, {Str(u"hi")}, {}},
    {"PChar", kGet, "Length", U16({'h', 'i', 0, 'x', 0}), {}, {Int(2)}, {}},
    {"PChar", kGet, "str", U16({0, 0}), {}, {Str(u"")}, {}},
    {"PChar", kGet, "Length", U16({0, 'x', 0}), {}, {Int(0)}, {}},
    {"PAnsiChar", kGet, "str", U8({'c', 'a', 'f', 0xE9, 0, 'x', 0}), {}, {Str(u"caf\u00e9")}, {}},
    {"PAnsiChar", kGet, "Length", U8({'c', 'a', 'f', 0xE9, 0, 'x', 0}), {}, {Int(4)}, {}},
    // Without an entry nothing is popped, pushed or touched: declared
    // properties outside the table, the wrong selector, other spellings,
    // classes without members.
    {"PInt", kGet, "value", I32({5}), {Int(9)}, {Int(9)}, {}},
    {"PInt", kGet, "Length", I32({5}), {}, {}, {}},
    {"PInt", kSet, "value", I32({5}), {Int(9)}, {Int(9)}, {}},
    {"PInt", kGet, "Read", I32({5}), {Int(0)}, {Int(0)}, {}},
    {"PChar", kCall, "str", U16({'a', 0}), {}, {}, {}},
    {"PByte", kCall, "uvalue", U8({1}), {}, {}, {}},
    {"PByte", kSet, "URead", U8({1}), {Int(0)}, {Int(0)}, {}},
    {"PInt", kCall, "write", I32({5}), {Int(0), Int(1)}, {Int(0), Int(1)}, {}},
    {"pint", kCall, "Read", I32({5}), {Int(0)}, {Int(0)}, {}},
    {"PCharArray", kCall, "Free", U16({'a', 0}), {}, {}, {}},
    {"PAnsiCharArray", kGet, "str", U8({'a', 0}), {}, {}, {}},
    {"PAnsiString", kGet, "Length", U32({0}), {}, {}, {}},
    {"comobject", kCall, "Read", U32({0}), {Int(0)}, {Int(0)}, {}},
    {"PUnknown", kCall, "Free", U8({0}), {}, {}, {}},
};

TEST_F(PointerClasses, MembersReadAndWriteTheirElements) {
    for (const MemberCase& c : kMembers) {
        SCOPED_TRACE(Trace(c.cls, c.selector, c.member, c.args));
        // A fresh copy for each row, because the table is const and c.memory is needed again below
        // as the expected contents.
        std::vector<uint8_t> memory = c.memory; // ASan sees any access past the elements
        Prepare(c.args);
        Access(AddressOf(memory.data()), c.cls, c.selector, c.member);
        ExpectLeft(c.left);
        // Compares the whole block, so a write to the wrong element is caught as well as a missing
        // one.
        EXPECT_EQ(memory, c.after.empty() ? c.memory : c.after);
    }
}

// A value or an index of the wrong tag: the conversion error, the element
// not written. What the member had not popped yet (the index below a value
// that failed) stays on the stack.
struct RefusalCase {
    const char* cls;
    NativeSelector selector;
    const char* member;
    std::vector<Operand> args;
    const char* error;
    // The value lies on top and is popped first. With {Int(0), Str(u"7")} the value fails and the
    // index stays, so this is 1; with {Dbl(0), Int(5)} the value converts, the index fails, and
    // this is 0.
    int32_t left; // of the arguments, the first ones
};

// Conversion goes by tag, not by value: the double 1.0 is refused as an int although it is whole,
// and PShort refuses the long 1. PLong accepts an int as well as a long, and its error for a
// double names 'int' as the target.
const RefusalCase kRefusals[] = {
    {"PInt", kCall, "Write", {Int(0), Str(u"7")}, "Cannot convert 'string' to 'int'", 1},
    {"PInt", kCall, "Write", {Int(0), Dbl(1.0)}, "Cannot convert 'double' to 'int'", 1},
    {"PInt", kCall, "Write", {Dbl(0), Int(5)}, "Cannot convert 'double' to 'int'", 0},
    {"PInt", kCall, "Read", {Str(u"0")}, "Cannot convert 'string' to 'int'", 0},
    {"PPointer", kCall, "Write", {Int(0), Dbl(1)}, "Cannot convert 'double' to 'pointer'", 1},
    {"PShort", kCall, "Write", {Int(0), Long(1)}, "Cannot convert 'long' to 'int'", 1},
    {"PByte", kSet, "uvalue", {Str(u"1")}, "Cannot convert 'string' to 'int'", 0},
    {"PFloat", kCall, "Write", {Int(0), Str(u"1")}, "Cannot convert 'string' to 'double'", 1},
    {"PDouble", kCall, "Write", {Int(0), Bool(1)}, "Cannot convert 'bool' to 'double'", 1},
    {"PLong", kCall, "Write", {Int(0), Dbl(1)}, "Cannot convert 'double' to 'int'", 1},
    {"PString", kCall, "Write", {Int(0), Int(1)}, "Cannot convert 'int' to 'string'", 1},
    {"PString", kCall, "Write", {Str(u"0"), Str(u"a")}, "Cannot convert 'string' to 'int'", 0},
    {"PAnsiString", kCall, "Write", {Int(0), Ptr(1)}, "Cannot convert 'pointer' to 'string'", 1},
};

TEST_F(PointerClasses, AValueOfTheWrongTagIsNotWritten) {
    for (const RefusalCase& c : kRefusals) {
        SCOPED_TRACE(Trace(c.cls, c.selector, c.member, c.args));
        // A cell of the string arrays that holds its own address: element 0
        // is the memory itself.
        std::vector<uint8_t> memory(16, 0xAA);
        // One block serves both kinds of class. PInt and its like treat it as their elements,
        // while the string arrays follow its first four bytes and arrive at the same block. In
        // both cases the address is not null, so the error has to come from the conversion.
        uint32_t address = AddressOf(memory.data());
        std::memcpy(memory.data(), &address, 4);
        // Taken after the address has been stored, since the comparison at the end covers those
        // four bytes too. The 0xAA filler makes a stray write in the remaining twelve visible.
        const std::vector<uint8_t> before = memory;
        Prepare(c.args);
        EXPECT_EQ(test::Narrow(Raised(address, c.cls, c.selector, c.member)), c.error);
        // The first c.left arguments are the ones pushed earliest, hence the ones deepest in the
        // stack.
        ExpectLeft(std::vector<Operand>(c.args.begin(), c.args.begin() + c.left));
        EXPECT_EQ(memory, before);
    }
}

// Every member that reaches memory, on a null address: a runtime error after
// its arguments are popped. For the string arrays the address is the cell.
struct AccessCase {
    const char* cls;
    NativeSelector selector;
    const char* member;
    std::vector<Operand> args;
};

// Free of the element classes is absent because it accepts null, which
// FreeReleasesTheBlockAndIgnoresNull checks. Free of the string arrays is listed: there the null
// address is that of the cell, which has to be read before the array is known. PAnsiString has no
// Length row because that class has no such entry.
const AccessCase kNullAccesses[] = {
    {"PInt", kCall, "Write", {Int(0), Int(1)}},
    {"PInt", kCall, "Read", {Int(0)}},
    {"PPointer", kCall, "Write", {Int(0), Ptr(1)}},
    {"PPointer", kCall, "Read", {Int(0)}},
    {"PShort", kCall, "Write", {Int(0), Int(1)}},
    {"PShort", kCall, "Read", {Int(0)}},
    {"PChar", kCall, "Write", {Int(0), Int(1)}},
    {"PChar", kCall, "Read", {Int(0)}},
    {"PChar", kGet, "str", {}},
    {"PChar", kGet, "Length", {}},
    {"PByte", kCall, "Write", {Int(0), Int(1)}},
    {"PByte", kCall, "Read", {Int(0)}},
    {"PByte", kCall, "URead", {Int(0)}},
    {"PByte", kGet, "uvalue", {}},
    {"PByte", kSet, "uvalue", {Int(1)}},
    {"PAnsiChar", kCall, "Write", {Int(0), Int(1)}},
    {"PAnsiChar", kCall, "Read", {Int(0)}},
    {"PAnsiChar", kGet, "str", {}},
    {"PAnsiChar", kGet, "Length", {}},
    {"PBool", kCall, "Write", {Int(0), Bool(1)}},
    {"PBool", kCall, "Read", {Int(0)}},
    {"PFloat", kCall, "Write", {Int(0), Dbl(1)}},
    {"PFloat", kCall, "Read", {Int(0)}},
    {"PDouble", kCall, "Write", {Int(0), Dbl(1)}},
    {"PDouble", kCall, "Read", {Int(0)}},
    {"PLong", kCall, "Write", {Int(0), Long(1)}},
    {"PLong", kCall, "Read", {Int(0)}},
    {"PString", kCall, "Write", {Int(0), Str(u"a")}},
    {"PString", kCall, "Read", {Int(0)}},
    {"PString", kCall, "c_str", {}},
    {"PString", kGet, "Length", {}},
    {"PString", kCall, "Free", {}},
    {"PAnsiString", kCall, "Write", {Int(0), Str(u"a")}},
    {"PAnsiString", kCall, "Read", {Int(0)}},
    {"PAnsiString", kCall, "c_str", {}},
    {"PAnsiString", kCall, "Free", {}},
};

TEST_F(PointerClasses, ANullAddressIsARuntimeError) {
    for (const AccessCase& c : kNullAccesses) {
        SCOPED_TRACE(Trace(c.cls, c.selector, c.member, c.args));
        Prepare(c.args);
        EXPECT_EQ(Raised(0, c.cls, c.selector, c.member), u"Null pointer access");
        // Nothing but the sentinel may remain: index and value are popped even though the access
        // fails.
        ExpectLeft({});
    }
}

// A cell that holds no array: its elements cannot be reached, and Free has
// nothing to release.
TEST_F(PointerClasses, ACellWithoutAnArrayIsARuntimeErrorButFreeDoesNothing) {
    // Stands for a variable that was never given an array. Its own address is valid, so the null
    // is met one step later than in the test above, when the cell's content is followed.
    uint32_t cell = 0;
    for (const AccessCase& c : kNullAccesses) {
        // Picks the two classes that go through a cell out of the shared table, so a member added
        // there is covered here as well.
        if (std::strcmp(c.cls, "PString") != 0 && std::strcmp(c.cls, "PAnsiString") != 0) continue;
        SCOPED_TRACE(Trace(c.cls, c.selector, c.member, c.args));
        Prepare(c.args);
        // Free is called without the error capture, because a cell that holds null is a normal
        // case for it.
        if (std::strcmp(c.member, "Free") == 0)
            Access(AddressOf(&cell), c.cls, c.selector, c.member);
        else
            EXPECT_EQ(Raised(AddressOf(&cell), c.cls, c.selector, c.member),
                      u"Null pointer access");
        ExpectLeft({});
    }
}

// The classes whose instance is the element block itself and whose creation argument is a count.
// PCharArray and PAnsiCharArray are left out because they are created from a string.
const char* const kElementClasses[] = {"PInt",      "PPointer", "PShort", "PChar",   "PByte",
                                       "PAnsiChar", "PBool",    "PFloat", "PDouble", "PLong"};

TEST_F(PointerClasses, FreeReleasesTheBlockAndIgnoresNull) {
    // The sanitizers' leak check at exit sees a block that Free kept.
    for (const char* cls : kElementClasses) {
        SCOPED_TRACE(cls);
        void* block = Create(cls, Int(4));
        ASSERT_NE(block, nullptr);
        Prepare({});
        // The block's own address is the object here. For a string array it would be the address
        // of the variable that holds the pointer, as in AddressOf(&strings).
        Access(AddressOf(block), cls, kCall, "Free");
        ExpectLeft({});
        // A null object must return without an error, and there is no argument that it could pop.
        Access(0, cls, kCall, "Free");
        ExpectLeft({});
    }
}

// ---- Creation ----

struct CreationCase {
    const char* cls;
    int32_t count;
    // The count times the element size: 255 PChar units of 2 bytes are 510, 3 PDouble elements of
    // 8 bytes are 24. kOversized reuses the struct and leaves this 0, because its test does not
    // read it.
    size_t bytes;
};

const CreationCase kCreations[] = {
    {"PInt", 3, 12},    {"PPointer", 3, 12}, {"PShort", 3, 6}, {"PChar", 255, 510},
    {"PByte", 3, 3},    {"PAnsiChar", 3, 3}, {"PBool", 3, 3},  {"PFloat", 3, 12},
    {"PDouble", 3, 24}, {"PLong", 3, 24},
};

TEST_F(PointerClasses, ElementArraysAreZeroFilledBlocksOfCountElements) {
    for (const CreationCase& c : kCreations) {
        SCOPED_TRACE(c.cls);
        uint8_t* block = static_cast<uint8_t*>(Create(c.cls, Int(c.count)));
        ASSERT_NE(block, nullptr);
        // ASan sees a block shorter than the elements.
        EXPECT_EQ(std::vector<uint8_t>(block, block + c.bytes), std::vector<uint8_t>(c.bytes, 0));
        // The block goes straight to std::free, so creation has to take it from the malloc family
        // and return the very pointer it got.
        std::free(block);
    }
}

// Null is the sign of a failed creation, so a count of zero must not produce it. An implementation
// that passes a size of 0 to the allocator may get null back, which the standard permits.
TEST_F(PointerClasses, AnEmptyArrayIsABlockOfItsOwn) {
    for (const char* cls : kElementClasses) {
        SCOPED_TRACE(cls);
        void* block = Create(cls, Int(0));
        EXPECT_NE(block, nullptr);
        std::free(block);
    }
}

// A byte size beyond 32 bits (the count word of the string arrays counted)
// or a negative count yields a null instance; the count is popped.
const CreationCase kOversized[] = {
    {"PInt", 0x40000000, 0},        {"PPointer", 0x40000000, 0}, {"PFloat", 0x40000000, 0},
    {"PDouble", 0x20000000, 0},     {"PLong", 0x20000000, 0},    {"PString", 0x15555555, 0},
    {"PAnsiString", 0x20000000, 0}, {"PInt", INT32_MAX, 0},      {"PByte", -1, 0},
    {"PInt", INT32_MIN, 0},         {"PString", -1, 0},          {"PAnsiString", -1, 0},
};

// The first rows reach exactly 2^32 bytes, which would wrap to 0 in 32 bits: 0x40000000 * 4, or
// 0x20000000 * 8. For PString, 0x15555555 elements of 12 bytes give 2^32 - 4, and only the 4 bytes
// of the count word reach the limit. Negative counts need a check of their own: taken as unsigned,
// -1 PByte elements would be 0xFFFFFFFF bytes, which still fits.
TEST_F(PointerClasses, AByteSizeBeyond32BitsYieldsNull) {
    for (const CreationCase& c : kOversized) {
        SCOPED_TRACE(std::string(c.cls) + " " + std::to_string(c.count));
        EXPECT_EQ(Create(c.cls, Int(c.count)), nullptr);
    }
}

TEST_F(PointerClasses, AnAllocationThatFailsYieldsNull) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer ends the process on a request of this size";
#endif
    // Just below the limit: the sizes fit in 32 bits, the address space does not.
    EXPECT_EQ(Create("PInt", Int(0x3FFFFFFF)), nullptr);
    // 0x15555554 * 12 + 4 is 0xFFFFFFF4, and the PInt request above is 0xFFFFFFFC bytes. Both pass
    // the size check, so the null has to come from the allocator.
    EXPECT_EQ(Create("PString", Int(0x15555554)), nullptr);
}

// The instance points at element 0, and the element count sits in the four bytes before it. Code
// that reads the count or releases the array has to step back over that word.
TEST_F(PointerClasses, StringArraysStartWithTheirCountAndEmptyElements) {
    WString* strings = static_cast<WString*>(Create("PString", Int(3)));
    ASSERT_NE(strings, nullptr);
    AnsiStringCell* cells = static_cast<AnsiStringCell*>(Create("PAnsiString", Int(2)));
    ASSERT_NE(cells, nullptr);
    int32_t count;
    // The cast to bytes makes the -4 a distance in bytes; on a WString pointer it would go back
    // four whole elements.
    std::memcpy(&count, reinterpret_cast<uint8_t*>(strings) - 4, 4);
    EXPECT_EQ(count, 3);
    std::memcpy(&count, reinterpret_cast<uint8_t*>(cells) - 4, 4);
    EXPECT_EQ(count, 2);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(strings[i].buffer, nullptr);
        EXPECT_EQ(strings[i].length, 0);
        EXPECT_EQ(strings[i].capacity, 0);
    }
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(cells[i].buffer, nullptr);
        EXPECT_EQ(cells[i].length, 0);
    }
    Prepare({});
    // The members expect the address of the variable that holds the array, so the local pointers
    // serve as cells here. This also releases the arrays; std::free could not take a pointer that
    // lies behind the count word.
    Access(AddressOf(&strings), "PString", kCall, "Free");
    Access(AddressOf(&cells), "PAnsiString", kCall, "Free");
    ExpectLeft({});
}

TEST_F(PointerClasses, CharArraysCopyTheStringWithATerminator) {
    // The explicit length 3 keeps the zero inside the last text; built from the literal alone, the
    // string would end after "a".
    for (const std::u16string& text :
         {std::u16string(u"h\u00e9llo"), std::u16string(), std::u16string(u"a\0b", 3)}) {
        SCOPED_TRACE(test::Narrow(text));
        char16_t* copy = static_cast<char16_t*>(Create("PCharArray", Str(text)));
        ASSERT_NE(copy, nullptr);
        // Compares size + 1 units, so the terminator is checked too. For the last text these are
        // a, 0, b, 0, which shows that the copy goes by the string's length and does not stop at
        // the first zero.
        EXPECT_EQ(std::u16string(copy, text.size() + 1), text + u'\0');
        // Released through PChar on the same pointer.
        Prepare({});
        Access(AddressOf(copy), "PChar", kCall, "Free");
    }
}

TEST_F(PointerClasses, AnsiCharArraysHoldTheAnsiConversion) {
    char* copy = static_cast<char*>(Create("PAnsiCharArray", Str(u"caf\u00e9")));
    ASSERT_NE(copy, nullptr);
    // Expects a code page in which U+00E9 is the single byte 0xE9.
    EXPECT_STREQ(copy, "caf\xE9");
    Prepare({});
    Access(AddressOf(copy), "PAnsiChar", kCall, "Free");
    char* empty = static_cast<char*>(Create("PAnsiCharArray", Str(u"")));
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    // Released directly, while the first copy went through PAnsiChar.Free. Both ways work because
    // the instance is the start of its block.
    std::free(empty);
}

TEST_F(PointerClasses, ClassesWithoutACreationEntryAreNotAvailable) {
    // "pint" differs from an existing class in case alone, so the lookup for creation must be
    // case-sensitive, as it is for members.
    for (const char* cls : {"PWhatever", "pint", "ComObject"}) {
        SCOPED_TRACE(cls);
        Prepare({Str(u"Scripting.Dictionary")});
        std::u16string message = test::RaisedMessage([&] { CreateNativeObject(stack, cls); });
        EXPECT_EQ(test::Narrow(message),
                  "Native class '" + std::string(cls) + "' is not available");
        // The class is looked up before its argument is popped, so the string is still there. A
        // wrong argument for a known class is popped, as the next test shows.
        ExpectLeft({Str(u"Scripting.Dictionary")});
    }
}

TEST_F(PointerClasses, ACreationArgumentOfTheWrongTagIsAConversionError) {
    Prepare({Str(u"3")});
    EXPECT_EQ(test::RaisedMessage([&] { CreateNativeObject(stack, "PInt"); }),
              u"Cannot convert 'string' to 'int'");
    Prepare({Int(3)});
    EXPECT_EQ(test::RaisedMessage([&] { CreateNativeObject(stack, "PCharArray"); }),
              u"Cannot convert 'int' to 'string'");
    Prepare({Dbl(3)});
    EXPECT_EQ(test::RaisedMessage([&] { CreateNativeObject(stack, "PString"); }),
              u"Cannot convert 'double' to 'int'");
    // Looks at the last of the three calls: the double was popped although it could not be
    // converted.
    ExpectLeft({});
}

// ---- The string arrays through their cells ----

TEST_F(PointerClasses, StringArraysHoldCopies) {
    // The variable plays the part of a program's pointer variable: it holds the address of element
    // 0, and the members receive the address of the variable.
    uint32_t cell = AddressOf(Create("PString", Int(2)));
    WString* strings = reinterpret_cast<WString*>(uintptr_t(cell));
    ASSERT_NE(strings, nullptr);
    // Stays valid through the whole test, because it names the cell and not the array.
    const uint32_t ref = AddressOf(&cell);

    Prepare({Int(0), Str(u"first")});
    Access(ref, "PString", kCall, "Write");
    Prepare({Int(1), Str(u"second")});
    Access(ref, "PString", kCall, "Write");
    ExpectLeft({});
    // The sentinel was in slot 0, the index in slot 1 and the text in slot 2. Sharing that buffer
    // would let the next text pushed there change the element.
    EXPECT_NE(strings[1].buffer, stack.slots[2].text.buffer) << "a copy, not the stack's text";
    Prepare({Int(1), Str(u"other")}); // the same stack slots take new texts
    Prepare({Int(1)});
    Access(ref, "PString", kCall, "Read");
    ExpectLeft({Str(u"second")});
    Prepare({Int(0)});
    Access(ref, "PString", kCall, "Read");
    ExpectLeft({Str(u"first")});

    // Length and c_str are element 0's.
    Prepare({});
    Access(ref, "PString", kGet, "Length");
    // Element 0 holds "first", five units; "second" in element 1 would give 6.
    ExpectLeft({Int(5)});
    Prepare({});
    Access(ref, "PString", kCall, "c_str");
    // The pushed pointer is the element's own buffer and no copy, so it is usable only as long as
    // the element keeps that buffer.
    ExpectLeft({Ptr(AddressOf(strings[0].buffer))});

    // A write replaces the element's text.
    Prepare({Int(0), Str(u"1st")});
    Access(ref, "PString", kCall, "Write");
    EXPECT_EQ(test::Text(strings[0]), u"1st");

    Prepare({});
    Access(ref, "PString", kCall, "Free");
    ExpectLeft({});
}

// New elements have a null buffer, and passing that on would give the program a null pointer.
// c_str has to supply the address of a terminator instead.
TEST_F(PointerClasses, CStrOfAnElementWithoutTextIsAnEmptyString) {
    void* strings = Create("PString", Int(1));
    void* cells = Create("PAnsiString", Int(1));
    Prepare({});
    Access(AddressOf(&strings), "PString", kCall, "c_str");
    Access(AddressOf(&cells), "PAnsiString", kCall, "c_str");
    // The two calls ran without a Prepare between them, so their results lie in slots 1 and 2
    // above the sentinel. The ASSERT guards the reads that follow.
    ASSERT_EQ(stack.count, 3);
    const char16_t* wide = reinterpret_cast<const char16_t*>(uintptr_t(stack.slots[1].payload.u32));
    const char* narrow = reinterpret_cast<const char*>(uintptr_t(stack.slots[2].payload.u32));
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(narrow[0], 0);
    Prepare({});
    Access(AddressOf(&strings), "PString", kCall, "Free");
    Access(AddressOf(&cells), "PAnsiString", kCall, "Free");
}

// The cell may be a string variable: its storage holds its WString's address.
TEST_F(PointerClasses, AStringVariableIsAOneElementStringArray) {
    WString text;
    text.AssignNarrow("abc");
    // Gives the same two steps as an array: ref leads to storage, and storage leads to text as
    // element 0. No count word precedes text and creation did not make it, so the test stays with
    // index 0 and does not call Free.
    WString* storage = &text;
    const uint32_t ref = AddressOf(&storage);
    Prepare({Int(0)});
    Access(ref, "PString", kCall, "Read");
    ExpectLeft({Str(u"abc")});
    Prepare({});
    Access(ref, "PString", kGet, "Length");
    ExpectLeft({Int(3)});
    Prepare({Int(0), Str(u"wxyz")});
    Access(ref, "PString", kCall, "Write");
    // Read from the variable itself, which shows that the write went to the original string and
    // not to a copy.
    EXPECT_EQ(test::Text(text), u"wxyz");
    Prepare({});
    Access(ref, "PString", kCall, "c_str");
    ExpectLeft({Ptr(AddressOf(text.buffer))});
}

TEST_F(PointerClasses, AnsiStringArraysHoldAnsiCopies) {
    AnsiStringCell* cells = static_cast<AnsiStringCell*>(Create("PAnsiString", Int(2)));
    ASSERT_NE(cells, nullptr);
    const uint32_t ref = AddressOf(&cells);

    Prepare({Int(0), Str(u"abc")});
    Access(ref, "PAnsiString", kCall, "Write");
    ExpectLeft({});
    EXPECT_STREQ(cells[0].buffer, "abc");
    EXPECT_EQ(cells[0].length, 3);
    // A second write replaces the buffer (the leak check sees the old one).
    Prepare({Int(0), Str(u"caf\u00e9!")});
    Access(ref, "PAnsiString", kCall, "Write");
    EXPECT_STREQ(cells[0].buffer, "caf\xE9!");
    // Five characters, c, a, f, U+00E9 and the exclamation mark, where the first text had three:
    // the length has to be updated along with the buffer.
    EXPECT_EQ(cells[0].length, 5);

    Prepare({Int(0)});
    Access(ref, "PAnsiString", kCall, "Read");
    ExpectLeft({Str(u"caf\u00e9!")});
    Prepare({Int(1)});
    Access(ref, "PAnsiString", kCall, "Read");
    // Element 1 was never written and its buffer is null, yet it reads as an empty string without
    // an error.
    ExpectLeft({Str(u"")});
    Prepare({});
    Access(ref, "PAnsiString", kCall, "c_str");
    ExpectLeft({Ptr(AddressOf(cells[0].buffer))});

    Prepare({});
    Access(ref, "PAnsiString", kCall, "Free");
    ExpectLeft({});
}

// In a code page that takes two bytes per character the 8-bit copies hold
// the whole conversion. The windows build runs this test again in code page
// 932; elsewhere the code page takes one byte per character.
TEST_F(PointerClasses, MultiByteAnsiCopiesHoldTheWholeConversion) {
    // Three units that code page 932 converts to two bytes each, six in all. A buffer sized by the
    // string's length would be too short for them.
    const std::u16string text = u"\u65E5\u672C\u8A9E";
    WString wide;
    wide.AppendUnits(text.data(), int32_t(text.size()));
    // Returns a block that the caller releases with std::free, so the bytes are copied into
    // expected first.
    char* conversion = wide.ToAnsi();
    ASSERT_NE(conversion, nullptr);
    std::string expected = conversion;
    std::free(conversion);
    // With one byte per character the conversion is three bytes long, equal to the unit count, and
    // the test could not tell the two lengths apart.
    if (expected.size() == text.size()) GTEST_SKIP() << "a code page of one byte per character";
    EXPECT_EQ(expected.size(), 6u);

    char* copy = static_cast<char*>(Create("PAnsiCharArray", Str(text)));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::string(copy), expected);
    std::free(copy);

    AnsiStringCell* cells = static_cast<AnsiStringCell*>(Create("PAnsiString", Int(1)));
    ASSERT_NE(cells, nullptr);
    Prepare({Int(0), Str(text)});
    Access(AddressOf(&cells), "PAnsiString", kCall, "Write");
    EXPECT_EQ(std::string(cells[0].buffer), expected);
    // The cell's length is 3 while its buffer holds six bytes before the terminator, so it must
    // not be used as a byte count.
    EXPECT_EQ(cells[0].length, 3) << "the string's length in units";
    Prepare({});
    Access(AddressOf(&cells), "PAnsiString", kCall, "Free");
}

} // namespace
} // namespace zor
