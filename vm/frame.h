// The activation record of one method run.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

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

struct Frame;

// The fields of a frame that are the same in every frame of one entered
// method, first: a frame that a call enters starts with a copy of its
// method's prepared head (EntryPlan).
struct FrameHead {
    // `entered`: 0 for a frame of its own activation; for the frames that
    // Frame::Enter made, kEntered and the bits of what their end must do.
    static constexpr uint8_t kEntered = 1;
    static constexpr uint8_t kWithStrings = 2; // string locals
    static constexpr uint8_t kConstructs = 4;  // a constructor: the end pushes self
    static constexpr uint8_t kCaught = 8;      // handlers caught exceptions
    static constexpr uint8_t kDestroys = 16;   // a destructor: the end releases self
    static constexpr uint8_t kBase = 32;       // a base's constructor (create)

    uint8_t returned = 0;
    uint8_t entered = 0;
    int16_t local_count = 0;
    int16_t handler_top = -1;
    int16_t stack_base = 0;
    const char* local_types = nullptr;
    MethodHeader* method = nullptr;

    FrameHead() = default;
    // Field by field: a block copy takes vector registers, and a spill of
    // one in the interpreter's loop makes GCC realign the loop's native
    // stack, which costs MinGW's build a register.
    FrameHead(const FrameHead& head)
        : returned(head.returned), entered(head.entered), local_count(head.local_count),
          handler_top(head.handler_top), stack_base(head.stack_base), local_types(head.local_types),
          method(head.method) {}
    FrameHead& operator=(const FrameHead&) = delete;
};

// The fields of a frame.
struct FrameRecord : FrameHead {
    static constexpr int32_t kHandlers = 4;

    void* pending = nullptr;
    CaughtStack* caught = nullptr;
    void* self = nullptr;
    EvalStack* stack = nullptr;
    Frame* caller = nullptr;
    uint8_t* locals = nullptr; // local_count slots of 8 bytes
    // A frame that its caller's activation runs itself: the call instruction
    // in the caller, where the run goes on when this one ends.
    Instruction* resume = nullptr;
    Instruction* handlers[kHandlers]; // the first handler_top + 1 are set

    FrameRecord() = default;
    explicit FrameRecord(const FrameHead& head) : FrameHead(head) {}
};

// How calls from a running method enter frames of one method whose
// parameters are all ints ('i'), pointers ('p') or doubles ('d'), at most
// 32: made with
// the code (PrepareCode), the header's `plan`.
struct EntryPlan {
    // Makes the frame of a call (Frame::Enter), for the method's number of
    // parameters.
    typedef Frame*(__attribute__((regparm(3))) * Enter)(const EntryPlan& plan, Frame* caller,
                                                        const Value* sp);

    FrameHead head; // what every frame of the method starts with
    int32_t parameters;
    int32_t locals;
    uint32_t pointers;   // bit i: parameter i is a 'p'
    uint32_t doubles;    // bit i: parameter i is a 'd'
    int32_t block_bytes; // the frame's block: the record, then the locals
    Instruction* first;  // the method's first instruction
    Enter enter;
    // The loop enters a direct call of a light method in its own case: at
    // most EvalStack::kGuardSlots parameters (their tags can be read
    // without a test of the bottom), none a double, and no string locals.
    bool light;

    // Whether the values below `sp` suit the parameters (N of them, or any
    // number): an int for an 'i', an int or pointer for a 'p' (their tags
    // differ in bit 0 only), a double for a 'd'.
    // N is the number of parameters, or kAny for any number; D says whether
    // doubles are among them.
    static constexpr int32_t kAny = -1;
    template <int32_t N, bool D = false> bool Admits(const Value* sp) const {
        static_assert(kTagDouble == kTagInt + 2, "a 'd' asks for the int tag plus 2");
        const int32_t n = N >= 0 ? N : parameters;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t tag = sp[i - n].tag | int32_t((pointers >> i) & 1);
            if constexpr (D) {
                if (tag != kTagInt + 2 * int32_t((doubles >> i) & 1)) return false;
            } else if (tag != kTagInt) {
                return false;
            }
        }
        return true;
    }
    // A parameter's local from its argument: a double's 64 bits, else the
    // 32 bits of an int or pointer, then zeros.
    template <bool D> uint64_t ArgumentSlot(int32_t index, const Payload& argument) const {
        if constexpr (D)
            if ((doubles >> index) & 1) return uint64_t(argument.i64);
        return argument.u32;
    }

    // Whether calls can enter frames of `method`.
    static bool Suits(const MethodHeader& method);
    explicit EntryPlan(MethodHeader& method);
};

