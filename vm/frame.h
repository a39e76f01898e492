// The activation record of one method run.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/wstring.h"
#include "loader/instruction.h"
#include "vm/eval_stack.h"

namespace zor {

// The exceptions that handlers of one frame took with `exc`.
struct CaughtStack {
    static constexpr int32_t kCapacity = 16;
    void* items[kCapacity];
    int32_t count;
};

struct Frame {
    static constexpr int32_t kHandlers = 4;

    uint8_t returned = 0;
    int16_t local_count = 0;
    int16_t handler_top = -1;
    int16_t stack_base = 0;
    const char* local_types = nullptr;
    void* self = nullptr;
    void* pending = nullptr;
    Instruction* handlers[kHandlers]; // the first handler_top + 1 are set
    CaughtStack* caught = nullptr;
    MethodHeader* method = nullptr;
    EvalStack* stack = nullptr;
    Frame* caller = nullptr;
    uint8_t* locals = nullptr; // local_count slots of 8 bytes

    // A frame for a method called from the interpreter: the arguments on the
    // stack belong to it (stack_base lies below them).
    static void InitCall(Frame& frame, MethodHeader* method, Frame* caller) {
        frame.method = method;
        frame.caller = caller;
        frame.stack = caller->stack;
        frame.stack_base = int16_t(frame.stack->count - (method ? method->parameterCount() : 0));
        frame.CreateLocals();
    }
    // A frame started from outside the interpreter: stack_base is the count.
    static void InitRoot(Frame& frame, MethodHeader* method, EvalStack* stack);
    // A frame without method or locals, only to reach a stack.
    static void InitBare(Frame& frame, EvalStack* stack);

    Frame() = default;
    // Releases the locals and settles the stack: the result of `return`
    // replaces whatever the run left above its base.
    ~Frame() {
        if (locals) ReleaseLocals();
        if (stack && stack->count > stack_base) SettleStack();
        if (caught) delete caught;
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    WString* StringLocal(int32_t index) const {
        WString* s;
        std::memcpy(&s, locals + 8 * index, sizeof s);
        return s;
    }
    uint8_t* Local(int32_t index) const { return locals + 8 * index; }

  private:
    // Call paths stay inline; strings and results go out of line.
    void CreateLocals() {
        const MethodSignature* signature = method ? method->signature() : nullptr;
        if (!signature || signature->var_counts <= 0) return;
        local_count = signature->var_counts;
        local_types = signature->var_types;
        locals = stack->TakeLocals(local_count);
        // Few slots: plain stores beat a call of memset.
        const uint64_t zero = 0;
        for (int32_t i = 0; i < local_count; ++i)
            std::memcpy(locals + 8 * i, &zero, 8);
        if (method->stringLocalCount() > 0) CreateStringLocals();
    }
    void ReleaseLocals() {
        if (method->stringLocalCount() > 0) ReleaseStringLocals();
        stack->ReturnLocals(locals, local_count);
        locals = nullptr;
    }
    void CreateStringLocals();
    void ReleaseStringLocals();
    void SettleStack();
};

} // namespace zor
