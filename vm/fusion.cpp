#include "vm/fusion.h"

#include <new>
#include <vector>

#include "loader/program.h"
#include "loader/tables.h"
#include "vm/frame.h"
#include "vm/invoke.h"
#include "vm/services.h"

namespace zor {

namespace {

// Marks a jump or handler target in `exec` while the groups are chosen.
constexpr int32_t kTargetMark = 1 << 30;

// The plan of the light method that `ins` calls with callmtd, or null.
const EntryPlan* LightPlan(const Instruction* ins) {
    if (ins->opcode != kOp_callmtd || !ins->operand.method) return nullptr;
    const EntryPlan* plan = ins->operand.method->plan;
    return plan && plan->light ? plan : nullptr;
}

bool IsLightCall(const Instruction* ins, int32_t parameters) {
    const EntryPlan* plan = LightPlan(ins);
    return plan && plan->parameters == parameters;
}

// Whether the group's instruction i (group[0] to group[i] at hand) is what
// the row's step i asks for.
bool StepMatches(const FusedRow& row, int32_t i, const Instruction* const* group) {
    const Instruction* ins = group[i];
    const int32_t op = ins->opcode;
    switch (row.steps[i].match) {
    case kMatchIntLocalLoad: return op == kOp_ldvint || op == kOp_ldvvlg;
    case kMatchIntLocalStore: return op == kOp_stvint || op == kOp_stvvlg;
    case kMatchIntFieldLoad: return op == kOp_ldpint || op == kOp_ldpvlg;
    case kMatchIntFieldStore: return op == kOp_stpint || op == kOp_stpvlg;
    case kMatchLight0: return IsLightCall(ins, 0);
    case kMatchLight1: return IsLightCall(ins, 1);
    case kMatchLight2: return IsLightCall(ins, 2);
    case kMatchOp: return op == row.op;
    case kMatchInner: return op == row.inner;
    case kMatchSameLocal: return op == kOp_stvstr && ins->operand.i32 == group[0]->operand.i32;
    case kMatchSameObject:
        return op == group[0]->opcode &&
               (op == kOp_ldarg || ins->operand.i32 == group[0]->operand.i32);
    case kMatchSameIntField: return op == kOp_stpint && ins->operand.i32 == group[1]->operand.i32;
    default: return op == row.steps[i].match;
    }
}

// The groups that may begin with each opcode, longest first: the matcher
// tries only those.
struct GroupIndex {
    std::vector<int32_t> by_first[kOpCount];

    GroupIndex() {
        for (int32_t length = 6; length >= 1; --length)
            for (int32_t code = kFusedFirst; code < kExecCount; ++code) {
                const FusedRow& row = FusedRowOf(code);
                if (row.length != length) continue;
                for (int32_t op = 1; op < kOpCount; ++op)
                    if (MayBegin(row, op)) by_first[op].push_back(code);
            }
    }

    static bool MayBegin(const FusedRow& row, int32_t op) {
        switch (row.steps[0].match) {
        case kMatchIntLocalLoad: return op == kOp_ldvint || op == kOp_ldvvlg;
        case kMatchLight0:
        case kMatchLight1:
        case kMatchLight2: return op == kOp_callmtd;
        case kMatchOp: return op == row.op;
        default: return op == row.steps[0].match;
        }
    }
};

// The longest group that begins at `ins`: its instructions lie one after
// the other, none but the first is a target, and each is what its row asks
// for. 0 for none.
int32_t MatchGroup(const GroupIndex& index, const Instruction* ins) {
    if (ins->opcode <= kOpNone || ins->opcode >= kOpCount) return 0; // also kOpUnresolvedField
    for (int32_t code : index.by_first[ins->opcode]) {
        const FusedRow& row = FusedRowOf(code);
        const Instruction* group[6] = {ins};
        int32_t i = 0;
        while (StepMatches(row, i, group) && ++i < row.length) {
            group[i] = group[i - 1]->next;
            if (group[i] != ins + i || (group[i]->exec & kTargetMark)) break;
        }
        if (i == row.length) return code;
    }
    return 0;
}

} // namespace

void PrepareCode(Program& program) {
    Instruction* head = program.code->head;
    StdHandler (*bind)(uint32_t) = RegisteredVmServices().bindStandard;
    for (Instruction* ins = head; ins; ins = ins->next) {
        ins->exec = ins->opcode;
        if (ins->opcode == kOp_method)
            ins->plan = EntryPlan::Suits(*ins)
                            ? new (program.code->arena.Allocate(sizeof(EntryPlan))) EntryPlan(*ins)
                            : nullptr;
        if (ins->opcode == kOp_callvirt)
            ins->ref = new (program.code->arena.Allocate(sizeof(VirtualCache))) VirtualCache;
        // A callstd's ref is its handler, or null.
        if (ins->opcode == kOp_callstd)
            ins->ref = bind ? reinterpret_cast<void*>(bind(ins->operand.hash)) : nullptr;
    }
    // A callmtd of a light method keeps its plan at hand.
    for (Instruction* ins = head; ins; ins = ins->next) {
        if (IsJumpOpcode(ins->opcode) && ins->operand.target)
            ins->operand.target->exec |= kTargetMark;
        if (const EntryPlan* plan = LightPlan(ins)) ins->ref = const_cast<EntryPlan*>(plan);
    }
    // Marks are read ahead of the instruction being fused; behind it, every
    // code becomes its case's address. A fused group's members keep their
    // own codes.
    static const GroupIndex index;
    for (Instruction* ins = head; ins;) {
        if (int32_t group = MatchGroup(index, ins)) {
            ins->handler = CaseOf(program, group);
            for (int32_t i = 1; i < FusedRowOf(group).length; ++i, ++ins)
                ins[1].handler = CaseOf(program, ins[1].exec & ~kTargetMark);
            ins = ins->next;
            continue;
        }
        ins->handler = CaseOf(program, ins->exec & ~kTargetMark);
        ins = ins->next;
    }
}

} // namespace zor
