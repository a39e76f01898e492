// Method runs: frames around the interpreter, object creation, method
// addresses and prepared calls by name.
#pragma once

#include <atomic>
#include <cstdint>

#include "loader/instruction.h"
#include "objects/object.h"
#include "vm/runtime_error.h"

namespace zor {

struct Program;
struct Frame;
struct EvalStack;

// Runs `method` with its arguments taken from the caller's stack. Invoke and
// Interpret take their first arguments in registers: they run on every call.
[[gnu::regparm(3)]] void Invoke(Program& program, MethodHeader* method, void* self, Frame& caller);
// Ends a frame that its caller's activation entered (Frame::Enter) as
// Invoke (or, for a constructor, NewObject) ends its own, and returns the
// caller.
Frame* LeaveEntered(Program& program, Frame& frame);
// The classes that one callvirt has met and the method each found. Entries
// are filled once, in order, and never change afterwards, so threads that
// share the code read them without a lock; a site that meets more classes
// than there are entries looks the others up on every call.
struct VirtualCache {
    static constexpr int32_t kEntries = 4;
    struct Entry {
        std::atomic<const ClassDef*> cls{nullptr};

        MethodHeader* method = nullptr; // null: the class has no such method
    };
    std::atomic<int32_t> used{0};
    Entry entries[kEntries];

    // Most sites meet one or two classes: the first two entries are tested
    // in line.
    MethodHeader* Find(const ClassDef* cls, uint32_t nameHash) {
        const Entry* entry = Holding(cls);
        return entry ? entry->method : Miss(cls, nameHash);
    }
    // The entry that holds `cls`, or null.
    const Entry* Holding(const ClassDef* cls) const {
        if (entries[0].cls.load(std::memory_order_acquire) == cls) return &entries[0];
        if (entries[1].cls.load(std::memory_order_acquire) == cls) return &entries[1];
        return OtherEntry(cls);
    }

  private:
    // The entry after the first two that holds `cls`, or null.
    const Entry* OtherEntry(const ClassDef* cls) const;
    // The lookup, which fills an entry while there is room.
    MethodHeader* Miss(const ClassDef* cls, uint32_t nameHash);
};

// A callvirt's cache, which the code's preparation gave it (null in code
// that was not prepared).
inline VirtualCache* CacheOf(const Instruction& site) {
    assert(site.opcode == kOp_callvirt);
    return static_cast<VirtualCache*>(site.ref);
}

// callvirt: the first method of that name up the object's class chain; no
// match leaves the arguments and does nothing. `site` is the instruction,
// whose `ref` is its VirtualCache. Inline: a hit costs a few loads.
// VirtualTarget is the lookup on an object that is not null; VirtualTargetOf
// the lookup on `cls`, the class that the caller read from the object.
inline MethodHeader* VirtualTargetOf(const Instruction& site, const ClassDef* cls) {
    VirtualCache* cache = CacheOf(site);
    return cache ? cache->Find(cls, site.operand.hash) : FindVirtual(cls, site.operand.hash);
}
inline MethodHeader* VirtualTarget(const Instruction& site, const void* object) {
    return VirtualTargetOf(site, ClassOf(object));
}
inline void InvokeVirtual(Program& program, const Instruction& site, void* object, Frame& caller) {
    if (!object) RaiseRuntimeError("Null object reference");
    if (MethodHeader* method = VirtualTarget(site, object)) Invoke(program, method, object, caller);
}
// The standard function CallMethod: pops a MethodAddress and runs it.
void CallMethodAddress(Program& program, Frame& caller);
// A method without arguments on a root frame over `stack`.
void RunRoot(Program& program, EvalStack& stack, MethodHeader* method);
// Runs a root frame that the caller made (Frame::InitRoot) and whose locals
// it filled, as RunRoot runs its own.
void RunFrame(Program& program, Frame& frame);

// newobj (and throw): pushes the new object.
void NewObject(Program& program, const ClassDef* cls, Frame& caller);
// The constructor of a program class (not a structure or internal class),
// or null.
inline MethodHeader* ProgramConstructor(const ClassDef* cls) {
    return cls && !cls->is_struct && !cls->internal_class ? cls->constructor : nullptr;
}
// A program class's object with its class set, its fields zero; null when
// memory runs out.
inline void* NewInstance(const ClassDef* cls) {
    void* object = Allocate(cls);
    if (object) *static_cast<const ClassDef**>(object) = cls;
    return object;
}
// NewObject's end for a program class: runs the constructor on `object`
// (its class already set) and pushes the object.
void Construct(Program& program, const ClassDef* cls, void* object, Frame& caller);
// create: a base class's constructor on the object `frame` is constructing.
void CreateBase(Program& program, const ClassDef* cls, Frame& frame);
// ldftn: pops self, pushes a new MethodAddress.
void MakeMethodAddress(MethodHeader* method, EvalStack& stack);

// A method bound to an object, as programs hold it.
struct MethodAddress {
    void* self;
    MethodHeader* method;
};

// A prepared run of a global method by name; the caller pushes the
// arguments on `stack`, invokes, and finds the result on top.
struct MethodCall {
    Program* program;
    MethodHeader* method;
    void* self;
    EvalStack* stack;

    void Invoke();
};
MethodCall PrepareCall(Program& program, EvalStack& stack, const char* name);

// Executes the frame's method from `first` until it ends.
[[gnu::regparm(3)]] void Interpret(Program& program, Frame& frame, Instruction* first);
// The address of the interpreter's case for an execution code (an opcode or
// a fused group's code): an instruction's `handler`.
const void* CaseOf(Program& program, int32_t exec);

} // namespace zor
