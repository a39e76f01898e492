// String lists through the standard functions: strings go by reference to
// the program's variables, which the functions read and write in place.
#include <gtest/gtest.h>

#include <string>

#include "base/ptr_list.h"
#include "collections/string_list.h"
#include "tests/unit/stdlib/std_call.h"

namespace zor::test {
namespace {

// A string variable as the program holds it: a cell with a WString address.
struct Variable {
    WString text;
    // Points into this same object, so a copied Variable would still refer to the text of the one
    // it came from.
    WString* cell = &text;

    explicit Variable(const char16_t* s = u"") { text.AssignWide(s); }
    std::u16string Value() const { return Text(text); }
};

// Gives each test one list from list_create, the same record that the pointer lists use. The
// destructor frees it with strings_free, so a test must not free it itself.
class StringListFunctions : public StdCallTest {
  protected:
    StringListFunctions() {
        stack.count = 0;
        Call("list_create");
        list = reinterpret_cast<PtrList*>(uintptr_t(stack.PopPointer()));
    }
    ~StringListFunctions() override {
        stack.count = 0;
        stack.PushPointer(list);
        Call("strings_free");
        EXPECT_EQ(stack.count, 0);
    }

    PtrList* list;

    // Pushes the list, then the arguments; variables go as references.
    void Start() {
        stack.count = 0;
        stack.PushPointer(list);
    }
    // Passes the address of the cell and not of the text, so a function follows two pointers to
    // reach the string and can write to it. The variable must live until the call returns.
    void Ref(Variable& v) { stack.PushPointer(&v.cell); }

    // The variable dies when this returns, which works because the list keeps its own copy of the
    // text. An object of 0 selects the plain add.
    void Add(const char16_t* text, uint32_t object = 0) {
        Variable v(text);
        Start();
        Ref(v);
        if (object) {
            stack.PushPointerWord(object);
            Call("strings_add_object");
        } else {
            Call("strings_add");
        }
        EXPECT_EQ(stack.count, 0);
    }
    std::u16string Item(int32_t index) {
        // The old text would show through if the function failed to write its result.
        Variable v(u"stale");
        Start();
        stack.PushInt(index);
        Ref(v);
        Call("strings_get");
        EXPECT_EQ(stack.count, 0);
        return v.Value();
    }
    int32_t Ask(const char* function, Variable& v) {
        Start();
        Ref(v);
        Call(function);
        return ResultInt();
    }
};

TEST_F(StringListFunctions, ItemsAreCopiesOfTheVariables) {
    Variable v(u"one");
    Start();
    Ref(v);
    Call("strings_add");
    v.text.AssignWide(u"changed");
    EXPECT_EQ(Item(0), u"one");
    Start();
    // Inserting at 0 makes the list changed, one; setting item 1 then replaces the old text, so
    // both items read changed.
    stack.PushInt(0);
    Ref(v);
    Call("strings_insert");
    Start();
    stack.PushInt(1);
    Ref(v);
    Call("strings_set");
    EXPECT_EQ(Item(0), u"changed");
    EXPECT_EQ(Item(1), u"changed");
    Add(u"three", 33);
    Start();
    stack.PushInt(2);
    Call("strings_get_object");
    EXPECT_EQ(stack.PopPointer(), 33u);
    Start();
    stack.PushPointerWord(33);
    Call("strings_indexof_object");
    EXPECT_EQ(ResultInt(), 2);
    Start();
    // Swaps three to the front, and the delete that follows removes it. The two changed items
    // remain, so the search at the end finds the first of them at 0.
    stack.PushInt(0);
    stack.PushInt(2);
    Call("strings_exchange");
    EXPECT_EQ(Item(0), u"three");
    Start();
    stack.PushInt(0);
    Call("strings_delete");
    EXPECT_EQ(list->count, 2);
    Variable wanted(u"changed");
    EXPECT_EQ(Ask("strings_indexof", wanted), 0);
}

TEST_F(StringListFunctions, TextAndValuesGoThroughTheVariables) {
    Variable text(u"Key=1\r\n=x\r\nb");
    Start();
    Ref(text);
    Call("strings_set_text");
    // The text splits at each line break, and the last line counts although no break ends it.
    EXPECT_EQ(list->count, 3);
    Variable name(u"Key"), value(u"stale");
    EXPECT_EQ(Ask("strings_indexof_name", name), 0);
    Start();
    Ref(name);
    Ref(value);
    Call("strings_values_get");
    EXPECT_EQ(value.Value(), u"1");
    // The same variable now serves as input: the call replaces the text after "=" in the item
    // found by name, turning Key=1 into Key=22.
    value.text.AssignWide(u"22");
    Start();
    Ref(name);
    Ref(value);
    Call("strings_values_set");
    Variable missing(u"None");
    Start();
    Ref(missing);
    Ref(value);
    Call("strings_values_get");
    // A name that is not found empties the variable, so the 22 it held before cannot be mistaken
    // for an answer.
    EXPECT_EQ(value.Value(), u"");
    Variable joined(u"stale");
    Start();
    Ref(joined);
    Call("strings_get_text");
    // Line breaks go between the items and none follows the last, so this text matches the form
    // that was split above.
    EXPECT_EQ(joined.Value(), u"Key=22\r\n=x\r\nb");
    Start();
    stack.PushBool(0);
    Call("strings_sort");
    // The character "=" sorts ahead of the letters that begin the other two items.
    EXPECT_EQ(Item(0), u"=x");
    Start();
    Call("strings_clear");
    EXPECT_EQ(list->count, 0);
    // The storage is released too, so the destructor later frees a list that holds nothing.
    EXPECT_EQ(list->items, nullptr);
}

} // namespace
} // namespace zor::test
