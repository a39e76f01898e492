#include "vm/run_limits.h"

#if defined(ZOR_FUZZ_LIMITS)
#include "objects/object.h"
#include "vm/frame.h"
#endif

namespace zor {

#if defined(ZOR_FUZZ_LIMITS)
namespace {
int64_t gBudget = 0;
} // namespace

void SetInstructionBudget(int64_t instructions) {
    gBudget = instructions;
}

bool SpendInstruction() {
    return --gBudget < 0;
}

// No program code runs any more: destructors end at their first
// instruction, and nothing reads the locals that held the exceptions.
void ReleaseExceptions(Program& program, Frame& frame) {
    void* pending = frame.pending;
    frame.pending = nullptr;
    DeleteObject(program, pending, frame);
    while (frame.caught && frame.caught->count > 0)
        DeleteObject(program, frame.caught->items[--frame.caught->count], frame);
}
#endif

} // namespace zor
