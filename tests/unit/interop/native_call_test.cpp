// Native procedure calls: the words that each parameter letter passes, the
// results, the conversion errors, missing procedures, a balanced native
// stack across conventions, a float result nobody takes, and functions of
// the system's libraries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interop/native_call.h"
#include "loader/tables.h"
#include "tests/unit/interop/native_libraries.h"
#include "tests/unit/stdlib/std_call.h"
#include "vm/eval_stack.h"

extern "C" {
// The recorders fill these on each call that reaches them, and nothing clears them between calls,
// so a test compares zor_test_calls before and after to know that the words are fresh.
extern unsigned zor_test_words[8];
extern void* zor_test_frame;
extern int zor_test_calls;
int zor_test_record_cdecl(unsigned, unsigned, unsigned, unsigned, unsigned, unsigned, unsigned,
                          unsigned);
int __attribute__((stdcall)) zor_test_record_stdcall(unsigned, unsigned, unsigned, unsigned,
                                                     unsigned, unsigned, unsigned, unsigned);
double zor_test_half(int value);
}

namespace zor {
namespace {

using test::Bool;
using test::Dbl;
using test::Int;
using test::Long;
using test::Operand;
using test::Ptr;
using test::Raw;
using test::Str;

// The calling convention is part of the function's type, so the recorder's own declaration picks
// the overload, and both give the plain pointer that ProcDef::address holds.
void* Address(int (*f)(unsigned, unsigned, unsigned, unsigned, unsigned, unsigned, unsigned,
                       unsigned)) {
    return reinterpret_cast<void*>(f);
}
void* Address(int(__attribute__((stdcall)) * f)(unsigned, unsigned, unsigned, unsigned, unsigned,
                                                unsigned, unsigned, unsigned)) {
    return reinterpret_cast<void*>(f);
}

class NativeCallTest : public test::StdCallTest {
  protected:
    // A procedure declared as a proc line declares it, then pointed at `address`.
    ProcDef* Declared(const char* result, const char* letters, void* address, bool cdecl = true) {
        // The declaration names a real library function, but the address is replaced before any
        // call, so only the letters and the convention given here take effect.
        ProcDef* proc = runtime.procs->Declare(kLibrary, kEntry, result, letters, cdecl);
        proc->address = address;
        return proc;
    }

    // The sentinel, then the arguments.
    void PushArguments(const std::vector<Operand>& args) {
        // Drops whatever the previous case left. The sentinel takes slot 0, so argument n lies in
        // slot n + 1, and a count of 1 means that every argument was popped and no result pushed.
        stack.count = 0;
        stack.PushInt(77);
        for (const Operand& a : args)
            test::Push(stack, a);
    }

