// Typed memory: the width, sign and tag of every number letter, from the
// stack into memory and back.
#include "../support/raised.h"
#include "vm/typed_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace zor {
namespace {

// Tag numbers as programs see them.
enum : int32_t { kBool = 0, kPointer = 4, kInt = 5, kDouble = 7, kLong = 9 };

// A number value of the stack: integers and pointers in `i`, doubles in `d`.
struct Number {
    int32_t tag;
    int64_t i;
    double d;
};

void Push(EvalStack& stack, const Number& n) {
    switch (n.tag) {
    case kInt: stack.PushInt(int32_t(n.i)); break;
    case kLong: stack.PushLong(n.i); break;
    case kDouble: stack.PushDouble(n.d); break;
    case kPointer: stack.PushPointerWord(uint32_t(n.i)); break;
    default: FAIL() << "no such push";
    }
}

struct LetterCase {
    char letter;
    Number stored;
    uint64_t word; // the 8 bytes after storing over all ones
    Number loaded; // what loading those bytes back pushes
};

// Values at the edge of each width, so that a wrong width or sign shows.
const LetterCase kLetters[] = {
    {'b', {kInt, 2, 0}, 0xFFFFFFFFFFFFFF01, {kBool, 1, 0}},
    {'e', {kInt, 0x180, 0}, 0xFFFFFFFFFFFFFF80, {kInt, -128, 0}},
    {'c', {kInt, 0x18000, 0}, 0xFFFFFFFFFFFF8000, {kInt, 32768, 0}},
    {'m', {kInt, 0x18000, 0}, 0xFFFFFFFFFFFF8000, {kInt, -32768, 0}},
    {'i', {kInt, -2147483647 - 1, 0}, 0xFFFFFFFF80000000, {kInt, -2147483647 - 1, 0}},
    {'v', {kInt, 5, 0}, 0xFFFFFFFF00000005, {kInt, 5, 0}},
    {'l', {kInt, -2, 0}, 0xFFFFFFFFFFFFFFFE, {kLong, -2, 0}},
    {'l', {kLong, INT64_MIN + 1, 0}, 0x8000000000000001, {kLong, INT64_MIN + 1, 0}},
    {'f', {kDouble, 0, 0.1}, 0xFFFFFFFF3DCCCCCD, {kDouble, 0, 0.10000000149011612}},
    {'d', {kDouble, 0, 0.1}, 0x3FB999999999999A, {kDouble, 0, 0.1}},
    {'d', {kInt, -3, 0}, 0xC008000000000000, {kDouble, 0, -3.0}},
    {'p', {kPointer, 0x80000000, 0}, 0xFFFFFFFF80000000, {kPointer, 0x80000000, 0}},
    {'p', {kInt, -1, 0}, 0xFFFFFFFFFFFFFFFF, {kPointer, 0xFFFFFFFF, 0}},
};

TEST(TypedMemory, NumbersByTheirLetter) {
    for (const LetterCase& c : kLetters) {
        SCOPED_TRACE(std::string("letter ") + c.letter + " tag " + std::to_string(c.stored.tag));
        EvalStack stack;
        stack.PushInt(77); // untouched below
        uint8_t memory[8];
        std::memset(memory, 0xFF, sizeof memory);
        Push(stack, c.stored);
        ASSERT_TRUE(PopStoredNumber(stack, c.letter, memory));
        ASSERT_EQ(stack.count, 1);
        uint64_t word;
        std::memcpy(&word, memory, sizeof word);
        EXPECT_EQ(word, c.word);

        ASSERT_TRUE(PushLoadedNumber(stack, c.letter, memory));
        ASSERT_EQ(stack.count, 2);
        const Value& top = stack.Top();
        EXPECT_EQ(top.tag, c.loaded.tag);
        switch (c.loaded.tag) {
        case kLong: EXPECT_EQ(top.payload.i64, c.loaded.i); break;
        case kDouble: EXPECT_EQ(top.payload.f64, c.loaded.d); break;
        default: EXPECT_EQ(top.payload.i32, int32_t(c.loaded.i));
        }
        EXPECT_EQ(stack.slots[0].payload.i32, 77);
    }
}

// Strings and letters of no type are each user's own business: the stack and
// the memory stay as they are.
TEST(TypedMemory, OtherLettersMoveNothing) {
    for (char letter : {'s', 'n', 'x', '\0'}) {
        SCOPED_TRACE(std::string("letter code ") + std::to_string(int(letter)));
        EvalStack stack;
        stack.PushInt(5);
        uint8_t memory[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_FALSE(PopStoredNumber(stack, letter, memory));
        EXPECT_FALSE(PushLoadedNumber(stack, letter, memory));
        ASSERT_EQ(stack.count, 1);
        EXPECT_EQ(stack.Top().payload.i32, 5);
        EXPECT_EQ(memory[0], 1);
        EXPECT_EQ(memory[7], 8);
    }
}

// A store that fails its conversion has already popped and writes nothing.
TEST(TypedMemory, AFailedConversionLeavesMemoryAlone) {
    EvalStack stack;
    uint8_t memory[4] = {9, 9, 9, 9};
    stack.PushDouble(1.5);
    EXPECT_EQ(test::RaisedMessage([&] { PopStoredNumber(stack, 'i', memory); }),
              u"Cannot convert 'double' to 'int'");
    EXPECT_EQ(stack.count, 0);
    EXPECT_EQ(memory[0], 9);
    EXPECT_EQ(memory[3], 9);
}

} // namespace
} // namespace zor
