// The pseudo-random generator: the C library's sequence, one state per
// thread, seeded from the calendar clock.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/clock.h"
#include "tests/unit/stdlib/std_call.h"

namespace zor::test {
namespace {

// The first draws of the C library's generator from its initial state 1.
const int32_t kFirstDraws[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};

// The draw that follows `state`, as Random(32768) - 1 gives it.
int32_t DrawAfter(uint32_t state) {
    return int32_t((state * 214013u + 2531011u) >> 16 & 32767);
}

// Runs `body` with a caller on a thread of its own, whose generator is
// fresh. The caller's stack is the thread's own; the runtime is shared.
template <typename Body> void OnNewThread(Runtime& runtime, Body body) {
    std::thread thread([&] {
        EvalStack stack;
        StdCaller caller(runtime, stack);
        body(caller);
    });
    thread.join();
}

std::vector<int32_t> Draws(StdCaller& caller, int32_t range, size_t count) {
    std::vector<int32_t> draws;
    for (size_t i = 0; i < count; ++i) {
        caller.stack.PushInt(range);
        caller.Call("Random");
        draws.push_back(caller.ResultInt());
    }
    return draws;
}

TEST(Random, DrawsTheCLibrarySequenceFromStateOne) {
    StdCaller main;
    OnNewThread(main.runtime, [](StdCaller& caller) {
        std::vector<int32_t> draws = Draws(caller, 32768, std::size(kFirstDraws));
        for (size_t i = 0; i < draws.size(); ++i)
            EXPECT_EQ(draws[i], kFirstDraws[i] + 1) << i;
    });
}

// The remainder takes the sign of the draw, so a negative range gives 1 to
// -n; ranges above 32768 never reach their top.
TEST(Random, RangesByTheCRemainder) {
    StdCaller main;
    struct Case {
        int32_t range;
        int32_t draw; // index into kFirstDraws
    };
    const Case cases[] = {{1, 0}, {-3, 1}, {100, 2}, {-100, 3}, {100000, 4}, {INT32_MIN, 5}};
    OnNewThread(main.runtime, [&](StdCaller& caller) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.range);
            caller.stack.PushInt(c.range);
            caller.Call("Random");
            EXPECT_EQ(caller.ResultInt(), kFirstDraws[c.draw] % c.range + 1);
        }
    });
    OnNewThread(main.runtime, [](StdCaller& caller) {
        for (int32_t draw : Draws(caller, -3, 200)) {
            EXPECT_GE(draw, 1);
            EXPECT_LE(draw, 3);
        }
    });
}

// Zero fails as a division by zero, takes its argument and draws nothing.
TEST(Random, ARangeOfZeroIsADivisionByZero) {
    StdCaller main;
    OnNewThread(main.runtime, [](StdCaller& caller) {
        caller.stack.PushInt(0);
        EXPECT_EQ(caller.RaisedMessage("Random"), u"Division by zero.");
        EXPECT_EQ(caller.stack.count, 0);
        EXPECT_EQ(Draws(caller, 32768, 1)[0], kFirstDraws[0] + 1);
        caller.stack.PushString(u"3");
        EXPECT_EQ(caller.RaisedMessage("Random"), u"Cannot convert 'string' to 'int'");
    });
}

// Threads that never seed draw the same numbers; seeding one thread leaves
// the others' sequences alone.
TEST(Random, EachThreadHasItsOwnGenerator) {
    StdCaller main;
    std::vector<int32_t> first[3];
    std::thread threads[3];
    for (int t = 0; t < 3; ++t) {
        threads[t] = std::thread([&, t] {
            EvalStack stack;
            StdCaller caller(main.runtime, stack);
            if (t == 2) caller.Call("Randomize");
            first[t] = Draws(caller, 32768, 1000);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(first[0], first[1]);
    EXPECT_NE(first[0], first[2]);
    for (size_t i = 0; i < std::size(kFirstDraws); ++i)
        EXPECT_EQ(first[0][i], kFirstDraws[i] + 1);
}

// The state becomes the calendar time in whole seconds.
TEST(Random, RandomizeSeedsFromTheCalendarClock) {
    StdCaller main;
    OnNewThread(main.runtime, [](StdCaller& caller) {
        uint32_t before = uint32_t(platform::CurrentCalendarTime().seconds);
        caller.Call("Randomize");
        uint32_t after = uint32_t(platform::CurrentCalendarTime().seconds);
        EXPECT_EQ(caller.stack.count, 0);
        int32_t draw = Draws(caller, 32768, 1)[0] - 1;
        EXPECT_TRUE(draw == DrawAfter(before) || draw == DrawAfter(after)) << draw;
    });
}

} // namespace
} // namespace zor::test
