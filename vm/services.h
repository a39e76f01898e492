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
struct Value;
struct WString;

// One argument of a standard function, as the dispatch popped it: the
// function's row says which member holds it.
union StdArg {
    int32_t i;
    uint32_t p;
    double d;
    int64_t l;
    bool b;
    WString* s; // a string's own slot text, or the variable a ref string leads to
    Value* v;
    StdArg() {} // written by the pops before any read
};

// What a standard function works on, built for each call. A function whose
// row lets the dispatch pop its arguments reads them by position, the first
// argument as 0; the others pop their own from the stack.
struct StdCall {
    static constexpr int32_t kMaxArgs = 6;

    Frame& frame;
    EvalStack& stack;
    Program& program;
    StdArg args[kMaxArgs] = {};

    int32_t Int(int32_t n) const { return args[n].i; }
    double Double(int32_t n) const { return args[n].d; }
    int64_t Long(int32_t n) const { return args[n].l; }
    bool Bool(int32_t n) const { return args[n].b; }
    uint32_t Pointer(int32_t n) const { return args[n].p; }
    template <typename T> T* PointerTo(int32_t n) const {
        return reinterpret_cast<T*>(uintptr_t(args[n].p));
    }
    // The popped slot's own text: valid until the next push.
    WString& String(int32_t n) const { return *args[n].s; }
    // The program's string variable itself.
    WString& RefString(int32_t n) const { return *args[n].s; }
    // A value of any tag, in its popped slot: valid until the next push.
    Value& Slot(int32_t n) const { return *args[n].v; }
};
using StdHandler = void (*)(StdCall& call);

// A callstd's handler, bound when the code was prepared; null when the
// standard table's key lookup runs at the call.
inline StdHandler BoundStandard(const Instruction& site) {
    assert(site.opcode == kOp_callstd);
    return reinterpret_cast<StdHandler>(site.ref);
}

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
};

void RegisterVmServices(const VmServices& services);
// The registered table, for the vm's own callers outside the interpreter.
const VmServices& RegisteredVmServices();

} // namespace zor
