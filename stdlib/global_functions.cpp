// Globals by name, objects of a class given by its record, and runs of
// method addresses.
#include "interop/global_registry.h"
#include "loader/program.h"
#include "stdlib/std_families.h"
#include "vm/eval_stack.h"
#include "vm/invoke.h"

namespace zor {

namespace {

void GlobalGet(StdArgs& call) {
    call.stack.PushPointer(call.program.globals->Get(call.String(0).CStr()));
}

void GlobalSet(StdArgs& call) {
    call.program.globals->Set(call.String(0).CStr(), call.PointerTo<void>(1));
}

void CreateObject(StdArgs& call) {
    NewObject(call.program, call.PointerTo<const ClassDef>(1), call.frame);
}

// The arguments lie below the method address, which the call pops itself.
void CallMethod(StdCall& call) {
    CallMethodAddress(call.program, call.frame);
}

const StdEntry kGlobals[] = {
    ZOR_STD_ROW("global_get", "s", 'p', GlobalGet),
    ZOR_STD_ROW("global_set", "sp", '-', GlobalSet),
    ZOR_STD_ROW("CreateObject", "*p", 'p', CreateObject),
    OwnPops("CallMethod", "*p", '?', CallMethod),
};

} // namespace

StdFamily GlobalFunctions() {
    return Family(kGlobals);
}

} // namespace zor
