// The system functions that zor.exe binds on their first call: each one
// reaches its own library's export, calls pass their arguments and results,
// and a library or function that is missing is told to the binding failure,
// which the Runtime turns into the program's runtime error.
#if defined(_WIN32)

#include "platform/win32/lazy_imports.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/library.h"
#include "tests/unit/support/image_fixture.h"

namespace zor {
namespace {

namespace lazy = platform::lazy;

TEST(LazyImports, EveryFunctionBindsToTheExportOfItsLibrary) {
    struct Row {
        lazy::Library library;
        lazy::Function function;
        const char* name;
    };
    const Row rows[] = {
#define ZOR_ROW(library, name) {lazy::k##library, lazy::k##name, #name},
        ZOR_LAZY_FUNCTIONS(ZOR_ROW)
#undef ZOR_ROW
    };
    const char* const files[] = {"user32.dll", "gdi32.dll", "ole32.dll", "oleaut32.dll",
                                 "advapi32.dll"};
    for (const Row& row : rows) {
        void* address = lazy::Bound(row.function);
        ASSERT_NE(address, nullptr) << row.name;
        HMODULE library = LoadLibraryA(files[row.library]);
        EXPECT_EQ(address, reinterpret_cast<void*>(GetProcAddress(library, row.name))) << row.name;
        EXPECT_EQ(lazy::Probe(row.function), address) << row.name;
    }
}

TEST(LazyImports, CallsPassArgumentsAndResults) {
    EXPECT_EQ(lazy::GetSysColor(COLOR_BTNFACE), ::GetSysColor(COLOR_BTNFACE));
    BSTR text = lazy::SysAllocString(L"four");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(lazy::SysStringLen(text), 4u);
    EXPECT_EQ(std::wstring(text), L"four");
    lazy::SysFreeString(text);
    VARIANT value;
    lazy::VariantInit(&value);
    EXPECT_EQ(value.vt, VT_EMPTY);
    EXPECT_EQ(lazy::VariantClear(&value), S_OK);
}

struct Told {
    std::string file, name;
    int count = 0;
};
Told gTold;

void Tell(const char* file, const char* name) {
    gTold = {file, name, gTold.count + 1};
}

TEST(LazyImports, AMissingLibraryOrFunctionIsToldAndBindsNothing) {
    struct Case {
        const char* file;
        const char* name;
    };
    platform::SetBindingFailure(&Tell);
    for (const Case& missing :
         {Case{"zor_missing_library.dll", "Anything"}, Case{"user32.dll", "ZorMissingFunction"}}) {
        gTold = {};
        EXPECT_EQ(lazy::BindByName(missing.file, missing.name), nullptr);
        EXPECT_EQ(gTold.count, 1);
        EXPECT_EQ(gTold.file, missing.file);
        EXPECT_EQ(gTold.name, missing.name);
    }
    gTold = {};
    EXPECT_NE(lazy::BindByName("user32.dll", "MessageBeep"), nullptr);
    EXPECT_EQ(gTold.count, 0);
    platform::SetBindingFailure(nullptr);
}

TEST(LazyImports, TheRuntimeRaisesTheProgramsErrorForAMissingFunction) {
    test::LoadedImage image = test::LoadedImage::Program("", "");
    std::string message;
    try {
        lazy::BindByName("zor_missing_library.dll", "ZorFunction");
        ADD_FAILURE() << "nothing was raised";
    } catch (const zor_exception& error) {
        const WString* text = ExceptionMessage(error.object);
        ASSERT_NE(text, nullptr);
        message.assign(text->buffer, text->buffer + text->length);
        DestroyException(image.runtime, *image.runtime.main_stack, error.object);
    }
    EXPECT_EQ(message, "System function 'ZorFunction' of zor_missing_library.dll is not available");
}

} // namespace
} // namespace zor

#endif
