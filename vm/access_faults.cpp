#include "vm/access_faults.h"

#include <cstdio>

#include "loader/instruction.h"
#include "loader/opcodes.h"
#include "vm/frame.h"
#include "vm/runtime_error.h"

namespace zor {

namespace {

bool IsFieldAccess(int32_t opcode) {
    switch (opcode) {
    case kOp_ldpint:
    case kOp_ldpvlg:
    case kOp_ldpptr:
    case kOp_ldpdbl:
    case kOp_stpint:
    case kOp_stpvlg:
    case kOp_stpptr:
    case kOp_stpdbl: return true;
    default: return false;
    }
}

// What a site of the mark's kind runs from `ip`: an access instruction, or
// a group that starts with ldvptr or ldarg.
bool SuitsSite(const SiteKind& site, const Instruction& ip, const Instruction& access) {
    if (site.mark == kSiteAtIp) return IsFieldAccess(ip.opcode) || ip.opcode == kOp_callvirt;
    if (ip.opcode != kOp_ldvptr && ip.opcode != kOp_ldarg) return false;
    return site.mark == kSiteAfterIp ? IsFieldAccess(access.opcode) : access.opcode == kOp_stpint;
}

// The accessing instruction, when `candidate` is an instruction of the
// frame's method from which a site of the mark's kind made an access; else
// null. The candidate is compared with the method's instructions, never
// read before it is found among them.
const Instruction* AccessFrom(const Frame& frame, const SiteKind& site, uintptr_t candidate) {
    const Instruction* ip = frame.method ? frame.method->body() : nullptr;
    while (ip && uintptr_t(ip) != candidate) {
        if (ip->opcode == kOp_method) return nullptr;
        ip = ip->next();
    }
    const Instruction* access = ip;
    for (int32_t i = 0; access && i < site.step; ++i)
        access = access->opcode == kOp_method ? nullptr : access->next();
    if (!access || access->opcode == kOp_method || !SuitsSite(site, *ip, *access)) return nullptr;
    return access;
}

// The loop's position at a marked access. False when the registers do not
// hold one position on this stack.
bool RecoverLoopPosition(EvalStack& stack, const SiteKind& site,
                         const platform::FaultContext& context) {
    auto* sp = reinterpret_cast<const Value*>(uintptr_t(context.registers[platform::kEdi]));
    if (sp < stack.slots || sp > stack.slots + EvalStack::kCapacity) return false;
    const Instruction* found = nullptr;
    for (int32_t r = platform::kEax; r < platform::kEdi; ++r) {
        if (r == platform::kEsp) continue;
        const Instruction* access = AccessFrom(*stack.loop.frame, site, context.registers[r]);
        if (!access || access == found) continue;
        if (found) return false;
        found = access;
    }
    if (!found) return false;
    stack.loop.instruction = const_cast<Instruction*>(found);
    stack.count = int32_t(sp - stack.slots);
    return true;
}

} // namespace

void RaiseAccessViolation(uint32_t address) {
    char text[40];
    std::snprintf(text, sizeof text, "Access violation at address %08X", unsigned(address));
    RaiseRuntimeError(text);
}

platform::FaultThrower AccessFaultThrower(EvalStack* stack, const platform::FaultContext& context) {
    if (!stack || !stack->loop.frame) return nullptr;
    const uint8_t mark = *reinterpret_cast<const uint8_t*>(context.code);
    for (const SiteKind& site : kSiteKinds)
        if (site.mark == mark && !RecoverLoopPosition(*stack, site, context)) return nullptr;
    return &RaiseAccessViolation;
}

} // namespace zor