    // The one int left above the sentinel.
    int32_t ResultAboveSentinel() {
        // Two slots are the sentinel and the result. A count of 1 would mean that no result was
        // pushed, and a higher one that arguments were left behind.
        EXPECT_EQ(stack.count, 2);
        EXPECT_EQ(stack.Top().tag, kTagInt);
        return stack.Top().payload.i32;
    }
};

// An expected word: a number, or the UTF-16 buffer of the argument at that
// index (the popped slot still holds it).
struct Word {
    bool buffer;
    uint32_t value;
};
Word W(uint32_t v) {
    return {false, v};
}
Word BufferOf(uint32_t argument) {
    return {true, argument};
}

// The words are listed in the order in which the callee sees them, first parameter first. A double
// takes two entries, low half first: 0.1 is 0x3FB999999999999A and so gives 0x9999999A, then
// 0x3FB99999.
struct MarshalCase {
    const char* letters;
    std::vector<Operand> args;
    std::vector<Word> words;
};

TEST_F(NativeCallTest, EachLetterPassesItsWords) {
    const MarshalCase cases[] = {
        {"", {}, {}},
        {"i", {Int(7)}, {W(7)}},
        {"bceim",
         {Int(1), Bool(1), Int(-1), Int(65), Int(0x10000)},
         {W(1), W(1), W(0xFFFFFFFF), W(65), W(0x10000)}},
        {"f", {Dbl(1.5)}, {W(0x3FC00000)}},
        {"f", {Int(2)}, {W(0x40000000)}},
        {"f", {Long(3)}, {W(0x40400000)}},
        {"f", {Dbl(0.1)}, {W(0x3DCCCCCD)}}, // rounded to single precision
        {"d", {Dbl(1.5)}, {W(0), W(0x3FF80000)}},
        {"d", {Int(-1)}, {W(0), W(0xBFF00000)}},
        {"d", {Long(int64_t(1) << 40)}, {W(0), W(0x42700000)}},
        {"di", {Dbl(-2.0), Int(9)}, {W(0), W(0xC0000000), W(9)}},
        {"idf", {Int(3), Dbl(0.1), Dbl(1.5)}, {W(3), W(0x9999999A), W(0x3FB99999), W(0x3FC00000)}},
        {"ppppp",
         {Ptr(0x1234), Int(5), Raw(kTagDispatch, 0x55), Raw(kTagUnknown, 0x66), Str(u"ab")},
         {W(0x1234), W(5), W(0x55), W(0x66), BufferOf(4)}},
        {"sn", {Str(u"text"), Ptr(0)}, {BufferOf(0), W(0)}},
        {"pivv",
         {Ptr(0x10), Int(-2), Str(u"wide"), Int(4)},
         {W(0x10), W(0xFFFFFFFE), BufferOf(2), W(4)}},
        {"vv", {Ptr(0xABC), Str(u"")}, {W(0xABC), BufferOf(1)}},
        // letters without a native form take nothing
        {"lix", {Int(4)}, {W(4)}},
        {"il", {Int(8)}, {W(8)}},
    };
    for (const MarshalCase& c : cases) {
        SCOPED_TRACE(c.letters);
        ProcDef* proc = Declared("n", c.letters, Address(zor_test_record_cdecl));
        // Four bytes for each word, not for each letter: "di" makes 12 bytes, while "lix" makes 4
        // because l and x add nothing.
        EXPECT_EQ(proc->arg_bytes, int32_t(4 * c.words.size()));
        PushArguments(c.args);
        // A call that never reached the recorder would leave the words of the previous case in
        // place, so the counter has to move by exactly one.
        int calls = zor_test_calls;
        CallNativeProc(*proc, stack);
        EXPECT_EQ(zor_test_calls, calls + 1);
        ASSERT_EQ(stack.count, 1); // every argument popped, no result
        // The recorder keeps eight words whatever was passed; those past the expected ones are
        // just what lay on the native stack and are not compared.
        for (size_t i = 0; i < c.words.size(); ++i) {
            const Word& want = c.words[i];
            // The 1 skips the sentinel: BufferOf(4) in the "ppppp" case reads slot 5. Popping only
            // lowers the count, so the string's buffer can still be read from its slot.
            uint32_t expected =
                want.buffer
                    ? uint32_t(reinterpret_cast<uintptr_t>(stack.slots[1 + want.value].text.buffer))
                    : want.value;
            EXPECT_EQ(zor_test_words[i], expected) << "word " << i;
        }
    }
}

// The recorder returns its first word, so the argument -123456 comes back as the result and only
// the declared letter decides how it is tagged.
TEST_F(NativeCallTest, TheReturnLetterGivesTheResultsTag) {
    const struct {
        const char* result;
        int32_t tag; // -1: no result
    } cases[] = {{"p", kTagPointer}, {"i", kTagInt}, {"b", kTagInt},
                 {"s", kTagInt},     {"d", kTagInt}, {"n", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        ProcDef* proc = Declared(c.result, "i", Address(zor_test_record_cdecl));
        PushArguments({Int(-123456)});
        CallNativeProc(*proc, stack);
        if (c.tag < 0) {
            EXPECT_EQ(stack.count, 1);
        } else {
            ASSERT_EQ(stack.count, 2);
            EXPECT_EQ(stack.Top().tag, c.tag);
            // The same 32 bits are expected under either tag, so a pointer result is compared
            // through i32 as well.
            EXPECT_EQ(stack.Top().payload.i32, -123456);
        }
    }
}

TEST_F(NativeCallTest, AnArgumentOfAnotherTagIsAConversionError) {
    const struct {
        const char* letters;
        std::vector<Operand> args;
        const char* message;
        int32_t left; // arguments still on the stack
    } cases[] = {
        {"i", {Str(u"1")}, "Cannot convert 'string' to 'int'", 0},
        {"b", {Dbl(1)}, "Cannot convert 'double' to 'int'", 0},
        {"e", {Long(1)}, "Cannot convert 'long' to 'int'", 0},
        {"m", {Ptr(1)}, "Cannot convert 'pointer' to 'int'", 0},
        {"f", {Str(u"1")}, "Cannot convert 'string' to 'double'", 0},
        {"d", {Bool(1)}, "Cannot convert 'bool' to 'double'", 0},
        {"d", {Ptr(1)}, "Cannot convert 'pointer' to 'double'", 0},
        {"p", {Dbl(1)}, "Cannot convert 'double' to 'pointer'", 0},
        {"s", {Long(1)}, "Cannot convert 'long' to 'pointer'", 0},
        {"in", {Int(1), Bool(1)}, "Cannot convert 'bool' to 'pointer'", 1},
        {"v", {Raw(kTagDispatch, 1)}, "Cannot convert 'IDispatch' to 'int'", 0},
        {"v", {Dbl(1)}, "Cannot convert 'double' to 'int'", 0},
        // popped last first: the int is gone before the string fails
        {"ii", {Str(u"x"), Int(1)}, "Cannot convert 'string' to 'int'", 0},
        {"iii", {Int(1), Dbl(2), Int(3)}, "Cannot convert 'double' to 'int'", 1},
    };
    for (const auto& c : cases) {
        // The parentheses make the string first: without them two character pointers would be
        // added, which does not compile. The argument is part of the trace because letters such as
        // "d" and "v" occur in more than one case.
        SCOPED_TRACE(c.letters + (" " + test::Describe(c.args.front())));
        ProcDef* proc = Declared("i", c.letters, Address(zor_test_record_cdecl));
        PushArguments(c.args);
        int calls = zor_test_calls;
        EXPECT_EQ(test::Narrow(test::RaisedMessage([&] { CallNativeProc(*proc, stack); })),
                  c.message);
        // Conversion comes before the call, so a failure on any argument means that the native
        // code never runs.
        EXPECT_EQ(zor_test_calls, calls); // never called
        // Arguments are popped from the last to the first, and the failing one is already gone
        // when the error is raised. For "iii" with 1, 2.0, 3, the 3 converts, the 2.0 is popped
        // and fails, and the 1 stays: one left, plus the sentinel.
        EXPECT_EQ(stack.count, 1 + c.left);
    }
}

TEST_F(NativeCallTest, AMissingProcedureRaisesAndPopsNothing) {
    ProcDef* unbound = Declared("i", "ii", nullptr);
    // Each d takes two words, 8 bytes against 4, so half as many letters as the limit has words,
    // plus one, goes over it whether the limit is even or odd.
    std::string letters(4 * kMaxNativeWords / 8 + 1, 'd'); // one word too many
    ProcDef* wide = Declared("i", letters.c_str(), Address(zor_test_record_cdecl));
    const struct {
        const ProcDef* proc;
        std::string message;
    } cases[] = {
        {unbound, std::string("Native procedure '") + kEntry + "' is not bound"},
        {wide, std::string("Too many arguments for native procedure '") + kEntry + "'"},
        {nullptr, "Null procedure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Two ints are enough even for the procedure with too many letters, because the refusal
        // comes before anything is popped.
        PushArguments({Int(1), Int(2)});
        int calls = zor_test_calls;
        // CallProcedure takes a pointer and so can be given the null case; CallNativeProc takes a
        // reference.
        EXPECT_EQ(test::Narrow(test::RaisedMessage([&] { CallProcedure(c.proc, stack); })),
                  c.message);
        EXPECT_EQ(zor_test_calls, calls);
        // The sentinel and both ints: unlike a conversion error, these errors leave the arguments
        // where they were.
        EXPECT_EQ(stack.count, 3);
    }
    // The most words that a call takes still pass.
    ProcDef* widest =
        Declared("n", std::string(kMaxNativeWords, 'i').c_str(), Address(zor_test_record_cdecl));
    // No sentinel here, so the count must return to 0. The values 1, 2, 3 and so on show the
    // order: word 0 holds the first value pushed and word 7 the eighth, the last that the recorder
    // keeps.
    stack.count = 0;
    for (int32_t i = 0; i < kMaxNativeWords; ++i)
        stack.PushInt(i + 1);
    CallNativeProc(*widest, stack);
    EXPECT_EQ(stack.count, 0);
    EXPECT_EQ(zor_test_words[0], 1u);
    EXPECT_EQ(zor_test_words[7], 8u);
}

// Every variant runs from the same call site again and again: its callee's
// frame must lie at the same place each time. The recorders read eight
// words and the stdcall one removes eight, so the variants also pass fewer
// or more words than the callee expects.
TEST_F(NativeCallTest, TheNativeStackStaysBalancedAcrossConventions) {
    // These pass 0, 1, 3, 3, 8 and 11 words. The stdcall recorder removes 32 bytes each time, so
    // after "" it has removed 32 more than were passed, and after the eleven ints 12 fewer.
    const char* const letters[] = {"", "i", "iii", "di", "iiiiiiii", "iiiiiiiiiii"};
    std::vector<ProcDef*> procs;
    for (const char* l : letters) {
        procs.push_back(Declared("i", l, Address(zor_test_record_cdecl), true));
        procs.push_back(Declared("i", l, Address(zor_test_record_stdcall), false));
    }
    // Null until the variant has run once; its first call sets the place that all later rounds
    // must match.
    std::vector<void*> frames(procs.size(), nullptr);
    stack.count = 0;
    for (int round = 0; round < 2000; ++round) {
        for (size_t v = 0; v < procs.size(); ++v) {
            // last_param is the index of the last parameter, not a count, hence the <=. For "di"
            // two ints are pushed, and the first is converted to a double.
            for (int32_t w = 0; w <= procs[v]->last_param; ++w)
                stack.PushInt(round);
            // All variants must go through this one call: a second call site could put the
            // callee's frame elsewhere without any imbalance.
            CallNativeProc(*procs[v], stack);
            stack.Drop();
            if (!frames[v]) frames[v] = zor_test_frame;
            // Stops at the first mismatch; the loops make 24,000 calls, and after one drift the
            // later ones would fail too.
            ASSERT_EQ(zor_test_frame, frames[v]) << "variant " << v << ", round " << round;
        }
    }
    EXPECT_EQ(stack.count, 0);
}

TEST_F(NativeCallTest, AFloatResultNobodyDeclaredLeavesTheX87StackEmpty) {
    // Declared as returning an int although the function leaves a double in st(0). The x87 stack
    // has eight registers, so sixteen calls would overflow it if each left its result there.
    ProcDef* half = Declared("i", "i", reinterpret_cast<void*>(&zor_test_half));
    for (int i = 0; i < 16; ++i) {
        stack.PushInt(i);
        CallNativeProc(*half, stack);
        stack.Drop();
    }
    // A full x87 stack would turn this into a NaN.
    volatile long double value = 2.5L;
    EXPECT_EQ(value * 3, 7.5L);
}

// Functions of the system's own libraries, bound by name.
TEST_F(NativeCallTest, CallsRealLibraryFunctions) {
    static const char kHello[] = "hello";
    // MulDiv rounds to the nearest integer: 100 * 3 / 7 is 42.86, hence 43. Off Windows wchar_t is
    // four bytes wide, so wcslen gets a pointer to a wide literal and not a UTF-16 string operand.
    const struct {
        const char* library;
        const char* name;
        const char* result;
        const char* params;
        bool cdecl;
        std::vector<Operand> args;
        int32_t want;
    } cases[] = {
        {kCLibrary, "labs", "i", "i", true, {Int(-42)}, 42},
        {kCLibrary,
         "strlen",
         "i",
         "p",
         true,
         {Ptr(uint32_t(reinterpret_cast<uintptr_t>(kHello)))},
         5},
        // the wrong convention: the stack pointer is restored all the same
        {kCLibrary, "abs", "i", "i", false, {Int(-7)}, 7},
#if defined(_WIN32)
        {"kernel32.dll", "MulDiv", "i", "iii", false, {Int(100), Int(3), Int(7)}, 43},
        {"kernel32.dll", "lstrlen", "i", "s", false, {Str(u"hello")}, 5}, // lstrlenW
        {kCLibrary, "_wtoi", "i", "s", true, {Str(u"-1234")}, -1234},
#else
        {kCLibrary,
         "wcslen",
         "i",
         "p",
         true,
         {Ptr(uint32_t(reinterpret_cast<uintptr_t>(L"abc")))},
         3},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared directly and not through Declared(), which would replace the address that the
        // library lookup found.
        ProcDef* proc = runtime.procs->Declare(c.library, c.name, c.result, c.params, c.cdecl);
        ASSERT_NE(proc->address, nullptr);
        PushArguments(c.args);
        CallNativeProc(*proc, stack);
        EXPECT_EQ(ResultAboveSentinel(), c.want);
    }
}

// A double and then an int: the int is found at the word after the two of
// the double.
TEST_F(NativeCallTest, ADoubleThenAnInt) {
    // The words are the double's two halves, the digit count and two output pointers. An int taken
    // from the second word would be the upper half of the double.
    ProcDef* ecvt = runtime.procs->Declare(kCLibrary, kEcvt, "p", "dipp", true);
    ASSERT_NE(ecvt->address, nullptr);
    const struct {
        double value;
        int32_t digits;
        const char* text;
        int32_t point;
        bool negative;
    } cases[] = {{31415.9, 4, "3142", 5, false}, {-0.00123, 2, "12", -2, true}};
    // ecvt gives digits without point or sign: 31415.9 to four digits is "3142" with the point
    // after the fifth place, and -0.00123 to two is "12" with the point two places before the
    // digits.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // 99 is neither expected point, and as a sign it would fail the positive case, so an
        // output that was never written shows up.
        int32_t point = 99, sign = 99;
        PushArguments({Dbl(c.value), Int(c.digits),
                       Ptr(uint32_t(reinterpret_cast<uintptr_t>(&point))),
                       Ptr(uint32_t(reinterpret_cast<uintptr_t>(&sign)))});
        CallNativeProc(*ecvt, stack);
        ASSERT_EQ(stack.count, 2);
        ASSERT_EQ(stack.Top().tag, kTagPointer);
        // The digits lie in a buffer of the C library that the next ecvt call may overwrite, so
        // they are compared before the next case runs.
        EXPECT_STREQ(static_cast<const char*>(stack.Top().payload.ptr), c.text);
        EXPECT_EQ(point, c.point);
        EXPECT_EQ(sign != 0, c.negative);
    }
}

} // namespace
} // namespace zor
