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

void Malloc(StdCall& call) {
    call.stack.PushPointer(std::malloc(Size(call.stack.PopInt())));
}

void Calloc(StdCall& call) {
    int32_t size = call.stack.PopInt();
    int32_t count = call.stack.PopInt();
    call.stack.PushPointer(count < 0 || size < 0 ? nullptr
                                                 : std::calloc(size_t(count), size_t(size)));
}

void Realloc(StdCall& call) {
    int32_t size = call.stack.PopInt();
    uint32_t block = call.stack.PopPointer();
    call.stack.PushPointer(size < 0 ? nullptr : std::realloc(AsPointer(block), size_t(size)));
}

void Free(StdCall& call) {
    std::free(AsPointer(call.stack.PopPointer()));
}

// The copies and the fill run in the runtime's own code, not the C
// library's, so that a fault on a program's address becomes a runtime error
// (this file is compiled without turning these loops into library calls).
// Words while at least four bytes remain, then bytes.
void* CopyForward(void* target, const void* source, size_t n) {
    auto* to = static_cast<uint8_t*>(target);
    auto* from = static_cast<const uint8_t*>(source);
    for (; n >= 4; n -= 4, to += 4, from += 4) {
        uint32_t word;
        std::memcpy(&word, from, 4);
        std::memcpy(to, &word, 4);
    }
    for (; n > 0; --n)
        *to++ = *from++;
    return target;
}

// From the end down, for a target above an overlapping source.
void CopyBackward(void* target, const void* source, size_t n) {
    auto* to = static_cast<uint8_t*>(target) + n;
    auto* from = static_cast<const uint8_t*>(source) + n;
    for (; n >= 4; n -= 4) {
        to -= 4;
        from -= 4;
        uint32_t word;
        std::memcpy(&word, from, 4);
        std::memcpy(to, &word, 4);
    }
    for (; n > 0; --n)
        *--to = *--from;
}

void* Move(void* target, const void* source, size_t n) {
    if (uintptr_t(target) - uintptr_t(source) < n)
        CopyBackward(target, source, n);
    else
        CopyForward(target, source, n);
    return target;
}

void Fill(void* target, uint8_t byte, size_t n) {
    auto* to = static_cast<uint8_t*>(target);
    const uint32_t word = byte * 0x01010101u;
    for (; n >= 4; n -= 4, to += 4)
        std::memcpy(to, &word, 4);
    for (; n > 0; --n)
        *to++ = byte;
}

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
    if (n > 0) Fill(AsPointer(target), uint8_t(byte), size_t(n));
    call.stack.PushPointerWord(target);
}

void PtrIndex(StdCall& call) {
    uint32_t index = uint32_t(call.stack.PopInt());
    uint32_t base = call.stack.PopPointer();
    call.stack.PushPointerWord(base + 4 * index);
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

void Rect(StdCall& call) {
    int32_t bottom = call.stack.PopInt(), right = call.stack.PopInt();
    int32_t top = call.stack.PopInt(), left = call.stack.PopInt();
    PushRect(call.stack, left, top, right, bottom);
}

void RectFromSize(StdCall& call) {
    int32_t height = call.stack.PopInt(), width = call.stack.PopInt();
    int32_t top = call.stack.PopInt(), left = call.stack.PopInt();
    PushRect(call.stack, left, top, int32_t(uint32_t(left) + uint32_t(width)),
             int32_t(uint32_t(top) + uint32_t(height)));
}

const StdEntry kMemory[] = {
    {"malloc", Malloc},
    {"calloc", Calloc},
    {"realloc", Realloc},
    {"free", Free},
    {"memcpy", CopyBytes<CopyForward>},
    {"memmove", CopyBytes<Move>},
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
