// Calls of native procedures: the arguments move from the evaluation stack
// into native words by the procedure's parameter letters, the procedure runs
// on the calling thread through the i386 call thunk, and its 32-bit result
// comes back as a value.
#pragma once

#include <cstdint>

namespace zor {

struct EvalStack;
struct ProcDef;

// The most argument words one call takes: the words are gathered in a fixed
// area of the native stack before the call.
constexpr int32_t kMaxNativeWords = 256;

// Pops the arguments (the last parameter first), calls the procedure and
// pushes its result: a pointer for the return letter p, an int for any
// other, nothing without a result. An exception that a callback parked
// during the call is rethrown here, before any result is pushed. A
// procedure without an entry point raises an error naming it and pops
// nothing.
void CallNativeProc(const ProcDef& proc, EvalStack& stack);

// The same for libproc and CallProc, whose procedure may be missing (an
// unbound instruction, a null pointer): that raises "Null procedure".
void CallProcedure(const ProcDef* proc, EvalStack& stack);

} // namespace zor
