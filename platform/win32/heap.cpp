// The C heap of zor.exe: malloc, calloc, realloc and free for the whole
// executable (the runtime, the C++ library, and every block that programs
// see and free). The process heap behind msvcrt takes a lock and walks its
// free lists on every call, and moves a growing block on every realloc,
// which made allocation the larger part of object- and string-heavy
// programs; blocks up to 800 KB come from here instead. Larger blocks, and
// blocks that the C library made itself (_strdup and kin), stay with
// msvcrt, to which this forwards them.
//
// Memory comes in 1 MB chunks of virtual memory, never returned, cut into
// 64 KB spans. A small block (up to 32 KB) lives in a span of its size
// class; a large one takes whole spans, a quarter more than it asked for,
// so that a text growing by realloc moves once per quarter of its size. A
// table over the 32-bit address space names the span of every block of
// ours, so free tells ours from msvcrt's with one load. Each span keeps a
// bit per block in use: a pointer that is not a live block of ours (freed
// twice, or pointing inside a block) is ignored, as the process heap
// ignores it.
#include "platform/win32/heap.h"

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

static_assert(sizeof(void*) == 4, "the span table covers a 32-bit address space");

constexpr uint32_t kSpanBits = 16;
constexpr uint32_t kSpanSize = 1u << kSpanBits;
constexpr uint32_t kChunkSpans = 16;
constexpr uint32_t kSmallest = 16; // and the alignment of every block
constexpr uint32_t kMaxBlocks = kSpanSize / kSmallest;

// The small block sizes: steps of 16 up to 128, then four steps per
// doubling, so that a block growing by realloc moves once per quarter of
// its size.
constexpr uint32_t kSizes[] = {16,   32,   48,    64,    80,    96,    112,   128,   160,   192,
                               224,  256,  320,   384,   448,   512,   640,   768,   896,   1024,
                               1280, 1536, 1792,  2048,  2560,  3072,  3584,  4096,  5120,  6144,
                               7168, 8192, 10240, 12288, 14336, 16384, 20480, 24576, 28672, 32768};
constexpr int32_t kClasses = sizeof kSizes / sizeof kSizes[0];
constexpr uint32_t kLargestSmall = 32768;
// A large block of n bytes takes the spans for n + n / 4.
constexpr uint32_t kLargest = kChunkSpans * kSpanSize / 5 * 4;

struct ClassTable {
    uint8_t of[kLargestSmall / kSmallest + 1]; // by (size + 15) / 16
    constexpr ClassTable() : of() {
        int32_t c = 0;
        for (uint32_t i = 0; i <= kLargestSmall / kSmallest; ++i) {
            while (kSizes[c] < i * kSmallest)
                ++c;
            of[i] = uint8_t(c);
        }
    }
};
constexpr ClassTable kClassOf;

int32_t ClassOf(size_t n) {
    return kClassOf.of[(n + kSmallest - 1) / kSmallest];
}

constexpr uint32_t SpansFor(size_t n) {
    return uint32_t((n + n / 4 + kSpanSize - 1) / kSpanSize);
}
static_assert(SpansFor(kLargest) <= kChunkSpans, "the largest block fits in a chunk");

// One span of a size class, or the spans of one large block.
struct Span {
    uintptr_t base;
    uint32_t size;       // of each block
    int32_t size_class;  // -1 for a large block
    uint32_t spans;      // that a large block covers
    uint32_t reciprocal; // floor(2^32 / size) + 1: exact division of offsets below 2^16
    uint32_t used[kMaxBlocks / 32];

    // The block index of `p`, or -1 when p is not the start of a block.
    int32_t IndexOf(uintptr_t p) const {
        if (size_class < 0) return p == base ? 0 : -1;
        uint32_t offset = uint32_t(p - base);
        uint32_t index = uint32_t((uint64_t(offset) * reciprocal) >> 32);
        return index * size == offset ? int32_t(index) : -1;
    }
    bool InUse(int32_t i) const { return used[i >> 5] & (1u << (i & 31)); }
    void Mark(int32_t i) { used[i >> 5] |= 1u << (i & 31); }
    void Unmark(int32_t i) { used[i >> 5] &= ~(1u << (i & 31)); }
    bool IsLive(const void* p) const {
        int32_t index = IndexOf(uintptr_t(p));
        return index >= 0 && InUse(index);
    }
};

