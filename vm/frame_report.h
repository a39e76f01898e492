// The text that describes a failing method: its header line, the failing
// instruction, the locals with their values, the thread's stack and the
// chain of callers.
#pragma once

#include "base/wstring.h"
#include "loader/instruction.h"

namespace zor {

struct Program;
struct Frame;

// The report block of a method failing at `instruction`, ending with the
// frame's dump.
void BuildFrameReport(const Program& program, const Frame& frame, const Instruction* instruction,
                      WString& out);
// The locals, optionally the stack, and the call chain of a frame.
void DumpFrame(const Frame& frame, bool withStack, WString& out);

} // namespace zor
