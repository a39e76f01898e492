// The evaluation stack of every method followed through its instructions,
// with the effects that the instruction table declares: where the stack can
// underflow, where two paths meet with different depths, and where a method
// can end otherwise than its return letter asks. A standard function takes
// and leaves what its row declares. Where an effect is known only when the
// program runs (a virtual call, a COM member, a standard function of a
// member's value or of arguments that the run declares), or the depth is not
// known (a handler's start), the check stays silent until the paths meet a
// known depth again.
#pragma once

#include <string>
#include <vector>

namespace zor {

struct Program;
struct Instruction;

struct StackFinding {
    const Instruction* at;
    std::string message;
};

// The findings of every method of a loaded and linked program, in list order.
std::vector<StackFinding> CheckStacks(const Program& program);

} // namespace zor
