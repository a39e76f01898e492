// Exception objects made by the program.
#pragma once

#include "base/wstring.h"
#include "loader/records.h"

namespace zor {

struct Program;
struct Frame;
struct Instruction;
struct EvalStack;

// Runtime errors have no program at hand: the host names the program whose
// Exception class they use for the life of its Runtime (null: none).
void SetRuntimeErrorProgram(const Program* program);

// The message of an exception object (its FMessage field), or null.
const WString* ExceptionMessage(const void* object);

// FStackTrace = the report block of `frame` failing at `instruction`, then
// "\r\nException Message;\r\n" and the message.
void RecordStackTrace(const Program& program, const Frame& frame, const Instruction* instruction,
                      void* exception);

// What an activation does with an exception that reached its guard while it
// ran `frame` at `instruction`: the frame's innermost handler takes it, and
// the handler's first instruction is returned (the run goes on there); or,
// when a caller has a handler, the exception goes to the caller; or it is
// reported and destroyed. In those two cases the frame's run ends (null).
Instruction* GuardActivation(Program& program, Frame& frame, const Instruction* instruction,
                             void* exception);

// An exception that left the outermost root frame of a run: reported with
// code 10 (with the stack trace it recorded, if any) and destroyed.
void ReportUnhandledAtRoot(Program& program, EvalStack& stack, void* exception);
// Runs the exception's destructors on a bare frame over `stack` and frees it.
void DestroyException(Program& program, EvalStack& stack, void* exception);

} // namespace zor
