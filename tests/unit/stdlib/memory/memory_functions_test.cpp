// memcpy, memmove and memset copy and fill in loops of the runtime's own:
// every length around the word size, both directions of an overlap.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numeric>

#include "tests/unit/stdlib/std_call.h"

namespace zor {
namespace {

using test::Int;
using test::Ptr;
using test::StdCaller;

// Stack pointers are 32-bit words, so the address survives the narrowing only where it fits in 32
// bits.
uint32_t Address(const void* p) {
    return uint32_t(reinterpret_cast<uintptr_t>(p));
}

// `function` (target, source or byte, n) on the stack; it pushes the target.
void CallOn(StdCaller& caller, const char* function, uint32_t target, test::Operand second,
            int32_t n) {
    test::Push(caller.stack, Ptr(target));
    test::Push(caller.stack, second);
    test::Push(caller.stack, Int(n));
    caller.Call(function);
    // A failed ASSERT returns from CallOn only; the calling test still goes on to compare its
    // buffers.
    ASSERT_EQ(caller.stack.count, 1);
    EXPECT_EQ(caller.stack.PopPointer(), target);
}

class MemoryFunctions : public ::testing::TestWithParam<int32_t> {
  protected:
    StdCaller caller;
    uint8_t block[48];
    uint8_t want[48];

    void SetUp() override {
        // Byte i holds i + 1, so no two bytes are equal and a copy that is one place off shows up.
        // Both arrays start out the same, and the test then applies the C library's function to
        // `want`.
        std::iota(block, block + sizeof block, uint8_t(1));
        std::memcpy(want, block, sizeof block);
    }
};

TEST_P(MemoryFunctions, MemcpyCopiesExactlyNBytes) {
    const int32_t n = GetParam();
    // With the longest n, 21, the target covers bytes 1 to 21 and the source 24 to 44, so they
    // never overlap and both stay inside the 48 bytes.
    CallOn(caller, "memcpy", Address(block + 1), Ptr(Address(block + 24)), n);
    std::memcpy(want + 1, want + 24, size_t(n));
    EXPECT_EQ(std::memcmp(block, want, sizeof block), 0);
}

TEST_P(MemoryFunctions, MemmoveCopiesOverlapsInBothDirections) {
    const int32_t n = GetParam();
    for (int32_t shift : {3, -3}) {
        // The previous shift changed both arrays, so each direction starts from fresh ones.
        SetUp();
        uint8_t* from = block + 16;
        // For n = 21 the source is bytes 16 to 36 and the target 19 to 39 or 13 to 33. Lengths
        // above 3 overlap.
        CallOn(caller, "memmove", Address(from + shift), Ptr(Address(from)), n);
        std::memmove(want + 16 + shift, want + 16, size_t(n));
        EXPECT_EQ(std::memcmp(block, want, sizeof block), 0) << "shift " << shift;
    }
}

TEST_P(MemoryFunctions, MemsetFillsNBytesWithTheLowByte) {
    const int32_t n = GetParam();
    CallOn(caller, "memset", Address(block + 3), Int(0x1A5), n);
    std::memset(want + 3, 0xA5, size_t(n));
    EXPECT_EQ(std::memcmp(block, want, sizeof block), 0);
}

INSTANTIATE_TEST_SUITE_P(Lengths, MemoryFunctions,
                         ::testing::Values(0, 1, 3, 4, 5, 7, 8, 9, 13, 16, 21));

} // namespace
} // namespace zor
