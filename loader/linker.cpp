#include "loader/linker.h"

#include <cstdlib>
#include <string>

#include "base/name_hash.h"
#include "host/runtime.h"
#include "loader/opcodes.h"
#include "loader/tables.h"
#include "vm/error_report.h"
#include "vm/exceptions.h"
#include "vm/invoke.h"
#include "vm/runtime_error.h"

namespace zor {

namespace {

// Runs a hook method if the image defines it. A hook that fails with nothing
// to handle it is reported like any unhandled error and the next hook runs.
void RunHook(Runtime& runtime, const std::string& name) {
    MethodDef* method = runtime.code->FindMethod(name.c_str());
    if (!method) return;
    try {
        RunRoot(runtime, method);
    } catch (const zor_exception& error) {
        ReportUnhandledAtRoot(runtime, error.object);
    }
}

void ForEachUnitHook(Runtime& runtime, const char* suffix) {
    const PtrList* units = runtime.units->entries;
    for (int32_t i = 0; i < units->count; ++i)
        RunHook(runtime,
                std::string(static_cast<UnitRegistry::Entry*>(units->Get(i))->name) + suffix);
}

} // namespace

void Link(Runtime& runtime) {
    for (Instruction* ins = runtime.code->head; ins; ins = ins->next) {
        switch (ins->opcode) {
        case kOp_libproc:
            ins->ref = runtime.procs->Find(ins->operand.hash);
            if (!ins->ref)
                ReportErrorf(11, "Undefined lib function '%s'", ins->name ? ins->name : "");
            std::free(ins->name);
            ins->name = nullptr;
            break;
        case kOp_newobj:
        case kOp_create:
        case kOp_throw:
            ins->ref = runtime.classes->Find(ins->operand.hash);
            if (!ins->ref) ReportErrorf(11, "Undefined class <%s>", ins->name ? ins->name : "");
            break;
        default: break;
        }
    }
    runtime.exceptionClass = runtime.classes->Find(NameHash("Exception"));
}

void InitialiseUnits(Runtime& runtime) {
    ForEachUnitHook(runtime, "_Initialize");
}

void Terminate(Runtime& runtime) {
    RunHook(runtime, "Terminate");
}

void FinaliseUnits(Runtime& runtime) {
    ForEachUnitHook(runtime, "_Finalize");
}

} // namespace zor