struct FreeBlock {
    FreeBlock* next;
};

struct SizeClass {
    FreeBlock* free = nullptr;
    Span* fresh = nullptr;   // the span handing out never-used blocks
    uint32_t fresh_next = 0; // offset of its next one
};

// A run of spans not given out yet.
struct SpanRun {
    uintptr_t next = 0, end = 0;
    uint32_t Left() const { return uint32_t((end - next) / kSpanSize); }
};

// msvcrt's own functions, for the largest blocks and blocks that it made.
struct CrtHeap {
    void* (*malloc)(size_t) = nullptr;
    void* (*calloc)(size_t, size_t) = nullptr;
    void* (*realloc)(void*, size_t) = nullptr;
    void (*free)(void*) = nullptr;
};

Span* gSpanOf[1u << (32 - kSpanBits)];
SizeClass gClasses[kClasses];
FreeBlock* gLargeFree[kChunkSpans + 1]; // by span count
SpanRun gChunk;                         // the newest chunk's rest
SpanRun gSpare;                         // an older chunk's rest, for single spans
uint8_t* gRecordsNext = nullptr;
uint8_t* gRecordsEnd = nullptr;
CrtHeap gCrt;
// The thread (its information block) that holds the lock, or null.
std::atomic<void*> gOwner{nullptr};

// The calling thread's information block, which fs addresses: one load
// (NtCurrentTeb's intrinsic trips GCC's bounds warning).
void* ThreadBlock() {
    void* self;
    asm("movl %%fs:0x18, %0" : "=r"(self));
    return self;
}

template <typename F> void Bind(F& function, HMODULE crt, const char* name) {
    function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(crt, name)));
}

// The first call comes from the C runtime's start-up, before any thread.
const CrtHeap& Crt() {
    if (!gCrt.free) {
        HMODULE crt = GetModuleHandleA("msvcrt.dll");
        Bind(gCrt.malloc, crt, "malloc");
        Bind(gCrt.calloc, crt, "calloc");
        Bind(gCrt.realloc, crt, "realloc");
        Bind(gCrt.free, crt, "free");
    }
    return gCrt;
}

struct HeapGuard {
    HeapGuard() {
        void* self = ThreadBlock();
        for (int32_t spins = 0;; ++spins) {
            void* none = nullptr;
            if (gOwner.compare_exchange_weak(none, self, std::memory_order_acquire,
                                             std::memory_order_relaxed))
                break;
            if (spins > 64) SwitchToThread();
        }
    }
    ~HeapGuard() { gOwner.store(nullptr, std::memory_order_release); }
    HeapGuard(const HeapGuard&) = delete;
    HeapGuard& operator=(const HeapGuard&) = delete;
};

