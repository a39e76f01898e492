// Native procedures declared and called at run time.
#include <cstdlib>
#include <memory>

#include "interop/native_call.h"
#include "loader/program.h"
#include "loader/tables.h"
#include "stdlib/std_families.h"
#include "vm/eval_stack.h"

namespace zor {

namespace {

struct FreeText {
    void operator()(char* text) const { std::free(text); }
};
// An 8-bit copy in the ANSI code page.
using AnsiText = std::unique_ptr<char, FreeText>;

// Declares the procedure exactly as a proc line does; every call makes a new
// ProcDef, kept until shutdown. The convention's low byte is the cdecl flag.
void ProcAddress(StdCall& call) {
    int32_t convention = call.stack.PopInt();
    AnsiText params(call.stack.PopString().ToAnsi());
    AnsiText result(call.stack.PopString().ToAnsi());
    AnsiText name(call.stack.PopString().ToAnsi());
    AnsiText library(call.stack.PopString().ToAnsi());
    ProcDef* proc = call.program.procs->Declare(library.get(), name.get(), result.get(),
                                                params.get(), uint8_t(convention) != 0);
    if (proc) proc->cdecl = uint8_t(convention);
    call.stack.PushPointer(proc);
}

// The arguments lie below the ProcDef.
void CallProc(StdCall& call) {
    uint32_t proc = call.stack.PopPointer();
    CallProcedure(reinterpret_cast<const ProcDef*>(uintptr_t(proc)), call.stack);
}

const StdEntry kNative[] = {
    {"ProcAddress", ProcAddress},
    {"CallProc", CallProc},
};

} // namespace

StdFamily NativeFunctions() {
    return Family(kNative);
}

} // namespace zor
