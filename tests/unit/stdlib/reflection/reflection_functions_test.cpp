// The reflection functions on a program's own classes: lookups by name,
// class relations, member searches, members read and written by name,
// method addresses and object deletion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "interop/global_registry.h"
#include "loader/tables.h"
#include "objects/object.h"
#include "stdlib/std_dispatch.h"
#include "tests/unit/stdlib/std_call.h"
#include "tests/unit/support/image_fixture.h"
#include "vm/eval_stack.h"
#include "vm/exceptions.h"
#include "vm/frame.h"
#include "vm/invoke.h"

namespace zor {
namespace {

using test::LoadedImage;

// Shape has fields read through properties (Area through methods), Circle
// adds a field but no properties, Square a property of its own; Point is a
// structure. Circle's destructor registers its self as the global "freed".
const char kMetadata[] = "class Shape object 0 Demo\n"
                         "0 1 i int FSize 0\n"
                         "0 1 s string FName 0\n"
                         "0 1 e byte FTiny 0\n"
                         "0 1 c char FWide 0\n"
                         "2 0 i int Size FSize FSize n\n"
                         "2 1 e byte Tiny FTiny FTiny n\n"
                         "2 1 c char Wide FWide FWide n\n"
                         "2 1 i int Area GetArea SetArea n\n"
                         "class Circle Shape 0 Demo\n"
                         "0 1 d double FRadius 0\n"
                         "class Square Shape 0 Demo\n"
                         "0 1 d double FSide 0\n"
                         "2 1 d double Side FSide FSide n\n"
                         "struct Point 1 Demo\n"
                         "0 1 i int X 0\n"
                         "type i Count int Demo\n"
                         "enum Suit i Demo\n"
                         "Hearts 1\n"
                         "Spades 2\n";

// GetArea returns FSize times FSize, while SetArea stores its argument in FSize unchanged. Area
// written as 6 therefore reads back as 36, which tells a call of the two methods from a plain
// field access. The destructor pushes the name before the object, the order in which global_set is
// given them here.
const char kMethods[] = "method Shape::Shape.[f:1][p:00][r:n][v:]\ncreate object\nret\n"
                        "method Circle::Circle.[f:1][p:00][r:n][v:]\ncreate Shape\nret\n"
                        "method Square::Square.[f:1][p:00][r:n][v:]\ncreate Shape\nret\n"
                        "method Circle::~Circle.[f:1][p:00][r:n][v:]\n"
                        "ldstr \"freed\"\nldarg 0\ncallstd global_set\nret\n"
                        "method Shape::GetArea.[f:1][p:00][r:i][v:]\n"
                        "ldarg 0\nldpint Shape.FSize\nldarg 0\nldpint Shape.FSize\nmul\nreturn\n"
                        "method Shape::SetArea.[f:1][p:01][r:n][v:i]\n"
                        "ldvint 0\nldarg 0\nstpint Shape.FSize\nret\n"
                        "method Main.[f:1][p:00][r:n][v:]\nret\n";

// `source` lands after the shared methods and inside the SOURCE section, so a test can add a
// method such as WinMain. It must end with a newline to keep the closing tag on a line of its own.
LoadedImage Program(const std::string& source) {
    return LoadedImage::Zasm(std::string("[METADATA]\ninclude \"sdk/system.zasm\"\n") + kMetadata +
                             "[/METADATA]\n[SOURCE]\ninclude \"sdk/system_methods.zasm\"\n" +
                             kMethods + source + "[/SOURCE]\n");
}

// Cuts each character to its low byte, so it suits only plain ASCII results: U+0101 would come out
// as the byte 0x01.
std::string Text(const WString& s) {
    std::string text;
    for (int32_t i = 0; i < s.length; ++i)
        text += char(s.buffer[i]);
    return text;
}

// Widens through uintptr_t first, so that the integer has the size of a host pointer before the
// cast. The word 0 becomes a null pointer.
void* AsAddress(uint32_t word) {
    return reinterpret_cast<void*>(uintptr_t(word));
}

// The functions that take a class between the object and the name.
bool TakesClass(const std::string& function) {
    // True for GetFieldValue, StoreFieldValue, GetPropValue and StorePropValue, false for names
    // such as GetObjField. The length test comes first because size() - 5 would wrap around for a
    // shorter name and make compare throw.
    return function.size() > 5 && function.compare(function.size() - 5, 5, "Value") == 0;
}

// Each test gets its own loaded image, a started runtime and one live Circle. The helpers talk to
// the library through the same evaluation stack that the tests use, and each lookup pops its own
// result, so it can be made between two pushes of a test.
class Reflection : public ::testing::Test {
  protected:
    Reflection() : image(Program("")), caller(image.runtime) {
        // These are EXPECTs because ASSERT contains a return with a value, which a constructor
        // does not allow. A mistake in the shared program text shows up here first.
        EXPECT_TRUE(image.reports.empty());
        EXPECT_TRUE(image.runtime.Start());
        // Comes after Start, since creating the object runs Circle's constructor in the runtime.
        circle = New("Circle");
    }
    ~Reflection() override {
        // Deleting the object runs Circle::~Circle, which needs the runtime and the frame. It is
        // done in this body because the members are destroyed only after it ends.
        DeleteObject(image.runtime, circle, frame);
        // A test that stopped at a failed ASSERT may have left entries behind.
        while (stack->count > 0)
            stack->Drop();
    }

