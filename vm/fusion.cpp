#include "vm/fusion.h"

#include <new>
#include <type_traits>
#include <vector>

#include "base/name_hash.h"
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
    const EntryPlan* plan = ins->operand.method->plan();
    return plan && plan->light ? plan : nullptr;
}

bool IsLightCall(const Instruction* ins, int32_t parameters) {
    const EntryPlan* plan = LightPlan(ins);
    return plan && plan->parameters == parameters;
}

// Whether the row's operator compares 32-bit words (fusion.h: Word), so
// that a pointer local is read as an int local is.
bool ComparesWords(const FusedRow& row) {
    return row.op == kOp_beq || row.op == kOp_bne;
}

// Whether the group's instruction i (group[0] to group[i] at hand) is what
// the row's step i asks for.
bool StepMatches(const FusedRow& row, int32_t i, const Instruction* const* group) {
    const Instruction* ins = group[i];
    const int32_t op = ins->opcode;
    switch (row.steps[i].match) {
    case kMatchIntLocalLoad:
        return op == kOp_ldvint || op == kOp_ldvvlg || (op == kOp_ldvptr && ComparesWords(row));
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

// The opcodes that step i of a row can match (at most three), into `out`.
int32_t StepOpcodes(const FusedRow& row, int32_t i, int32_t out[3]) {
    switch (row.steps[i].match) {
    case kMatchIntLocalLoad:
        out[0] = kOp_ldvint, out[1] = kOp_ldvvlg, out[2] = kOp_ldvptr;
        return ComparesWords(row) ? 3 : 2;
    case kMatchIntLocalStore: return out[0] = kOp_stvint, out[1] = kOp_stvvlg, 2;
    case kMatchIntFieldLoad: return out[0] = kOp_ldpint, out[1] = kOp_ldpvlg, 2;
    case kMatchIntFieldStore: return out[0] = kOp_stpint, out[1] = kOp_stpvlg, 2;
    case kMatchLight0:
    case kMatchLight1:
    case kMatchLight2: return out[0] = kOp_callmtd, 1;
    case kMatchOp: return out[0] = row.op, 1;
    case kMatchInner: return out[0] = row.inner, 1;
    case kMatchSameLocal: return out[0] = kOp_stvstr, 1;
    case kMatchSameObject: return StepOpcodes(row, 0, out);
    case kMatchSameIntField: return out[0] = kOp_stpint, 1;
    default: return out[0] = row.steps[i].match, 1;
    }
}

// The groups as a tree over their instructions' opcodes: a path from the
// root spells the opcodes of a row's first steps, and each node lists, in
// code order, the rows whose last step it is. The matcher follows the code
// down the tree and tries only the rows on its path, deepest first: those
// whose every opcode fits, longest first. Made once.
struct GroupTree {
    std::vector<std::vector<int32_t>> codes{1}; // of each node; the root is node 0
    // The child of node n along opcode op at n * kOpCount + op, -1 for none.
    std::vector<int32_t> children = std::vector<int32_t>(kOpCount, -1);

    GroupTree() {
        for (int32_t code = kFusedFirst; code < kFusedEnd; ++code)
            Add(code, 0, 0);
    }

    // The child of `node` along `opcode`, or -1.
    int32_t Child(int32_t node, int32_t opcode) const {
        return opcode > kOpNone && opcode < kOpCount ? children[size_t(node * kOpCount + opcode)]
                                                     : -1;
    }

  private:
    // Files the row under every path that its steps from `step` on can take.
    void Add(int32_t code, int32_t step, int32_t node) {
        const FusedRow& row = FusedRowOf(code);
        if (step == row.length) {
            codes[size_t(node)].push_back(code);
            return;
        }
        int32_t opcodes[3];
        for (int32_t i = 0, n = StepOpcodes(row, step, opcodes); i < n; ++i) {
            int32_t child = Child(node, opcodes[i]);
            if (child < 0) {
                child = int32_t(codes.size());
                children[size_t(node * kOpCount + opcodes[i])] = child;
                codes.emplace_back();
                children.resize(children.size() + size_t(kOpCount), -1);
            }
            Add(code, step + 1, child);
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
        group[i] = group[i - 1]->next();
        if (group[i] != ins + i || (group[i]->exec & kTargetMark)) return false;
    }
    return i == row.length;
}

// The longest group that begins at `ins`, or 0: the tree is followed while
// the instructions lie one after the other and are no targets.
int32_t MatchGroup(const GroupTree& tree, const Instruction* ins) {
    constexpr int32_t kLongest = int32_t(std::extent_v<decltype(FusedRow::steps)>);
    int32_t path[kLongest];
    int32_t depth = 0;
    const Instruction* last = ins;
    for (int32_t node = tree.Child(0, last->opcode); node >= 0;) {
        path[depth++] = node;
        const Instruction* next = last + 1;
        if (depth == kLongest || last->next() != next || (next->exec & kTargetMark)) break;
        last = next;
        node = tree.Child(node, last->opcode);
    }
    while (depth > 0)
        for (int32_t code : tree.codes[size_t(path[--depth])])
            if (RowMatches(FusedRowOf(code), ins)) return code;
    return 0;
}

} // namespace

namespace {

// The execution code of a bound callstd of the function whose name hashes
// to `hash`: its loop standard's, or the instruction's own.
int32_t LoopStandard(uint32_t hash) {
    static const uint32_t kHashes[] = {
#define ZOR_LOOP_STANDARD_HASH(code, name) NameHash(name),
        ZOR_LOOP_STANDARDS(ZOR_LOOP_STANDARD_HASH)
#undef ZOR_LOOP_STANDARD_HASH
    };
    for (int32_t i = 0; i < int32_t(std::size(kHashes)); ++i)
        if (kHashes[i] == hash) return kLoopStandardNone + 1 + i;
    return kOp_callstd;
}

// What each instruction needs at hand when it runs: entry plans for the
// methods whose calls the loop enters, a cache for each callvirt and the
// bound handler for each callstd (null: looked up at the call). Every
// `exec` starts as the opcode, and every jump and handler target gets a
// mark in its `exec`, so that no group spans one: `exec` is 0 until now,
// so a target further on keeps the mark that its jump gave it.
void PrepareOperands(Program& program) {
    StdHandler (*bind)(uint32_t) = RegisteredVmServices().bindStandard;
    for (Instruction* ins = program.code->head; ins; ins = ins->next()) {
        ins->exec |= ins->opcode;
        if (ins->opcode == kOp_method)
            ins->operand.plan = EntryPlan::Suits(*ins)
                                    ? new (program.code->arena.Allocate(sizeof(EntryPlan)))
                                          EntryPlan(*ins)
                                    : nullptr;
        if (ins->opcode == kOp_callvirt)
            ins->ref = new (program.code->arena.Allocate(sizeof(VirtualCache))) VirtualCache;
        if (ins->opcode == kOp_callstd) {
            ins->ref = bind ? reinterpret_cast<void*>(bind(ins->operand.hash)) : nullptr;
            // A target keeps its mark.
            if (ins->ref) ins->exec = (ins->exec & kTargetMark) | LoopStandard(ins->operand.hash);
        }
        if (IsJumpOpcode(ins->opcode) && ins->operand.target)
            ins->operand.target->exec |= kTargetMark;
    }
}

// The case of `code` as the instruction's handler, once every method has
// its plan; a callmtd of a light method gets that method's plan.
void SetHandler(Program& program, Instruction* ins, int32_t code) {
    if (const EntryPlan* plan = LightPlan(ins)) ins->ref = const_cast<EntryPlan*>(plan);
    ins->handler = CaseOf(program, code);
}

// Chooses the groups and gives every instruction its case's address.
// Marks are read ahead of the instruction being grouped; behind it, every
// code becomes its case's address. A group's members keep their own cases.
void ChooseGroups(Program& program) {
    static const GroupTree tree;
    for (Instruction* ins = program.code->head; ins;) {
        if (int32_t group = MatchGroup(tree, ins)) {
            SetHandler(program, ins, group);
            for (int32_t i = 1; i < FusedRowOf(group).length; ++i, ++ins)
                SetHandler(program, ins + 1, ins[1].exec & ~kTargetMark);
            ins = ins->next();
            continue;
        }
        SetHandler(program, ins, ins->exec & ~kTargetMark);
        ins = ins->next();
    }
}

} // namespace

void PrepareCode(Program& program) {
    PrepareOperands(program);
    ChooseGroups(program);
}

} // namespace zor
