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

const GroupTree& Groups() {
    static const GroupTree tree;
    return tree;
}

bool IsRegionCode(int32_t exec) {
    return exec > kRegionBefore && exec < kExecCount;
}

// The read regions' functions that the loop computes itself.
const uint32_t kLengthHash = NameHash("Length");
const uint32_t kAscHash = NameHash("Asc");
const uint32_t kMidStrHash = NameHash("MidStr");

// The string regions (fusion.h) of one method's code, chosen from its
// header on, the first that fits at each instruction.
struct RegionChooser {
    // Instructions from the head to the last at most.
    static constexpr int32_t kLongest = 48;

    StdTraits (*traits)(uint32_t key) = nullptr;
    bool bound = false; // callstd handlers are bound: a read region's is
    const char* letters = nullptr;
    int32_t local_count = 0;

    // The source of a region's text: a local, or a field of the object
    // that `object` (ldarg or ldvptr o) loads.
    struct Source {
        int32_t local = -1;
        const Instruction* object = nullptr;
    };

    // Once per method: its locals' letters.
    void StartMethod(const Instruction* header) {
        const MethodSignature* signature = header->signature();
        letters = signature ? signature->var_types : nullptr;
        local_count = signature ? signature->var_counts : 0;
    }

    bool IsStringLocal(int32_t index) const {
        return letters && index >= 0 && index < local_count && letters[index] == 's';
    }

    // The local that an instruction reads or writes, or -1.
    static int32_t LocalOf(const Instruction& ins) {
        if (!Info(ins.opcode).UsesLocal()) return -1;
        if (ins.opcode >= kOp_inc_0 && ins.opcode <= kOp_inc_9) return ins.opcode - kOp_inc_0;
        if (ins.opcode == kOp_inc || ins.opcode == kOp_dec) return ins.operand.i32 & 0xFF;
        return ins.operand.i32;
    }

    // What an instruction between a region's ends takes and leaves; false
    // for one that may not lie there: one that jumps, ends the method,
    // calls, handles exceptions, reaches native code or a string field, or
    // writes a field (which might hold the region's string), or names the
    // region's local or object. So nothing there reaches a string through
    // an address (a ref string is an impure function's), and a local whose
    // address ldref took elsewhere is safe as well.
    bool Step(const Instruction& ins, const Source& source, int32_t& pops, int32_t& pushes) const {
        const InstructionInfo& info = Info(ins.opcode);
        int32_t local = LocalOf(ins);
        if (local >= 0 &&
            (local == source.local || (source.object && source.object->opcode == kOp_ldvptr &&
                                       local == source.object->operand.i32)))
            return false;
        if (ins.opcode == kOp_callstd) {
            const StdTraits t = traits ? traits(ins.operand.hash) : StdTraits{};
            pops = t.pops;
            pushes = t.pushes;
            return t.pure && t.pops >= 0 && t.pushes >= 0;
        }
        if (info.flags & (kFlagJump | kFlagByName | kFlagCallLike | kFlagEnds)) return false;
        if (info.pops < 0 || info.pushes < 0) return false;
        switch (ins.opcode) {
        case kOp_ldpstr:
        case kOp_ldnpp:
        case kOp_stnpp:
        case kOp_ldfld:
        case kOp_stfld:
        case kOp_ldftn:
        case kOp_newstruct:
        case kOp_delexc:
        case kOp_exc: return false;
        default: break;
        }
        // The field stores, newstr and freestr.
        if (ins.opcode >= kOp_stpint && ins.opcode <= kOp_freestr) return false;
        pops = info.pops;
        pushes = info.pushes;
        return true;
    }

    // Whether `ins` ends an append region of `source`: stvstr a, or the
    // object again and stpstr f. `last` receives the region's last.
    static bool AppendEnd(Instruction* ins, const Instruction* head, const Source& source,
                          Instruction*& last) {
        if (source.local >= 0) {
            last = ins;
            return ins->opcode == kOp_stvstr && ins->operand.i32 == source.local;
        }
        Instruction* store = ins + 1;
        last = store;
        return ins->opcode == source.object->opcode &&
               (ins->opcode == kOp_ldarg || ins->operand.i32 == source.object->operand.i32) &&
               ins->next() == store && !(store->exec & kTargetMark) &&
               store->opcode == kOp_stpstr && store->operand.i32 == head->operand.i32;
    }

    // Whether `ins`, a callstd, ends a read region of a local whose head
    // left `depth` values above its slot: the function takes them after the
    // local's text and leaves one value.
    bool ReadEnd(const Instruction& ins, int32_t depth) const {
        if (!bound || !traits) return false;
        const StdTraits t = traits(ins.operand.hash);
        return t.ofLocal && t.pops == depth + 1 && t.pushes == 1;
    }

