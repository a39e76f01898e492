#include "vm/invoke.h"

#include <cstdlib>
#include <cstring>

#include "loader/program.h"
#include "loader/tables.h"
#include "objects/object.h"
#include "vm/eval_stack.h"
#include "vm/exceptions.h"
#include "vm/frame.h"
#include "vm/runtime_error.h"
#include "vm/services.h"

namespace zor {

namespace {

// A failed conversion loses only the arguments popped so far: the frame's
// end keeps the others on the caller's stack.
[[gnu::noinline]] void PopArgument(Frame& frame, int32_t index) {
    try {
        frame.stack->PopToLocal(frame, index);
    } catch (const zor_exception&) {
        frame.stack_base = int16_t(frame.stack->count);
        throw;
    }
}

// The last argument is on top and goes to the last parameter.
[[gnu::always_inline]] inline void MoveArguments(Frame& frame) {
    int32_t parameters = frame.method->parameterCount();
    if (parameters > frame.local_count) RaiseRuntimeError("Stack Error : pop_stack_to_variable");
    EvalStack& stack = *frame.stack;
    for (int32_t i = parameters - 1; i >= 0; --i) {
        // An int into an i local, a pointer or int into a p local: the
        // common cases, which keep the value's 32 bits. An empty stack
        // meets a guard slot, which carries no tag.
        char letter = frame.local_types[i];
        Value& top = stack.slots[stack.count - 1];
        if ((letter == 'i' && top.tag == kTagInt) ||
            (letter == 'p' && (top.tag == kTagPointer || top.tag == kTagInt))) {
            std::memcpy(frame.Local(i), &top.payload.u32, 4);
            --stack.count;
            continue;
        }
        // A string goes over whole: the popped slot keeps the local's empty
        // string for its next push.
        if (letter == 's' && top.tag == kTagString) {
            frame.StringLocal(i)->Swap(top.text);
            --stack.count;
            continue;
        }
        PopArgument(frame, i);
    }
}

// Exceptions that handlers took with `exc` and never released. Rare, so
// the loop stays out of line and the call paths pay only the test.
[[gnu::noinline]] void DestroyEachCaught(Program& program, Frame& frame) {
    while (frame.caught->count > 0) {
        void* exception = frame.caught->items[--frame.caught->count];
        DeleteException(program, exception, frame);
    }
}

inline void DestroyCaught(Program& program, Frame& frame) {
    if (frame.caught) DestroyEachCaught(program, frame);
}

MethodHeader* Checked(MethodHeader* method) {
    if (!method) RaiseRuntimeError("Method not found!");
    return method;
}

// Runs a constructor on `self` (without destroying exceptions it caught) and
// returns the frame's self at its end.
void* RunConstructor(Program& program, MethodHeader* constructor, void* self, Frame& caller) {
    Frame frame;
    Frame::InitCall(frame, constructor, &caller);
    frame.self = self;
    if (frame.local_count > 0) MoveArguments(frame);
    Interpret(program, frame, constructor->body());
    return frame.self;
}

// An instance of an internal class, its creation argument taken from `stack`.
void* CreateNative(const ClassDef* cls, EvalStack& stack) {
    return RegisteredVmServices().createNativeObject(stack, cls->name);
}

} // namespace

void Invoke(Program& program, MethodHeader* method, void* self, Frame& caller) {
    Checked(method);
    Frame frame;
    Frame::InitCall(frame, method, &caller);
    frame.self = self;
    if (frame.local_count > 0) MoveArguments(frame);
    Interpret(program, frame, method->body());
    DestroyCaught(program, frame);
}

Frame* LeaveEntered(Program& program, Frame& frame) {
    // Constructors keep what their handlers caught, as RunConstructor does.
    if (!(frame.entered & (Frame::kConstructs | Frame::kBase))) DestroyCaught(program, frame);
    Frame* caller = frame.caller;
    frame.Leave();
    return caller;
}

const VirtualCache::Entry* VirtualCache::OtherEntry(const ClassDef* cls) const {
    for (int32_t i = 2; i < kEntries; ++i)
        if (entries[i].cls.load(std::memory_order_acquire) == cls) return &entries[i];
    return nullptr;
}

MethodHeader* VirtualCache::Miss(const ClassDef* cls, uint32_t nameHash) {
    MethodHeader* method = FindVirtual(cls, nameHash);
    int32_t slot = used.fetch_add(1, std::memory_order_relaxed);
    if (slot < kEntries) {
        entries[slot].method = method;
        entries[slot].cls.store(cls, std::memory_order_release);
    } else {
        used.store(kEntries, std::memory_order_relaxed);
    }
    return method;
}

void CallMethodAddress(Program& program, Frame& caller) {
    MethodAddress* address =
        reinterpret_cast<MethodAddress*>(uintptr_t(caller.stack->PopPointer()));
    if (!address) RaiseRuntimeError("Null object reference");
    Invoke(program, address->method, address->self, caller);
}

void RunRoot(Program& program, EvalStack& stack, MethodHeader* method) {
    Frame frame;
    Frame::InitRoot(frame, Checked(method), &stack);
    Interpret(program, frame, method->body());
    DestroyCaught(program, frame);
}

void RunFrame(Program& program, Frame& frame) {
    Interpret(program, frame, Checked(frame.method)->body());
    DestroyCaught(program, frame);
}

void NewObject(Program& program, const ClassDef* cls, Frame& caller) {
    if (!cls) RaiseRuntimeError("Class info not found!");
    EvalStack& stack = *caller.stack;
    if (cls->is_struct) {
        stack.PushPointer(Allocate(cls));
        return;
    }
    if (cls->internal_class) {
        stack.PushPointer(CreateNative(cls, stack));
        return;
    }
    void* object = NewInstance(cls);
    if (!object) RaiseRuntimeError("Out of memory");
    Construct(program, cls, object, caller);
}

void Construct(Program& program, const ClassDef* cls, void* object, Frame& caller) {
    // A base constructor of a native class may replace the object.
    void* self =
        cls->constructor ? RunConstructor(program, cls->constructor, object, caller) : object;
    caller.stack->PushPointer(self);
}

void CreateBase(Program& program, const ClassDef* cls, Frame& frame) {
    if (!cls) RaiseRuntimeError("Class info not found!");
    if (cls->internal_class) {
        if (std::strcmp(cls->name, "object") == 0) return;
        // The native instance takes the place of the object being built.
        frame.self = CreateNative(cls, *frame.stack);
        return;
    }
    if (cls->constructor) RunConstructor(program, cls->constructor, frame.self, frame);
}

void MakeMethodAddress(MethodHeader* method, EvalStack& stack) {
    uint32_t self = stack.PopPointer();
    MethodAddress* address = static_cast<MethodAddress*>(std::malloc(sizeof(MethodAddress)));
    if (!address) RaiseRuntimeError("Out of memory");
    address->self = reinterpret_cast<void*>(uintptr_t(self));
    address->method = method;
    stack.PushPointer(address);
}

MethodCall PrepareCall(Program& program, EvalStack& stack, const char* name) {
    return MethodCall{&program, program.code->FindMethod(name), nullptr, &stack};
}

void MethodCall::Invoke() {
    Frame frame;
    Frame::InitRoot(frame, Checked(method), stack);
    frame.self = self;
    if (frame.local_count > 0) MoveArguments(frame);
    Interpret(*program, frame, method->body());
}

} // namespace zor
