#include "vm/frame.h"

#include <cstdlib>

#include "vm/eval_stack.h"

namespace zor {

namespace {

int32_t ParameterCount(const MethodDef* method) {
    return method ? method->operand.i32 : 0;
}

// String objects of ended runs, emptied, for the string locals of the next
// runs of this thread; small buffers stay with them.
struct StringPool {
    static constexpr int32_t kSize = 64;
    static constexpr int32_t kKeptUnits = 256;
    WString* items[kSize];
    int32_t count = 0;

    WString* Take() { return count > 0 ? items[--count] : new WString; }
    void Give(WString* s) {
        if (count == kSize) {
            delete s;
            return;
        }
        if (s->capacity > kKeptUnits)
            s->Clear();
        else if (s->buffer)
            s->buffer[0] = 0;
        s->length = 0;
        items[count++] = s;
    }
    ~StringPool() {
        while (count > 0)
            delete items[--count];
    }
};

thread_local StringPool tStrings;
const uint64_t kZero = 0;

} // namespace

void Frame::InitCall(Frame& frame, MethodDef* method, Frame* caller) {
    frame.method = method;
    frame.caller = caller;
    frame.stack = caller->stack;
    frame.stack_base = int16_t(frame.stack->count - ParameterCount(method));
    frame.CreateLocals();
}

void Frame::InitRoot(Frame& frame, MethodDef* method, EvalStack* stack) {
    frame.method = method;
    frame.stack = stack;
    frame.stack_base = int16_t(stack->count);
    frame.CreateLocals();
}

void Frame::InitBare(Frame& frame, EvalStack* stack) {
    frame.stack = stack;
    frame.stack_base = int16_t(stack->count);
}

void Frame::CreateLocals() {
    const MethodSignature* signature = method ? method->signature() : nullptr;
    if (!signature || signature->var_counts <= 0) return;
    local_count = signature->var_counts;
    local_types = signature->var_types;
    size_t bytes = 8 * size_t(local_count);
    locals = stack->TakeLocals(local_count);
    // Few slots: plain stores beat a call of memset.
    for (size_t at = 0; at < bytes; at += 8) std::memcpy(locals + at, &kZero, 8);
    if (method->stringLocalCount() == 0) return;
    for (int32_t i = 0; i < local_count; ++i) {
        if (local_types[i] != 's') continue;
        WString* s = tStrings.Take();
        std::memcpy(locals + 8 * i, &s, sizeof s);
    }
}

void Frame::ReleaseLocals() {
    if (!locals) return;
    if (method->stringLocalCount() > 0)
        for (int32_t i = 0; i < local_count; ++i)
            if (local_types[i] == 's') tStrings.Give(StringLocal(i));
    stack->ReturnLocals(locals, local_count);
    locals = nullptr;
}

// The top value, when `return` ran, moves down to the old base (where the
// callee's values began) with its tag; everything above the base goes.
void Frame::SettleStack() {
    if (!stack || stack->count <= stack_base) return;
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

Frame::~Frame() {
    ReleaseLocals();
    SettleStack();
    delete caught;
}

} // namespace zor
