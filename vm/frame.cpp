/*
 * Starts frames that no call instruction opens, fills and gives back string locals, and settles
 * the stack when a frame ends. The count saved in stack_base at the start is what the destructor
 * cuts the stack back to, plus one slot when `return` ran.
 */
#include "vm/frame.h"

#include <cstdlib>

#include "vm/eval_stack.h"

namespace zor {

void Frame::InitRoot(Frame& frame, MethodHeader* method, EvalStack* stack) {
    frame.method = method;
    frame.stack = stack;
    frame.stack_base = int16_t(stack->count);
    // Needs method and stack set first: the signature comes from one, the slots from the other.
    frame.CreateLocals();
}

void Frame::InitBare(Frame& frame, EvalStack* stack) {
    frame.stack = stack;
    frame.stack_base = int16_t(stack->count);
}

void Frame::CreateStringLocals() {
    for (int32_t i = 0; i < local_count; ++i) {
        if (local_types[i] != 's') continue;
        WString* s = stack->strings.Take();
        std::memcpy(locals + 8 * i, &s, sizeof s);
    }
}

void Frame::ReleaseStringLocals() {
    for (int32_t i = 0; i < local_count; ++i)
        if (local_types[i] == 's') stack->strings.Give(StringLocal(i));
}

// The top value, when `return` ran, moves down to the old base (where the
// callee's values began) with its tag; everything above the base goes.
void Frame::SettleStack() {
    // `return` has already raised stack_base by one: from base 3 and count 8, slot 7 is copied to
    // slot 3 and the count becomes 4.
    if (returned && stack_base >= 1) {
        Value& top = stack->slots[stack->count - 1];
        Value& result = stack->slots[stack_base - 1];
        result.tag = top.tag;
        if (top.tag == kTagString)
            result.text.Copy(top.text);
        else if (top.tag == kTagFloat || top.tag == kTagDouble || top.tag == kTagLong)
            result.payload = top.payload;
        else if ((top.tag >= 0 && top.tag <= kTagInt) || top.tag == kTagDispatch ||
                 top.tag == kTagUnknown)
            result.payload.i32 = top.payload.i32;
    }
    stack->count = stack_base < 0 ? 0 : stack_base;
}

} // namespace zor
