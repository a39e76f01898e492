#include "loader/linker.h"

#include "base/name_hash.h"
#include "loader/error_report.h"
#include "loader/opcodes.h"
#include "loader/program.h"
#include "loader/tables.h"

namespace zor {

void Link(Program& program) {
    CodeStore& code = *program.code;
    for (int32_t at : code.bindings) {
        Instruction* ins = code.head + at;
        switch (ins->opcode) {
        case kOp_libproc:
            ins->ref = program.procs->Find(ins->operand.hash);
            if (!ins->ref)
                ReportErrorf(11, "Undefined lib function '%s'", ins->name() ? ins->name() : "");
            ins->operand.name = nullptr; // the name stays in the store's arena
            break;
        case kOp_newobj:
        case kOp_create:
        case kOp_throw:
            ins->ref = program.classes->Find(ins->operand.hash);
            if (!ins->ref) ReportErrorf(11, "Undefined class <%s>", ins->name() ? ins->name() : "");
            break;
        default: break;
        }
    }
    program.exception_class = program.classes->Find(NameHash("Exception"));
}

} // namespace zor
