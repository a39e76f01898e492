// Hash lists: lists made by list_create whose entries keep only the hash of
// a string, given by reference to the program's string variable.
#include <cstring>

#include "collections/hash_list.h"
#include "stdlib/std_families.h"
#include "vm/eval_stack.h"

namespace zor {

namespace {

const WString& PopRef(EvalStack& stack) {
    const WString* text = nullptr;
    std::memcpy(&text, reinterpret_cast<const void*>(uintptr_t(stack.PopPointer())), sizeof text);
    return *text;
}

HashList PopList(EvalStack& stack) {
    return {*reinterpret_cast<PtrList*>(uintptr_t(stack.PopPointer()))};
}

void Add(StdCall& call) {
    const WString& text = PopRef(call.stack);
    PopList(call.stack).Add(text);
}

void IndexOf(StdCall& call) {
    const WString& text = PopRef(call.stack);
    call.stack.PushInt(PopList(call.stack).IndexOf(text));
}

void Remove(StdCall& call) {
    const WString& text = PopRef(call.stack);
    PopList(call.stack).Remove(text);
}

const StdEntry kEntries[] = {
    {"hash_list_add", Add},
    {"hash_list_indexof", IndexOf},
    {"hash_list_remove", Remove},
};

} // namespace

StdFamily HashListFunctions() {
    return Family(kEntries);
}

} // namespace zor
