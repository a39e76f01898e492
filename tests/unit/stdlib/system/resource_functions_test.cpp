// LoadRes finds the image's resources by exact name; FreeRes releases heap
// blocks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "loader/records.h"
#include "loader/tables.h"
#include "tests/unit/stdlib/std_call.h"
#include "tests/unit/support/image_fixture.h"

namespace zor::test {
namespace {

// Each name is what the program asks for; the entry is the one that the
// loader made of that name, or none.
TEST(LoadRes, FindsTheFirstEntryOfExactlyThatName) {
    LoadedImage image({"[RESOURCE]", "greeting.txt", "48656C6C6F", "[/RESOURCE]", "[RESOURCE]",
                       "my file.bin", "00FF", "[/RESOURCE]", "[RESOURCE]", "caf\xe9", "01",
                       "[/RESOURCE]", "[RESOURCE]", "greeting.txt", "0102030405060708",
                       "[/RESOURCE]"});
    CodeStore& code = *image.runtime.code;
    struct Lookup {
        std::u16string name;
        ResourceEntry* entry;
    };
    const Lookup lookups[] = {
        {u"greeting.txt", code.FindResource("greeting.txt")},
        {u"my file.bin", code.FindResource("my file.bin")},
        // The name goes through the system code page, where e-acute is E9.
        {u"caf\u00e9", code.FindResource("caf\xe9")},
        {u"Greeting.txt", nullptr},
        // e-macron is not in the code page, whose similar letter is "e".
        {u"gre\u0113ting.txt", nullptr},
        {u"greeting", nullptr},
        {u"", nullptr},
    };
    StdCaller caller(image.runtime);
    for (const Lookup& lookup : lookups) {
        SCOPED_TRACE(Narrow(lookup.name));
        caller.stack.count = 0;
        caller.stack.PushString(lookup.name.c_str());
        caller.Call("LoadRes");
        ASSERT_EQ(caller.stack.count, 1);
        ASSERT_TRUE(caller.stack.TopIs(kTagPointer));
        EXPECT_EQ(caller.stack.PopPointer(), uint32_t(uintptr_t(lookup.entry)));
    }
    ResourceEntry* first = lookups[0].entry;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->size, 5); // not the later entry of the same name
    EXPECT_EQ(std::memcmp(first->source, "Hello", 5), 0);
    EXPECT_NE(lookups[2].entry, nullptr);

    const Case cases[] = {{"LoadRes", {Int(1)}, Raises("Cannot convert 'int' to 'string'", 0)}};
    caller.CheckAll(cases);
}

TEST(FreeRes, ReleasesHeapBlocksAndIgnoresNull) {
    StdCaller caller;
    caller.stack.PushInt(77);
    caller.stack.PushPointer(std::malloc(16)); // the sanitizers see a leak otherwise
    caller.Call("FreeRes");
    caller.stack.PushPointer(nullptr);
    caller.Call("FreeRes");
    EXPECT_EQ(caller.ResultInt(), 77);
    const Case cases[] = {
        {"FreeRes", {Str(u"x")}, Raises("Cannot convert 'string' to 'pointer'", 0)}};
    caller.CheckAll(cases);
}

} // namespace
} // namespace zor::test
