// ProcAddress and CallProc: procedures declared and called at run time.
#include <gtest/gtest.h>

#include <string>

#include "base/name_hash.h"
#include "host/runtime.h"
#include "loader/tables.h"
#include "tests/unit/interop/native_libraries.h"
#include "tests/unit/stdlib/std_call.h"
#include "tests/unit/support/image_fixture.h"
#include "vm/eval_stack.h"

namespace zor {
namespace {

using test::LoadedImage;

// Gives each test a runtime with only the system declarations, and a caller for the library
// functions. The image is declared first because the caller is built over its runtime.
class ProcAddressTest : public ::testing::Test {
  protected:
    LoadedImage image =
        LoadedImage::Zasm("[METADATA]\ninclude \"sdk/system.zasm\"\n[/METADATA]\n[SOURCE]\n"
                          "include \"sdk/system_methods.zasm\"\n[/SOURCE]\n");
    test::StdCaller caller{image.runtime};

    // Pushes the arguments in the order ProcAddress expects: library, name, result letter,
    // parameter letters, convention. The result comes before the parameters. The five values must
    // be replaced by one pointer, which is popped here, so the stack is empty on return.
    ProcDef* Declare(const char* library, const char* name, const char* result, const char* params,
                     int32_t convention) {
        caller.stack.count = 0;
        for (const char* text : {library, name, result, params})
            caller.stack.PushStringNarrow(text);
        caller.stack.PushInt(convention);
        caller.Call("ProcAddress");
        EXPECT_EQ(caller.stack.count, 1);
        EXPECT_TRUE(caller.stack.TopIs(kTagPointer));
        return static_cast<ProcDef*>(reinterpret_cast<void*>(uintptr_t(caller.stack.PopPointer())));
    }
};

// Equal declarations are not merged: each call appends a new record to the runtime's list, but
// both share one library entry. The record is complete at once, with its address bound.
TEST_F(ProcAddressTest, DeclaresANewProcedureEveryTime) {
    ProcDef* first = Declare(kCLibrary, "labs", "i", "i", 1);
    ProcDef* second = Declare(kCLibrary, "labs", "i", "i", 1);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->library, second->library);
    const PtrList& procs = *image.runtime.procs->procList;
    ASSERT_GE(procs.count, 2);
    EXPECT_EQ(procs.Get(procs.count - 2), first);
    EXPECT_EQ(procs.Get(procs.count - 1), second);
    EXPECT_STREQ(first->name, "labs");
    EXPECT_EQ(first->name_hash, NameHash("labs"));
    EXPECT_STREQ(first->param_letters, "i");
    // The index of the last parameter, not a count: 0 for one parameter, -1 for none.
    EXPECT_EQ(first->last_param, 0);
    EXPECT_EQ(first->arg_bytes, 4);
    EXPECT_EQ(first->has_result, 1);
    EXPECT_EQ(first->return_letter, 'i');
    EXPECT_EQ(first->cdecl, 1);
    EXPECT_STREQ(first->library->name, kCLibrary);
    EXPECT_NE(first->address, nullptr);
    EXPECT_TRUE(image.reports.empty());
}

TEST_F(ProcAddressTest, TheConventionsLowByteIsTheFlag) {
    const struct {
        // Only the low eight bits are kept: 0x102 gives 2, 0x100 gives 0 and -1 gives 0xFF. The
        // flag is the byte itself and is not reduced to 0 or 1.
        int32_t convention;
        uint8_t flag;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {0x102, 2}, {0x100, 0}, {-1, 0xFF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.convention);
        EXPECT_EQ(Declare(kCLibrary, "labs", "i", "i", c.convention)->cdecl, c.flag);
    }
}

// The letter "n" stands for nothing in both places. It is not kept as a parameter letter: the
// stored list is empty and the argument size is 0.
TEST_F(ProcAddressTest, NoneIsNoParametersAndNoResult) {
    ProcDef* proc = Declare(kLibrary, kEntry, "n", "n", 0);
    EXPECT_STREQ(proc->param_letters, "");
    EXPECT_EQ(proc->last_param, -1);
    EXPECT_EQ(proc->arg_bytes, 0);
    EXPECT_EQ(proc->has_result, 0);
    // Called, it pops nothing and pushes nothing.
    caller.stack.PushInt(5);
    caller.stack.PushPointer(proc);
    caller.Call("CallProc");
    EXPECT_EQ(caller.stack.count, 1);
}

TEST_F(ProcAddressTest, CallProcCallsTheDeclaredProcedure) {
    ProcDef* labs = Declare(kCLibrary, "labs", "i", "i", 1);
    // Arguments go on first and the procedure pointer last, since CallProc takes the pointer from
    // the top.
    caller.stack.PushInt(-5);
    caller.stack.PushPointer(labs);
    caller.Call("CallProc");
    EXPECT_EQ(caller.ResultInt(), 5);
}

// A failed lookup still yields a record, with a null address and one report at the time of
// declaring. The error is raised only when the procedure is called.
TEST_F(ProcAddressTest, AnUnknownProcedureIsReportedAndCannotBeCalled) {
    ProcDef* missing = Declare(kCLibrary, "no_such_function", "i", "i", 1);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->address, nullptr);
    ASSERT_EQ(image.reports.size(), 1u);
    std::string report = image.reports[0];
    std::string expected =
        std::string("Undefined lib function <no_such_function> in <") + kCLibrary + ">";
    // Only the end of the report is compared, so text in front of the message does not matter.
    EXPECT_EQ(report.substr(report.size() - expected.size()), expected);
    const struct {
        ProcDef* proc;
        const char* message;
    } cases[] = {{missing, "Native procedure 'no_such_function' is not bound"},
                 {nullptr, "Null procedure"}};
    for (const auto& c : cases) {
        caller.stack.count = 0;
        caller.stack.PushInt(-5);
        caller.stack.PushPointer(c.proc);
        EXPECT_EQ(test::Narrow(caller.RaisedMessage("CallProc")), c.message);
        // The pointer has been popped, but the call stops before it takes the argument, so -5 is
        // still there.
        EXPECT_EQ(caller.stack.count, 1); // the argument stays
    }
}

