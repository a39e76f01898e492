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

void Malloc(StdArgs& call) {
    call.stack.PushPointer(std::malloc(Size(call.Int(0))));
}

void Calloc(StdArgs& call) {
    int32_t count = call.Int(0), size = call.Int(1);
    call.stack.PushPointer(count < 0 || size < 0 ? nullptr
                                                 : std::calloc(size_t(count), size_t(size)));
}

void Realloc(StdArgs& call) {
    int32_t size = call.Int(1);
    call.stack.PushPointer(size < 0 ? nullptr
                                    : std::realloc(AsPointer(call.Pointer(0)), size_t(size)));
}

void Free(StdArgs& call) {
    std::free(AsPointer(call.Pointer(0)));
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

template <void* (*Copy)(void*, const void*, size_t)> void CopyBytes(StdArgs& call) {
    uint32_t target = call.Pointer(0);
    int32_t n = call.Int(2);
    if (n > 0) Copy(AsPointer(target), AsPointer(call.Pointer(1)), size_t(n));
    call.stack.PushPointerWord(target);
}

void Memset(StdArgs& call) {
    uint32_t target = call.Pointer(0);
    int32_t n = call.Int(2);
    if (n > 0) Fill(AsPointer(target), uint8_t(call.Int(1)), size_t(n));
    call.stack.PushPointerWord(target);
}

void PtrIndex(StdArgs& call) {
    call.stack.PushPointerWord(call.Pointer(0) + 4 * uint32_t(call.Int(1)));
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

void Rect(StdArgs& call) {
    PushRect(call.stack, call.Int(0), call.Int(1), call.Int(2), call.Int(3));
}

void RectFromSize(StdArgs& call) {
    int32_t left = call.Int(0), top = call.Int(1);
    PushRect(call.stack, left, top, int32_t(uint32_t(left) + uint32_t(call.Int(2))),
             int32_t(uint32_t(top) + uint32_t(call.Int(3))));
}

const StdEntry kMemory[] = {
    ZOR_STD_ROW("malloc", "i", 'p', Malloc),
    ZOR_STD_ROW("calloc", "ii", 'p', Calloc),
    ZOR_STD_ROW("realloc", "pi", 'p', Realloc),
    ZOR_STD_ROW("free", "p", '-', Free),
    ZOR_STD_ROW("memcpy", "ppi", 'p', CopyBytes<CopyForward>),
    ZOR_STD_ROW("memmove", "ppi", 'p', CopyBytes<Move>),
    ZOR_STD_ROW("memset", "pii", 'p', Memset),
    ZOR_STD_ROW("PtrIndex", "pi", 'p', PtrIndex),
    ZOR_STD_ROW("Rect", "iiii", 'p', Rect),
    ZOR_STD_ROW("RectFromSize", "iiii", 'p', RectFromSize),
};

} // namespace

StdFamily MemoryFunctions() {
    return Family(kMemory);
}

} // namespace zor
