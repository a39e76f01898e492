// The evaluation stack of one thread: 2048 tagged slots. Pushes write slot
// `count` and increment it; pops decrement first, so a popped value is gone
// even when its conversion then fails. Both ends are checked: an image can
// never push or pop outside the slots.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "vm/exceptions.h"
#include "vm/frame_report.h"
#include "vm/runtime_error.h"
#include "vm/value.h"

namespace zor {

struct Frame;
struct Instruction;

// Where the running dispatch loop of a thread stands, for the guard of its
// activation: the frame, written whenever it changes, and the instruction,
// written with the stack's count before anything that can raise an error.
// Each activation keeps its caller's and gives it back at its end.
struct LoopPosition {
    Frame* frame = nullptr;
    Instruction* instruction = nullptr;
};

// String objects of ended runs, emptied, for the string locals of the next
// runs on the same stack; small buffers stay with them.
struct StringPool {
    static constexpr int32_t kSize = 64;
    static constexpr int32_t kKeptUnits = 256;
    WString* items[kSize];
    int32_t count = 0;

    StringPool() = default;
    ~StringPool();
    StringPool(const StringPool&) = delete;
    StringPool& operator=(const StringPool&) = delete;

    WString* Take() { return count > 0 ? items[--count] : new WString; }
    void Give(WString* s);
};

// The string that a running string region (vm/fusion.h) holds in stack
// slot `slot` without having copied it: a local's or a field's `source`,
// whose first `length` units went over to the slot (an append region), or,
// with `length` kLeft, whose text stayed where it is while the slot waits
// for the function that reads it there. The code of a region runs nothing
// else, so a stack has one at most; an error inside it gives the source and
// the slot what the instructions run one by one would have left (Restore).
struct MovedText {
    static constexpr int32_t kLeft = -1;
    WString* source = nullptr; // null: no region runs
    int32_t slot = 0;
    int32_t length = 0;
};

struct EvalStack {
    static constexpr int32_t kCapacity = 2048;
    // Slots below the first, tagged kTagGuard and never written: the fast
    // paths here and in the interpreter read the tags below the top without
    // testing for the bottom first.
    static constexpr int32_t kGuardSlots = 2;
    static constexpr int32_t kTagGuard = -1;

    int32_t count = 0;
    Value* slots;
    LoopPosition loop;
    // The lowest native stack address at which this thread may still start
    // a method run. Until the first run sets it, every address lies below.
    static constexpr uintptr_t kNoNativeLimit = UINTPTR_MAX;
    uintptr_t native_limit = kNoNativeLimit;

    // The locals of this thread's method runs, taken and returned in stack
    // order (runs nest), so that a call allocates nothing. Runs beyond the
    // arena take their locals from the heap.
    uint8_t* TakeLocals(int32_t n) {
        uint8_t* locals = arena_next;
        if (arena_end - locals < 8 * n) return TakeHeapLocals(n);
        arena_next = locals + 8 * n;
        return locals;
    }
    // Arena locals are always the newest taken; anything else came from the heap.
    void ReturnLocals(uint8_t* locals, int32_t n) {
        if (locals + 8 * n == arena_next && locals >= arena)
            arena_next = locals;
        else
            std::free(locals);
    }
    // Blocks of the arena for the frames that a running activation enters
    // itself, with their locals: taken where there is room, and returned in
    // the same order as locals. The room test and the take compute the
    // block's end alike, so that the two compute it once.
    bool HasFrameRoom(int32_t bytes) const {
        return uintptr_t(arena_next) + uint32_t(bytes) <= uintptr_t(arena_end);
    }
    uint8_t* TakeFrameBlock(int32_t bytes) {
        uint8_t* block = arena_next;
        arena_next = reinterpret_cast<uint8_t*>(uintptr_t(block) + uint32_t(bytes));
        return block;
    }
    void ReturnFrameBlock(uint8_t* block) { arena_next = block; }
    // The string locals of this thread's runs. The pool lives with the stack,
    // not in thread-local storage: destructors of thread-local objects do
    // not run cleanly on threads that native code created.
    StringPool strings;
    // What this thread's throws keep: the exception classes and objects.
    ExceptionCache exceptions;
    ReportHeadings report_headings;
    MovedText moved;

