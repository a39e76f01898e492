// ColorToRGB: colours pass through, negative values name system colours.
#include <gtest/gtest.h>

#include "tests/unit/stdlib/std_call.h"

namespace zor {
namespace {

TEST(ColorToRGB, ColoursPassAndSystemColoursAreLookedUp) {
    struct Case {
        uint32_t colour;
        int32_t expected;
    };
    const Case cases[] = {
        {0, 0},
        {255, 255},
        {0x00F0E0D0, 0x00F0E0D0},
        {0x7FFFFFFF, 0x7FFFFFFF},
        {0x80000005, 0xFFFFFF}, // window background: white
        {0x80000008, 0},        // window text: black
        {0xFFFFFF05, 0xFFFFFF}, // only the low byte names the element
        {0x80000108, 0},
    };
    test::StdCaller call;
    for (const Case& c : cases) {
        call.stack.PushInt(int32_t(c.colour));
        call.Call("ColorToRGB");
        EXPECT_EQ(call.ResultInt(), c.expected) << std::hex << c.colour;
    }
}

} // namespace
} // namespace zor
