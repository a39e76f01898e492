#include "vm/fusion.h"

#include <cstddef>
#include <iterator>
#include <new>

#include "loader/program.h"
#include "loader/tables.h"
#include "vm/frame.h"
#include "vm/invoke.h"
#include "vm/services.h"

namespace zor {

namespace {

// Marks a jump or handler target in `exec` while the groups are chosen.
constexpr int32_t kTargetMark = 1 << 30;

bool IsIntLocalLoad(int32_t opcode) {
    return opcode == kOp_ldvint || opcode == kOp_ldvvlg;
}

bool IsIntLocalStore(int32_t opcode) {
    return opcode == kOp_stvint || opcode == kOp_stvvlg;
}

// The field instructions that follow ldvptr or ldarg in a group, and the
// groups they make.
struct FieldGroup {
    int32_t opcode;
    int32_t through_local; // after ldvptr a
    int32_t through_self;  // after ldarg
};
const FieldGroup kFieldGroups[] = {
    {kOp_ldpint, kFused_local_field_load, kFused_self_field_load},
    {kOp_ldpvlg, kFused_local_field_load, kFused_self_field_load},
    {kOp_stpint, kFused_local_field_store, kFused_self_field_store},
    {kOp_stpvlg, kFused_local_field_store, kFused_self_field_store},
    {kOp_ldpdbl, kFused_local_double_field_load, kFused_self_double_field_load},
    {kOp_stpdbl, kFused_local_double_field_store, kFused_self_double_field_store},
    {kOp_ldpptr, kFused_local_pointer_field_load, kFused_self_pointer_field_load},
    {kOp_stpptr, kFused_local_pointer_field_store, kFused_self_pointer_field_store},
};

// The position of `opcode` in an operator list, or -1.
template <size_t N> int32_t IndexIn(const int32_t (&order)[N], int32_t opcode) {
    for (size_t i = 0; i < N; ++i)
        if (order[i] == opcode) return int32_t(i);
    return -1;
}

#define ZOR_OPERATOR_OPCODE(mnemonic, op) kOp_##mnemonic,
const int32_t kArithmetic[] = {ZOR_FUSED_ARITHMETIC(ZOR_OPERATOR_OPCODE)};
const int32_t kDoubleArithmetic[] = {ZOR_FUSED_DOUBLE_ARITHMETIC(ZOR_OPERATOR_OPCODE)};
#undef ZOR_OPERATOR_OPCODE

// The position of an operator in ZOR_FUSED_ARITHMETIC, or -1.
int32_t ArithmeticIndex(int32_t opcode) {
    return IndexIn(kArithmetic, opcode);
}

// The position of an operator in ZOR_FUSED_DOUBLE_ARITHMETIC, or -1.
int32_t DoubleArithmeticIndex(int32_t opcode) {
    return IndexIn(kDoubleArithmetic, opcode);
}

// The position of a comparison in ZOR_FUSED_COMPARISONS (beq to ble are
// consecutive opcodes), or -1.
int32_t ComparisonIndex(int32_t opcode) {
    return opcode >= kOp_beq && opcode <= kOp_ble ? opcode - kOp_beq : -1;
}

// Whether the `length` instructions from `ins` follow each other in memory
// and none after the first is a target. Nothing past a break is read.
bool Contiguous(const Instruction* ins, int32_t length) {
    for (int32_t i = 1; i < length; ++i)
        if (ins[i - 1].next != ins + i || (ins[i].exec & kTargetMark)) return false;
    return true;
}

// ldvptr a or ldarg; ldpint f; ldint k or ldvint b; op; the same object
// again; stpint f: the int field takes the result in place. 0 for any other.
int32_t MatchFieldUpdate(const Instruction* ins) {
    const Instruction* group[6] = {ins};
    for (int32_t i = 1; i < 6; ++i)
        if (!(group[i] = group[i - 1]->next)) return 0;
    const Instruction *load = group[1], *right = group[2], *again = group[4], *store = group[5];
    int32_t arithmetic = ArithmeticIndex(group[3]->opcode);
    bool literal = right->opcode == kOp_ldint;
    bool sameObject = again->opcode == ins->opcode &&
                      (ins->opcode == kOp_ldarg || again->operand.i32 == ins->operand.i32);
    if (load->opcode != kOp_ldpint || store->opcode != kOp_stpint ||
        store->operand.i32 != load->operand.i32 || arithmetic < 0 || !sameObject ||
        !(literal || IsIntLocalLoad(right->opcode)) || !Contiguous(ins, 6))
        return 0;
    if (ins->opcode == kOp_ldarg)
        return (literal ? kFused_self_field_int_add_update : kFused_self_field_local_add_update) +
               arithmetic;
    return (literal ? kFused_local_field_int_add_update : kFused_local_field_local_add_update) +
           arithmetic;
}

// The plan of the light method that `ins` calls with callmtd, or null.
const EntryPlan* LightPlan(const Instruction* ins) {
    if (ins->opcode != kOp_callmtd || !ins->operand.method) return nullptr;
    const EntryPlan* plan = ins->operand.method->plan;
    return plan && plan->light ? plan : nullptr;
}

// The group that begins at `ins` and its length, or 0.
int32_t MatchGroup(const Instruction* ins, int32_t& length) {
    const int32_t op = ins->opcode;
    const Instruction* n = ins->next;
    if (!n) return 0;
    if (const EntryPlan* plan = LightPlan(ins)) {
        length = 1;
        return kFused_light_call_0 + plan->parameters;
    }
    if (op == kOp_ldvstr && n->next && n->next->next) {
        const Instruction* add = n->next;
        const Instruction* store = add->next;
        bool appends = add->opcode == kOp_add && store->opcode == kOp_stvstr &&
                       store->operand.i32 == ins->operand.i32;
        length = 4;
        if (appends && n->opcode == kOp_ldstr) return kFused_append_literal;
        if (appends && n->opcode == kOp_ldvstr) return kFused_append_local;
        return 0;
    }
    if (IsIntLocalLoad(op) && n->next) {
        const Instruction* third = n->next;
        // An int argument, then a call on a local or on self.
        bool onSelf = n->opcode == kOp_ldarg;
        if ((onSelf || n->opcode == kOp_ldvptr) &&
            (third->opcode == kOp_call || third->opcode == kOp_callvirt)) {
            length = 3;
            if (third->opcode == kOp_call)
                return onSelf ? kFused_int_self_call : kFused_int_local_call;
            return onSelf ? kFused_int_self_callvirt : kFused_int_local_callvirt;
        }
        int32_t compare = ComparisonIndex(third->opcode);
        const Instruction* branch = third->next;
        if (compare >= 0 && branch && (branch->opcode == kOp_cmp || branch->opcode == kOp_cmpjmp)) {
            bool jumpIfTrue = branch->opcode == kOp_cmpjmp;
            length = 4;
            if (n->opcode == kOp_ldint)
                return (jumpIfTrue ? kFused_local_int_beq_cmpjmp : kFused_local_int_beq_cmp) +
                       compare;
            if (IsIntLocalLoad(n->opcode))
                return (jumpIfTrue ? kFused_local_local_beq_cmpjmp : kFused_local_local_beq_cmp) +
                       compare;
        }
        int32_t arithmetic = ArithmeticIndex(third->opcode);
        if (arithmetic >= 0 && n->opcode == kOp_ldint && third->next) {
            // A following operator takes the result into the value below,
            // or a call of a light method with one parameter takes it as
            // its argument: the four make one group where they lie together.
            const Instruction* fourth = third->next;
            int32_t then = ArithmeticIndex(fourth->opcode);
            if (then >= 0 && Contiguous(ins, 4)) {
                length = 4;
                return kFused_local_int_add_add + int32_t(std::size(kArithmetic)) * arithmetic +
                       then;
            }
            const EntryPlan* plan = LightPlan(fourth);
            if (plan && plan->parameters == 1 && Contiguous(ins, 4)) {
                length = 4;
                return kFused_local_int_add_call + arithmetic;
            }
        }
        length = 3;
        if (arithmetic >= 0 && n->opcode == kOp_ldint) return kFused_local_int_add + arithmetic;
        if (arithmetic >= 0 && IsIntLocalLoad(n->opcode))
            return kFused_local_local_add + arithmetic;
    }
    if (int32_t compare = ComparisonIndex(n->opcode); compare >= 0 && op == kOp_ldint) {
        const Instruction* branch = n->next;
        length = 3;
        if (branch && branch->opcode == kOp_cmp) return kFused_top_int_beq_cmp + compare;
        if (branch && branch->opcode == kOp_cmpjmp) return kFused_top_int_beq_cmpjmp + compare;
        length = 2;
        return kFused_top_int_beq + compare;
    }
    if (IsIntLocalLoad(op) || op == kOp_ldint) {
        int32_t arithmetic = ArithmeticIndex(n->opcode);
        length = 2;
        if (arithmetic < 0) return 0;
        return (op == kOp_ldint ? kFused_top_int_add : kFused_top_local_add) + arithmetic;
    }
    if (op == kOp_ldvdbl) {
        if (n->opcode == kOp_ldvdbl && n->next) {
            int32_t arithmetic = DoubleArithmeticIndex(n->next->opcode);
            if (arithmetic < 0) return 0;
            // A following operator takes the result into the value below:
            // the four make one group where they lie together.
            const Instruction* fourth = n->next->next;
            int32_t then = fourth ? DoubleArithmeticIndex(fourth->opcode) : -1;
            if (then >= 0 && Contiguous(ins, 4)) {
                length = 4;
                return kFused_local_local_double_add_add +
                       int32_t(std::size(kDoubleArithmetic)) * arithmetic + then;
            }
            length = 3;
            return kFused_local_local_double_add + arithmetic;
        }
        int32_t arithmetic = DoubleArithmeticIndex(n->opcode);
        if (arithmetic < 0) return 0;
        if (n->next && n->next->opcode == kOp_stvdbl && Contiguous(ins, 3)) {
            length = 3;
            return kFused_top_local_double_add_store + arithmetic;
        }
        length = 2;
        return kFused_top_local_double_add + arithmetic;
    }
    if (op == kOp_ldvptr || op == kOp_ldarg) {
        length = 6;
        if (int32_t group = MatchFieldUpdate(ins)) return group;
    }
    if ((op == kOp_ldvptr || op == kOp_ldarg) && n->opcode == kOp_ldpdbl && n->next) {
        // A double operator after the field takes it into the double below,
        // and a store after that takes the result into a local.
        int32_t arithmetic = DoubleArithmeticIndex(n->next->opcode);
        const Instruction* fourth = n->next->next;
        if (arithmetic >= 0 && fourth && fourth->opcode == kOp_stvdbl && Contiguous(ins, 4)) {
            length = 4;
            return (op == kOp_ldarg ? kFused_self_double_field_add_store
                                    : kFused_local_double_field_add_store) +
                   arithmetic;
        }
        if (arithmetic >= 0 && Contiguous(ins, 3)) {
            length = 3;
            return (op == kOp_ldarg ? kFused_self_double_field_add
                                    : kFused_local_double_field_add) +
                   arithmetic;
        }
    }
    length = 2;
    if (op == kOp_ldvptr || op == kOp_ldarg) {
        if (n->opcode == kOp_call) return op == kOp_ldarg ? kFused_self_call : kFused_local_call;
        if (n->opcode == kOp_callvirt)
            return op == kOp_ldarg ? kFused_self_callvirt : kFused_local_callvirt;
        for (const FieldGroup& group : kFieldGroups)
            if (group.opcode == n->opcode)
                return op == kOp_ldarg ? group.through_self : group.through_local;
        return 0;
    }
    if (int32_t arithmetic = ArithmeticIndex(op); arithmetic >= 0 && IsIntLocalStore(n->opcode))
        return kFused_add_store + arithmetic;
    if (int32_t arithmetic = DoubleArithmeticIndex(op); arithmetic >= 0 && n->opcode == kOp_stvdbl)
        return kFused_double_add_store + arithmetic;
    if (int32_t compare = ComparisonIndex(op); compare >= 0) {
        if (n->opcode == kOp_cmp) return kFused_beq_cmp + compare;
        if (n->opcode == kOp_cmpjmp) return kFused_beq_cmpjmp + compare;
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
    for (Instruction* ins = head; ins;) {
        int32_t length = 0;
        int32_t group = MatchGroup(ins, length);
        if (group && Contiguous(ins, length)) {
            ins->handler = CaseOf(program, group);
            for (int32_t i = 1; i < length; ++i, ++ins)
                ins[1].handler = CaseOf(program, ins[1].exec & ~kTargetMark);
            ins = ins->next;
            continue;
        }
        ins->handler = CaseOf(program, ins->exec & ~kTargetMark);
        ins = ins->next;
    }
}

} // namespace zor
