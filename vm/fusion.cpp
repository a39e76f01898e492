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

// The opcodes that step i of a row can match (at most two), into `out`.
int32_t StepOpcodes(const FusedRow& row, int32_t i, int32_t out[2]) {
    switch (row.steps[i].match) {
    case kMatchIntLocalLoad: return out[0] = kOp_ldvint, out[1] = kOp_ldvvlg, 2;
    case kMatchIntLocalStore: return out[0] = kOp_stvint, out[1] = kOp_stvvlg, 2;
    case kMatchIntFieldLoad: return out[0] = kOp_ldpint, out[1] = kOp_ldpvlg, 2;
    case kMatchIntFieldStore: return out[0] = kOp_stpint, out[1] = kOp_stpvlg, 2;
    case kMatchLight0:
    case kMatchLight1:
    case kMatchLight2: return out[0] = kOp_callmtd, 1;
    case kMatchOp: return out[0] = row.op, 1;
    case kMatchInner: return out[0] = row.inner, 1;
    default: return out[0] = row.steps[i].match, 1;
    }
}

// The groups that may begin with a pair of opcodes, longest first, and
// the one-instruction groups by their opcode: the matcher tries only
// those. Made once: the pairs in two passes over the rows (count, place).
struct GroupIndex {
    static constexpr int32_t kPairs = kOpCount * kOpCount;
    int32_t start[kPairs + 1] = {};
    std::vector<int32_t> codes;
    std::vector<int32_t> singles[kOpCount];

    GroupIndex() {
        ForEachPair([&](int32_t pair, int32_t) { ++start[pair + 1]; });
        for (int32_t pair = 0; pair < kPairs; ++pair)
            start[pair + 1] += start[pair];
        codes.resize(size_t(start[kPairs]));
        std::vector<int32_t> next(start, start + kPairs);
        ForEachPair(
            [&](int32_t pair, int32_t code) { codes[size_t(next[size_t(pair)]++)] = code; });
        for (int32_t code = kFusedFirst; code < kExecCount; ++code) {
            int32_t first[2];
            if (FusedRowOf(code).length == 1)
                for (int32_t i = 0, n = StepOpcodes(FusedRowOf(code), 0, first); i < n; ++i)
                    singles[first[i]].push_back(code);
        }
    }

    // Calls `place` for every pair of opcodes that a row of two or more
    // instructions can begin with, longest rows first.
    template <typename F> static void ForEachPair(F place) {
        for (int32_t length = 6; length >= 2; --length)
            for (int32_t code = kFusedFirst; code < kExecCount; ++code) {
                const FusedRow& row = FusedRowOf(code);
                if (row.length != length) continue;
                int32_t first[2], second[2];
                int32_t firsts = StepOpcodes(row, 0, first), seconds = StepOpcodes(row, 1, second);
                for (int32_t i = 0; i < firsts; ++i)
                    for (int32_t j = 0; j < seconds; ++j)
                        place(first[i] * kOpCount + second[j], code);
            }
    }
};

// Whether the row's steps match the instructions from `ins` on: they lie
// one after the other, none but the first is a target, and each is what
// its step asks for.
bool RowMatches(const FusedRow& row, const Instruction* ins) {
    const Instruction* group[6] = {ins};
    int32_t i = 0;
    while (StepMatches(row, i, group) && ++i < row.length) {
        group[i] = group[i - 1]->next;
        if (group[i] != ins + i || (group[i]->exec & kTargetMark)) return false;
    }
    return i == row.length;
}

// The longest group that begins at `ins`, or 0.
int32_t MatchGroup(const GroupIndex& index, const Instruction* ins) {
    const int32_t op = ins->opcode;
    if (op <= kOpNone || op >= kOpCount) return 0; // also kOpRefused
    const Instruction* second = ins->next;
    if (second == ins + 1 && second->opcode > kOpNone && second->opcode < kOpCount) {
        int32_t pair = op * kOpCount + second->opcode;
        for (int32_t at = index.start[pair]; at < index.start[pair + 1]; ++at)
            if (RowMatches(FusedRowOf(index.codes[size_t(at)]), ins))
                return index.codes[size_t(at)];
    }
    for (int32_t code : index.singles[op])
        if (RowMatches(FusedRowOf(code), ins)) return code;
    return 0;
}

} // namespace

namespace {

// What each instruction needs at hand when it runs: entry plans for the
// methods whose calls the loop enters, a cache for each callvirt, the bound
// handler for each callstd (null: looked up at the call), and for each
// callmtd of a light method its plan. Every `exec` starts as the opcode.
void PrepareOperands(Program& program) {
    StdHandler (*bind)(uint32_t) = RegisteredVmServices().bindStandard;
    for (Instruction* ins = program.code->head; ins; ins = ins->next) {
        ins->exec = ins->opcode;
        if (ins->opcode == kOp_method)
            ins->plan = EntryPlan::Suits(*ins)
                            ? new (program.code->arena.Allocate(sizeof(EntryPlan))) EntryPlan(*ins)
                            : nullptr;
        if (ins->opcode == kOp_callvirt)
            ins->ref = new (program.code->arena.Allocate(sizeof(VirtualCache))) VirtualCache;
        if (ins->opcode == kOp_callstd)
            ins->ref = bind ? reinterpret_cast<void*>(bind(ins->operand.hash)) : nullptr;
    }
    // The plans of every method are made before a call reads one.
    for (Instruction* ins = program.code->head; ins; ins = ins->next)
        if (const EntryPlan* plan = LightPlan(ins)) ins->ref = const_cast<EntryPlan*>(plan);
}

// Marks every jump and handler target in its `exec`: no group spans one.
void MarkTargets(Instruction* head) {
    for (Instruction* ins = head; ins; ins = ins->next)
        if (IsJumpOpcode(ins->opcode) && ins->operand.target)
            ins->operand.target->exec |= kTargetMark;
}

// Chooses the groups and gives every instruction its case's address.
// Marks are read ahead of the instruction being grouped; behind it, every
// code becomes its case's address. A group's members keep their own cases.
void ChooseGroups(Program& program) {
    static const GroupIndex index;
    for (Instruction* ins = program.code->head; ins;) {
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

} // namespace

void PrepareCode(Program& program) {
    PrepareOperands(program);
    MarkTargets(program.code->head);
    ChooseGroups(program);
}

} // namespace zor
