// Object and structure layout, and property accessor binding.
#include <gtest/gtest.h>

#include "base/name_hash.h"
#include "loader/tables.h"
#include "tests/unit/support/image_fixture.h"

namespace zor {
namespace {

using test::LoadedImage;

// Finds a class by the hash of its name. The table-driven tests check the result for null before
// they use it; the helper below does not.
ClassDef* Class(const LoadedImage& image, const char* name) {
    return image.runtime.classes->Find(NameHash(name));
}

// Returns the place of a field counted from 0 in the order of declaration, without inherited ones;
// -1 means the field got no place. The cast is unchecked, so `field` must be the index of a
// declared field.
int32_t Offset(const LoadedImage& image, const char* cls, int field) {
    return static_cast<FieldDef*>(Class(image, cls)->fields->Get(field))->address;
}

TEST(Layout, FieldsAlignToTheirOwnSize) {
    LoadedImage image({"[METADATA]",
                       "class object object 0 System",
                       "0 2 p CClass FClassInfo 0",
                       "class OneBool object 0 App",
                       "0 1 b bool a 0",
                       "class BoolInt object 0 App",
                       "0 1 b bool a 0",
                       "0 1 i int b 0",
                       "struct BoolDouble 1 App",
                       "0 1 b bool a 0",
                       "0 1 d double b 0",
                       "struct Reserved 1 App",
                       "0 1 e BYTE rgbReserved 32",
                       "class Derived OneBool 0 App",
                       "0 1 i int c 0",
                       "struct Empty 1 App",
                       "class Holder object 0 App",
                       "0 1 b bool flag 0",
                       "0 1 p BoolDouble inner new",
                       "0 1 c char tail 0",
                       "class Bad object 0 App",
                       "0 1 i int x 0",
                       "0 1 p Nowhere y new",
                       "0 1 i int z 0",
                       "class Odd object 0 App",
                       "0 1 b bool a 0",
                       "0 1 q weird w 0",
                       "0 1 b bool c 0",
                       "[/METADATA]"});
    // An object starts with a 4-byte class pointer and a structure at 0, and each field moves up
    // to a multiple of its own size. BoolInt has its bool at 4 and its int at 8, which makes 12.
    // Derived goes on from OneBool's 5 bytes, so its int also lands at 8. Holder's inner structure
    // takes 8 to 24. In Bad the undefined class leaves that field and the one after it without a
    // place. Odd's unknown kind takes no room, so two fields share offset 5.
    struct Expected {
        const char* cls;
        int32_t size;
        std::vector<int32_t> offsets;
    } cases[] = {
        {"object", 4, {0}},         {"OneBool", 5, {4}},        {"BoolInt", 12, {4, 8}},
        {"BoolDouble", 16, {0, 8}}, {"Reserved", 32, {0}},      {"Derived", 12, {8}},
        {"Empty", 4, {}},           {"Holder", 28, {4, 8, 24}}, {"Bad", 8, {4, -1, -1}},
        {"Odd", 6, {4, 5, 5}},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.cls);
        // Ends the test here, since the size and offset checks would go through a null pointer.
        ASSERT_NE(Class(image, c.cls), nullptr);
        EXPECT_EQ(Class(image, c.cls)->size, c.size);
        for (size_t i = 0; i < c.offsets.size(); ++i)
            EXPECT_EQ(Offset(image, c.cls, int(i)), c.offsets[i]);
    }
    // Only the undefined class is reported; the unknown kind in Odd passes without a word.
    ASSERT_EQ(image.reports.size(), 1u);
    EXPECT_EQ(image.reports[0],
              "\r\n[Zor Error]:Err <11>\r\nZor Loading Error!\r\nUndefined class 'Bad'");
}

// Declarations written to break the layout: every field and accessor stays
// inside the block, and nothing but the root's FClassInfo lies on the class
// pointer.
TEST(Layout, HostileDeclarationsStayInsideTheBlock) {
    // Here FClassInfo is itself the class pointer at offset 0, so it takes no room of its own. The
    // cases that bring their own root show that those 4 bytes stay reserved without it: their
    // first field is at 4.
    const char* kRoot[] = {"class object object 0 System", "0 2 p CClass FClassInfo 0"};
    // Sizes are checked before a field is placed. Huge.big needs 1073741824 * 4 bytes, which is 2
    // to the power of 32; it gets -1 and no room, and the next field still goes to 4. In Twice
    // each array fits alone, but together they reach 2147483648, one more than an int32_t holds,
    // so the second is refused and the size stays 1073741824.
    struct Case {
        const char* what;
        std::vector<std::string> lines; // after the root class, when `root`
        bool root;
        const char* cls;
        int32_t size;
        std::vector<int32_t> offsets;
        std::string report; // the end of the one report, or none
    } cases[] = {
        {"root without FClassInfo",
         {"class object object 0 System", "0 1 i int X 0"},
         false,
         "object",
         8,
         {4},
         ""},
        {"root with a string FClassInfo",
         {"class object object 0 System", "0 1 s string FClassInfo 0"},
         false,
         "object",
         8,
         {4},
         ""},
        {"undefined base",
         {"class Orphan Missing 0 App", "0 1 b bool a 0"},
         true,
         "Orphan",
         5,
         {4},
         "Undefined base class <Missing> for <Orphan>"},
        {"array whose size does not fit 32 bits",
         {"class Huge object 0 App", "0 1 i int big 1073741824", "0 1 i int after 0"},
         true,
         "Huge",
         8,
         {-1, 4},
         "Field too large 'Huge.big'"},
        {"arrays whose sum does not fit 32 bits",
         {"struct Twice 1 App", "0 1 e BYTE a 1073741824", "0 1 e BYTE b 1073741824"},
         true,
         "Twice",
         1073741824,
         {0, -1},
         "Field too large 'Twice.b'"},
        {"a string after a string array too large has a word of its own",
         {"class Words object 0 App", "0 1 s string big 1073741824", "0 1 s string next 0"},
         true,
         "Words",
         8,
         {-1, 4},
         "Field too large 'Words.big'"},
        // The first layout takes the structure declared after its holder as
        // empty; the second, after a later section, knows its size, and the
        // derived class's array no longer fits.
        {"a field that a layout again cannot place keeps no place from before",
         {"class Holder object 0 App", "0 1 p Big inner new", "struct Big 1 App",
          "0 1 e BYTE a 1073741824", "class Tail Holder 0 App", "0 1 e BYTE tail 1073741810",
          "[/METADATA]", "[METADATA]"},
         true,
         "Tail",
         1073741828,
         {-1},
         "Field too large 'Tail.tail'"},
        {"property wider than its field",
         {"class Wide object 0 App", "0 1 i int FV 0", "2 0 d double V FV FV n"},
         true,
         "Wide",
         12,
         {4},
         ""},
        {"wider property of a structure",
         {"struct Narrow 1 App", "0 1 b bool FB 0", "2 0 d double B 0 FB n"},
         true,
         "Narrow",
         8,
         {0},
         ""},
    };
    // The last two cases widen the block for a property. Wide's int at 4 would end at 8, but a
    // double read through it needs 8 bytes from there, so the size is 12. Narrow's bool at 0 grows
    // to 8 for the same reason.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines = {"[METADATA]"};
        if (c.root) lines.insert(lines.end(), std::begin(kRoot), std::end(kRoot));
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        // Closes the last section. The case with Tail ends its own lines by closing one section
        // and opening another, so this line ends an empty second section, whose end has the
        // classes laid out again.
        lines.push_back("[/METADATA]");
        // Each case loads an image of its own, so no class or report carries over from the one
        // before.
        LoadedImage image(lines);
        ASSERT_NE(Class(image, c.cls), nullptr);
        EXPECT_EQ(Class(image, c.cls)->size, c.size);
        for (size_t i = 0; i < c.offsets.size(); ++i)
            EXPECT_EQ(Offset(image, c.cls, int(i)), c.offsets[i]);
        ASSERT_EQ(image.reports.size(), c.report.empty() ? 0u : 1u);
        if (!c.report.empty()) {
            // Only the end is compared, because a report opens with the same header lines whatever
            // went wrong.
            EXPECT_EQ(image.reports[0].substr(image.reports[0].size() - c.report.size()), c.report);
        }
    }
}

