// The typed loads and stores of the interpreter: every field instruction
// (stp*, ldp*) and local instruction (stv*, ldv*) moves the width, sign and
// tag of its own type.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "tests/unit/support/image_fixture.h"
#include "vm/eval_stack.h"
#include "vm/invoke.h"

namespace zor {
namespace {

using test::LoadedImage;

// Tag numbers as programs see them.
enum : int32_t { kBool = 0, kPointer = 4, kInt = 5, kDouble = 7, kLong = 9 };

struct TypedCase {
    const char* type; // the mnemonics' suffix: stp<type>, ldp<type>, stv<type>, ldv<type>
    char letter;
    const char* push; // the instruction that pushes the value to store
    uint64_t word;    // the 8 bytes after storing over all ones
    int32_t tag;      // what loading them back pushes: an integer or a double
    int64_t i;
    double d;
};

// Values at the edge of each width, so that a wrong width or sign shows.
const TypedCase kCases[] = {
    {"bln", 'b', "ldint 2", 0xFFFFFFFFFFFFFF01, kBool, 1, 0},
    {"byt", 'e', "ldint 0x180", 0xFFFFFFFFFFFFFF80, kInt, -128, 0},
    {"chr", 'c', "ldint 0x18000", 0xFFFFFFFFFFFF8000, kInt, 32768, 0},
    {"shrt", 'm', "ldint 0x18000", 0xFFFFFFFFFFFF8000, kInt, -32768, 0},
    {"int", 'i', "ldint 0x80000000", 0xFFFFFFFF80000000, kInt, INT32_MIN, 0},
    {"vlg", 'v', "ldint 0x80000000", 0xFFFFFFFF80000000, kInt, INT32_MIN, 0},
    {"lng", 'l', "ldlong 0x8000000000000001", 0x8000000000000001, kLong, INT64_MIN + 1, 0},
    {"flt", 'f', "lddbl 0.1", 0xFFFFFFFF3DCCCCCD, kDouble, 0, 0.10000000149011612},
    {"dbl", 'd', "lddbl 0.1", 0x3FB999999999999A, kDouble, 0, 0.1},
    {"ptr", 'p', "ldint 0x80000000", 0xFFFFFFFF80000000, kPointer, 0x80000000, 0},
};

// Stores into a field and into a local, each first filled with all ones,
// and loads each back; `Word.V` reads the 8 bytes at the same place. $T is
// the type, $L its letter, $PUSH the push of the value.
const char kProgram[] = R"([METADATA]
include "sdk/system.zasm"
struct Word 1 Demo
0 1 l long V 0
struct Cell 1 Demo
0 1 $L typed V 0
[/METADATA]
[SOURCE]
include "sdk/system_methods.zasm"
method StoreField.[f:1][p:01][r:n][v:p]
ldlong -1
ldvptr 0
stplng Word.V
$PUSH
ldvptr 0
stp$T Cell.V
ret
method LoadField.[f:1][p:01][r:i][v:p]
ldvptr 0
ldp$T Cell.V
return
method LocalWord.[f:1][p:00][r:l][v:$L]
ldlong -1
stvlng 0
$PUSH
stv$T 0
ldref 0
ldplng Word.V
return
method LocalValue.[f:1][p:00][r:i][v:$L]
ldlong -1
stvlng 0
$PUSH
stv$T 0
ldv$T 0
return
[/SOURCE]
)";

LoadedImage Program(const TypedCase& c) {
    std::string text = kProgram;
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"$PUSH", c.push},
                                      {"$T", c.type},
                                      {"$L", std::string(1, c.letter)}})
        for (size_t at; (at = text.find(name)) != std::string::npos;)
            text.replace(at, name.size(), value);
    return LoadedImage::Zasm(text);
}

// Runs a global method with an optional pointer argument.
void Call(Runtime& runtime, const char* name, void* argument) {
    MethodCall call = PrepareCall(runtime, *runtime.mainStack, name);
    if (argument) call.stack->PushPointer(argument);
    call.Invoke();
}

void ExpectLoaded(EvalStack& stack, const TypedCase& c) {
    ASSERT_EQ(stack.count, 1);
    const Value& top = stack.Top();
    EXPECT_EQ(top.tag, c.tag);
    switch (c.tag) {
    case kLong: EXPECT_EQ(top.payload.i64, c.i); break;
    case kDouble: EXPECT_EQ(top.payload.f64, c.d); break;
    default: EXPECT_EQ(top.payload.i32, int32_t(c.i));
    }
    stack.Drop();
}

TEST(TypedInstructions, FieldsAndLocalsByType) {
    for (const TypedCase& c : kCases) {
        SCOPED_TRACE(c.type);
        LoadedImage image = Program(c);
        ASSERT_TRUE(image.runtime.Start());
        EvalStack& stack = *image.runtime.mainStack;
        void* block = std::calloc(1, 8);

        Call(image.runtime, "StoreField", block);
        uint64_t word;
        std::memcpy(&word, block, sizeof word);
        EXPECT_EQ(word, c.word) << "field bytes";
        Call(image.runtime, "LoadField", block);
        ExpectLoaded(stack, c);

        Call(image.runtime, "LocalWord", nullptr);
        ASSERT_EQ(stack.count, 1);
        EXPECT_EQ(uint64_t(stack.PopLong()), c.word) << "local bytes";
        Call(image.runtime, "LocalValue", nullptr);
        ExpectLoaded(stack, c);

        std::free(block);
        EXPECT_TRUE(image.reports.empty());
    }
}

} // namespace
} // namespace zor
