// The fuzz build's bound on a run (ZOR_FUZZ_LIMITS, set by the build): a
// budget of instructions, after which every activation ends as if it had
// reached ret. Other builds have no budget and pay nothing for it.
#pragma once

#include <cstdint>

namespace zor {

#if defined(ZOR_FUZZ_LIMITS)
struct Frame;
struct Program;

// The instructions that may still run; counts down from here.
void SetInstructionBudget(int64_t instructions);
// Counts one instruction; true once the budget is spent.
bool SpendInstruction();
// A frame that the spent budget ends gives up the exceptions it holds: the
// one pending (its handler cut off before exc) and those its handlers took,
// which the rest of the run would have released.
void ReleaseExceptions(Program& program, Frame& frame);
#endif

} // namespace zor