void* Reserve(size_t bytes) {
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

// A span record, from a block of records that is never freed.
Span* NewRecord() {
    if (gRecordsNext + sizeof(Span) > gRecordsEnd) {
        auto* block = static_cast<uint8_t*>(Reserve(kSpanSize));
        if (!block) return nullptr;
        gRecordsNext = block;
        gRecordsEnd = block + kSpanSize;
    }
    auto* span = reinterpret_cast<Span*>(gRecordsNext);
    gRecordsNext += sizeof(Span);
    return span;
}

// `count` fresh spans in a row: their memory comes zeroed. A chunk's rest
// too short for them is kept for single spans.
uintptr_t TakeSpans(uint32_t count) {
    SpanRun& run = count == 1 && gSpare.Left() > 0 ? gSpare : gChunk;
    if (run.Left() < count) {
        // VirtualAlloc gives 64 KB-aligned blocks, so spans align to their size.
        void* chunk = Reserve(kChunkSpans * kSpanSize);
        if (!chunk) return 0;
        if (gSpare.Left() == 0) gSpare = gChunk;
        gChunk.next = uintptr_t(chunk);
        gChunk.end = gChunk.next + kChunkSpans * kSpanSize;
    }
    uintptr_t first = run.next;
    run.next += count * kSpanSize;
    return first;
}

// A record over `count` new spans; all of them name it in the table.
Span* NewSpan(int32_t size_class, uint32_t size, uint32_t count) {
    Span* span = NewRecord();
    if (!span) return nullptr;
    uintptr_t base = TakeSpans(count);
    if (!base) return nullptr;
    span->base = base;
    span->size = size;
    span->size_class = size_class;
    span->spans = count;
    span->reciprocal = uint32_t((uint64_t(1) << 32) / size) + 1;
    for (uint32_t i = 0; i < count; ++i)
        gSpanOf[(base >> kSpanBits) + i] = span;
    return span;
}

void* Pop(FreeBlock*& list) {
    FreeBlock* block = list;
    list = block->next;
    return block;
}

// A block of class `c`, or null when no memory is left for a new span.
void* TakeSmall(int32_t c) {
    SizeClass& sc = gClasses[c];
    void* block;
    if (sc.free) {
        block = Pop(sc.free);
    } else {
        if (!sc.fresh || sc.fresh_next + kSizes[c] > kSpanSize) {
            sc.fresh = NewSpan(c, kSizes[c], 1);
            sc.fresh_next = 0;
            if (!sc.fresh) return nullptr;
        }
        block = reinterpret_cast<void*>(sc.fresh->base + sc.fresh_next);
        sc.fresh_next += kSizes[c];
    }
    Span* span = gSpanOf[uintptr_t(block) >> kSpanBits];
    span->Mark(span->IndexOf(uintptr_t(block)));
    return block;
}

void* TakeLarge(uint32_t spans) {
    Span* span;
    if (gLargeFree[spans]) {
        span = gSpanOf[uintptr_t(Pop(gLargeFree[spans])) >> kSpanBits];
    } else {
        span = NewSpan(-1, spans * kSpanSize, spans);
        if (!span) return nullptr;
    }
    span->Mark(0);
    return reinterpret_cast<void*>(span->base);
}

Span* SpanOf(const void* p) {
    return gSpanOf[uintptr_t(p) >> kSpanBits];
}

// Gives a block back; anything that is not a live block is ignored.
void Give(Span* span, void* p) {
    int32_t index = span->IndexOf(uintptr_t(p));
    if (index < 0 || !span->InUse(index)) return;
    span->Unmark(index);
    auto* block = static_cast<FreeBlock*>(p);
    FreeBlock*& list =
        span->size_class < 0 ? gLargeFree[span->spans] : gClasses[span->size_class].free;
    block->next = list;
    list = block;
}

void* Allocate(size_t n) {
    if (n > kLargest) return Crt().malloc(n);
    void* block;
    {
        HeapGuard guard;
        block = n <= kLargestSmall ? TakeSmall(ClassOf(n)) : TakeLarge(SpansFor(n));
    }
    // Out of address space for spans: msvcrt may still have room.
    return block ? block : Crt().malloc(n);
}

} // namespace

extern "C" {

void* malloc(size_t n) {
    return Allocate(n);
}

void free(void* p) {
    if (!p) return;
    Span* span = SpanOf(p);
    if (!span) return Crt().free(p);
    HeapGuard guard;
    Give(span, p);
}

void* calloc(size_t count, size_t size) {
    if (size && count > SIZE_MAX / size) {
        errno = ENOMEM;
        return nullptr;
    }
    size_t n = count * size;
    if (n > kLargest) return Crt().calloc(count, size);
    void* block = Allocate(n);
    if (block) std::memset(block, 0, n);
    return block;
}

// As msvcrt's: a size of 0 frees the block and returns null; a failure
// leaves the block as it was. A block keeps its place while the new size
// fills at least half of it.
void* realloc(void* p, size_t n) {
    if (!p) return Allocate(n);
    Span* span = SpanOf(p);
    if (!span) return Crt().realloc(p, n);
    if (n == 0) {
        free(p);
        return nullptr;
    }
    {
        HeapGuard guard;
        if (!span->IsLive(p)) return nullptr;
    }
    if (n <= span->size && n >= span->size / 2) return p;
    void* moved = Allocate(n);
    if (!moved) return n <= span->size ? p : nullptr;
    std::memcpy(moved, p, n < span->size ? n : span->size);
    free(p);
    return moved;
}

} // extern "C"

namespace zor::platform {

bool HeapBusyOnThisThread() {
    return gOwner.load(std::memory_order_relaxed) == ThreadBlock();
}

void AbandonHeapLock() {
    if (HeapBusyOnThisThread()) gOwner.store(nullptr, std::memory_order_release);
}

} // namespace zor::platform
