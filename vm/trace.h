// The instruction trace of the checking build (zortool run --trace). The
// interpreter calls the hook only where ZOR_TRACE is defined; the product and
// benchmark builds compile it out, so their dispatch carries no trace code.
#pragma once

#ifdef ZOR_TRACE

namespace zor {

struct Program;
struct Frame;
struct Instruction;
struct Value;

// Called before each instruction runs, with the stack's top value (null when
// the frame's stack is empty).
using TraceHook = void (*)(const Program& program, const Frame& frame, const Instruction& ins,
                           const Value* top);
// Null stops the trace.
void SetTraceHook(TraceHook hook);

} // namespace zor

#endif
