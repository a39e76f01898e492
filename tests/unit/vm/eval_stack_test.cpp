/*
 * Drives the evaluation stack directly, without running a program: tagged values are pushed,
 * popped with conversion and checked, and failures are read as the messages of raised exceptions.
 * Each slot pairs a tag with a payload and a string that outlasts the value, so the tag alone says
 * which part counts. The same object also hands out blocks for locals, which are given back in
 * reverse order with the size they were taken with. The last test joins both sides by moving
 * popped values into the locals of a frame.
 */
#include "../support/raised.h"
#include "vm/eval_stack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "vm/exceptions.h"
#include "vm/frame.h"

namespace zor {
namespace {

// Tag numbers as programs see them.
enum : int32_t { kBool = 0, kPointer = 4, kInt = 5, kDouble = 7, kString = 8, kLong = 9 };

using test::FreeException;
using test::RaisedMessage;
using test::Text;
using test::Widen;

// A slot to push: the tag, and the payload or text that goes with it.
struct Input {
    int32_t tag;
    // Carries every payload except doubles and strings. Push narrows it to the width of the tag,
    // so a pointer or int keeps only its low 32 bits.
    int64_t i;
    double d = 0;
    const char16_t* s = nullptr;
};

// Tags with a push method of their own go through it, so that method is tested too. Others, such
// as 2, 6, 10, 11 and 12 in the table below, take a scalar slot and have the raw 64-bit payload
// written into it.
void Push(EvalStack& stack, const Input& in) {
    switch (in.tag) {
    case kBool: stack.PushBool(uint8_t(in.i)); break;
    case kInt: stack.PushInt(int32_t(in.i)); break;
    case kLong: stack.PushLong(in.i); break;
    case kDouble: stack.PushDouble(in.d); break;
    case kPointer: stack.PushPointerWord(uint32_t(in.i)); break;
    case kString: stack.PushString(in.s); break;
    default: stack.PushScalar(in.tag).payload.i64 = in.i;
    }
}

Input Dbl(double v) {
    return {kDouble, 0, v};
}
Input Str(const char16_t* v) {
    return {kString, 0, 0, v};
}

// Every pop's result widened to a double-or-integer pair for one table.
struct Popped {
    int64_t i;
    double d;
};
using PopFn = Popped (*)(EvalStack&);

Popped PopBool(EvalStack& s) {
    return {s.PopBool() ? 1 : 0, 0};
}
Popped PopInt(EvalStack& s) {
    return {s.PopInt(), 0};
}
Popped PopLong(EvalStack& s) {
    return {s.PopLong(), 0};
}
Popped PopDouble(EvalStack& s) {
    return {0, s.PopDouble()};
}
// The result is widened without a sign: an int of -1 popped as a pointer arrives here as
// 4294967295, whereas PopInt keeps -7 as -7.
Popped PopPointer(EvalStack& s) {
    return {s.PopPointer(), 0};
}
Popped PopNativeWord(EvalStack& s) {
    return {s.PopNativeWord(), 0};
}
Popped PopNativePointer(EvalStack& s) {
    return {s.PopNativePointer(), 0};
}

struct PopCase {
    const char* pop;
    PopFn fn;
    Input in;
    // Both members are compared, so the one a pop does not use has to be zero, as the wrappers
    // above leave it.
    Popped want;
    const char* error; // null: `want` is expected
};

// The value is off the stack afterwards, whether its conversion worked or not.
TEST(EvalStack, PopConversions) {
    const double nan = std::nan("");
    const int64_t int64Min = std::numeric_limits<int64_t>::min();
    // The rows fix some edges. Text is not parsed for its truth, so "0" is true. NaN is true and
    // -0.0 is false. A long is tested in all 64 bits: 0x100000000 is true although its low half is
    // zero. PopDouble accepts a long that it cannot hold exactly: 9007199254740993 is 2^53 + 1 and
    // comes out as 9007199254740992.
    const PopCase cases[] = {
        {"PopBool", PopBool, Str(u""), {0, 0}, nullptr},
        {"PopBool", PopBool, Str(u"0"), {1, 0}, nullptr},
        {"PopBool", PopBool, Dbl(nan), {1, 0}, nullptr},
        {"PopBool", PopBool, Dbl(-0.0), {0, 0}, nullptr},
        {"PopBool", PopBool, Dbl(0.5), {1, 0}, nullptr},
        {"PopBool", PopBool, {kLong, 0x100000000}, {1, 0}, nullptr},
        {"PopBool", PopBool, {kLong, 0}, {0, 0}, nullptr},
        {"PopBool", PopBool, {kInt, 0}, {0, 0}, nullptr},
        {"PopBool", PopBool, {kInt, -1}, {1, 0}, nullptr},
        {"PopBool", PopBool, {kBool, 2}, {1, 0}, nullptr},
        {"PopBool", PopBool, {kPointer, 0}, {0, 0}, nullptr},
        {"PopBool", PopBool, {10, 0}, {0, 0}, nullptr},
        {"PopBool", PopBool, {11, 4}, {1, 0}, nullptr},
        {"PopBool", PopBool, {6, 1}, {}, "Cannot convert 'float' to 'bool'"},
        {"PopBool", PopBool, {12, 1}, {}, "Cannot convert 'undefined type' to 'bool'"},
        {"PopInt", PopInt, {kBool, 5}, {5, 0}, nullptr},
        {"PopInt", PopInt, {kInt, -7}, {-7, 0}, nullptr},
        {"PopInt", PopInt, {kLong, 1}, {}, "Cannot convert 'long' to 'int'"},
        {"PopInt", PopInt, Dbl(1.0), {}, "Cannot convert 'double' to 'int'"},
        {"PopInt", PopInt, {kPointer, 1}, {}, "Cannot convert 'pointer' to 'int'"},
        {"PopInt", PopInt, Str(u"1"), {}, "Cannot convert 'string' to 'int'"},
        {"PopInt", PopInt, {10, 1}, {}, "Cannot convert 'IDispatch' to 'int'"},
        {"PopInt", PopInt, {2, 1}, {}, "Cannot convert 'char' to 'int'"},
        {"PopLong", PopLong, {kInt, -1}, {-1, 0}, nullptr},
        {"PopLong", PopLong, {kBool, 200}, {200, 0}, nullptr},
        {"PopLong", PopLong, {kLong, int64Min}, {int64Min, 0}, nullptr},
        // The message names 'int' as the target.
        {"PopLong", PopLong, Dbl(1.0), {}, "Cannot convert 'double' to 'int'"},
        {"PopLong", PopLong, {kPointer, 1}, {}, "Cannot convert 'pointer' to 'int'"},
        {"PopLong", PopLong, Str(u"1"), {}, "Cannot convert 'string' to 'int'"},
        {"PopDouble", PopDouble, {kInt, -3}, {0, -3.0}, nullptr},
        {"PopDouble", PopDouble, {kLong, 9007199254740993}, {0, 9007199254740992.0}, nullptr},
        {"PopDouble", PopDouble, Dbl(0.25), {0, 0.25}, nullptr},
        {"PopDouble", PopDouble, {kBool, 1}, {}, "Cannot convert 'bool' to 'double'"},
        {"PopDouble", PopDouble, {kPointer, 1}, {}, "Cannot convert 'pointer' to 'double'"},
        {"PopDouble", PopDouble, Str(u"1"), {}, "Cannot convert 'string' to 'double'"},
        {"PopPointer", PopPointer, {kInt, -1}, {0xFFFFFFFF, 0}, nullptr},
        {"PopPointer", PopPointer, {kPointer, 1000}, {1000, 0}, nullptr},
        {"PopPointer", PopPointer, {11, 1000}, {1000, 0}, nullptr},
        {"PopPointer", PopPointer, Str(u"x"), {}, "Cannot convert 'string' to 'pointer'"},
        {"PopPointer", PopPointer, {kBool, 1}, {}, "Cannot convert 'bool' to 'pointer'"},
        {"PopPointer", PopPointer, {kLong, 1}, {}, "Cannot convert 'long' to 'pointer'"},
        {"PopNativeWord", PopNativeWord, {kInt, -2}, {0xFFFFFFFE, 0}, nullptr},
        {"PopNativeWord", PopNativeWord, {kPointer, 1000}, {1000, 0}, nullptr},
        {"PopNativeWord", PopNativeWord, {10, 1}, {}, "Cannot convert 'IDispatch' to 'int'"},
        {"PopNativeWord", PopNativeWord, {kBool, 1}, {}, "Cannot convert 'bool' to 'int'"},
        {"PopNativeWord", PopNativeWord, {kLong, 1}, {}, "Cannot convert 'long' to 'int'"},
        {"PopNativePointer", PopNativePointer, {10, 1000}, {1000, 0}, nullptr},
        {"PopNativePointer", PopNativePointer, {kInt, 7}, {7, 0}, nullptr},
        {"PopNativePointer",
         PopNativePointer,
         {kBool, 1},
         {},
         "Cannot convert 'bool' to 'pointer'"},
        {"PopNativePointer",
         PopNativePointer,
         Dbl(1.0),
         {},
         "Cannot convert 'double' to 'pointer'"},
    };
    for (const PopCase& c : cases) {
        SCOPED_TRACE(std::string(c.pop) + " of tag " + std::to_string(c.in.tag) + " value " +
                     std::to_string(c.in.i) + " / " + std::to_string(c.in.d));
        EvalStack stack;
        // A marker below the tested value. If it is alone and unchanged afterwards, the pop took
        // exactly one slot and left its neighbour as it was.
        stack.PushInt(77);
        Push(stack, c.in);
        if (c.error) {
            // The message names the source type by its tag and the target by the pop that was
            // called.
            EXPECT_EQ(RaisedMessage([&] { c.fn(stack); }), Widen(c.error));
        } else {
            Popped got = c.fn(stack);
            EXPECT_EQ(got.i, c.want.i);
            EXPECT_EQ(got.d, c.want.d);
        }
        ASSERT_EQ(stack.count, 1);
        EXPECT_EQ(stack.slots[0].payload.i32, 77);
    }
}

// Strings leave by reference or as their buffer address, never copied.
TEST(EvalStack, PopsHandOverStringsInPlace) {
    EvalStack stack;
    stack.PushString(u"abc");
    // Popping lowers the count but leaves the slot's string in place, so the address can still be
    // compared afterwards. It is cut to 32 bits, the width of the popped word.
    EXPECT_EQ(stack.PopNativePointer(), uint32_t(uintptr_t(stack.slots[0].text.buffer)));
    stack.PushString(u"abc");
    EXPECT_EQ(stack.PopNativeWord(), uint32_t(uintptr_t(stack.slots[0].text.buffer)));
    EXPECT_EQ(Text(stack.slots[0].text), u"abc");

    stack.PushString(u"xy");
    // The reference points into the slot itself, so its text lasts only until another string is
    // pushed there.
    WString& popped = stack.PopString();
    EXPECT_EQ(&popped, &stack.slots[0].text);
    EXPECT_EQ(Text(popped), u"xy");

    // An empty string holds no buffer and hands over null.
    WString empty;
    stack.PushString(empty);
    EXPECT_EQ(stack.PopNativePointer(), 0u);

    // A failed PopString uses up its value like the other pops, and the count falls back to zero.
    stack.PushInt(1);
    EXPECT_EQ(RaisedMessage([&] { stack.PopString(); }), u"Cannot convert 'int' to 'string'");
    EXPECT_EQ(stack.count, 0);
}

// PushInt changes tag and payload but leaves the string from the earlier push. Leftover text
// therefore says nothing about the current value, and the tag has to be checked before the text is
// read. The next string push into the slot replaces it.
TEST(EvalStack, SlotKeepsItsTextBetweenPushes) {
    EvalStack stack;
    stack.PushString(u"a");
    stack.PopString();
    stack.PushInt(1);
    EXPECT_EQ(stack.slots[0].tag, kInt);
    EXPECT_EQ(Text(stack.slots[0].text), u"a");
    EXPECT_TRUE(stack.TopIs(kInt));
    EXPECT_FALSE(stack.TopIs(kString));
    stack.Drop();
    stack.PushStringNarrow("bc");
    EXPECT_EQ(stack.slots[0].tag, kString);
    EXPECT_EQ(Text(stack.PopString()), u"bc");
}

// The count must stay at zero after each failure. If it went below, the next push would write in
// front of the first slot.
TEST(EvalStack, PopsOfAnEmptyStackRaiseUnderflow) {
    const PopFn pops[] = {PopBool,    PopInt,        PopLong,         PopDouble,
                          PopPointer, PopNativeWord, PopNativePointer};
    EvalStack stack;
    // On an empty stack TopIs answers false instead of raising, even for tag 0.
    EXPECT_FALSE(stack.TopIs(kBool));
    for (PopFn pop : pops) {
        EXPECT_EQ(RaisedMessage([&] { pop(stack); }), u"Stack underflow");
        EXPECT_EQ(stack.count, 0);
    }
    EXPECT_EQ(RaisedMessage([&] { stack.PopString(); }), u"Stack underflow");
    EXPECT_EQ(RaisedMessage([&] { stack.Drop(); }), u"Stack underflow");
    EXPECT_EQ(RaisedMessage([&] { stack.TopSlot(); }), u"Stack underflow");
    // The empty stack is noticed before the tag is compared, so the message is about underflow and
    // not about a conversion.
    EXPECT_EQ(RaisedMessage([&] { stack.TopSlot(kPointer); }), u"Stack underflow");
    EXPECT_EQ(stack.count, 0);
}

// Unlike the pops, TopSlot leaves the value where it is, both when the tag fits and when it
// raises.
TEST(EvalStack, TopSlotStaysAndChecksItsTag) {
    EvalStack stack;
    stack.PushInt(7);
    EXPECT_EQ(stack.TopSlot(kInt).payload.i32, 7);
    EXPECT_EQ(RaisedMessage([&] { stack.TopSlot(kPointer); }),
              u"Cannot convert 'int' to 'pointer'");
    EXPECT_EQ(stack.count, 1);
}

// Tries each kind of push on its own, since each has to test the limit of 2048 slots before it
// writes.
TEST(EvalStack, PushesOfAFullStackRaiseOverflow) {
    const Input pushes[] = {{kInt, 1}, {kLong, 1}, Dbl(1.0), {kBool, 1}, {kPointer, 1}, Str(u"x")};
    EvalStack stack;
    for (int32_t i = 0; i < 2048; ++i)
        stack.PushInt(i);
    for (const Input& in : pushes) {
        SCOPED_TRACE("tag " + std::to_string(in.tag));
        EXPECT_EQ(RaisedMessage([&] { Push(stack, in); }), u"Stack overflow");
        ASSERT_EQ(stack.count, 2048);
        // The topmost value must survive the refused push; a write ahead of the check could show
        // here as a changed tag or payload.
        EXPECT_EQ(stack.slots[2047].tag, kInt);
        EXPECT_EQ(stack.slots[2047].payload.i32, 2047);
    }
}

// Locals come from the stack's arena in nesting order, each block right
// after the previous one; runs beyond it take theirs from the heap, and
// returning everything makes the whole arena free again.
TEST(EvalStack, LocalsNestInTheArenaAndOverflowToTheHeap) {
    EvalStack stack;
    std::vector<uint8_t*> blocks;
    blocks.push_back(stack.TakeLocals(3));
    uint8_t* const first = blocks[0];
    // Fills the arena to one slot short of its 32768: the first block takes 3, and the loop adds
    // 8191 blocks of 4, making 3 + 32764 = 32767.
    for (int32_t taken = 3; taken + 4 <= 32768; taken += 4) {
        blocks.push_back(stack.TakeLocals(4));
        // Slots are 8 bytes wide, so the second block begins 24 bytes after the first one of three
        // slots, and each later block 32 bytes after the one before it.
        ASSERT_EQ(blocks.back(), blocks[blocks.size() - 2] + (blocks.size() == 2 ? 24 : 32));
    }
    // One slot is left: a block of two does not fit, a block of one does.
    uint8_t* heap = stack.TakeLocals(2);
    EXPECT_TRUE(heap < first || heap >= first + 8 * 32768);
    // The block from the heap did not use up any of the arena, so its last slot, number 32767, can
    // still be taken.
    uint8_t* last = stack.TakeLocals(1);
    EXPECT_EQ(last, first + 8 * 32767);
    // Blocks go back in the reverse of the order they were taken, each with its own slot count,
    // the heap block in its turn.
    stack.ReturnLocals(last, 1);
    stack.ReturnLocals(heap, 2);
    // The condition compares before it decrements, so the body sees the last index down to 1.
    // Block 0 is left out because it has three slots, not four, and is returned after the loop.
    for (size_t i = blocks.size(); i-- > 1;)
        stack.ReturnLocals(blocks[i], 4);
    stack.ReturnLocals(first, 3);
    // A run of the full size fits only if each earlier block was given back, and it has to begin
    // at the arena's start.
    EXPECT_EQ(stack.TakeLocals(32768), first);
    stack.ReturnLocals(first, 32768);
}

// Arguments go into their locals by the local's letter: a number by its
// width, a string into the local's own string; a letter of no type raises
// and leaves the value on the stack.
TEST(EvalStack, PopToLocalGoesByTheLetter) {
    EvalStack stack;
    uint8_t slots[8 * 3];
    // Sets every byte to FF so that bytes a store did not touch can be told from those it wrote.
    std::memset(slots, 0xFF, sizeof slots);
    WString local;
    WString* address = &local;
    // A string local holds the address of its string, not the text. Byte 16 is the start of the
    // third slot, which belongs to the letter s.
    std::memcpy(slots + 16, &address, sizeof address);
    Frame frame;
    frame.local_types = "cxs";
    frame.locals = slots;

    // The letter c stores two bytes, low byte first: 0x12345 leaves 45 and 23, the leading 1 is
    // cut off, and the third byte keeps its FF.
    stack.PushInt(0x12345);
    stack.PopToLocal(frame, 0);
    EXPECT_EQ(slots[0], 0x45);
    EXPECT_EQ(slots[1], 0x23);
    EXPECT_EQ(slots[2], 0xFF);
    stack.PushString(u"abc");
    stack.PopToLocal(frame, 2);
    EXPECT_EQ(Text(local), u"abc");
    // The letter x stands for no type. The pop must refuse before it changes anything, so the
    // value is still counted and the local's first byte is still FF.
    stack.PushInt(1);
    EXPECT_EQ(RaisedMessage([&] { stack.PopToLocal(frame, 1); }),
              u"Stack Error : pop_stack_to_variable");
    EXPECT_EQ(stack.count, 1);
    EXPECT_EQ(slots[8], 0xFF);
    frame.locals = nullptr; // the test's own slots
}

} // namespace
} // namespace zor
