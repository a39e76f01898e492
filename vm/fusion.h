// Fused groups: short runs of instructions that the interpreter executes as
// one step when none of them can fail, each declared once as a row of
// ZOR_FUSED_GROUPS below. A group's first instruction holds
// the group's case as its `handler`; the others keep their own, so that a
// group whose fast path does not apply runs instruction by instruction,
// and every error names the instruction, line and stack it names without
// fusion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "loader/opcodes.h"

namespace zor {

struct Program;

// The operators of the groups, in the order of their codes:
// X(mnemonic, C operator), and for the comparisons the values they compare
// by their 32-bit words in the fast paths: Word, an int or a pointer (as
// the operators compare them for equality), or Int, ints only.
#define ZOR_FUSED_ARITHMETIC(X) X(add, +) X(sub, -) X(mul, *) X(band, &) X(bor, |) X(bxor, ^)
#define ZOR_FUSED_DOUBLE_ARITHMETIC(X) X(add, +) X(sub, -) X(mul, *)
#define ZOR_FUSED_COMPARISONS(X)                                                                   \
    X(beq, ==, Word) X(bne, !=, Word) X(bgt, >, Int) X(blt, <, Int) X(bge, >=, Int) X(ble, <=, Int)

// What one instruction of a group must be: an opcode, or one of these.
enum FusedMatch : int16_t {
    kMatchIntLocalLoad = 1000, // ldvint or ldvvlg; also ldvptr in a row that compares words
    kMatchIntLocalStore,       // stvint or stvvlg
    kMatchIntFieldLoad,        // ldpint or ldpvlg
    kMatchIntFieldStore,       // stpint or stpvlg
    kMatchLight0,              // callmtd of a light method (EntryPlan::light), 0 parameters
    kMatchLight1,              // ... with 1 parameter
    kMatchLight2,              // ... with 2 parameters
    kMatchOp,                  // the row's operator
    kMatchInner,               // the row's inner operator (a pair of operators)
    kMatchSameLocal,           // stvstr of the group's first local
    kMatchSameObject,          // the group's first instruction again
    kMatchSameIntField,        // stpint of the second instruction's field
};

// One instruction of a group: what it must be, and the role of its
// operand in the group's case (0: none): a and b locals read, d a local
// written, k an int literal, s a string literal, f a field offset, t a
// branch, m a call, o an operator whose errors the group reports.
struct FusedStep {
    int16_t match;
    char role;
};

// Families of groups over the operators above: X(name, op, inner, steps...)
// for each, where op varies over the family and kMatchOp stands for it.
// clang-format off
#define ZOR_FUSED_ARITHMETIC_FAMILY(X, before, after, inner, ...)                                  \
    X(before##add##after, kOp_add, inner, __VA_ARGS__)                                             \
    X(before##sub##after, kOp_sub, inner, __VA_ARGS__)                                             \
    X(before##mul##after, kOp_mul, inner, __VA_ARGS__)                                             \
    X(before##band##after, kOp_band, inner, __VA_ARGS__)                                           \
    X(before##bor##after, kOp_bor, inner, __VA_ARGS__)                                             \
    X(before##bxor##after, kOp_bxor, inner, __VA_ARGS__)
#define ZOR_FUSED_DOUBLE_FAMILY(X, before, after, inner, ...)                                      \
    X(before##add##after, kOp_add, inner, __VA_ARGS__)                                             \
    X(before##sub##after, kOp_sub, inner, __VA_ARGS__)                                             \
    X(before##mul##after, kOp_mul, inner, __VA_ARGS__)
#define ZOR_FUSED_COMPARISON_FAMILY(X, before, after, ...)                                         \
    X(before##beq##after, kOp_beq, 0, __VA_ARGS__)                                                 \
    X(before##bne##after, kOp_bne, 0, __VA_ARGS__)                                                 \
    X(before##bgt##after, kOp_bgt, 0, __VA_ARGS__)                                                 \
    X(before##blt##after, kOp_blt, 0, __VA_ARGS__)                                                 \
    X(before##bge##after, kOp_bge, 0, __VA_ARGS__)                                                 \
    X(before##ble##after, kOp_ble, 0, __VA_ARGS__)
// A family for each inner operator: before_inner_op, the inner operator
// (kMatchInner) applied first.
#define ZOR_FUSED_PAIR_FAMILIES(X, before, ...)                                                    \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, before##add_, , kOp_add, __VA_ARGS__)                           \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, before##sub_, , kOp_sub, __VA_ARGS__)                           \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, before##mul_, , kOp_mul, __VA_ARGS__)                           \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, before##band_, , kOp_band, __VA_ARGS__)                         \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, before##bor_, , kOp_bor, __VA_ARGS__)                           \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, before##bxor_, , kOp_bxor, __VA_ARGS__)
#define ZOR_FUSED_DOUBLE_PAIR_FAMILIES(X, before, ...)                                             \
    ZOR_FUSED_DOUBLE_FAMILY(X, before##add_, , kOp_add, __VA_ARGS__)                               \
    ZOR_FUSED_DOUBLE_FAMILY(X, before##sub_, , kOp_sub, __VA_ARGS__)                               \
    ZOR_FUSED_DOUBLE_FAMILY(X, before##mul_, , kOp_mul, __VA_ARGS__)

// Every group, X(name, op, inner, steps...), in code order: the one
// declaration of what each group replaces. The matcher (PrepareCode) takes
// the longest group whose instructions lie one after the other and of which
// no instruction but the first is a jump or handler target; the group's
// case (vm/interpreter.cpp) reads its length and its operands' positions
// from the row. An _update group is six instructions on an int field:
// ldarg or ldvptr a; ldpint f; ldint k or ldvint b; op; the same object
// again; stpint f.
#define ZOR_S(match, role) FusedStep{match, role}
#define ZOR_LOCAL_A ZOR_S(kMatchIntLocalLoad, 'a')
#define ZOR_LOCAL_B ZOR_S(kMatchIntLocalLoad, 'b')
#define ZOR_DOUBLE_A ZOR_S(kOp_ldvdbl, 'a')
#define ZOR_DOUBLE_B ZOR_S(kOp_ldvdbl, 'b')
#define ZOR_LITERAL ZOR_S(kOp_ldint, 'k')
#define ZOR_OP ZOR_S(kMatchOp, 0)
#define ZOR_INNER ZOR_S(kMatchInner, 0)
#define ZOR_OBJECT ZOR_S(kOp_ldvptr, 'a')
#define ZOR_SELF ZOR_S(kOp_ldarg, 0)
#define ZOR_FIELD(opcode) ZOR_S(opcode, 'f')
#define ZOR_UPDATE ZOR_S(kMatchSameObject, 0), ZOR_S(kMatchSameIntField, 0)
#define ZOR_STORE_DOUBLE ZOR_S(kOp_stvdbl, 'd')
#define ZOR_FUSED_GROUPS(X)                                                                                      \
    X(local_field_load, 0, 0, ZOR_OBJECT, ZOR_FIELD(kMatchIntFieldLoad))                                         \
    X(local_field_store, 0, 0, ZOR_OBJECT, ZOR_FIELD(kMatchIntFieldStore))                                       \
    X(self_field_load, 0, 0, ZOR_SELF, ZOR_FIELD(kMatchIntFieldLoad))                                            \
    X(self_field_store, 0, 0, ZOR_SELF, ZOR_FIELD(kMatchIntFieldStore))                                          \
    X(local_double_field_load, 0, 0, ZOR_OBJECT, ZOR_FIELD(kOp_ldpdbl))                                          \
    X(local_double_field_store, 0, 0, ZOR_OBJECT, ZOR_FIELD(kOp_stpdbl))                                         \
    X(self_double_field_load, 0, 0, ZOR_SELF, ZOR_FIELD(kOp_ldpdbl))                                             \
    X(self_double_field_store, 0, 0, ZOR_SELF, ZOR_FIELD(kOp_stpdbl))                                            \
    X(local_pointer_field_load, 0, 0, ZOR_OBJECT, ZOR_FIELD(kOp_ldpptr))                                         \
    X(local_pointer_field_store, 0, 0, ZOR_OBJECT, ZOR_FIELD(kOp_stpptr))                                        \
    X(self_pointer_field_load, 0, 0, ZOR_SELF, ZOR_FIELD(kOp_ldpptr))                                            \
    X(self_pointer_field_store, 0, 0, ZOR_SELF, ZOR_FIELD(kOp_stpptr))                                           \
    X(local_call, 0, 0, ZOR_OBJECT, ZOR_S(kOp_call, 'm'))                                                        \
    X(self_call, 0, 0, ZOR_SELF, ZOR_S(kOp_call, 'm'))                                                           \
    X(local_callvirt, 0, 0, ZOR_OBJECT, ZOR_S(kOp_callvirt, 'm'))                                                \
    X(self_callvirt, 0, 0, ZOR_SELF, ZOR_S(kOp_callvirt, 'm'))                                                   \
    X(int_local_call, 0, 0, ZOR_LOCAL_A, ZOR_S(kOp_ldvptr, 'b'), ZOR_S(kOp_call, 'm'))                           \
    X(int_self_call, 0, 0, ZOR_LOCAL_A, ZOR_SELF, ZOR_S(kOp_call, 'm'))                                          \
    X(int_local_callvirt, 0, 0, ZOR_LOCAL_A, ZOR_S(kOp_ldvptr, 'b'), ZOR_S(kOp_callvirt, 'm'))                   \
    X(int_self_callvirt, 0, 0, ZOR_LOCAL_A, ZOR_SELF, ZOR_S(kOp_callvirt, 'm'))                                  \
    X(light_call_0, 0, 0, ZOR_S(kMatchLight0, 'm'))                                                              \
    X(light_call_1, 0, 0, ZOR_S(kMatchLight1, 'm'))                                                              \
    X(light_call_2, 0, 0, ZOR_S(kMatchLight2, 'm'))                                                              \
    X(append_literal, 0, 0, ZOR_S(kOp_ldvstr, 'a'), ZOR_S(kOp_ldstr, 's'), ZOR_S(kOp_add, 'o'),                  \
      ZOR_S(kMatchSameLocal, 0))                                                                                 \
    X(append_local, 0, 0, ZOR_S(kOp_ldvstr, 'a'), ZOR_S(kOp_ldvstr, 'b'), ZOR_S(kOp_add, 'o'),                   \
      ZOR_S(kMatchSameLocal, 0))                                                                                 \
    X(local_literal_beq, 0, 0, ZOR_S(kOp_ldvstr, 'a'), ZOR_S(kOp_ldstr, 's'), ZOR_S(kOp_beq, 0))                 \
    X(local_literal_bne, 0, 0, ZOR_S(kOp_ldvstr, 'a'), ZOR_S(kOp_ldstr, 's'), ZOR_S(kOp_bne, 0))                 \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, local_int_, , 0, ZOR_LOCAL_A, ZOR_LITERAL, ZOR_OP)                            \
    ZOR_FUSED_PAIR_FAMILIES(X, local_int_, ZOR_LOCAL_A, ZOR_LITERAL, ZOR_INNER, ZOR_OP)                          \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, local_int_, _call, 0, ZOR_LOCAL_A, ZOR_LITERAL, ZOR_OP,                       \
                                ZOR_S(kMatchLight1, 'm'))                                                        \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, local_local_, , 0, ZOR_LOCAL_A, ZOR_LOCAL_B, ZOR_OP)                          \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, top_local_, , 0, ZOR_LOCAL_A, ZOR_OP)                                         \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, top_int_, , 0, ZOR_LITERAL, ZOR_OP)                                           \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, , _store, 0, ZOR_OP, ZOR_S(kMatchIntLocalStore, 'd'))                         \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, self_field_int_, _update, 0, ZOR_SELF, ZOR_FIELD(kOp_ldpint), ZOR_LITERAL,    \
                                ZOR_OP, ZOR_UPDATE)                                                              \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, self_field_local_, _update, 0, ZOR_SELF, ZOR_FIELD(kOp_ldpint), ZOR_LOCAL_B,  \
                                ZOR_OP, ZOR_UPDATE)                                                              \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, local_field_int_, _update, 0, ZOR_OBJECT, ZOR_FIELD(kOp_ldpint), ZOR_LITERAL, \
                                ZOR_OP, ZOR_UPDATE)                                                              \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, local_field_local_, _update, 0, ZOR_OBJECT, ZOR_FIELD(kOp_ldpint),            \
                                ZOR_LOCAL_B, ZOR_OP, ZOR_UPDATE)                                                 \
    ZOR_FUSED_DOUBLE_FAMILY(X, local_local_double_, , 0, ZOR_DOUBLE_A, ZOR_DOUBLE_B, ZOR_OP)                     \
    ZOR_FUSED_DOUBLE_PAIR_FAMILIES(X, local_local_double_, ZOR_DOUBLE_A, ZOR_DOUBLE_B, ZOR_INNER, ZOR_OP)        \
    ZOR_FUSED_DOUBLE_FAMILY(X, local_double_field_, , 0, ZOR_OBJECT, ZOR_FIELD(kOp_ldpdbl), ZOR_OP)              \
    ZOR_FUSED_DOUBLE_FAMILY(X, self_double_field_, , 0, ZOR_SELF, ZOR_FIELD(kOp_ldpdbl), ZOR_OP)                 \
    ZOR_FUSED_DOUBLE_FAMILY(X, local_double_field_, _store, 0, ZOR_OBJECT, ZOR_FIELD(kOp_ldpdbl), ZOR_OP,        \
                            ZOR_STORE_DOUBLE)                                                                    \
    ZOR_FUSED_DOUBLE_FAMILY(X, self_double_field_, _store, 0, ZOR_SELF, ZOR_FIELD(kOp_ldpdbl), ZOR_OP,           \
                            ZOR_STORE_DOUBLE)                                                                    \
    ZOR_FUSED_DOUBLE_FAMILY(X, top_local_double_, , 0, ZOR_DOUBLE_A, ZOR_OP)                                     \
    ZOR_FUSED_DOUBLE_FAMILY(X, top_local_double_, _store, 0, ZOR_DOUBLE_A, ZOR_OP, ZOR_STORE_DOUBLE)             \
    ZOR_FUSED_DOUBLE_FAMILY(X, double_, _store, 0, ZOR_OP, ZOR_STORE_DOUBLE)                                     \
    ZOR_FUSED_COMPARISON_FAMILY(X, local_int_, _cmp, ZOR_LOCAL_A, ZOR_LITERAL, ZOR_OP, ZOR_S(kOp_cmp, 't'))      \
    ZOR_FUSED_COMPARISON_FAMILY(X, local_int_, _cmpjmp, ZOR_LOCAL_A, ZOR_LITERAL, ZOR_OP, ZOR_S(kOp_cmpjmp, 't'))\
    ZOR_FUSED_COMPARISON_FAMILY(X, local_local_, _cmp, ZOR_LOCAL_A, ZOR_LOCAL_B, ZOR_OP, ZOR_S(kOp_cmp, 't'))    \
    ZOR_FUSED_COMPARISON_FAMILY(X, local_local_, _cmpjmp, ZOR_LOCAL_A, ZOR_LOCAL_B, ZOR_OP,                      \
                                ZOR_S(kOp_cmpjmp, 't'))                                                          \
    ZOR_FUSED_COMPARISON_FAMILY(X, , _cmp, ZOR_OP, ZOR_S(kOp_cmp, 't'))                                          \
    ZOR_FUSED_COMPARISON_FAMILY(X, , _cmpjmp, ZOR_OP, ZOR_S(kOp_cmpjmp, 't'))                                    \
    ZOR_FUSED_COMPARISON_FAMILY(X, top_int_, , ZOR_LITERAL, ZOR_OP)                                              \
    ZOR_FUSED_COMPARISON_FAMILY(X, top_int_, _cmp, ZOR_LITERAL, ZOR_OP, ZOR_S(kOp_cmp, 't'))                     \
    ZOR_FUSED_COMPARISON_FAMILY(X, top_int_, _cmpjmp, ZOR_LITERAL, ZOR_OP, ZOR_S(kOp_cmpjmp, 't'))
// clang-format on

// Execution codes of the groups, after the instructions' own.
enum FusedCode : int32_t {
    kFusedNone = kOpRefused,
#define ZOR_FUSED_ENUM(name, ...) kFused_##name,
    ZOR_FUSED_GROUPS(ZOR_FUSED_ENUM)
#undef ZOR_FUSED_ENUM
        kFusedEnd
};

// Standard functions that the loop runs itself where their arguments carry
// the common tags: X(code, function name). A callstd bound to one of them
// runs its code; any other argument, and every error, goes to the bound
// handler, which is the instruction's own case.
// clang-format off
#define ZOR_LOOP_STANDARDS(X)                                                                      \
    X(std_sqrt, "Sqrt")                                                                            \
    X(std_absfloat, "AbsFloat")                                                                    \
    X(std_int, "Int")                                                                              \
    X(std_list_get, "list_get")                                                                    \
    X(std_object_free, "object_free")
// clang-format on

// Their execution codes, after the groups'.
enum LoopStandardCode : int32_t {
    kLoopStandardNone = kFusedEnd - 1,
#define ZOR_LOOP_STANDARD_ENUM(code, name) kStandard_##code,
    ZOR_LOOP_STANDARDS(ZOR_LOOP_STANDARD_ENUM)
#undef ZOR_LOOP_STANDARD_ENUM
        kLoopStandardEnd
};

// String regions: a string local's or field's text that goes to the stack
// and comes back without a copy. A region is straight code from a head,
// the load, to its last instruction, whose code in between runs nothing but
// itself (no calls, no native code, only pure standard functions,
// EvalStack::moved), never reaches the region's string and never pops the
// head's slot but where the region says:
//   an append region: ldvstr a, or ldarg or ldvptr o then ldpstr f (the
//     head); then pieces, each some code that leaves one value and an add
//     that appends it to the head's slot; then stvstr a, or the same object
//     and stpstr f. The text goes over to the slot and back, appended. The
//     last piece may instead be the code that leaves a pure standard
//     function's other arguments and its callstd, which works in place on
//     the head's slot (s := UpperCase(s)).
//   a read region: ldvstr a; code that leaves the function's other
//     arguments; a callstd of a function with a handler for its first
//     argument left in a local (StdTraits::ofLocal), which reads the text
//     where it is. The slot receives only what the function makes. Or
//     ldvstr a; code that leaves one value; beq or bne, which compares the
//     local's text with it.
// The codes of the instructions at their ends, after the loop standards':
// the
// heads ldvstr a (move_local, leave_local) and ldpstr f (move_field), the
// last stvstr a (store_moved_local), stpstr f (store_moved_field), beq
// (equal_local), bne (unequal_local), and the callstd of Length, Asc and
// MidStr (length_local, first_unit_local, mid_local), which the loop
// computes itself where it can; any other read region's callstd runs as
// callstd, with the function's handler for a local.
#define ZOR_STRING_REGIONS(X)                                                                      \
    X(move_local)                                                                                  \
    X(store_moved_local)                                                                           \
    X(move_field)                                                                                  \
    X(store_moved_field)                                                                           \
    X(leave_local)                                                                                 \
    X(equal_local) X(unequal_local) X(length_local) X(first_unit_local) X(mid_local)
enum RegionCode : int32_t {
    kRegionBefore = kLoopStandardEnd - 1,
#define ZOR_REGION_ENUM(name) kRegion_##name,
    ZOR_STRING_REGIONS(ZOR_REGION_ENUM)
#undef ZOR_REGION_ENUM
        kExecCount
};

// A group's row: its operators and instructions.
struct FusedRow {
    int32_t op;    // for kMatchOp
    int32_t inner; // for kMatchInner
    int32_t length;
    FusedStep steps[6];

    // The position in the group of the instruction whose operand has
    // `role`: a group's case reads its operands there. A role that the row
    // does not have stops the build.
    constexpr int32_t At(char role) const {
        for (int32_t i = 0; i < length; ++i)
            if (steps[i].role == role) return i;
        throw "the group has no operand of that role";
    }
};

namespace detail {
template <size_t N> constexpr FusedRow Row(int32_t op, int32_t inner, const FusedStep (&steps)[N]) {
    static_assert(N >= 1 && N <= 6, "a group has one to six instructions");
    FusedRow row{op, inner, int32_t(N), {}};
    for (size_t i = 0; i < N; ++i)
        row.steps[i] = steps[i];
    return row;
}
constexpr FusedRow kFusedRows[] = {
#define ZOR_FUSED_ROW(name, op, inner, ...) Row(op, inner, {__VA_ARGS__}),
    ZOR_FUSED_GROUPS(ZOR_FUSED_ROW)
#undef ZOR_FUSED_ROW
};
} // namespace detail

constexpr int32_t kFusedFirst = kFusedNone + 1;
constexpr int32_t kFusedCount = kFusedEnd - kFusedFirst;
static_assert(std::size(detail::kFusedRows) == size_t(kFusedCount), "a row for every group");

constexpr const FusedRow& FusedRowOf(int32_t code) {
    return detail::kFusedRows[code - kFusedFirst];
}

// Prepares the code for running, once, after linking, in three passes:
// first what each instruction needs at hand (entry plans, callvirt caches,
// bound callstd handlers) and the jump targets' marks, then the string
// regions, then the plans of light calls, the groups of ZOR_FUSED_GROUPS
// and every instruction's `handler`.
void PrepareCode(Program& program);

} // namespace zor
