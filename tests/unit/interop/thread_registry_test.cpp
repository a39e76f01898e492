/*
 * Checks the map from thread ids to evaluation stacks, first with made-up ids and then with real
 * threads. Stacks are compared by address, so the tests need no program to run on them.
 * OwnThreadStack ties an entry to a scope, and the concurrent test repeats that scope in eight
 * threads over one shared registry.
 */
#include "interop/thread_registry.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "host/runtime.h"
#include "platform/thread.h"
#include "vm/eval_stack.h"

namespace zor {
namespace {

TEST(ThreadRegistry, TheFirstEntryOfAnIdCounts) {
    ThreadRegistry registry;
    EvalStack stacks[3];
    auto Stack = [&stacks](int n) { return &stacks[n]; };
    registry.Register(7, Stack(0));
    registry.Register(8, Stack(1));
    registry.Register(7, Stack(2));
    struct Step {
        uint32_t unregister; // 0: none
        EvalStack* seven;
        EvalStack* eight;
    };
    // Each step works on what the steps before it left, so their order matters. Id 7 starts with
    // entries for stacks 0 and 2; one Unregister(7) uncovers stack 2, the next leaves nothing, and
    // the last repeats the call on an id already gone.
    const Step steps[] = {
        {0, Stack(0), Stack(1)}, {7, Stack(2), Stack(1)}, // the first 7 goes, the second shows
        {9, Stack(2), Stack(1)},                          // an id without an entry changes nothing
        {8, Stack(2), nullptr},  {7, nullptr, nullptr},   {7, nullptr, nullptr},
    };
    for (const Step& step : steps) {
        if (step.unregister) registry.Unregister(step.unregister);
        EXPECT_EQ(registry.Find(7), step.seven) << step.unregister;
        EXPECT_EQ(registry.Find(8), step.eight) << step.unregister;
    }
}

TEST(ThreadRegistry, AnOwnStackIsRegisteredForItsLifeOnly) {
    ThreadRegistry registry;
    EXPECT_EQ(registry.FindCurrent(), nullptr);
    {
        // The inner block ends the object's life before the last check, which expects the entry to
        // be gone.
        OwnThreadStack own(registry);
        EXPECT_EQ(registry.FindCurrent(), &own.stack());
        EXPECT_EQ(registry.Find(platform::CurrentThreadId()), &own.stack());
        EXPECT_EQ(own.stack().count, 0);
    }
    EXPECT_EQ(registry.FindCurrent(), nullptr);
}

TEST(ThreadRegistry, ThreadsRegisterAtOnceEachUnderItsOwnId) {
    ThreadRegistry registry;
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    // Sized before the threads start, so that each thread writes its own element and the vector
    // does not reallocate under them.
    std::vector<int> found(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&registry, &found, t] {
            for (int i = 0; i < 200; ++i) {
                OwnThreadStack own(registry);
                found[t] += registry.FindCurrent() == &own.stack();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(found[t], 200) << t;
    EXPECT_EQ(registry.FindCurrent(), nullptr);
}

TEST(ThreadRegistry, TheRuntimeRegistersItsThreadWithTheMainStack) {
    Runtime runtime;
    EXPECT_EQ(runtime.thread_registry->FindCurrent(), runtime.main_stack.get());
    std::thread other([&runtime] { EXPECT_EQ(runtime.thread_registry->FindCurrent(), nullptr); });
    other.join();
}

TEST(ThreadRegistry, ThreadIdsDifferBetweenRunningThreads) {
    uint32_t here = platform::CurrentThreadId(), there = 0;
    std::thread other([&there] { there = platform::CurrentThreadId(); });
    // The join comes before the read of there, so the write in the other thread is complete and
    // visible.
    other.join();
    EXPECT_NE(here, 0u);
    EXPECT_NE(there, here);
    EXPECT_EQ(platform::CurrentThreadId(), here);
}

} // namespace
} // namespace zor
