// Pointer lists: the runtime's PtrList handed to the program, which reads it
// as CPointerList. The list never owns its items; an index outside the list
// raises a runtime error.
#include "base/ptr_list.h"
#include "stdlib/list_index.h"
#include "stdlib/std_families.h"
#include "vm/eval_stack.h"

namespace zor {

namespace {

PtrList& List(const StdArgs& call) {
    return *call.PointerTo<PtrList>(0);
}

// The list, whose argument 1 must name one of its items.
PtrList& ListAt(const StdArgs& call) {
    PtrList& list = List(call);
    CheckItemIndex(list, call.Int(1));
    return list;
}

void ListCreate(StdArgs& call) {
    call.stack.PushPointer(PtrList::Create());
}

void ListFree(StdArgs& call) {
    PtrList::Free(call.PointerTo<PtrList>(0));
}

void ListClear(StdArgs& call) {
    List(call).Clear();
}

void ListAdd(StdArgs& call) {
    List(call).Push(call.PointerTo<void>(1));
}

void ListInsert(StdArgs& call) {
    PtrList& list = List(call);
    int32_t index = call.Int(1);
    CheckInsertIndex(list, index);
    list.Insert(index, call.PointerTo<void>(2));
}

// Pops its own arguments.
void ListGet(StdCall& call) {
    EvalStack& stack = call.stack;
    // An int index above a list pointer, the common case, turns into the
    // item in place: the list's slot already carries the pointer tag.
    int32_t n = stack.count;
    if (n >= 2 && stack.slots[n - 1].tag == kTagInt && stack.slots[n - 2].tag == kTagPointer) {
        Value& slot = stack.slots[n - 2];
        const PtrList& list = *reinterpret_cast<PtrList*>(slot.payload.ptr);
        int32_t index = stack.slots[n - 1].payload.i32;
        stack.count = n - 2;
        CheckItemIndex(list, index);
        slot.payload.ptr = list.Get(index);
        stack.count = n - 1;
        return;
    }
    int32_t index = stack.PopInt();
    const PtrList& list = *reinterpret_cast<PtrList*>(uintptr_t(stack.PopPointer()));
    CheckItemIndex(list, index);
    stack.PushPointer(list.Get(index));
}

void ListSet(StdArgs& call) {
    ListAt(call).Set(call.Int(1), call.PointerTo<void>(2));
}

void ListDelete(StdArgs& call) {
    ListAt(call).Delete(call.Int(1));
}

void ListRemove(StdArgs& call) {
    PtrList& list = List(call);
    int32_t index = list.IndexOf(call.PointerTo<void>(1));
    if (index >= 0) list.Delete(index);
    call.stack.PushInt(index);
}

void ListIndexOf(StdArgs& call) {
    call.stack.PushInt(List(call).IndexOf(call.PointerTo<void>(1)));
}

void ListExchange(StdArgs& call) {
    PtrList& list = ListAt(call);
    int32_t j = call.Int(2);
    CheckItemIndex(list, j);
    list.Exchange(call.Int(1), j);
}

// Below the count the list keeps only the items that fit, so no index reads
// past the array; zero or less frees the array.
void ListSetCapacity(StdArgs& call) {
    List(call).SetCapacity(call.Int(1));
}

const StdEntry kEntries[] = {
    ZOR_STD_ROW("list_create", "", 'p', ListCreate),
    ZOR_STD_ROW("list_free", "p", '-', ListFree),
    ZOR_STD_ROW("list_clear", "p", '-', ListClear),
    ZOR_STD_ROW("list_add", "pp", '-', ListAdd),
    ZOR_STD_ROW("list_insert", "pip", '-', ListInsert),
    OwnPops("list_get", "pi", 'p', ListGet),
    ZOR_STD_ROW("list_set", "pip", '-', ListSet),
    ZOR_STD_ROW("list_delete", "pi", '-', ListDelete),
    ZOR_STD_ROW("list_remove", "pp", 'i', ListRemove),
    ZOR_STD_ROW("list_indexof", "pp", 'i', ListIndexOf),
    ZOR_STD_ROW("list_exchange", "pii", '-', ListExchange),
    ZOR_STD_ROW("list_set_capacity", "pi", '-', ListSetCapacity),
};

} // namespace

StdFamily ListFunctions() {
    return Family(kEntries);
}

} // namespace zor
