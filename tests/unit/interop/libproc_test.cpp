// libproc in running programs: both conventions in a loop, missing
// procedures, and an exception raised by a callback during the call, which
// ends the program's part of that call.
#include <gtest/gtest.h>

#include <string>

#include "base/name_hash.h"
#include "host/runtime.h"
#include "interop/global_registry.h"
#include "interop/native_boundary.h"
#include "loader/tables.h"
#include "tests/unit/interop/native_libraries.h"
#include "tests/unit/support/image_fixture.h"
#include "tests/unit/support/program_callback.h"
#include "vm/eval_stack.h"
#include "vm/invoke.h"

extern "C" int zor_test_call_back_twice(int (*callback)(void*), void* context);

namespace zor {
namespace {

using test::LoadedImage;

std::string Proc(const char* name, const char* result, const char* params, const char* library,
                 const char* convention) {
    return std::string("proc ") + name + " " + result + " " + params + " " + library + " " +
           convention + "\n";
}

// labs declared cdecl and abs with the wrong convention, stdcall, called in
// turns: the results add up and the evaluation stack ends where it began.
TEST(Libproc, CallsWithBothConventionsInALoop) {
    LoadedImage image = LoadedImage::Zasm(LoadedImage::ProgramSource(
        Proc("labs", "i", "i", kCLibrary, "cdecl") + Proc("abs", "i", "i", kCLibrary, "stdcall"),
        "method WinMain.[f:1][p:04][r:i][v:pppiii]\n"
        "ldint 0\nstvint 4\nldint 0\nstvint 5\n"
        "@loop:\n"
        "ldvint 5\nldint -1\nlibproc labs\nadd\nstvint 5\n"
        "ldvint 5\nldint -2\nlibproc abs\nadd\nstvint 5\n"
        "inc 4\nldvint 4\nldint 1000\nblt\ncmpjmp @loop\n"
        "ldvint 5\nldint 2997\nsub\nreturn\n"));
    EXPECT_EQ(image.Run(), 3);
    EXPECT_TRUE(image.reports.empty());
    EXPECT_EQ(image.runtime.main_stack->count, 0);
}

TEST(Libproc, AMissingProcedureIsARuntimeErrorNamingIt) {
    const struct {
        const char* call;
        const char* message;
    } cases[] = {{"libproc Nowhere", "Native procedure 'Nowhere' is not bound"},
                 {"libproc Undeclared", "Null procedure"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        LoadedImage image = LoadedImage::Zasm(LoadedImage::ProgramSource(
            Proc("Nowhere", "i", "i", kCLibrary, "cdecl"),
            std::string("method Native.[f:1][p:00][r:n][v:]\nldint 1\n") + c.call +
                "\nret\nmethod WinMain.[f:1][p:04][r:i][v:pppi]\ncallmtd Native\n"
                "ldint 1\nreturn\n"));
        EXPECT_EQ(image.Run(), 1);
        // after the loading reports (the unbound name, the undeclared one)
        ASSERT_FALSE(image.reports.empty());
        EXPECT_NE(image.reports.back().find(c.message), std::string::npos) << image.reports.back();
    }
}

// The exception that a callback raised inside the native call reaches the
// try around the libproc, and the call pushes no result.
TEST(Libproc, ACallbacksExceptionReachesTheCallersHandler) {
    LoadedImage image = LoadedImage::Zasm(LoadedImage::ProgramSource(
        Proc("CallBackTwice", "i", "pp", kCLibrary, "cdecl"),
        "method Callback.[f:1][p:00][r:i][v:]\nldstr \"from the callback\"\nthrow Exception\n"
        "ldint 1\nreturn\n"
        "method WinMain.[f:1][p:04][r:i][v:pppip]\n"
        "try @handler\nldint 5\nldstr \"TestCallback\"\ncallstd global_get\nldint 0\n"
        "libproc CallBackTwice\ncatch @after\n"
        "@handler:\nexc 4\nldvptr 4\nldpstr Exception.FMessage\nldstr \"from the callback\"\n"
        "beq\ncmp @after\ndelexc\n"
        "ldint 5\nbeq\ncmp @after\nldint 1\nreturn\n" // only the 5 pushed before the call is left
        "@after:\nldint 0\nreturn\n"));
    image.runtime.procs->Find(NameHash("CallBackTwice"))->address =
        reinterpret_cast<void*>(&zor_test_call_back_twice);
    image.runtime.globals->Set(u"TestCallback", reinterpret_cast<void*>(&test::RunProgramCallback));
    image.reports.clear(); // CallBackTwice is in no library
    EXPECT_EQ(image.Run(), 1);
    EXPECT_TRUE(image.reports.empty());
    EXPECT_EQ(TakeInFlight(), nullptr);
}

// glutReshape, a cdecl callback of two ints, serves as the comparison of the
// C library's qsort: it counts its runs in the global "runs" and throws.
// Sorting sorts the eight ints of the global "array" with it, the 5 below
// the call a mark that must stay, and catches the comparison's exception:
// 1 when it had the message and the mark, 0 when the sort returned, 2 for a
// wrong message or mark.
const char kSorting[] =
    "method glutReshape.[f:1][p:02][r:n][v:ii]\n"
    "ldstr \"runs\"\nldstr \"runs\"\ncallstd global_get\nldint 1\nadd\ncallstd global_set\n"
    "ldstr \"from the comparison\"\nthrow Exception\n"
    "method Sorting.[f:1][p:00][r:i][v:p]\n"
    "try @handler\nldint 5\nldstr \"array\"\ncallstd global_get\nldint 8\nldint 4\n"
    "ldstr \"glutReshape\"\ncallstd EntryPoint\nlibproc qsort\nldint 0\nreturn\ncatch @after\n"
    "@handler:\nexc 0\nldvptr 0\nldpstr Exception.FMessage\nldstr \"from the comparison\"\n"
    "beq\ncmp @after\ndelexc\nldint 5\nbeq\ncmp @after\nldint 1\nreturn\n"
    "@after:\nldint 2\nreturn\n";

LoadedImage SortingImage(const std::string& metadata, const std::string& methods) {
    return LoadedImage::Zasm(LoadedImage::ProgramSource(
        Proc("qsort", "n", "pipp", kCLibrary, "cdecl") + metadata, kSorting + methods));
}

void SetArray(LoadedImage& image) {
    static int32_t array[8] = {5, 3, 8, 1, 7, 2, 6, 4};
    image.runtime.globals->Set(u"array", array);
}

uint32_t Runs(LoadedImage& image) {
    return uint32_t(reinterpret_cast<uintptr_t>(image.runtime.globals->Get(u"runs")));
}

// The first comparison's exception ends the program's part of the sort: the
// comparisons after it return at once, and the try around the call that
// sorts receives it.
TEST(Libproc, NoProgramCodeRunsInCallbacksAfterOneFailed) {
    LoadedImage image =
        SortingImage("", "method WinMain.[f:1][p:04][r:i][v:pppi]\ncallmtd Sorting\nreturn\n");
    SetArray(image);
    EXPECT_EQ(image.Run(), 1);
    EXPECT_EQ(Runs(image), 1u);
    EXPECT_TRUE(image.reports.empty());
    EXPECT_EQ(TakeInFlight(), nullptr);
}

// A callback that makes a native call of its own and handles what that
// call's callback raised: the outer call's later callbacks run as ever.
TEST(Libproc, AnInnerCallsExceptionStopsOnlyThatCall) {
    LoadedImage image =
        SortingImage(Proc("CallBackTwice", "i", "pp", kCLibrary, "cdecl"),
                     "method Callback.[f:1][p:00][r:i][v:]\ncallmtd Sorting\nreturn\n"
                     "method WinMain.[f:1][p:04][r:i][v:pppi]\n"
                     "ldstr \"TestCallback\"\ncallstd global_get\nldint 0\n"
                     "libproc CallBackTwice\nreturn\n");
    image.runtime.procs->Find(NameHash("CallBackTwice"))->address =
        reinterpret_cast<void*>(&zor_test_call_back_twice);
    image.runtime.globals->Set(u"TestCallback", reinterpret_cast<void*>(&test::RunProgramCallback));
    image.reports.clear(); // CallBackTwice is in no library
    SetArray(image);
    EXPECT_EQ(image.Run(), 2);
    EXPECT_EQ(Runs(image), 2u);
    EXPECT_TRUE(image.reports.empty());
    EXPECT_EQ(TakeInFlight(), nullptr);
}

} // namespace
} // namespace zor
