// The slot that an in-place standard function rewrites: the top of the
// stack, which stays there as the function's result.
#pragma once

#include "vm/eval_stack.h"

namespace zor {

// The top slot; an empty stack fails as a pop would.
inline Value& InPlaceSlot(EvalStack& stack) {
    Value& top = stack.PopSlot();
    ++stack.count;
    return top;
}

// The top slot, which must carry `tag`: any other raises the conversion error
// from its tag to that one.
inline Value& InPlaceSlot(EvalStack& stack, int32_t tag) {
    Value& top = InPlaceSlot(stack);
    if (top.tag != tag) ConversionError(top.tag, tag);
    return top;
}

} // namespace zor