    EvalStack();
    ~EvalStack();
    EvalStack(const EvalStack&) = delete;
    EvalStack& operator=(const EvalStack&) = delete;

    Value& Top() { return slots[count - 1]; }
    bool TopIs(int32_t tag) const { return slots[count - 1].tag == tag; }
    void Drop() { PopSlot(); }

    // A 32-bit payload fills the low word only; readers go by the tag.
    void PushInt(int32_t v) { PushScalar(kTagInt).payload.i32 = v; }
    void PushLong(int64_t v) { PushScalar(kTagLong).payload.i64 = v; }
    void PushDouble(double v) { PushScalar(kTagDouble).payload.f64 = v; }
    void PushBool(uint8_t v) { PushScalar(kTagBool).payload.i32 = v; }
    void PushPointer(const void* p) { PushScalar(kTagPointer).payload.ptr = const_cast<void*>(p); }
    void PushPointerWord(uint32_t p) { PushScalar(kTagPointer).payload.u32 = p; }
    void PushString(const WString& s) { PushScalar(kTagString).text.Copy(s); }
    // Text at a program's address is read before the slot is pushed: a
    // fault there leaves the stack as it was.
    void PushString(const char16_t* s) {
        FreeSlot().text.AssignWide(s);
        PushScalar(kTagString);
    }
    void PushStringNarrow(const char* s) {
        FreeSlot().text.AssignNarrow(s);
        PushScalar(kTagString);
    }

    // The common tags are taken here; the others, and an empty stack (its
    // guard slot), go to the full conversions.
    int32_t PopInt() {
        int32_t n = count - 1;
        if (slots[n].tag == kTagInt) {
            count = n;
            return slots[n].payload.i32;
        }
        return PopIntSlow();
    }
    uint32_t PopPointer() {
        int32_t n = count - 1;
        if (slots[n].tag == kTagPointer) {
            count = n;
            return slots[n].payload.u32;
        }
        return PopPointerSlow();
    }
    bool PopBool();
    int64_t PopLong();
    double PopDouble();
    // The popped slot's own text: valid until the next push.
    WString& PopString();
    uint32_t PopNativeWord();
    uint32_t PopNativePointer();
    // Pops into local `index` of the frame by the local's letter.
    void PopToLocal(Frame& frame, int32_t index);

    // After an error inside a string region: its source and its slot get
    // the texts that the instructions run one by one would have left, and
    // the region is over. Nothing is raised: it runs while the error is
    // handled (a text that the heap refuses stays empty).
    void SettleMoved();

    // The slot above the top, which the next push takes.
    Value& FreeSlot() {
        if (count >= kCapacity) Overflow();
        return slots[count];
    }
    // A fresh slot with the tag set; its payload is the caller's to fill.
    Value& PushScalar(int32_t tag) {
        int32_t n = count;
        if (n >= kCapacity) Overflow();
        count = n + 1;
        Value& slot = slots[n];
        slot.tag = tag;
        return slot;
    }
    Value& PopSlot() {
        int32_t n = count - 1;
        if (n < 0) Underflow();
        count = n;
        return slots[n];
    }
    // The top slot, left in place (functions that rewrite it as their
    // result); an empty stack fails as a pop would.
    Value& TopSlot() {
        if (count <= 0) Underflow();
        return slots[count - 1];
    }
    // The top slot, which must carry `tag`: any other raises the conversion
    // error from its tag to that one.
    Value& TopSlot(int32_t tag) {
        Value& top = TopSlot();
        if (top.tag != tag) ConversionError(top.tag, tag);
        return top;
    }

  private:
    static constexpr int32_t kArenaSlots = 32768;
    uint8_t* arena;
    uint8_t* arena_next; // the first slot not in use
    uint8_t* arena_end;

    uint8_t* TakeHeapLocals(int32_t n);
    int32_t PopIntSlow();
    uint32_t PopPointerSlow();
    [[noreturn]] static void Overflow();
    [[noreturn]] static void Underflow();
};

} // namespace zor