TEST(Layout, InternalClassesAreNotLaidOut) {
    LoadedImage image({"[METADATA]", "class object object 0 System", "0 2 p CClass FClassInfo 0",
                       "class PChar object 1 System", "0 1 i int x 0", "[/METADATA]"});
    // Not even the 4 bytes of its base are counted: size and offset stay at 0 and -1.
    EXPECT_EQ(Class(image, "PChar")->size, 0);
    EXPECT_EQ(Offset(image, "PChar", 0), -1);
}

TEST(Accessors, BindToOwnFieldsOrMethods) {
    // Item::FBase is a method that bears the name of a field in Base, so the binding has to choose
    // between them.
    LoadedImage image({"[METADATA]", "class object object 0 System", "0 2 p CClass FClassInfo 0",
                       "class Base object 0 App", "0 1 i int FBase 0", "class Item Base 0 App",
                       "0 1 i int FCount 0", "2 0 i int Count FCount SetCount n",
                       "2 0 i int Inherited FBase 0 n", "2 0 i int Nothing Nowhere 0 n",
                       "class PChar object 1 System", "2 1 c char value FCount 0 n", "[/METADATA]",
                       "[SOURCE]", "method Item::SetCount.[f:1][p:01][r:n][v:i]", "ret",
                       "method Item::FBase.[f:1][p:00][r:i][v:]", "ret", "[/SOURCE]"});
    PtrList* props = Class(image, "Item")->properties;
    // Properties are numbered in the order of declaration: Count is 0, Inherited 1 and Nothing 2.
    auto prop = [&](int i) { return static_cast<PropertyDef*>(props->Get(i)); };
    EXPECT_EQ(prop(0)->read->type, kAccessorField);
    // The accessor points to the very entry in the class's field list, not to a copy.
    EXPECT_EQ(prop(0)->read->ptr, Class(image, "Item")->fields->Get(0));
    // Item has no field called SetCount, so the name is looked up among the methods as
    // Item::SetCount.
    EXPECT_EQ(prop(0)->write->type, kAccessorMethod);
    EXPECT_EQ(prop(0)->write->ptr, image.runtime.code->FindMethod("Item::SetCount"));
    // A base class's field is not an own field: the method of that name is taken.
    EXPECT_EQ(prop(1)->read->type, kAccessorMethod);
    EXPECT_EQ(prop(1)->read->ptr, image.runtime.code->FindMethod("Item::FBase"));
    EXPECT_EQ(prop(2)->read->type, kAccessorMethod);
    // A name that is neither field nor method still has the method type, so the type alone does
    // not prove that there is something to call; the pointer has to be checked too.
    EXPECT_EQ(prop(2)->read->ptr, nullptr);
    PropertyDef* internal = static_cast<PropertyDef*>(Class(image, "PChar")->properties->Get(0));
    // Accessors of an internal class are not bound at all, which is a state apart from a method
    // that was not found.
    EXPECT_EQ(internal->read->type, kAccessorUnresolved);
}

} // namespace
} // namespace zor
