// Heap blocks, raw memory, pointer arithmetic and rectangles. Every block
// comes from the C heap, so the program may release any of them with free.
#include <cstdlib>
#include <cstring>

#include "stdlib/std_families.h"
#include "vm/eval_stack.h"

namespace zor {

namespace {

void* AsPointer(uint32_t address) {
    return reinterpret_cast<void*>(uintptr_t(address));
}

// A negative size is a request the heap refuses.
size_t Size(int32_t n) {
    return n < 0 ? SIZE_MAX : size_t(n);
}

void Malloc(Frame&, EvalStack& stack, Program&) {
    stack.PushPointer(std::malloc(Size(stack.PopInt())));
}

void Calloc(Frame&, EvalStack& stack, Program&) {
    int32_t size = stack.PopInt();
    int32_t count = stack.PopInt();
    stack.PushPointer(count < 0 || size < 0 ? nullptr : std::calloc(size_t(count), size_t(size)));
}

void Realloc(Frame&, EvalStack& stack, Program&) {
    int32_t size = stack.PopInt();
    uint32_t block = stack.PopPointer();
    stack.PushPointer(size < 0 ? nullptr : std::realloc(AsPointer(block), size_t(size)));
}

void Free(Frame&, EvalStack& stack, Program&) {
    std::free(AsPointer(stack.PopPointer()));
}

template <void* (*Copy)(void*, const void*, size_t)>
void CopyBytes(Frame&, EvalStack& stack, Program&) {
    int32_t n = stack.PopInt();
    uint32_t source = stack.PopPointer();
    uint32_t target = stack.PopPointer();
    if (n > 0) Copy(AsPointer(target), AsPointer(source), size_t(n));
    stack.PushPointerWord(target);
}

void Memset(Frame&, EvalStack& stack, Program&) {
    int32_t n = stack.PopInt();
    int32_t byte = stack.PopInt();
    uint32_t target = stack.PopPointer();
    if (n > 0) std::memset(AsPointer(target), byte & 255, size_t(n));
    stack.PushPointerWord(target);
}

void PtrIndex(Frame&, EvalStack& stack, Program&) {
    uint32_t index = uint32_t(stack.PopInt());
    uint32_t base = stack.PopPointer();
    stack.PushPointerWord(base + 4 * index);
}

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

void Rect(Frame&, EvalStack& stack, Program&) {
    int32_t bottom = stack.PopInt(), right = stack.PopInt();
    int32_t top = stack.PopInt(), left = stack.PopInt();
    PushRect(stack, left, top, right, bottom);
}

void RectFromSize(Frame&, EvalStack& stack, Program&) {
    int32_t height = stack.PopInt(), width = stack.PopInt();
    int32_t top = stack.PopInt(), left = stack.PopInt();
    PushRect(stack, left, top, int32_t(uint32_t(left) + uint32_t(width)),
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
