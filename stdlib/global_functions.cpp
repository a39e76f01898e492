// Globals by name, objects of a class given by its record, and runs of
// method addresses.
#include "interop/global_registry.h"
#include "loader/program.h"
#include "stdlib/std_families.h"
#include "vm/eval_stack.h"
#include "vm/invoke.h"

namespace zor {

namespace {

void GlobalGet(StdCall& call) {
    WString& name = call.stack.PopString();
    call.stack.PushPointer(call.program.globals->Get(name.CStr()));
}

void GlobalSet(StdCall& call) {
    uint32_t address = call.stack.PopPointer();
    WString& name = call.stack.PopString();
    call.program.globals->Set(name.CStr(), reinterpret_cast<void*>(uintptr_t(address)));
}

void CreateObject(StdCall& call) {
    const ClassDef* cls = reinterpret_cast<const ClassDef*>(uintptr_t(call.stack.PopPointer()));
    NewObject(call.program, cls, call.frame);
}

// The arguments lie below the method address.
void CallMethod(StdCall& call) {
    CallMethodAddress(call.program, call.frame);
}

const StdEntry kGlobals[] = {
    {"global_get", GlobalGet},
    {"global_set", GlobalSet},
    {"CreateObject", CreateObject},
    {"CallMethod", CallMethod},
};

} // namespace

StdFamily GlobalFunctions() {
    return Family(kGlobals);
}

} // namespace zor
