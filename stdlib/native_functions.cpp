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
void ProcAddress(StdArgs& call) {
    AnsiText library(call.String(0).ToAnsi());
    AnsiText name(call.String(1).ToAnsi());
    AnsiText result(call.String(2).ToAnsi());
    AnsiText params(call.String(3).ToAnsi());
    int32_t convention = call.Int(4);
    ProcDef* proc = call.program.procs->Declare(library.get(), name.get(), result.get(),
                                                params.get(), uint8_t(convention) != 0);
    if (proc) proc->cdecl = uint8_t(convention);
    call.stack.PushPointer(proc);
}

// The arguments lie below the ProcDef.
void CallProc(StdArgs& call) {
    CallProcedure(call.PointerTo<const ProcDef>(1), call.stack);
}

const StdEntry kNative[] = {
    ZOR_STD_ROW("ProcAddress", "ssssi", 'p', ProcAddress),
    ZOR_STD_ROW("CallProc", "*p", '?', CallProc),
};

} // namespace

StdFamily NativeFunctions() {
    return Family(kNative);
}

} // namespace zor
