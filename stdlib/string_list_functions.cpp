// String lists: the standard functions over the string-list records of
// collections/. Strings travel as references to the program's string
// variables, which the functions read and write in place.
#include "collections/string_files.h"
#include "collections/string_list.h"
#include "stdlib/list_index.h"
#include "stdlib/std_families.h"
#include "vm/eval_stack.h"

namespace zor {

namespace {

StringList List(const StdArgs& call) {
    return {*call.PointerTo<PtrList>(0)};
}

// The list, whose argument 1 must name one of its items.
StringList ListAt(const StdArgs& call) {
    StringList list = List(call);
    CheckItemIndex(list.list, call.Int(1));
    return list;
}

void Add(StdArgs& call) {
    const WString& text = call.RefString(1);
    List(call).Add(text.CStr(), text.length, nullptr);
}

void AddObject(StdArgs& call) {
    const WString& text = call.RefString(1);
    List(call).Add(text.CStr(), text.length, call.PointerTo<void>(2));
}

void Insert(StdArgs& call) {
    const WString& text = call.RefString(2);
    StringList list = List(call);
    int32_t index = call.Int(1);
    CheckInsertIndex(list.list, index);
    list.Insert(index, text.CStr(), text.length);
}

void Get(StdArgs& call) {
    call.RefString(2).Copy(ListAt(call).At(call.Int(1)).text);
}

void Set(StdArgs& call) {
    ListAt(call).At(call.Int(1)).text.Copy(call.RefString(2));
}

void GetObject(StdArgs& call) {
    call.stack.PushPointer(ListAt(call).At(call.Int(1)).object);
}

void SetObject(StdArgs& call) {
    ListAt(call).At(call.Int(1)).object = call.PointerTo<void>(2);
}

void Delete(StdArgs& call) {
    ListAt(call).Delete(call.Int(1));
}

void Exchange(StdArgs& call) {
    PtrList& list = ListAt(call).list;
    int32_t j = call.Int(2);
    CheckItemIndex(list, j);
    list.Exchange(call.Int(1), j);
}

void Clear(StdArgs& call) {
    List(call).Clear();
}

void Free(StdArgs& call) {
    StringList list = List(call);
    list.Clear();
    PtrList::Free(&list.list);
}

void IndexOf(StdArgs& call) {
    call.stack.PushInt(List(call).IndexOf(call.RefString(1)));
}

void IndexOfName(StdArgs& call) {
    call.stack.PushInt(List(call).IndexOfName(call.RefString(1)));
}

void IndexOfObject(StdArgs& call) {
    call.stack.PushInt(List(call).IndexOfObject(call.PointerTo<void>(1)));
}

void GetText(StdArgs& call) {
    List(call).GetText(call.RefString(1));
}

void SetText(StdArgs& call) {
    const WString& text = call.RefString(1);
    List(call).SetText(text.CStr(), text.length);
}

void ValuesGet(StdArgs& call) {
    List(call).GetValue(call.RefString(1), call.RefString(2));
}

void ValuesSet(StdArgs& call) {
    List(call).SetValue(call.RefString(1), call.RefString(2));
}

void Sort(StdArgs& call) {
    List(call).Sort(call.Bool(1));
}

void LoadFromFile(StdArgs& call) {
    LoadStrings(List(call), call.RefString(1).CStr());
}

void SaveToFile(StdArgs& call) {
    SaveStrings(List(call), call.RefString(1).CStr(), call.Int(2));
}

void LoadCompressed(StdArgs& call) {
    LoadCompressedStrings(List(call), call.RefString(1).CStr());
}

void SaveCompressed(StdArgs& call) {
    SaveCompressedStrings(List(call), call.RefString(1).CStr());
}

const StdEntry kEntries[] = {
    ZOR_STD_ROW("strings_add", "pr", '-', Add),
    ZOR_STD_ROW("strings_add_object", "prp", '-', AddObject),
    ZOR_STD_ROW("strings_insert", "pir", '-', Insert),
    ZOR_STD_ROW("strings_get", "pir", '-', Get),
    ZOR_STD_ROW("strings_set", "pir", '-', Set),
    ZOR_STD_ROW("strings_get_object", "pi", 'p', GetObject),
    ZOR_STD_ROW("strings_set_object", "pip", '-', SetObject),
    ZOR_STD_ROW("strings_delete", "pi", '-', Delete),
    ZOR_STD_ROW("strings_exchange", "pii", '-', Exchange),
    ZOR_STD_ROW("strings_clear", "p", '-', Clear),
    ZOR_STD_ROW("strings_free", "p", '-', Free),
    ZOR_STD_ROW("strings_indexof", "pr", 'i', IndexOf),
    ZOR_STD_ROW("strings_indexof_name", "pr", 'i', IndexOfName),
    ZOR_STD_ROW("strings_indexof_object", "pp", 'i', IndexOfObject),
    ZOR_STD_ROW("strings_get_text", "pr", '-', GetText),
    ZOR_STD_ROW("strings_set_text", "pr", '-', SetText),
    ZOR_STD_ROW("strings_values_get", "prr", '-', ValuesGet),
    ZOR_STD_ROW("strings_values_set", "prr", '-', ValuesSet),
    ZOR_STD_ROW("strings_sort", "pb", '-', Sort),
    ZOR_STD_ROW("strings_load_from_file", "pr", '-', LoadFromFile),
    ZOR_STD_ROW("strings_save_to_file", "pri", '-', SaveToFile),
    ZOR_STD_ROW("strings_load_compressed_from_file", "pr", '-', LoadCompressed),
    ZOR_STD_ROW("strings_save_compressed_to_file", "pr", '-', SaveCompressed),
};

} // namespace

StdFamily StringListFunctions() {
    // The count comes from the array's type, so a new entry needs no other change here. The array
    // is static, and the returned pointer stays valid for the whole run.
    return Family(kEntries);
}

} // namespace zor
