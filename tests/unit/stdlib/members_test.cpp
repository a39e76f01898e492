// Fields and properties by name on objects and structures.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/name_hash.h"
#include "loader/tables.h"
#include "objects/object.h"
#include "stdlib/members.h"
#include "tests/unit/support/image_fixture.h"
#include "vm/eval_stack.h"
#include "vm/frame.h"

namespace zor {
namespace {

using test::LoadedImage;

// Lets the tests pass a narrow literal where a WString is expected. A temporary lives to the end
// of the full call, which is long enough for the lookups here.
struct Name : WString {
    explicit Name(const char* text) { AssignNarrow(text); }
};

// Holds one Item whose members are split between Item and Base, so lookups have to cross the
// inheritance chain. Values travel over the runtime's main stack: a setter pops its value, a
// getter pushes one.
class Members : public ::testing::Test {
  protected:
    Members()
        : image(LoadedImage::Zasm(
              "[METADATA]\ninclude \"sdk/system.zasm\"\n"
              "class Base object 0 Demo\n0 1 e byte FByte 0\n0 1 s string FText 0\n"
              "2 0 i int Double 0 SetDouble n\n2 1 s string Text FText FText n\n"
              "class Item Base 0 Demo\n0 1 c char FChar 0\n0 1 m short FShort 0\n0 1 f float "
              "FFloat 0\n"
              "0 1 l long FLong 0\n2 0 i int Double GetDouble 0 n\n2 0 m short Short FShort FShort "
              "n\n"
              "struct Inner 1 Demo\n0 1 i int Value 0\n[/METADATA]\n"
              "[SOURCE]\ninclude \"sdk/system_methods.zasm\"\n"
              "method Base::Base.[f:1][p:00][r:n][v:]\nret\n"
              "method Item::Item.[f:1][p:00][r:n][v:]\nret\n"
              "method Item::GetDouble.[f:1][p:00][r:i][v:]\nldarg 0\nldpint Item.FShort\nldint "
              "2\nmul\nreturn\n"
              "method Base::SetDouble.[f:1][p:01][r:n][v:i]\nldvint 0\nldint 2\nmul\nldarg 0\n"
              "stpshrt Item.FShort\nret\n"
              "[/SOURCE]\n")) {
        EXPECT_TRUE(image.reports.empty());
        EXPECT_TRUE(image.runtime.Start());
        stack = image.runtime.main_stack.get();
        Frame::InitBare(frame, stack);
        // The object is allocated without running a constructor, so its class must be written into
        // the first pointer by hand. Lookups with a null class and DeleteObject depend on that
        // header.
        item = Allocate(Class("Item"));
        *static_cast<const ClassDef**>(item) = Class("Item");
    }
    ~Members() override { DeleteObject(image.runtime, item, frame); }

    const ClassDef* Class(const char* name) { return image.runtime.classes->Find(NameHash(name)); }
    // A null class means that the search starts at the class in the object's own header.
    void Get(const char* name) { GetField(image.runtime, item, nullptr, Name(name), frame); }
    void Set(const char* name) { SetField(image.runtime, item, nullptr, Name(name), frame); }

    LoadedImage image;
    EvalStack* stack;
    Frame frame;
    void* item;
};

TEST_F(Members, FieldsConvertByTheirLetter) {
    // Only the low byte 0xFF fits the field, and the letter `e` is read back as signed: -1.
    stack->PushInt(0x1FF);
    Set("FByte"); // inherited from the base
    Get("FByte");
    EXPECT_EQ(stack->PopInt(), -1);
    // The same bits come back as 65535 from a `c` field but as -1 from the `m` field below, so
    // only the letter decides on sign extension.
    stack->PushInt(0xFFFF);
    Set("FChar");
    Get("FChar");
    EXPECT_EQ(stack->PopInt(), 65535);
    stack->PushInt(0xFFFF);
    Set("FShort");
    Get("FShort");
    EXPECT_EQ(stack->PopInt(), -1);
    // The value is narrowed to float in the field; widening it again gives the nearest float to
    // 0.1, not 0.1 itself.
    stack->PushDouble(0.1);
    Set("FFloat");
    Get("FFloat");
    EXPECT_EQ(stack->PopDouble(), 0.10000000149011612);
    // An int is accepted for a long field and widened with its sign. The getter then pushes a
    // value with the long tag, not an int.
    stack->PushInt(-2);
    Set("FLong");
    Get("FLong");
    EXPECT_TRUE(stack->TopIs(kTagLong));
    EXPECT_EQ(stack->PopLong(), -2);
    stack->PushStringNarrow("hello");
    Set("FText");
    Get("FText");
    WString& text = stack->PopString();
    EXPECT_EQ(text.length, 5);
    Get("Missing"); // nothing found, nothing pushed
    EXPECT_EQ(stack->count, 0);
}

TEST_F(Members, PropertiesGoThroughFieldsOrMethods) {
    // SetDouble stores 21 * 2 = 42 in FShort. Short reads that field directly and gives 42;
    // reading Double calls GetDouble, which gives 42 * 2 = 84.
    stack->PushInt(21);
    // Item's Double has no writer: the base's Double writes through SetDouble.
    SetProperty(image.runtime, item, nullptr, Name("Double"), frame);
    GetProperty(image.runtime, item, nullptr, Name("Short"), frame);
    EXPECT_EQ(stack->PopInt(), 42);
    GetProperty(image.runtime, item, nullptr, Name("Double"), frame);
    EXPECT_EQ(stack->PopInt(), 84);
    // Text names FText for both reading and writing, so a value set through the property is
    // visible in the field without any method call.
    stack->PushStringNarrow("abc");
    SetProperty(image.runtime, item, nullptr, Name("Text"), frame);
    GetField(image.runtime, item, nullptr, Name("FText"), frame);
    EXPECT_EQ(stack->PopString().length, 3);
    EXPECT_EQ(stack->count, 0);
}

TEST_F(Members, PublishedPropertiesAndStructures) {
    // Item declares Double as published, while Text and FText are public, so being found is not
    // enough.
    EXPECT_TRUE(IsPublished(item, Name("Double")));
    EXPECT_FALSE(IsPublished(item, Name("Text"))); // public, not published
    EXPECT_FALSE(IsPublished(item, Name("FText")));
    // A structure has no header: the class is given, and the search stops at it.
    void* inner = std::calloc(1, 4);
    stack->PushInt(9);
    SetField(image.runtime, inner, Class("Inner"), Name("Value"), frame);
    GetField(image.runtime, inner, Class("Inner"), Name("Value"), frame);
    EXPECT_EQ(stack->PopInt(), 9);
    // A name that the structure lacks pushes nothing, as with a missing field of an object; the
    // empty stack is the sign of the miss.
    GetField(image.runtime, inner, Class("Inner"), Name("FClassInfo"), frame);
    EXPECT_EQ(stack->count, 0);
    std::free(inner);
}

} // namespace
} // namespace zor
