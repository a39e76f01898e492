// What the interpreter reaches in the layers above it: the host registers
// the table at start, before any program code runs.
#pragma once

#include <cassert>
#include <cstdint>

#include "loader/instruction.h"

namespace zor {

struct Program;
struct Frame;
struct EvalStack;
struct ProcDef;

// What a standard function works on, built for each call.
struct StdCall {
    Frame& frame;
    EvalStack& stack;
    Program& program;
};
using StdHandler = void (*)(StdCall& call);

// A callstd's handler, bound when the code was prepared; null when the
// standard table's key lookup runs at the call.
inline StdHandler BoundStandard(const Instruction& site) {
    assert(site.opcode == kOp_callstd);
    return reinterpret_cast<StdHandler>(site.ref);
}

// What the code's preparation knows of a standard function.
struct StdTraits {
    // The values it takes and leaves (an in-place argument's slot counts as
    // both); -1 when only the run knows.
    int32_t pops = -1;
    int32_t pushes = -1;
    // It computes on its arguments alone: it runs no program or native
    // code and reads no frame, field or variable.
    bool pure = false;
    // Its first argument stays on the stack as its result's slot.
    bool inPlace = false;
    // Its handler for a first argument, in place, that a string local gives
    // where it is (MovedText::kLeft), or null.
    StdHandler ofLocal = nullptr;
};

// What a member of a native class is asked for: callreal calls it, ldnpp
// reads it, stnpp writes it.
enum class NativeSelector : int32_t { Call, Get, Set };

struct VmServices {
    // callstd: runs the standard function of that key on the frame's stack;
    // an unknown key does nothing.
    void (*callStandard)(Program& program, uint32_t key, Frame& frame);
    // Before the first run: the handler that callstd of that key calls
    // directly, or null (or no binding at all) to leave the key to
    // callStandard.
    StdHandler (*bindStandard)(uint32_t key);
    // ldcnst Application: the address registered under the name, or null.
    void* (*globalAddress)(Program& program, const char16_t* name);
    // newobj and create of an internal class: pops the class's creation
    // argument and returns the instance.
    void* (*createNativeObject)(EvalStack& stack, const char* className);
    // callreal, ldnpp, stnpp: one member of a native class on `object`, which
    // the interpreter has popped; the rest goes through the frame's stack.
    void (*nativeMember)(Frame& frame, uint32_t object, NativeSelector selector,
                         const char* className, const char* member);
    // libproc: calls the bound procedure (null when unbound) on the stack.
    void (*callNative)(const ProcDef* proc, EvalStack& stack);
    // comget and comset: the late-bound COM access of the instruction.
    void (*comInvoke)(EvalStack& stack, const Instruction& instruction);
    // Before the first run: what the standard function of that key is
    // (StdTraits{} for an unknown key, or no function at all).
    StdTraits (*standardTraits)(uint32_t key);
};

void RegisterVmServices(const VmServices& services);
// The registered table, for the vm's own callers outside the interpreter.
const VmServices& RegisteredVmServices();

} // namespace zor
