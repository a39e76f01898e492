/*
 * Fuzz builds count instructions down in one global.
 */
#include "vm/run_limits.h"

namespace zor {

#if defined(ZOR_FUZZ_LIMITS)
namespace {
int64_t gBudget = 0;
} // namespace

void SetInstructionBudget(int64_t instructions) {
    gBudget = instructions;
}

bool SpendInstruction() {
    // A budget of 2 gives false, false, then true.
    return --gBudget < 0;
}
#endif

} // namespace zor