    const ClassDef* Class(const char* name) {
        // Lets a table row ask for a null class with a null name; ClassInfo is not called for it.
        if (!name) return nullptr;
        stack->PushStringNarrow(name);
        Call("ClassInfo");
        return static_cast<const ClassDef*>(AsAddress(stack->PopPointer()));
    }
    // `name` must be a class that exists, because the looked-up record goes to NewObject without a
    // check. NewObject leaves the new object on the stack, and the caller of New has to delete it.
    void* New(const char* name) {
        NewObject(image.runtime, Class(name), frame);
        return AsAddress(stack->PopPointer());
    }
    void Call(const char* function) { caller.Call(function); }
    // Pushes object, [class,] name and calls a member function.
    void Member(const char* function, void* object, const char* cls, const char* name) {
        stack->PushPointer(object);
        // `cls` is ignored for functions that take no class. The lookup uses the same stack while
        // the object already lies on it, which works because Class pops exactly what it pushed.
        // For a store function the value must have been pushed before Member is called, which
        // gives the order value, object, class, name.
        if (TakesClass(function)) stack->PushPointer(Class(cls));
        stack->PushStringNarrow(name);
        Call(function);
    }
    // Serves both fields and properties, as both searches give a FieldDef. A null `cls` reaches
    // the function as a null pointer, and a miss comes back as null.
    const FieldDef* Search(const char* function, const char* cls, const char* name) {
        stack->PushPointer(Class(cls));
        stack->PushStringNarrow(name);
        Call(function);
        return static_cast<const FieldDef*>(AsAddress(stack->PopPointer()));
    }

