// String lists: the standard functions over the string-list records of
// collections/. Strings travel as references to the program's string
// variables, which the functions read and write in place.
#include <cstring>

#include "collections/string_files.h"
#include "collections/string_list.h"
#include "stdlib/list_index.h"
#include "stdlib/std_families.h"
#include "vm/eval_stack.h"

namespace zor {

namespace {

StringList PopList(EvalStack& stack) {
    return {*reinterpret_cast<PtrList*>(uintptr_t(stack.PopPointer()))};
}

// The list below an index that must name one of its items.
StringList PopListAt(EvalStack& stack, int32_t index) {
    StringList list = PopList(stack);
    CheckItemIndex(list.list, index);
    return list;
}

// The string that a reference to a string variable leads to.
WString& PopRef(EvalStack& stack) {
    WString* text = nullptr;
    std::memcpy(&text, reinterpret_cast<const void*>(uintptr_t(stack.PopPointer())), sizeof text);
    return *text;
}

void* PopObject(EvalStack& stack) {
    return reinterpret_cast<void*>(uintptr_t(stack.PopPointer()));
}

void Add(StdCall& call) {
    const WString& text = PopRef(call.stack);
    PopList(call.stack).Add(text.CStr(), text.length, nullptr);
}

void AddObject(StdCall& call) {
    void* object = PopObject(call.stack);
    const WString& text = PopRef(call.stack);
    PopList(call.stack).Add(text.CStr(), text.length, object);
}

void Insert(StdCall& call) {
    const WString& text = PopRef(call.stack);
    int32_t index = call.stack.PopInt();
    StringList list = PopList(call.stack);
    CheckInsertIndex(list.list, index);
    list.Insert(index, text.CStr(), text.length);
}

void Get(StdCall& call) {
    WString& text = PopRef(call.stack);
    int32_t index = call.stack.PopInt();
    text.Copy(PopListAt(call.stack, index).At(index).text);
}

void Set(StdCall& call) {
    const WString& text = PopRef(call.stack);
    int32_t index = call.stack.PopInt();
    PopListAt(call.stack, index).At(index).text.Copy(text);
}

void GetObject(StdCall& call) {
    int32_t index = call.stack.PopInt();
    call.stack.PushPointer(PopListAt(call.stack, index).At(index).object);
}

void SetObject(StdCall& call) {
    void* object = PopObject(call.stack);
    int32_t index = call.stack.PopInt();
    PopListAt(call.stack, index).At(index).object = object;
}

void Delete(StdCall& call) {
    int32_t index = call.stack.PopInt();
    PopListAt(call.stack, index).Delete(index);
}

void Exchange(StdCall& call) {
    int32_t j = call.stack.PopInt();
    int32_t i = call.stack.PopInt();
    PtrList& list = PopListAt(call.stack, i).list;
    CheckItemIndex(list, j);
    list.Exchange(i, j);
}

void Clear(StdCall& call) {
    PopList(call.stack).Clear();
}

void Free(StdCall& call) {
    StringList list = PopList(call.stack);
    list.Clear();
    PtrList::Free(&list.list);
}

void IndexOf(StdCall& call) {
    const WString& text = PopRef(call.stack);
    call.stack.PushInt(PopList(call.stack).IndexOf(text));
}

void IndexOfName(StdCall& call) {
    const WString& name = PopRef(call.stack);
    call.stack.PushInt(PopList(call.stack).IndexOfName(name));
}

void IndexOfObject(StdCall& call) {
    void* object = PopObject(call.stack);
    call.stack.PushInt(PopList(call.stack).IndexOfObject(object));
}

void GetText(StdCall& call) {
    WString& text = PopRef(call.stack);
    PopList(call.stack).GetText(text);
}

void SetText(StdCall& call) {
    const WString& text = PopRef(call.stack);
    PopList(call.stack).SetText(text.CStr(), text.length);
}

void ValuesGet(StdCall& call) {
    WString& value = PopRef(call.stack);
    const WString& name = PopRef(call.stack);
    PopList(call.stack).GetValue(name, value);
}

void ValuesSet(StdCall& call) {
    const WString& value = PopRef(call.stack);
    const WString& name = PopRef(call.stack);
    PopList(call.stack).SetValue(name, value);
}

void Sort(StdCall& call) {
    bool case_sensitive = call.stack.PopBool();
    PopList(call.stack).Sort(case_sensitive);
}

void LoadFromFile(StdCall& call) {
    const WString& path = PopRef(call.stack);
    LoadStrings(PopList(call.stack), path.CStr());
}

void SaveToFile(StdCall& call) {
    int32_t encoding = call.stack.PopInt();
    const WString& path = PopRef(call.stack);
    SaveStrings(PopList(call.stack), path.CStr(), encoding);
}

void LoadCompressed(StdCall& call) {
    const WString& path = PopRef(call.stack);
    LoadCompressedStrings(PopList(call.stack), path.CStr());
}

void SaveCompressed(StdCall& call) {
    const WString& path = PopRef(call.stack);
    SaveCompressedStrings(PopList(call.stack), path.CStr());
}

const StdEntry kEntries[] = {
    {"strings_add", Add},
    {"strings_add_object", AddObject},
    {"strings_insert", Insert},
    {"strings_get", Get},
    {"strings_set", Set},
    {"strings_get_object", GetObject},
    {"strings_set_object", SetObject},
    {"strings_delete", Delete},
    {"strings_exchange", Exchange},
    {"strings_clear", Clear},
    {"strings_free", Free},
    {"strings_indexof", IndexOf},
    {"strings_indexof_name", IndexOfName},
    {"strings_indexof_object", IndexOfObject},
    {"strings_get_text", GetText},
    {"strings_set_text", SetText},
    {"strings_values_get", ValuesGet},
    {"strings_values_set", ValuesSet},
    {"strings_sort", Sort},
    {"strings_load_from_file", LoadFromFile},
    {"strings_save_to_file", SaveToFile},
    {"strings_load_compressed_from_file", LoadCompressed},
    {"strings_save_compressed_to_file", SaveCompressed},
};

} // namespace

StdFamily StringListFunctions() {
    return Family(kEntries);
}

} // namespace zor
