// Linking: procedures bound to their libraries' entry points, instructions
// bound to procedures and classes, and the four linking reports.
#include <gtest/gtest.h>

#include "base/name_hash.h"
#include "loader/opcodes.h"
#include "loader/tables.h"
#include "platform/library.h"
#include "tests/unit/support/image_fixture.h"

namespace zor {
namespace {

using test::LoadedImage;

#if defined(_WIN32)
// Linking needs a real library that is present on the platform, so the names differ between
// Windows and the rest.
const char kSystemLibrary[] = "kernel32.dll";
// Only the A and W forms exist: the W form is bound.
const char kWideOnly[] = "GetModuleFileName";
const char kPlain[] = "GetTickCount";
#else
const char kSystemLibrary[] = "libc.so.6";
const char kWideOnly[] = "";
const char kPlain[] = "getpid";
#endif

// Parsed, not yet linked: each test starts the runtime.
LoadedImage Parsed(const std::string& metadata, const std::string& source) {
    return LoadedImage::Program(metadata, source);
}

// The report must have at least n characters. With fewer, the unsigned subtraction wraps round and
// substr throws std::out_of_range.
std::string Ending(const std::string& report, size_t n) {
    return report.substr(report.size() - n);
}

TEST(Linking, ProceduresBindToTheirEntryPoints) {
    std::string metadata = std::string("proc ") + kPlain + " i n " + kSystemLibrary + " stdcall\n" +
                           "proc Second i n " + kSystemLibrary + " cdecl\n";
    if (*kWideOnly)
        metadata += std::string("proc ") + kWideOnly + " i pci " + kSystemLibrary + " stdcall\n";
    LoadedImage image =
        Parsed(metadata,
               std::string("method WinMain.[f:1][p:00][r:n][v:]\nlibproc ") + kPlain + "\nret\n");
    ASSERT_TRUE(image.runtime.Start());
    ProcTable& procs = *image.runtime.procs;
    ProcDef* plain = procs.Find(NameHash(kPlain));
    ASSERT_NE(plain, nullptr);
    void* library = platform::LoadNativeLibrary(kSystemLibrary);
    EXPECT_EQ(plain->address, platform::FindEntryPoint(library, kPlain));
    ProcDef* second = procs.Find(NameHash("Second"));
    EXPECT_EQ(second->library, plain->library); // one library entry per name
    EXPECT_EQ(procs.libraries->count, 1);
    if (*kWideOnly) {
        ProcDef* wide = procs.Find(NameHash(kWideOnly));
        EXPECT_EQ(wide->address,
                  platform::FindEntryPoint(library, (std::string(kWideOnly) + "W").c_str()));
        EXPECT_EQ(wide->arg_bytes, 12);
    }
    platform::FreeNativeLibrary(library);
    // libproc refers to its declaration and keeps no name.
    Instruction* libproc = image.runtime.code->FindMethod("WinMain")->next();
    ASSERT_EQ(libproc->opcode, kOp_libproc);
    EXPECT_EQ(libproc->ref, plain);
    EXPECT_EQ(libproc->name(), nullptr);
    // Reports: "Second" exists in no library.
    ASSERT_EQ(image.reports.size(), 1u);
    std::string expected =
        std::string("Fatal Error !\r\nAssembly Info:\r\nUndefined lib function <Second> in <") +
        kSystemLibrary + ">";
    EXPECT_EQ(Ending(image.reports[0], expected.size()), expected);
}

// Nothing in this program can be bound, yet Start succeeds. The order of the reports is part of
// the check: the library comes first, then the procedure declared in it, then the instructions in
// list order. Library problems carry Err 10, instruction problems Err 11.
TEST(Linking, ReportsWhatCannotBeBound) {
    LoadedImage image =
        Parsed("proc Anything i n no_such_library.dll stdcall\n",
               "method WinMain.[f:1][p:00][r:n][v:]\nlibproc Undeclared\nnewobj Nowhere\n"
               "create Nobody\nthrow Missing\nret\n");
    ASSERT_TRUE(image.runtime.Start());
    const std::vector<std::string> expected = {
        "Err <10>\r\nFatal Error !\r\nAssembly Info:\r\nLibrary <no_such_library.dll> loading "
        "error!",
        "Err <10>\r\nFatal Error !\r\nAssembly Info:\r\nUndefined lib function <Anything> in "
        "<no_such_library.dll>",
        "Err <11>\r\nZor Loading Error!\r\nUndefined lib function 'Undeclared'",
        "Err <11>\r\nZor Loading Error!\r\nUndefined class <Nowhere>",
        "Err <11>\r\nZor Loading Error!\r\nUndefined class <Nobody>",
        "Err <11>\r\nZor Loading Error!\r\nUndefined class <Missing>",
    };
    // Must be fatal, since the loop indexes reports by the expected count.
    ASSERT_EQ(image.reports.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Ending(image.reports[i], expected[i].size()), expected[i]);
    EXPECT_NE(image.runtime.procs->Find(NameHash("Anything")), nullptr); // kept, unbound
    // The runtime's shortcut to the exception class has to be the very entry the class table finds
    // by name, not a copy.
    EXPECT_EQ(image.runtime.exception_class, image.runtime.classes->Find(NameHash("Exception")));
}

} // namespace
} // namespace zor
