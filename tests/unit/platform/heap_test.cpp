// zor.exe's own C heap: blocks of every size class, of whole spans and of
// msvcrt, their contents through realloc, and frees that are not of a live
// block. The whole test executable runs on this heap as well.
#if defined(_WIN32)

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>

namespace {

// Class edges, the large blocks of whole spans, and msvcrt's blocks.
const size_t kSizes[] = {0,     1,     15,    16,     17,     128,    129,     2048, 2049,
                         32768, 32769, 65536, 100000, 838860, 838861, 3000000, 7,    48};

// What a program hands to free: a value the compiler cannot follow.
template <typename T> T Opaque(T value) {
    volatile T hidden = value;
    return hidden;
}

void Fill(void* p, size_t n, uint8_t seed) {
    auto* bytes = static_cast<uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = uint8_t(seed + i * 7);
}

bool Holds(const void* p, size_t n, uint8_t seed) {
    auto* bytes = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (bytes[i] != uint8_t(seed + i * 7)) return false;
    return true;
}

TEST(Heap, BlocksOfEverySizeAreAlignedAndKeepTheirContent) {
    std::vector<void*> blocks;
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < std::size(kSizes); ++i) {
            void* p = std::malloc(kSizes[i]);
            ASSERT_NE(p, nullptr) << kSizes[i];
            EXPECT_EQ(uintptr_t(p) % 8, 0u) << kSizes[i];
            Fill(p, kSizes[i], uint8_t(blocks.size()));
            blocks.push_back(p);
        }
    }
    for (size_t b = 0; b < blocks.size(); ++b)
        EXPECT_TRUE(Holds(blocks[b], kSizes[b % std::size(kSizes)], uint8_t(b))) << b;
    for (void* p : blocks)
        std::free(p);
}

TEST(Heap, ReallocKeepsTheContentAcrossClassesSpansAndMsvcrt) {
    // Up through every kind of block and back down again.
    const size_t steps[] = {1,      10,      100,    1000, 20000, 40000, 500000,
                            900000, 2000000, 600000, 3000, 33,    8};
    size_t kept = 0;
    void* p = nullptr;
    for (size_t n : steps) {
        void* q = std::realloc(p, n);
        ASSERT_NE(q, nullptr) << n;
        size_t common = kept < n ? kept : n;
        EXPECT_TRUE(Holds(q, common, 3)) << n;
        Fill(q, n, 3);
        p = q;
        kept = n;
    }
    EXPECT_EQ(std::realloc(p, 0), nullptr);
}

TEST(Heap, CallocZeroesReusedBlocksAndRefusesOverflow) {
    for (size_t n : {size_t(64), size_t(5000), size_t(200000)}) {
        void* used = std::malloc(n);
        ASSERT_NE(used, nullptr);
        std::memset(used, 0xAB, n);
        std::free(used);
        auto* zeroed = static_cast<uint8_t*>(std::calloc(n / 4, 4));
        ASSERT_NE(zeroed, nullptr);
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(zeroed[i], 0) << n << " at " << i;
        std::free(zeroed);
    }
    errno = 0;
    EXPECT_EQ(std::calloc(Opaque(SIZE_MAX / 2), 4), nullptr);
    EXPECT_EQ(errno, ENOMEM);
}

// A block freed twice, or freed through a pointer into it, stays given out
// once: two later blocks of its size are two blocks.
TEST(Heap, FreesOfWhatIsNotALiveBlockAreIgnored) {
    for (size_t n : {size_t(32), size_t(4096), size_t(100000)}) {
        auto* p = static_cast<uint8_t*>(std::malloc(n));
        ASSERT_NE(p, nullptr);
        std::free(Opaque(p + 16));
        std::free(Opaque(p));
        std::free(Opaque(p));
        EXPECT_EQ(std::realloc(Opaque(p), n * 2), nullptr) << n;
        void* a = std::malloc(n);
        void* b = std::malloc(n);
        EXPECT_NE(a, b) << n;
        std::free(a);
        std::free(b);
    }
}

TEST(Heap, BlocksThatTheCLibraryMadeGoBackToIt) {
    char* copy = _strdup("made by msvcrt");
    ASSERT_NE(copy, nullptr);
    copy = static_cast<char*>(std::realloc(copy, 64));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "made by msvcrt");
    std::free(copy);
}

TEST(Heap, ThreadsAllocateAndFreeAtOnce) {
    auto work = [](uint8_t seed, bool* ok) {
        std::vector<std::pair<void*, size_t>> held;
        uint32_t state = seed;
        for (int i = 0; i < 20000; ++i) {
            state = state * 1664525u + 1013904223u;
            size_t n = (state >> 8) % (i % 64 == 0 ? 120000 : 600);
            void* p = std::malloc(n);
            if (!p) return;
            Fill(p, n, seed);
            held.emplace_back(p, n);
            if (held.size() > 50 || state & 1) {
                auto [q, m] = held[(state >> 4) % held.size()];
                if (!Holds(q, m, seed)) return;
                std::free(q);
                held[(state >> 4) % held.size()] = held.back();
                held.pop_back();
            }
        }
        for (auto [q, m] : held) {
            if (!Holds(q, m, seed)) return;
            std::free(q);
        }
        *ok = true;
    };
    bool ok[4] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(work, uint8_t(t * 50 + 1), &ok[t]);
    for (std::thread& thread : threads)
        thread.join();
    for (bool each : ok)
        EXPECT_TRUE(each);
}

} // namespace

#endif
