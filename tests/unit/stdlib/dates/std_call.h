// Standard functions called on a bare frame, the way the interpreter calls
// them: arguments pushed in source order, the result left on the stack.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "../../support/raised.h"
#include "host/runtime.h"
#include "stdlib/std_dispatch.h"
#include "vm/eval_stack.h"
#include "vm/exceptions.h"
#include "vm/frame.h"

namespace zor::test {

class StdCallTest : public ::testing::Test {
  protected:
    void SetUp() override { Frame::InitBare(frame, &stack); }

    void Call(const char* name) {
        StdHandler handler = FindStandardFunction(name);
        ASSERT_NE(handler, nullptr) << name;
        StdCall call{frame, stack, runtime};
        handler(call);
    }

    // The one result, which must be all that is left on the stack.
    double ResultDouble() {
        EXPECT_EQ(stack.count, 1);
        EXPECT_TRUE(stack.TopIs(kTagDouble));
        return stack.PopDouble();
    }
    int32_t ResultInt() {
        EXPECT_EQ(stack.count, 1);
        EXPECT_TRUE(stack.TopIs(kTagInt));
        return stack.PopInt();
    }
    bool ResultBool() {
        EXPECT_EQ(stack.count, 1);
        EXPECT_TRUE(stack.TopIs(kTagBool));
        return stack.PopBool();
    }
    std::u16string ResultString() {
        EXPECT_EQ(stack.count, 1);
        EXPECT_TRUE(stack.TopIs(kTagString));
        return Text(stack.PopString());
    }

    // Runs the call, which must raise; the message, with the exception freed.
    std::u16string RaisedMessage(const char* name) {
        return test::RaisedMessage([&] { Call(name); });
    }

    Runtime runtime;
    EvalStack& stack = *runtime.mainStack;
    Frame frame;
};

} // namespace zor::test
