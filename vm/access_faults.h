// Faults on a program's addresses. An access through an address that the
// program holds may fault; the fault becomes the runtime error "Access
// violation at address XXXXXXXX" at the instruction that made the access.
//
// The interpreter's fast paths keep the loop's position in registers, not
// in the stack record. Their accesses through program addresses are marked
// instead: a segment override (which changes nothing in the flat memory
// model, and costs no instruction) starts the accessing machine instruction
// and says where the instruction that made the access lies from the
// instruction pointer `ip`. There `ip` is in a register and the stack top
// `sp` in edi, where the loop keeps it anyway. A fault there finds the
// loop's position in the registers: `sp` in edi, and `ip` in the one
// register that holds an instruction of the running method of the mark's
// kind (with two such, the position is not known, and the fault cannot be
// recovered).
#pragma once

#include <cstdint>

#include "platform/faults.h"
#include "vm/eval_stack.h"

namespace zor {

struct Instruction;

// Raises "Access violation at address XXXXXXXX" (eight upper-case hex
// digits) in place of a faulting access.
[[noreturn, gnu::noinline, gnu::regparm(1), gnu::force_align_arg_pointer]] void
RaiseAccessViolation(uint32_t address);

// What an access violation of the runtime's code on the calling thread,
// whose stack is `stack` (null: none), becomes: the error, when the thread
// runs program code (an activation runs on the stack), with the loop's
// position taken from the registers when a marked access faulted; null
// (the end of the process) otherwise.
platform::FaultThrower AccessFaultThrower(EvalStack* stack, const platform::FaultContext& context);

// Where the accessing instruction lies from `ip`. The stack's count is
// `sp`'s: each fused group makes its access where the stack of its
// instructions run one by one stands at the same height.
enum SiteMark : uint8_t {
    kSiteAtIp = 0x3e,        // ds: the instruction at ip
    kSiteAfterIp = 0x26,     // es: the one after it (a fused group's field)
    kSiteUpdateStore = 0x36, // ss: the sixth (an _update group's store)
};
struct SiteKind {
    SiteMark mark;
    int32_t step; // the accessing instruction is ip + step
};
constexpr SiteKind kSiteKinds[] = {{kSiteAtIp, 0}, {kSiteAfterIp, 1}, {kSiteUpdateStore, 5}};

// The mark of an access by the instruction at ip + step; a step that no
// mark names stops the build.
constexpr SiteMark SiteMarkAt(int32_t step) {
    for (const SiteKind& kind : kSiteKinds)
        if (kind.step == step) return kind.mark;
    throw "no mark names that step";
}

// A 32-bit or double load and store at `at` (any alignment), marked.
template <SiteMark Mark, typename T>
[[gnu::always_inline]] inline T SiteLoad(const void* at, const void* ip, const Value* sp) {
    static_assert(sizeof(T) == 4 || sizeof(T) == 8, "a word or a double");
    T v;
    if constexpr (sizeof(T) == 4)
        asm volatile(".byte %c[mark]\n\tmovl %[at], %[v]"
                     : [v] "=r"(v)
                     : [at] "m"(*static_cast<const char(*)[4]>(at)), [mark] "i"(Mark), [ip] "r"(ip),
                       "D"(sp));
    else
        asm volatile(".byte %c[mark]\n\tmovsd %[at], %[v]"
                     : [v] "=x"(v)
                     : [at] "m"(*static_cast<const char(*)[8]>(at)), [mark] "i"(Mark), [ip] "r"(ip),
                       "D"(sp));
    return v;
}

template <SiteMark Mark, typename T>
[[gnu::always_inline]] inline void SiteStore(void* at, T v, const void* ip, const Value* sp) {
    static_assert(sizeof(T) == 4 || sizeof(T) == 8, "a word or a double");
    if constexpr (sizeof(T) == 4)
        asm volatile(".byte %c[mark]\n\tmovl %[v], %[at]"
                     : [at] "=m"(*static_cast<char(*)[4]>(at))
                     : [v] "ri"(v), [mark] "i"(Mark), [ip] "r"(ip), "D"(sp));
    else
        asm volatile(".byte %c[mark]\n\tmovsd %[v], %[at]"
                     : [at] "=m"(*static_cast<char(*)[8]>(at))
                     : [v] "x"(v), [mark] "i"(Mark), [ip] "r"(ip), "D"(sp));
}

} // namespace zor
