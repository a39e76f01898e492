#include "loader/linker.h"

#include <cstdlib>

#include "base/name_hash.h"
#include "loader/error_report.h"
#include "loader/opcodes.h"
#include "loader/program.h"
#include "loader/tables.h"

namespace zor {

void Link(Program& program) {
    for (Instruction* ins = program.code->head; ins; ins = ins->next) {
        switch (ins->opcode) {
        case kOp_libproc:
            ins->ref = program.procs->Find(ins->operand.hash);
            if (!ins->ref)
                ReportErrorf(11, "Undefined lib function '%s'", ins->name ? ins->name : "");
            std::free(ins->name);
            ins->name = nullptr;
            break;
        case kOp_newobj:
        case kOp_create:
        case kOp_throw:
            ins->ref = program.classes->Find(ins->operand.hash);
            if (!ins->ref) ReportErrorf(11, "Undefined class <%s>", ins->name ? ins->name : "");
            break;
        default: break;
        }
    }
    program.exception_class = program.classes->Find(NameHash("Exception"));
}

} // namespace zor
