// ColorToRGB: colours pass through, negative values name system colours.
#include <gtest/gtest.h>

#include "host/runtime.h"
#include "stdlib/std_dispatch.h"
#include "vm/eval_stack.h"
#include "vm/frame.h"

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
    Runtime runtime;
    Frame frame;
    Frame::InitBare(frame, runtime.mainStack.get());
    StdHandler colorToRgb = FindStandardFunction("ColorToRGB");
    ASSERT_NE(colorToRgb, nullptr);
    for (const Case& c : cases) {
        runtime.mainStack->PushInt(int32_t(c.colour));
        StdCall call{frame, *runtime.mainStack, runtime};
        colorToRgb(call);
        ASSERT_EQ(runtime.mainStack->count, 1);
        EXPECT_EQ(runtime.mainStack->PopInt(), c.expected) << std::hex << c.colour;
    }
}

} // namespace
} // namespace zor