    // The order of these members matters: `caller` is built on the image's runtime, and `stack`
    // and `frame` refer into `caller`. Destruction runs the other way round, so the image outlives
    // them.
    LoadedImage image;
    test::StdCaller caller;
    EvalStack* stack = &caller.stack;
    Frame& frame = caller.frame;
    void* circle;
};

// Needs no image, as the table is searched by name alone. EXPECT keeps the loop going, so one run
// names every function that is absent.
TEST(ReflectionTable, EveryFunctionOfTheGroupIsRegistered) {
    for (const char* name : {"ClassInfo",          "object_free",
                             "object_class_name",  "object_inherited_class",
                             "object_class_is",    "object_has_published_prop",
                             "class_search_field", "class_search_prop",
                             "GetObjField",        "SetObjField",
                             "GetFieldValue",      "StoreFieldValue",
                             "GetObjProp",         "StoreObjProp",
                             "GetPropValue",       "StorePropValue",
                             "TypeInfo",           "EnumInfo",
                             "UnitName",           "NewMethodAddress",
                             "ColorToRGB"})
        EXPECT_NE(FindStandardFunction(name), nullptr) << name;
}

TEST_F(Reflection, ClassTypeAndEnumerationRecordsByName) {
    EXPECT_EQ(Class("Exception"), image.runtime.exception_class);
    ASSERT_NE(Class("Circle"), nullptr);
    EXPECT_STREQ(Class("Circle")->name, "Circle");
    EXPECT_STREQ(Class("Circle")->base_class->name, "Shape");
    EXPECT_TRUE(Class("Point")->is_struct);
    // Names match exactly, in case and length, and "Count" is a type, which ClassInfo does not
    // find.
    for (const char* missing : {"circle", "Circle ", "", "Count"})
        EXPECT_EQ(Class(missing), nullptr) << missing;

    struct Case {
        const char* function;
        const char* name;
        const char* found; // the record's name; null when none
    };
    // The misses include a name of the other kind: Suit is an enumeration and not found by
    // TypeInfo, and Count is a type and not found by EnumInfo.
    const Case cases[] = {
        {"TypeInfo", "Count", "Count"}, {"TypeInfo", "CDateTime", "CDateTime"},
        {"TypeInfo", "count", nullptr}, {"TypeInfo", "Suit", nullptr},
        {"EnumInfo", "Suit", "Suit"},   {"EnumInfo", "CMemberFlag", "CMemberFlag"},
        {"EnumInfo", "suit", nullptr},  {"EnumInfo", "Count", nullptr},
    };
    for (const Case& c : cases) {
        stack->PushStringNarrow(c.name);
        Call(c.function);
        // A miss still pushes a result, a pointer that is null, so the stack holds one entry
        // either way.
        ASSERT_TRUE(stack->TopIs(kTagPointer));
        void* record = AsAddress(stack->PopPointer());
        SCOPED_TRACE(std::string(c.function) + " " + c.name);
        if (!c.found) {
            EXPECT_EQ(record, nullptr);
        } else if (std::strcmp(c.function, "TypeInfo") == 0) {
            ASSERT_NE(record, nullptr);
            EXPECT_STREQ(static_cast<TypeDef*>(record)->name, c.found);
        } else {
            ASSERT_NE(record, nullptr);
            EXPECT_STREQ(static_cast<EnumDef*>(record)->name, c.found);
        }
    }
    stack->PushStringNarrow("Count");
    Call("TypeInfo");
    // The line "type i Count int Demo" in the metadata supplies both values checked here: the
    // short name i and the base type int.
    TypeDef* count = static_cast<TypeDef*>(AsAddress(stack->PopPointer()));
    EXPECT_EQ(count->short_name, 'i');
    EXPECT_STREQ(count->base_type->name, "int");
    stack->PushStringNarrow("Suit");
    Call("EnumInfo");
    // The two members are Hearts and Spades.
    EXPECT_EQ(static_cast<EnumDef*>(AsAddress(stack->PopPointer()))->members->count, 2);
}

TEST_F(Reflection, UnitNames) {
    struct Case {
        int32_t id;
        const char* name;
    };
    // Demo's number is read from a class of that unit rather than written down, so the row does
    // not depend on the order in which units are numbered. Numbers outside the table, on either
    // side, give an empty string and no error.
    const Case cases[] = {{0, "System"}, {Class("Circle")->unit_id, "Demo"}, {1000, ""}, {-1, ""}};
    for (const Case& c : cases) {
        stack->PushInt(c.id);
        Call("UnitName");
        // Checked before the pop, because an unknown unit must push a string too.
        ASSERT_TRUE(stack->TopIs(kTagString)) << c.id;
        EXPECT_EQ(Text(stack->PopString()), c.name) << c.id;
    }
}

TEST_F(Reflection, ClassNameAndRelationsOfAnObject) {
    stack->PushPointer(circle);
    Call("object_class_name");
    EXPECT_EQ(Text(stack->PopString()), "Circle");

    struct Case {
        const char* function;
        const char* name;
        bool expected;
    };
    // object_inherited_class accepts the object's own class and each of its bases up to the root,
    // while object_class_is accepts the own class only. For the published test, Size and Tiny
    // differ in the second number of their metadata lines, 0 against 1, and only Size counts. Size
    // is found although Circle itself declares no properties.
    const Case cases[] = {
        {"object_inherited_class", "Circle", true},
        {"object_inherited_class", "Shape", true},
        {"object_inherited_class", "object", true},
        {"object_inherited_class", "Square", false},
        {"object_inherited_class", "shape", false},
        {"object_inherited_class", "Point", false},
        {"object_class_is", "Circle", true},
        {"object_class_is", "Shape", false},
        {"object_class_is", "circle", false},
        {"object_class_is", "Circle ", false},
        {"object_has_published_prop", "Size", true},
        {"object_has_published_prop", "Tiny", false},
        {"object_has_published_prop", "FSize", false},
        {"object_has_published_prop", "ClassInfo", false},
        {"object_has_published_prop", "Missing", false},
    };
    for (const Case& c : cases) {
        // The published-property test takes the object first, the others the name.
        if (std::strcmp(c.function, "object_has_published_prop") == 0) {
            stack->PushPointer(circle);
            stack->PushStringNarrow(c.name);
        } else {
            stack->PushStringNarrow(c.name);
            stack->PushPointer(circle);
        }
        Call(c.function);
        // The answer must carry the bool tag; an int of 0 or 1 would not do.
        ASSERT_TRUE(stack->TopIs(kTagBool)) << c.function << " " << c.name;
        EXPECT_EQ(stack->PopBool(), c.expected) << c.function << " " << c.name;
    }
    // Both arguments are gone after each call, whether the answer was true or false.
    EXPECT_EQ(stack->count, 0);
}

TEST_F(Reflection, FieldAndPropertySearches) {
    struct Case {
        const char* function;
        const char* cls;
        const char* name;
        bool found;
    };
    // The property search looks at the given class's own list first and goes on to the base only
    // if there is one. Square declares Side, so it also finds Size; Circle declares none, so it
    // finds nothing. The field search has no such condition: Circle finds FSize, and even Point
    // finds FClassInfo.
    const Case cases[] = {
        {"class_search_field", "Circle", "FRadius", true},
        {"class_search_field", "Circle", "FSize", true}, // inherited
        {"class_search_field", "Circle", "FClassInfo", true},
        {"class_search_field", "Point", "FClassInfo", true}, // past a structure
        {"class_search_field", "Shape", "FRadius", false},   // only in a derived class
        {"class_search_field", "Shape", "Size", false},      // a property
        {"class_search_field", "Shape", "fsize", false},
        {"class_search_field", nullptr, "FSize", false},
        {"class_search_prop", "Shape", "Size", true},
        {"class_search_prop", "Shape", "ClassInfo", true}, // from the root
        {"class_search_prop", "Square", "Side", true},
        {"class_search_prop", "Square", "Size", true},  // own list, found in the base
        {"class_search_prop", "Circle", "Size", false}, // no list of its own
        {"class_search_prop", "Point", "ClassInfo", false},
        {"class_search_prop", "Shape", "FSize", false}, // a field
        {"class_search_prop", "Shape", "size", false},
        {"class_search_prop", nullptr, "Size", false},
    };
    for (const Case& c : cases) {
        const FieldDef* member = Search(c.function, c.cls, c.name);
        SCOPED_TRACE(std::string(c.function) + " " + (c.cls ? c.cls : "null") + " " + c.name);
        if (!c.found) {
            EXPECT_EQ(member, nullptr);
        } else {
            ASSERT_NE(member, nullptr);
            // Only the name is compared, since an inherited member belongs to a class other than
            // the one searched.
            EXPECT_STREQ(member->name, c.name);
        }
    }
}

TEST_F(Reflection, MembersWrittenAndReadByName) {
    // One row writes a member with `set` and reads it back with `get`, often by another route: a
    // field written directly and read as a property, or the reverse. A null class means two
    // things: functions that take no class ignore it, and the others receive it as a null pointer.
    struct Case {
        const char* what;
        const char* set;
        const char* set_class;
        const char* set_name;
        double value; // pushed as a double when `real`, else as an int
        bool real;
        const char* get;
        const char* get_class;
        const char* get_name;
        double expected;
    };
    // The rows share one object, so each writes before it reads. The byte rows show the widths:
    // 0xFF read through the property Tiny is -1, and 0x17F keeps only its low byte 0x7F, which is
    // 127. The Area rows go through SetArea and GetArea, so 6 gives 36 and 4 gives 16. An int 3
    // stored in FRadius comes back as the double 3.0.
    const Case cases[] = {
        {"field", "SetObjField", nullptr, "FSize", 42, false, "GetObjField", nullptr, "FSize", 42},
        {"byte property sign-extends", "SetObjField", nullptr, "FTiny", 0xFF, false, "GetObjProp",
         nullptr, "Tiny", -1},
        {"char property zero-extends", "SetObjField", nullptr, "FWide", 0xFFFF, false, "GetObjProp",
         nullptr, "Wide", 65535},
        {"byte field keeps its width", "SetObjField", nullptr, "FTiny", 0x17F, false, "GetObjField",
         nullptr, "FTiny", 127},
        {"property through a field", "StoreObjProp", nullptr, "Size", 7, false, "GetObjField",
         nullptr, "FSize", 7},
        {"property through methods", "StoreObjProp", nullptr, "Area", 6, false, "GetObjProp",
         nullptr, "Area", 36},
        {"field from a given class", "StoreFieldValue", "Shape", "FSize", 9, false, "GetFieldValue",
         "Circle", "FSize", 9},
        {"null class: the header's", "StoreFieldValue", nullptr, "FRadius", 2.5, true,
         "GetFieldValue", nullptr, "FRadius", 2.5},
        {"double field from an int", "SetObjField", nullptr, "FRadius", 3, false, "GetObjField",
         nullptr, "FRadius", 3},
        {"property from a given class", "StorePropValue", "Shape", "Size", 5, false, "GetPropValue",
         "Circle", "Size", 5},
        {"property method from a given class", "StorePropValue", nullptr, "Area", 4, false,
         "GetPropValue", "Shape", "Area", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The value goes on first, because the store functions expect it below the object.
        if (c.real)
            stack->PushDouble(c.value);
        else
            stack->PushInt(int32_t(c.value));
        Member(c.set, circle, c.set_class, c.set_name);
        // A store that succeeds uses up the value along with the object, class and name. If it
        // left something, the read below would be misjudged.
        ASSERT_EQ(stack->count, 0);
        Member(c.get, circle, c.get_class, c.get_name);
        ASSERT_EQ(stack->count, 1);
        // The getter pushes the member's own kind, so the tag decides which pop to use.
        if (stack->TopIs(kTagDouble))
            EXPECT_EQ(stack->PopDouble(), c.expected);
        else
            EXPECT_EQ(stack->PopInt(), int32_t(c.expected));
    }
    // ClassInfo is a property inherited from the root. It gives the very record that the lookup by
    // name finds, so comparing the pointers is enough.
    Member("GetObjProp", circle, nullptr, "ClassInfo");
    EXPECT_EQ(AsAddress(stack->PopPointer()), Class("Circle"));
}

// A member that cannot be found or written raises no error. The function takes its object, class
// and name off the stack and does nothing more, so a caller learns of the miss only from the
// stack's depth.
TEST_F(Reflection, MissingMembersPushNothingAndLeaveTheValue) {
    struct Case {
        const char* function;
        const char* cls;
        const char* name;
    };
    const Case cases[] = {
        {"GetObjField", nullptr, "Missing"},   {"GetObjField", nullptr, "Size"}, // a property
        {"GetObjProp", nullptr, "FSize"},                                        // a field
        {"GetFieldValue", "Shape", "FRadius"}, // declared below the given class
        {"GetPropValue", "Shape", "Side"},     {"SetObjField", nullptr, "Missing"},
        {"SetObjField", nullptr, "fsize"},     {"StoreObjProp", nullptr, "ClassInfo"}, // read-only
        {"StoreObjProp", nullptr, "Missing"},  {"StoreFieldValue", "Shape", "FRadius"},
        {"StorePropValue", "Shape", "Side"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + c.name);
        // For a store function 77 is the value to be written, which has to stay on the stack. For
        // a getter it is an unrelated entry that must still be on top, as nothing was pushed over
        // it.
        stack->PushInt(77);
        Member(c.function, circle, c.cls, c.name);
        ASSERT_EQ(stack->count, 1);
        ASSERT_TRUE(stack->TopIs(kTagInt));
        EXPECT_EQ(stack->PopInt(), 77);
    }
    Member("GetObjField", circle, nullptr, "FSize");
    // The field still has its initial 0; a store that ignored case in the "fsize" row would have
    // left 77 here.
    EXPECT_EQ(stack->PopInt(), 0); // nothing was written
}

// A string field holds a pointer to a WString, and a store changes the text of that string instead
// of putting another pointer in the field.
TEST_F(Reflection, StringFieldKeepsItsString) {
    const FieldDef* field = Search("class_search_field", "Circle", "FName");
    WString* before;
    // The field's `address` is an offset from the start of the object. memcpy reads the pointer
    // there without assuming the alignment or type of the bytes.
    std::memcpy(&before, static_cast<uint8_t*>(circle) + field->address, sizeof before);
    // The string exists as soon as the object is built, before anything is stored.
    ASSERT_NE(before, nullptr);
    // The second text is longer than the first, so the string may have to grow, yet the WString
    // must stay where it is. The last one shows that empty text does not turn the field into null.
    for (const char* text : {"hello", "a longer text than before", ""}) {
        stack->PushStringNarrow(text);
        Member("SetObjField", circle, nullptr, "FName");
        WString* after;
        std::memcpy(&after, static_cast<uint8_t*>(circle) + field->address, sizeof after);
        EXPECT_EQ(after, before);
        EXPECT_EQ(Text(*after), text);
        Member("GetObjField", circle, nullptr, "FName");
        EXPECT_EQ(Text(stack->PopString()), text);
    }
}

TEST_F(Reflection, MethodAddressesByFullName) {
    struct Case {
        const char* name;
        bool with_self;
        bool found;
    };
    // The name has to be the full name under which the method was declared. Circle inherits
    // GetArea, but "Circle::GetArea" is not found, because the lookup does not climb to the base
    // class. An object passed along does not help a bare "GetArea" either.
    const Case cases[] = {
        {"Main", false, true},    {"Shape::GetArea", true, true},
        {"GetArea", true, false}, {"Circle::GetArea", true, false},
        {"main", false, false},   {"Missing", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stack->PushStringNarrow(c.name);
        // The object is stored in the record as it is, null included, which suits a method without
        // a class such as Main.
        stack->PushPointer(c.with_self ? circle : nullptr);
        Call("NewMethodAddress");
        ASSERT_EQ(stack->count, 1);
        ASSERT_TRUE(stack->TopIs(kTagPointer));
        MethodAddress* address = static_cast<MethodAddress*>(AsAddress(stack->PopPointer()));
        if (!c.found) {
            EXPECT_EQ(address, nullptr);
            continue;
        }
        ASSERT_NE(address, nullptr);
        EXPECT_EQ(address->self, c.with_self ? circle : nullptr);
        ASSERT_NE(address->method, nullptr);
        EXPECT_STREQ(address->method->name(), c.name);
        // The record belongs to whoever popped it and is released with std::free; deleting the
        // object would not release it.
        std::free(address);
    }
    // A letter that the code page lacks is not its similar letter.
    for (const char16_t* name : {u"M\u0101in", u"Shape::Get\u0100rea"}) {
        // Pushed as wide text, since a narrow string could not carry these letters.
        stack->PushString(name);
        stack->PushPointer(circle);
        Call("NewMethodAddress");
        ASSERT_EQ(stack->count, 1);
        EXPECT_EQ(stack->PopPointer(), 0u) << test::Narrow(name);
    }
    // The record runs its method on its object.
    stack->PushInt(3);
    Member("SetObjField", circle, nullptr, "FSize");
    stack->PushStringNarrow("Shape::GetArea");
    stack->PushPointer(circle);
    Call("NewMethodAddress");
    MethodAddress* area = static_cast<MethodAddress*>(AsAddress(stack->PopPointer()));
    // With FSize at 3, GetArea leaves 3 * 3 = 9 on the stack, which proves that both the method
    // and the object in the record are the right ones.
    Invoke(image.runtime, area->method, area->self, frame);
    EXPECT_EQ(stack->PopInt(), 9);
    std::free(area);
}

TEST_F(Reflection, ObjectFreeRunsTheDestructor) {
    void* other = New("Circle");
    stack->PushPointer(other);
    Call("object_free");
    EXPECT_EQ(stack->count, 0);
    // The destructor has stored the object's address under "freed". By now the object is gone, so
    // the pointer may be compared but not followed.
    EXPECT_EQ(image.runtime.globals->Get(u"freed"), other);
    // object_free accepts null, unlike the functions in the null object test below.
    stack->PushPointer(nullptr);
    Call("object_free"); // ignored
    EXPECT_EQ(stack->count, 0);
}

TEST_F(Reflection, NullObjectsRaiseAnError) {
    // Arguments in push order: o the null object, c a class, n a name, v a value.
    struct Case {
        const char* function;
        const char* arguments;
    };
    // The letters give the push order, so the last one ends on top: "vocn" is value, object,
    // class, name.
    const Case cases[] = {
        {"object_class_name", "o"}, {"object_inherited_class", "no"},
        {"object_class_is", "no"},  {"object_has_published_prop", "on"},
        {"GetObjField", "on"},      {"SetObjField", "von"},
        {"GetFieldValue", "ocn"},   {"StoreFieldValue", "vocn"},
        {"GetObjProp", "on"},       {"StoreObjProp", "von"},
        {"GetPropValue", "ocn"},    {"StorePropValue", "vocn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        for (const char* a = c.arguments; *a; ++a) {
            if (*a == 'o') stack->PushPointer(nullptr);
            if (*a == 'c') stack->PushPointer(Class("Shape"));
            // "Size" serves every row, even where a class or field name is expected and it matches
            // nothing. The error about the null object must therefore come before any lookup of
            // the name.
            if (*a == 'n') stack->PushStringNarrow("Size");
            if (*a == 'v') stack->PushInt(1);
        }
        // If the call raises nothing, this text stays and the comparison below fails with a
        // readable message.
        std::string message = "(nothing raised)";
        try {
            Call(c.function);
        } catch (const zor_exception& e) {
            // The text is copied out first, because the message goes away with the exception
            // object. The catcher owns that object and has to delete it.
            message = Text(*ExceptionMessage(e.object));
            DeleteObject(image.runtime, e.object, frame);
        }
        EXPECT_EQ(message, "Null object reference");
        // A raise may leave arguments on the stack, and the next row must start with an empty one.
        while (stack->count > 0)
            stack->Drop();
    }
}

// The functions reached by callstd from a running program.
TEST(ReflectionProgram, WinMainUsesTheFunctions) {
    // The program creates a Circle, sets Size to 4 and keeps Area, 4 * 4 = 16. It then checks that
    // the object descends from Shape and that its ClassInfo property equals the record from the
    // lookup. Either check can jump to @done, past the addition of 100. Both paths free the object
    // and return the number.
    LoadedImage image =
        Program("method WinMain.[f:1][p:04][r:i][v:pppiiii]\n"
                "ldstr \"Circle\"\ncallstd ClassInfo\ncallstd CreateObject\nstvptr 0\n"
                "ldint 4\nldvptr 0\nldstr \"Size\"\ncallstd StoreObjProp\n"
                "ldvptr 0\nldstr \"Area\"\ncallstd GetObjProp\nstvint 4\n"
                "ldstr \"Shape\"\nldvptr 0\ncallstd object_inherited_class\ncmp @done\n"
                "ldstr \"Circle\"\ncallstd ClassInfo\nldvptr 0\nldstr \"ClassInfo\"\n"
                "callstd GetObjProp\nbeq\ncmp @done\n"
                "ldvint 4\nldint 100\nadd\nstvint 4\n"
                "@done:\nldvptr 0\ncallstd object_free\nldvint 4\nreturn\n");
    // 16 + 100. A result of 16 would mean that one of the two checks failed.
    EXPECT_EQ(image.Run(), 116);
    EXPECT_TRUE(image.reports.empty());
    // The object's address is known only inside the program, so it is enough that the destructor
    // has registered one.
    EXPECT_NE(image.runtime.globals->Get(u"freed"), nullptr);
}

} // namespace
} // namespace zor
