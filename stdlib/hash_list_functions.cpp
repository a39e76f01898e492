// Hash lists: lists made by list_create whose entries keep only the hash of
// a string, given by reference to the program's string variable.
#include "collections/hash_list.h"
#include "stdlib/std_families.h"
#include "vm/eval_stack.h"

namespace zor {

namespace {

HashList List(const StdArgs& call) {
    return {*call.PointerTo<PtrList>(0)};
}

void Add(StdArgs& call) {
    List(call).Add(call.RefString(1));
}

void IndexOf(StdArgs& call) {
    call.stack.PushInt(List(call).IndexOf(call.RefString(1)));
}

void Remove(StdArgs& call) {
    List(call).Remove(call.RefString(1));
}

const StdEntry kEntries[] = {
    ZOR_STD_ROW("hash_list_add", "pr", '-', Add),
    ZOR_STD_ROW("hash_list_indexof", "pr", 'i', IndexOf),
    ZOR_STD_ROW("hash_list_remove", "pr", '-', Remove),
};

} // namespace

StdFamily HashListFunctions() {
    return Family(kEntries);
}

} // namespace zor
