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

bool EntryPlan::Suits(const MethodHeader& method) {
    const MethodSignature* signature = method.signature();
    int32_t parameters = method.parameterCount();
    if (!signature || parameters < 0 || parameters > 32 || parameters > signature->var_counts)
        return false;
    for (int32_t i = 0; i < parameters; ++i)
        if (signature->var_types[i] != 'i' && signature->var_types[i] != 'p' &&
            signature->var_types[i] != 'd')
            return false;
    return true;
}

EntryPlan::EntryPlan(MethodHeader& method)
    : parameters(method.parameterCount()), locals(method.signature()->var_counts), pointers(0),
      doubles(0), block_bytes(Frame::kRecordBytes + 8 * locals), first(method.body()) {
    static const Enter kEnters[] = {Frame::Enter<0>, Frame::Enter<1>, Frame::Enter<2>,
                                    Frame::Enter<3>};
    // A method with a double parameter has at least one.
    static const Enter kEntersWithDoubles[] = {nullptr, Frame::Enter<1, true>,
                                               Frame::Enter<2, true>, Frame::Enter<3, true>};
    enter = parameters < 4 ? kEnters[parameters] : Frame::Enter<kAny>;
    for (int32_t i = 0; i < parameters; ++i) {
        if (method.signature()->var_types[i] == 'p') pointers |= 1u << i;
        if (method.signature()->var_types[i] == 'd') doubles |= 1u << i;
    }
    if (doubles) enter = parameters < 4 ? kEntersWithDoubles[parameters] : Frame::Enter<kAny, true>;
    light = parameters <= EvalStack::kGuardSlots && doubles == 0 && method.stringLocalCount() == 0;
    head.entered =
        FrameHead::kEntered | (method.stringLocalCount() > 0 ? FrameHead::kWithStrings : 0);
    head.method = &method;
    if (locals > 0) {
        head.local_count = int16_t(locals);
        head.local_types = method.signature()->var_types;
    }
}

template <int32_t N, bool D>
Frame* Frame::Enter(const EntryPlan& plan, Frame* caller, const Value* sp) {
    const int32_t parameters = N >= 0 ? N : plan.parameters;
    EvalStack* stack = caller->stack;
    const Value* arguments = sp - parameters;
    if (parameters > EvalStack::kGuardSlots && arguments < stack->slots) return nullptr;
    if (!plan.Admits<N, D>(sp) || !stack->HasFrameRoom(plan.block_bytes)) return nullptr;
    Frame* frame = Start<N, D>(plan, *stack, caller, arguments, int32_t(arguments - stack->slots));
    if (frame->entered & kWithStrings) frame->CreateStringLocals();
    return frame;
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
