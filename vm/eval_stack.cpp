/*
 * Carries the slower half of a thread's evaluation stack: setup and teardown, the pops that
 * convert by tag, and the recycling of string objects. The inline fast paths take the common tag
 * and come here for the others and for an empty stack, whose guard tag matches none of theirs. A
 * conversion first takes the slot through PopSlot, which raises on an empty stack, then reads the
 * payload member its tag selects. A tag with no conversion raises an error with the value already
 * popped.
 */
#include "vm/eval_stack.h"

#include <cstdlib>
#include <cstring>

#include "vm/frame.h"
#include "vm/typed_memory.h"

namespace zor {

StringPool::~StringPool() {
    while (count > 0)
        delete items[--count];
}

// Takes ownership of `s`: it is either kept for a later Take or deleted when 64 are held.
void StringPool::Give(WString* s) {
    if (count == kSize) {
        delete s;
        return;
    }
    // A buffer of 256 units stays for reuse; one of 257 is given up, so the pool cannot pin large
    // blocks.
    if (s->capacity > kKeptUnits)
        s->Clear();
    else if (s->buffer)
        s->buffer[0] = 0;
    s->length = 0;
    items[count++] = s;
}

// `slots` points past the guards, so with `count` 0 a read of slots[count - 1] lands on slots[-1],
// tagged kTagGuard. If the arena's malloc fails, all three arena pointers are null and TakeLocals
// turns to the heap.
EvalStack::EvalStack()
    : slots(new Value[kGuardSlots + kCapacity] + kGuardSlots),
      arena(static_cast<uint8_t*>(std::malloc(8 * size_t(kArenaSlots)))), arena_next(arena),
      arena_end(arena ? arena + 8 * kArenaSlots : nullptr) {
    for (int32_t i = 1; i <= kGuardSlots; ++i)
        slots[-i].tag = kTagGuard;
}

EvalStack::~EvalStack() {
    // The array starts kGuardSlots below `slots`.
    delete[](slots - kGuardSlots);
    std::free(arena);
}

uint8_t* EvalStack::TakeHeapLocals(int32_t n) {
    uint8_t* locals = static_cast<uint8_t*>(std::malloc(8 * size_t(n)));
    if (!locals) RaiseRuntimeError("Out of memory");
    return locals;
}

namespace {

// `to` becomes the n units (n 0: cleared), which may lie in its own buffer.
void AssignQuietly(WString& to, const char16_t* units, int32_t n) {
    if (n <= 0) {
        to.Clear();
        return;
    }
    // Capacity leaves out the terminator: 5 units need a block of 12 bytes.
    if (!to.buffer || to.capacity < n) {
        void* block = std::realloc(to.buffer, (size_t(n) + 1) * sizeof(char16_t));
        if (!block) {
            to.Clear();
            return;
        }
        to.buffer = static_cast<char16_t*>(block);
        to.capacity = n;
    }
    std::memmove(to.buffer, units, size_t(n) * sizeof(char16_t));
    to.buffer[n] = 0;
    to.length = n;
}

} // namespace

// An append region's slot holds the source's text with the pieces appended
// so far behind it; a read region's slot, once settled, the copy that
// ldvstr would have pushed.
void EvalStack::SettleMoved() {
    WString* source = moved.source;
    if (!source) return;
    // Cleared first, so a second call does nothing.
    moved.source = nullptr;
    WString& text = slots[moved.slot].text;
    // In an append region, a slot holding "abcd" with length 2 gives the source "ab" back.
    if (moved.length == MovedText::kLeft)
        AssignQuietly(text, source->buffer, source->length);
    else
        AssignQuietly(*source, text.buffer, moved.length);
}

void EvalStack::Overflow() {
    RaiseRuntimeError("Stack overflow");
}
void EvalStack::Underflow() {
    RaiseRuntimeError("Stack underflow");
}

bool EvalStack::PopBool() {
    Value& v = PopSlot();
    switch (v.tag) {
    case kTagBool:
    case kTagInt:
    case kTagPointer:
    case kTagDispatch:
    case kTagUnknown: return v.payload.i32 != 0;
    case kTagLong: return v.payload.i64 != 0;
    // NaN counts as true.
    case kTagDouble: return v.payload.f64 != 0.0 || v.payload.f64 != v.payload.f64;
    // Any text but the empty one is true, even "0".
    case kTagString: return v.text.length != 0;
    default: ConversionError(v.tag, kTagBool);
    }
}

// A long is refused, not cut to 32 bits.
int32_t EvalStack::PopIntSlow() {
    Value& v = PopSlot();
    if (v.tag == kTagInt || v.tag == kTagBool) return v.payload.i32;
    ConversionError(v.tag, kTagInt);
}

int64_t EvalStack::PopLong() {
    Value& v = PopSlot();
    if (v.tag == kTagLong) return v.payload.i64;
    // Sign-extended: int -1 becomes long -1.
    if (v.tag == kTagInt || v.tag == kTagBool) return v.payload.i32;
    ConversionError(v.tag, kTagInt);
}

double EvalStack::PopDouble() {
    Value& v = PopSlot();
    if (v.tag == kTagDouble) return v.payload.f64;
    if (v.tag == kTagInt) return v.payload.i32;
    // Beyond 2^53 a long may be rounded.
    if (v.tag == kTagLong) return double(v.payload.i64);
    ConversionError(v.tag, kTagDouble);
}

uint32_t EvalStack::PopPointerSlow() {
    Value& v = PopSlot();
    switch (v.tag) {
    case kTagPointer:
    case kTagInt:
    case kTagDispatch:
    case kTagUnknown: return v.payload.u32;
    default: ConversionError(v.tag, kTagPointer);
    }
}

WString& EvalStack::PopString() {
    Value& v = PopSlot();
    if (v.tag != kTagString) ConversionError(v.tag, kTagString);
    return v.text;
}

uint32_t EvalStack::PopNativeWord() {
    Value& v = PopSlot();
    if (v.tag == kTagInt || v.tag == kTagPointer) return v.payload.u32;
    // The address of the slot's own buffer, not a copy: a later push into that slot may change or
    // free it.
    if (v.tag == kTagString) return uint32_t(reinterpret_cast<uintptr_t>(v.text.buffer));
    ConversionError(v.tag, kTagInt);
}

uint32_t EvalStack::PopNativePointer() {
    Value& v = PopSlot();
    switch (v.tag) {
    case kTagInt:
    case kTagPointer:
    case kTagDispatch:
    case kTagUnknown: return v.payload.u32;
    case kTagString: return uint32_t(reinterpret_cast<uintptr_t>(v.text.buffer));
    default: ConversionError(v.tag, kTagPointer);
    }
}

void EvalStack::PopToLocal(Frame& frame, int32_t index) {
    char letter = frame.local_types[index];
    // Numeric letters end here; the string pop runs only when this returns false.
    if (PopStoredNumber(*this, letter, frame.Local(index))) return;
    if (letter != 's') RaiseRuntimeError("Stack Error : pop_stack_to_variable");
    frame.StringLocal(index)->Copy(PopString());
}

} // namespace zor
