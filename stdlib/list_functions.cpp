// Pointer lists: the runtime's PtrList handed to the program, which reads it
// as CPointerList. The list never owns its items; an index outside the list
// raises a runtime error.
#include "base/ptr_list.h"
#include "stdlib/list_index.h"
#include "stdlib/std_families.h"
#include "vm/eval_stack.h"

namespace zor {

namespace {

PtrList* PopList(EvalStack& stack) {
    return reinterpret_cast<PtrList*>(uintptr_t(stack.PopPointer()));
}

// The list below an index that must name one of its items.
PtrList* PopListAt(EvalStack& stack, int32_t index) {
    PtrList* list = PopList(stack);
    CheckItemIndex(*list, index);
    return list;
}

void* PopItem(EvalStack& stack) {
    return reinterpret_cast<void*>(uintptr_t(stack.PopPointer()));
}

void ListCreate(StdCall& call) {
    call.stack.PushPointer(PtrList::Create());
}

void ListFree(StdCall& call) {
    PtrList::Free(PopList(call.stack));
}

void ListClear(StdCall& call) {
    PopList(call.stack)->Clear();
}

void ListAdd(StdCall& call) {
    void* item = PopItem(call.stack);
    PopList(call.stack)->Push(item);
}

void ListInsert(StdCall& call) {
    void* item = PopItem(call.stack);
    int32_t index = call.stack.PopInt();
    PtrList* list = PopList(call.stack);
    CheckInsertIndex(*list, index);
    list->Insert(index, item);
}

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
    stack.PushPointer(PopListAt(stack, index)->Get(index));
}

void ListSet(StdCall& call) {
    void* item = PopItem(call.stack);
    int32_t index = call.stack.PopInt();
    PopListAt(call.stack, index)->Set(index, item);
}

void ListDelete(StdCall& call) {
    int32_t index = call.stack.PopInt();
    PopListAt(call.stack, index)->Delete(index);
}

void ListRemove(StdCall& call) {
    void* item = PopItem(call.stack);
    PtrList* list = PopList(call.stack);
    int32_t index = list->IndexOf(item);
    if (index >= 0) list->Delete(index);
    call.stack.PushInt(index);
}

void ListIndexOf(StdCall& call) {
    void* item = PopItem(call.stack);
    call.stack.PushInt(PopList(call.stack)->IndexOf(item));
}

void ListExchange(StdCall& call) {
    int32_t j = call.stack.PopInt();
    int32_t i = call.stack.PopInt();
    PtrList* list = PopListAt(call.stack, i);
    CheckItemIndex(*list, j);
    list->Exchange(i, j);
}

// Below the count the list keeps only the items that fit, so no index reads
// past the array; zero or less frees the array.
void ListSetCapacity(StdCall& call) {
    int32_t capacity = call.stack.PopInt();
    PopList(call.stack)->SetCapacity(capacity);
}

const StdEntry kEntries[] = {
    {"list_create", ListCreate},     {"list_free", ListFree},
    {"list_clear", ListClear},       {"list_add", ListAdd},
    {"list_insert", ListInsert},     {"list_get", ListGet},
    {"list_set", ListSet},           {"list_delete", ListDelete},
    {"list_remove", ListRemove},     {"list_indexof", ListIndexOf},
    {"list_exchange", ListExchange}, {"list_set_capacity", ListSetCapacity},
};

} // namespace

StdFamily ListFunctions() {
    return Family(kEntries);
}

} // namespace zor
