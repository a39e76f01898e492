// Heap blocks, raw memory, pointer arithmetic and rectangles. Every block
// comes from the C heap, so the program may release any of them with free.
#include <cstdlib>
#include <cstring>

#include "stdlib/std_families.h"
#include "vm/eval_stack.h"

namespace zor {

namespace {

// Addresses on the stack are 32 bits wide. The step through uintptr_t extends them with zeros, so
// 0x80000000 keeps its value where pointers are wider.
void* AsPointer(uint32_t address) {
    return reinterpret_cast<void*>(uintptr_t(address));
}

// A negative size is a request the heap refuses.
size_t Size(int32_t n) {
    return n < 0 ? SIZE_MAX : size_t(n);
}

void Malloc(StdCall& call) {
    call.stack.PushPointer(std::malloc(Size(call.stack.PopInt())));
}

void Calloc(StdCall& call) {
    // Arguments pop last first: for calloc(3, 8) the 8 comes off, then the 3, and the block has 24
    // zeroed bytes.
    int32_t size = call.stack.PopInt();
    int32_t count = call.stack.PopInt();
    call.stack.PushPointer(count < 0 || size < 0 ? nullptr
                                                 : std::calloc(size_t(count), size_t(size)));
}

void Realloc(StdCall& call) {
    int32_t size = call.stack.PopInt();
    uint32_t block = call.stack.PopPointer();
    // A negative size gives null without touching the old block, as a failed realloc does, so the
    // program still owns that block. A null block makes realloc act as malloc.
    call.stack.PushPointer(size < 0 ? nullptr : std::realloc(AsPointer(block), size_t(size)));
}

void Free(StdCall& call) {
    std::free(AsPointer(call.stack.PopPointer()));
}

// One body for memcpy and memmove; only the memmove entry allows the ranges to overlap. A count of
// zero or less copies nothing, and the target is still pushed as the result.
template <void* (*Copy)(void*, const void*, size_t)> void CopyBytes(StdCall& call) {
    int32_t n = call.stack.PopInt();
    uint32_t source = call.stack.PopPointer();
    uint32_t target = call.stack.PopPointer();
    if (n > 0) Copy(AsPointer(target), AsPointer(source), size_t(n));
    call.stack.PushPointerWord(target);
}

void Memset(StdCall& call) {
    int32_t n = call.stack.PopInt();
    int32_t byte = call.stack.PopInt();
    uint32_t target = call.stack.PopPointer();
    // Only the low byte is used: 263 fills with 7.
    if (n > 0) std::memset(AsPointer(target), byte & 255, size_t(n));
    call.stack.PushPointerWord(target);
}

void PtrIndex(StdCall& call) {
    uint32_t index = uint32_t(call.stack.PopInt());
    uint32_t base = call.stack.PopPointer();
    // Elements are 4 bytes, and unsigned arithmetic lets a negative index step back: base 0x1000
    // with index -1 gives 0x0FFC.
    call.stack.PushPointerWord(base + 4 * index);
}

// The program owns the block and must free it. When the allocation fails, null is pushed and
// nothing is written.
void PushRect(EvalStack& stack, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    int32_t* rect = static_cast<int32_t*>(std::malloc(4 * sizeof(int32_t)));
    if (rect) {
        rect[0] = left;
        rect[1] = top;
        rect[2] = right;
        rect[3] = bottom;
    }
    stack.PushPointer(rect);
}

void Rect(StdCall& call) {
    // Declarators are initialised from left to right, so bottom is popped before right. Swapping
    // them would swap the two values.
    int32_t bottom = call.stack.PopInt(), right = call.stack.PopInt();
    int32_t top = call.stack.PopInt(), left = call.stack.PopInt();
    PushRect(call.stack, left, top, right, bottom);
}

void RectFromSize(StdCall& call) {
    int32_t height = call.stack.PopInt(), width = call.stack.PopInt();
    int32_t top = call.stack.PopInt(), left = call.stack.PopInt();
    // Added as unsigned so that a sum past the int range wraps instead of being undefined. Left
    // 10, top 20, width 30 and height 40 give right 40 and bottom 60.
    PushRect(call.stack, left, top, int32_t(uint32_t(left) + uint32_t(width)),
             int32_t(uint32_t(top) + uint32_t(height)));
}

const StdEntry kMemory[] = {
    {"malloc", Malloc},
    {"calloc", Calloc},
    {"realloc", Realloc},
    {"free", Free},
    {"memcpy", CopyBytes<std::memcpy>},
    {"memmove", CopyBytes<std::memmove>},
    {"memset", Memset},
    {"PtrIndex", PtrIndex},
    {"Rect", Rect},
    {"RectFromSize", RectFromSize},
};

} // namespace

StdFamily MemoryFunctions() {
    return Family(kMemory);
}

} // namespace zor
