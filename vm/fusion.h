// Fused groups: short runs of instructions that the interpreter executes as
// one step when none of them can fail. A group's first instruction holds
// the group's case as its `handler`; the others keep their own, so that a
// group whose fast path does not apply runs instruction by instruction,
// and every error names the instruction, line and stack it names without
// fusion.
#pragma once

#include <cstdint>

#include "loader/opcodes.h"

namespace zor {

struct Program;

// The int operators of the groups, in the order of their codes:
// X(mnemonic, C operator).
#define ZOR_FUSED_ARITHMETIC(X) X(add, +) X(sub, -) X(mul, *) X(band, &) X(bor, |) X(bxor, ^)
#define ZOR_FUSED_DOUBLE_ARITHMETIC(X) X(add, +) X(sub, -) X(mul, *)
#define ZOR_FUSED_COMPARISONS(X) X(beq, ==) X(bne, !=) X(bgt, >) X(blt, <) X(bge, >=) X(ble, <=)

// clang-format off
#define ZOR_FUSED_ARITHMETIC_FAMILY(X, before, after)                                              \
    X(before##add##after) X(before##sub##after) X(before##mul##after)                              \
    X(before##band##after) X(before##bor##after) X(before##bxor##after)
#define ZOR_FUSED_DOUBLE_FAMILY(X, before, after)                                                  \
    X(before##add##after) X(before##sub##after) X(before##mul##after)
#define ZOR_FUSED_COMPARISON_FAMILY(X, before, after)                                              \
    X(before##beq##after) X(before##bne##after) X(before##bgt##after)                              \
    X(before##blt##after) X(before##bge##after) X(before##ble##after)
// clang-format on

// Every group, X(name), in code order; op stands for an operator or
// comparison of the lists above (dop for a double one), a and b for locals,
// k for an int literal, m for a light method (EntryPlan::light), whose
// calls the loop enters in line: light_call_N for N parameters, the _call
// groups for one. An _update group is six instructions on an int
// field: ldarg or ldvptr a; ldpint f; ldint k or ldvint b; op; the same
// object again; stpint f.
#define ZOR_FUSED_GROUPS(X)                                                                        \
    X(local_field_load)                               /* ldvptr a; ldpint f              */        \
    X(local_field_store)                              /* ldvptr a; stpint f              */        \
    X(self_field_load)                                /* ldarg; ldpint f                 */        \
    X(self_field_store)                               /* ldarg; stpint f                 */        \
    X(local_double_field_load)                        /* ldvptr a; ldpdbl f              */        \
    X(local_double_field_store)                       /* ldvptr a; stpdbl f              */        \
    X(self_double_field_load)                         /* ldarg; ldpdbl f                 */        \
    X(self_double_field_store)                        /* ldarg; stpdbl f                 */        \
    X(local_pointer_field_load)                       /* ldvptr a; ldpptr f              */        \
    X(local_pointer_field_store)                      /* ldvptr a; stpptr f              */        \
    X(self_pointer_field_load)                        /* ldarg; ldpptr f                 */        \
    X(self_pointer_field_store)                       /* ldarg; stpptr f                 */        \
    X(local_call)                                     /* ldvptr a; call m                */        \
    X(self_call)                                      /* ldarg; call m                   */        \
    X(local_callvirt)                                 /* ldvptr a; callvirt m            */        \
    X(self_callvirt)                                  /* ldarg; callvirt m               */        \
    X(int_local_call)                                 /* ldvint a; ldvptr b; call m      */        \
    X(int_self_call)                                  /* ldvint a; ldarg; call m         */        \
    X(int_local_callvirt)                             /* ldvint a; ldvptr b; callvirt m  */        \
    X(int_self_callvirt)                              /* ldvint a; ldarg; callvirt m     */        \
    X(light_call_0)                                   /* callmtd m, m light, 0 params    */        \
    X(light_call_1)                                   /* callmtd m, m light, 1 param     */        \
    X(light_call_2)                                   /* callmtd m, m light, 2 params    */        \
    X(append_literal)                                 /* ldvstr a; ldstr; add; stvstr a  */        \
    X(append_local)                                   /* ldvstr a; ldvstr b; add; stvstr a */      \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, local_int_, )      /* ldvint a; ldint k; op           */        \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, local_int_add_, )  /* ldvint a; ldint k; add; op      */        \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, local_int_sub_, )  /* ldvint a; ldint k; sub; op      */        \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, local_int_mul_, )  /* ldvint a; ldint k; mul; op      */        \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, local_int_band_, ) /* ldvint a; ldint k; band; op     */        \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, local_int_bor_, )  /* ldvint a; ldint k; bor; op      */        \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, local_int_bxor_, ) /* ldvint a; ldint k; bxor; op     */        \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, local_int_, _call) /* ldvint a; ldint k; op; callmtd m */       \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, local_local_, )    /* ldvint a; ldvint b; op          */        \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, top_local_, )      /* ldvint a; op                    */        \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, top_int_, )        /* ldint k; op                     */        \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, , _store)          /* op; stvint a                    */        \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, self_field_int_, _update)    /* self.f = self.f op k    */      \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, self_field_local_, _update)  /* self.f = self.f op b    */      \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, local_field_int_, _update)   /* a.f = a.f op k          */      \
    ZOR_FUSED_ARITHMETIC_FAMILY(X, local_field_local_, _update) /* a.f = a.f op b          */      \
    ZOR_FUSED_DOUBLE_FAMILY(X, local_local_double_, )       /* ldvdbl a; ldvdbl b; dop         */  \
    ZOR_FUSED_DOUBLE_FAMILY(X, local_local_double_add_, )   /* ldvdbl a; ldvdbl b; add; dop    */  \
    ZOR_FUSED_DOUBLE_FAMILY(X, local_local_double_sub_, )   /* ldvdbl a; ldvdbl b; sub; dop    */  \
    ZOR_FUSED_DOUBLE_FAMILY(X, local_local_double_mul_, )   /* ldvdbl a; ldvdbl b; mul; dop    */  \
    ZOR_FUSED_DOUBLE_FAMILY(X, local_double_field_, )       /* ldvptr a; ldpdbl f; dop         */  \
    ZOR_FUSED_DOUBLE_FAMILY(X, self_double_field_, )        /* ldarg; ldpdbl f; dop            */  \
    ZOR_FUSED_DOUBLE_FAMILY(X, local_double_field_, _store) /* ldvptr; ldpdbl f; dop; stvdbl b */  \
    ZOR_FUSED_DOUBLE_FAMILY(X, self_double_field_, _store)  /* ldarg; ldpdbl f; dop; stvdbl b  */  \
    ZOR_FUSED_DOUBLE_FAMILY(X, top_local_double_, )         /* ldvdbl a; dop                   */  \
    ZOR_FUSED_DOUBLE_FAMILY(X, top_local_double_, _store)   /* ldvdbl a; dop; stvdbl b         */  \
    ZOR_FUSED_DOUBLE_FAMILY(X, double_, _store)             /* dop; stvdbl a                   */  \
    ZOR_FUSED_COMPARISON_FAMILY(X, local_int_, _cmp)        /* ldvint a; ldint k; op; cmp      */  \
    ZOR_FUSED_COMPARISON_FAMILY(X, local_int_, _cmpjmp)     /* ldvint a; ldint k; op; cmpjmp   */  \
    ZOR_FUSED_COMPARISON_FAMILY(X, local_local_, _cmp)      /* ldvint a; ldvint b; op; cmp     */  \
    ZOR_FUSED_COMPARISON_FAMILY(X, local_local_, _cmpjmp)   /* ldvint a; ldvint b; op; cmpjmp */   \
    ZOR_FUSED_COMPARISON_FAMILY(X, , _cmp)                  /* op; cmp                         */  \
    ZOR_FUSED_COMPARISON_FAMILY(X, , _cmpjmp)               /* op; cmpjmp                      */  \
    ZOR_FUSED_COMPARISON_FAMILY(X, top_int_, )              /* ldint k; op                     */  \
    ZOR_FUSED_COMPARISON_FAMILY(X, top_int_, _cmp)          /* ldint k; op; cmp                */  \
    ZOR_FUSED_COMPARISON_FAMILY(X, top_int_, _cmpjmp)       /* ldint k; op; cmpjmp             */

// Execution codes of the groups, after the instructions' own.
enum FusedCode : int32_t {
    kFusedNone = kOpUnresolvedField,
#define ZOR_FUSED_ENUM(name) kFused_##name,
    ZOR_FUSED_GROUPS(ZOR_FUSED_ENUM)
#undef ZOR_FUSED_ENUM
        kExecCount
};

// Prepares the code for running: gives every callvirt its cache and every
// callstd its bound handler, and sets every instruction's `handler`, fusing
// the groups whose instructions lie one after the other and of which no
// instruction but the first is the target of a jump or handler. Runs once,
// after linking.
void PrepareCode(Program& program);

} // namespace zor