    // Whether `ins`, a callstd, works in place on the head's slot, below
    // `depth` values that it takes as its other arguments.
    bool InPlaceOnHead(const Instruction& ins, int32_t depth) const {
        if (!traits) return false;
        const StdTraits t = traits(ins.operand.hash);
        return t.pure && t.inPlace && t.pops == depth + 1 && t.pushes == 1;
    }

    // The region from `head`, with its codes set; its last instruction, or
    // null when none fits.
    Instruction* Choose(Instruction* head, const Source& source) const {
        int32_t depth = 0, appends = 0;
        bool changed = false; // a function changed the head's text in place
        Instruction* prev = head;
        for (Instruction* ins = head + 1; ins - head < kLongest; prev = ins, ++ins) {
            if (prev->next() != ins || (ins->exec & kTargetMark)) return nullptr;
            Instruction* last = nullptr;
            if (depth == 0 && (appends > 0 || changed) && AppendEnd(ins, head, source, last)) {
                Mark(head, source.local >= 0 ? kRegion_move_local : kRegion_move_field);
                Mark(last, last->opcode == kOp_stvstr ? kRegion_store_moved_local
                                                      : kRegion_store_moved_field);
                return last;
            }
            // Nothing follows a change in place: an error after it could not
            // give the source its text back.
            if (changed) return nullptr;
            if (ins->opcode == kOp_add && depth == 1) {
                depth = 0;
                ++appends;
                continue;
            }
            if (appends == 0 && source.local >= 0 && depth == 1 &&
                (ins->opcode == kOp_beq || ins->opcode == kOp_bne)) {
                Mark(head, kRegion_leave_local);
                Mark(ins, ins->opcode == kOp_beq ? kRegion_equal_local : kRegion_unequal_local);
                return ins;
            }
            if (appends == 0 && source.local >= 0 && ins->opcode == kOp_callstd &&
                ReadEnd(*ins, depth)) {
                Mark(head, kRegion_leave_local);
                ins->ref = reinterpret_cast<void*>(traits(ins->operand.hash).ofLocal);
                ins->exec |= kTargetMark;
                if (ins->operand.hash == kLengthHash) Mark(ins, kRegion_length_local);
                if (ins->operand.hash == kAscHash) Mark(ins, kRegion_first_unit_local);
                if (ins->operand.hash == kMidStrHash) Mark(ins, kRegion_mid_local);
                return ins;
            }
            if (ins->opcode == kOp_callstd && InPlaceOnHead(*ins, depth)) {
                depth = 0;
                changed = true;
                continue;
            }
            int32_t pops = 0, pushes = 0;
            if (!Step(*ins, source, pops, pushes) || pops > depth) return nullptr;
            depth += pushes - pops;
        }
        return nullptr;
    }

    // A region's end runs `code`; no group spans it.
    static void Mark(Instruction* ins, int32_t code) { ins->exec = code | kTargetMark; }

    // The region that begins at `ins` (after `prev`), if any: its last
    // instruction.
    Instruction* At(Instruction* ins, const Instruction* prev) const {
        if (ins->opcode == kOp_ldvstr && IsStringLocal(ins->operand.i32) &&
            !MatchGroup(Groups(), ins))
            return Choose(ins, Source{ins->operand.i32, nullptr});
        // The object's load lies just before the field's, in the same run.
        if (ins->opcode == kOp_ldpstr && !(ins->exec & kTargetMark)) {
            const Instruction* object = prev;
            if (object && object->next() == ins && object + 1 == ins &&
                (object->opcode == kOp_ldarg || object->opcode == kOp_ldvptr) &&
                !IsRegionCode(object->exec & ~kTargetMark))
                return Choose(ins, Source{-1, object});
        }
        return nullptr;
    }
};

// Chooses the string regions: no region begins inside another.
void ChooseStringRegions(Program& program) {
    const VmServices& services = RegisteredVmServices();
    RegionChooser chooser;
    chooser.traits = services.standardTraits;
    chooser.bound = services.bindStandard != nullptr;
    Instruction* prev = nullptr;
    for (Instruction* ins = program.code->head; ins; prev = ins, ins = ins->next()) {
        if (ins->opcode == kOp_method) {
            chooser.StartMethod(ins);
            continue;
        }
        if (!chooser.letters) continue;
        if (Instruction* last = chooser.At(ins, prev)) ins = last;
    }
}

// Chooses the groups and gives every instruction its case's address.
// Marks are read ahead of the instruction being grouped; behind it, every
// code becomes its case's address. A group's members keep their own cases,
// and no group begins at a string region's end.
void ChooseGroups(Program& program) {
    const GroupTree& tree = Groups();
    for (Instruction* ins = program.code->head; ins;) {
        int32_t group = IsRegionCode(ins->exec & ~kTargetMark) ? 0 : MatchGroup(tree, ins);
        if (group) {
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
    ChooseStringRegions(program);
    ChooseGroups(program);
}

} // namespace zor