TEST_F(ProcAddressTest, ArgumentsOfTheWrongTagRaise) {
    caller.stack.count = 0;
    for (const char* text : {kCLibrary, "labs", "i", "i"})
        caller.stack.PushStringNarrow(text);
    // Text in the place of the convention, which must be an int; the name "cdecl" is not
    // understood.
    caller.stack.PushStringNarrow("cdecl");
    EXPECT_EQ(test::Narrow(caller.RaisedMessage("ProcAddress")),
              "Cannot convert 'string' to 'int'");
    caller.stack.count = 0;
    caller.stack.PushStringNarrow(kCLibrary);
    // An int in the place of the procedure's name. The other four arguments are valid, so the
    // message can only come from this one.
    caller.stack.PushInt(0);
    for (const char* text : {"i", "i"})
        caller.stack.PushStringNarrow(text);
    caller.stack.PushInt(1);
    EXPECT_EQ(test::Narrow(caller.RaisedMessage("ProcAddress")),
              "Cannot convert 'int' to 'string'");
}

// A program declares labs and calls it: the result is the exit code.
TEST(ProcAddress, DeclaredAndCalledByAProgram) {
    // The program pushes -9 before the five arguments of ProcAddress. That call replaces its
    // arguments with the pointer, which then lies just above -9, the layout CallProc needs, so no
    // local variable is used. labs turns -9 into 9, and WinMain returns it.
    LoadedImage image = LoadedImage::Zasm(
        std::string("[METADATA]\ninclude \"sdk/system.zasm\"\n[/METADATA]\n[SOURCE]\n"
                    "include \"sdk/system_methods.zasm\"\n"
                    "method WinMain.[f:1][p:04][r:i][v:pppi]\nldint -9\nldstr \"") +
        kCLibrary +
        "\"\nldstr \"labs\"\nldstr \"i\"\nldstr \"i\"\nldint 1\ncallstd ProcAddress\n"
        "callstd CallProc\nreturn\n[/SOURCE]\n");
    EXPECT_EQ(image.Run(), 9);
    EXPECT_TRUE(image.reports.empty());
}

} // namespace
} // namespace zor
