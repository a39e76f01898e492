// What the interpreter reaches in the layers above it: the host registers
// the table at start, before any program code runs.
#pragma once

#include <cstdint>

namespace zor {

struct Program;
struct Frame;
struct EvalStack;
struct ProcDef;

struct VmServices {
    // callstd: runs the standard function of that key on the frame's stack;
    // an unknown key does nothing.
    void (*callStandard)(Program& program, uint32_t key, Frame& frame);
    // ldcnst Application: the address registered under the name, or null.
    void* (*globalAddress)(Program& program, const char16_t* name);
    // libproc: calls the bound procedure (null when unbound) on the stack.
    void (*callNative)(const ProcDef* proc, EvalStack& stack);
};

void RegisterVmServices(const VmServices& services);

} // namespace zor
