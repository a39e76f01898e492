// Globals by name, objects of a class given by its record, and runs of
// method addresses.
#include "interop/global_registry.h"
#include "loader/program.h"
#include "stdlib/std_families.h"
#include "vm/eval_stack.h"
#include "vm/invoke.h"

namespace zor {

namespace {

void GlobalGet(Frame&, EvalStack& stack, Program& runtime) {
    WString& name = stack.PopString();
    stack.PushPointer(runtime.globals->Get(name.CStr()));
}

void GlobalSet(Frame&, EvalStack& stack, Program& runtime) {
    uint32_t address = stack.PopPointer();
    WString& name = stack.PopString();
    runtime.globals->Set(name.CStr(), reinterpret_cast<void*>(uintptr_t(address)));
}

void CreateObject(Frame& frame, EvalStack& stack, Program& runtime) {
    const ClassDef* cls = reinterpret_cast<const ClassDef*>(uintptr_t(stack.PopPointer()));
    NewObject(runtime, cls, frame);
}

// The arguments lie below the method address.
void CallMethod(Frame& frame, EvalStack&, Program& runtime) {
    CallMethodAddress(runtime, frame);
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