// The plan of the light method that a callmtd calls, which the code's
// preparation kept in its ref.
inline const EntryPlan& LightPlanOf(const Instruction& site) {
    assert(site.opcode == kOp_callmtd && site.ref);
    return *static_cast<const EntryPlan*>(site.ref);
}

struct Frame : FrameRecord {
    // A frame for a method called from the interpreter: the arguments on the
    // stack belong to it (stack_base lies below them).
    static void InitCall(Frame& frame, MethodHeader* method, Frame* caller) {
        frame.method = method;
        frame.caller = caller;
        frame.stack = caller->stack;
        frame.stack_base = int16_t(frame.stack->count - (method ? method->parameterCount() : 0));
        frame.CreateLocals();
    }
    // The frame of a call that the running activation enters itself, in the
    // stack's arena with its locals behind it; the arguments below `sp` move
    // to their locals, and the caller then drops them from its top and sets
    // `self` and `resume`. Null when the call needs the general path
    // (Invoke), which reports what is wrong: no room, a missing argument or
    // one that needs a conversion. `N` is the plan's parameter count, or
    // EntryPlan::kAny, and `D` whether doubles are among them.
    template <int32_t N, bool D = false>
    [[gnu::regparm(3)]] static Frame* Enter(const EntryPlan& plan, Frame* caller, const Value* sp);
    // The entered frame in a block of `stack` that has room for it
    // (HasFrameRoom), its locals from `moved` on zeroed: the caller moves its
    // `moved` arguments to the first (SetArgument) and sets `self` where it
    // is not null, and `resume`.
    [[gnu::always_inline]] static Frame* Open(const EntryPlan& plan, EvalStack& stack,
                                              Frame* caller, int32_t stack_base, int32_t moved) {
        uint8_t* block = stack.TakeFrameBlock(plan.block_bytes);
        uint64_t* slot = reinterpret_cast<uint64_t*>(block + kRecordBytes);
        for (int32_t i = moved; i < plan.locals; ++i)
            slot[i] = 0;
        Frame* frame = new (block) Frame(plan.head);
        frame->stack_base = int16_t(stack_base);
        frame->stack = &stack;
        frame->caller = caller;
        frame->locals = block + kRecordBytes;
        return frame;
    }
    // Open, with the N arguments at `arguments` (checked by Admits) moved.
    template <int32_t N, bool D = false>
    [[gnu::always_inline]] static Frame* Start(const EntryPlan& plan, EvalStack& stack,
                                               Frame* caller, const Value* arguments,
                                               int32_t stack_base) {
        const int32_t parameters = N >= 0 ? N : plan.parameters;
        Frame* frame = Open(plan, stack, caller, stack_base, parameters);
        for (int32_t i = 0; i < parameters; ++i)
            frame->SetSlot(i, plan.ArgumentSlot<D>(i, arguments[i].payload));
        return frame;
    }
    // A parameter's local: the argument's 32 bits, then zeros.
    void SetArgument(int32_t index, uint32_t word) { SetSlot(index, word); }
    void SetSlot(int32_t index, uint64_t slot) { std::memcpy(locals + 8 * index, &slot, 8); }
    // Ends an entered frame as Invoke ends its own (the caller destroys what
    // the handlers caught first) and gives its block back.
    void Leave() {
        if (entered & kWithStrings) ReleaseStringLocals();
        if (stack->count > stack_base) SettleStack();
        if (caught) delete caught;
        stack->ReturnFrameBlock(reinterpret_cast<uint8_t*>(this));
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

    // An entered frame's block: the record, then the locals at a multiple of 8.
    static constexpr int32_t kRecordBytes = (sizeof(FrameRecord) + 7) / 8 * 8;

  private:
    explicit Frame(const FrameHead& head) : FrameRecord(head) {}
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
