// Standard functions called the way the dispatch calls them: a bare frame on
// a runtime's main stack and the call record built on the two, arguments
// pushed in source order, the result left on the stack.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/runtime.h"
#include "stdlib/std_dispatch.h"
#include "tests/unit/support/raised.h"
#include "vm/eval_stack.h"
#include "vm/frame.h"
#include "vm/value.h"

namespace zor::test {

// Printable ASCII as it is, every other unit as \uN.
inline std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t unit : s)
        out += unit >= 32 && unit < 127 ? std::string(1, char(unit)) : "\\u" + std::to_string(unit);
    return out;
}

// One argument, or an expected result, by tag.
struct Operand {
    int32_t tag;
    int64_t i; // bool, int, pointer, long and any other tag
    double d;
    std::u16string s;
};

inline Operand Bool(uint8_t v) {
    return {kTagBool, v, 0, {}};
}
inline Operand Int(int32_t v) {
    return {kTagInt, v, 0, {}};
}
inline Operand Long(int64_t v) {
    return {kTagLong, v, 0, {}};
}
inline Operand Dbl(double v) {
    return {kTagDouble, 0, v, {}};
}
inline Operand Ptr(uint32_t v) {
    return {kTagPointer, v, 0, {}};
}
inline Operand Str(std::u16string v) {
    return {kTagString, 0, 0, std::move(v)};
}
inline Operand Raw(int32_t tag, int32_t v) {
    return {tag, v, 0, {}};
}

inline void Push(EvalStack& stack, const Operand& o) {
    switch (o.tag) {
    case kTagBool: stack.PushBool(uint8_t(o.i)); break;
    case kTagInt: stack.PushInt(int32_t(o.i)); break;
    case kTagLong: stack.PushLong(o.i); break;
    case kTagDouble: stack.PushDouble(o.d); break;
    case kTagPointer: stack.PushPointerWord(uint32_t(o.i)); break;
    case kTagString: {
        WString& text = stack.PushScalar(kTagString).text;
        text.Clear();
        text.AppendUnits(o.s.data(), int32_t(o.s.size())); // keeps embedded NULs
        break;
    }
    default: stack.PushScalar(o.tag).payload.i64 = o.i;
    }
}

inline std::string Describe(const Operand& o) {
    switch (o.tag) {
    case kTagLong: return "long " + std::to_string(o.i);
    case kTagDouble: return "double " + std::to_string(o.d);
    case kTagString: return "string \"" + Narrow(o.s) + "\"";
    case kTagBool: return "bool " + std::to_string(o.i);
    case kTagInt: return "int " + std::to_string(o.i);
    case kTagPointer: return "pointer " + std::to_string(o.i);
    default: return "tag " + std::to_string(o.tag) + " " + std::to_string(o.i);
    }
}

// Doubles compare bit for bit (a zero's sign counts), NaNs as NaNs; a text
// must also keep the string invariants.
inline void ExpectSlot(const Value& v, const Operand& want) {
    ASSERT_EQ(v.tag, want.tag);
    switch (want.tag) {
    case kTagLong: EXPECT_EQ(v.payload.i64, want.i); break;
    case kTagDouble:
        if (std::isnan(want.d)) {
            EXPECT_TRUE(std::isnan(v.payload.f64)) << v.payload.f64;
        } else {
            uint64_t got, expected;
            std::memcpy(&got, &v.payload.f64, 8);
            std::memcpy(&expected, &want.d, 8);
            EXPECT_EQ(got, expected) << v.payload.f64 << " instead of " << want.d;
        }
        break;
    case kTagString:
        EXPECT_EQ(Narrow(Text(v.text)), Narrow(want.s));
        if (v.text.buffer) {
            EXPECT_LE(v.text.length, v.text.capacity);
            EXPECT_EQ(v.text.buffer[v.text.length], 0);
        } else {
            EXPECT_EQ(v.text.length, 0);
        }
        break;
    default: EXPECT_EQ(v.payload.i32, int32_t(want.i));
    }
}

// A result is the one slot left above the sentinel; an error leaves `left`
// of the arguments (the in-place one among them, unchanged).
struct Outcome {
    Operand value;
    const char* error; // null: the value is expected
    int32_t left;
};
inline Outcome Gives(Operand v) {
    return {std::move(v), nullptr, 1};
}
inline Outcome Raises(const char* message, int32_t left) {
    return {{}, message, left};
}

struct Case {
    const char* function;
    std::vector<Operand> args;
    Outcome want;
};

// A function with its arguments but without the one taken last: the missing
// value must be a stack underflow, never a read below the stack.
struct Missing {
    const char* function;
    std::vector<Operand> args;
};

class StdCaller {
    std::unique_ptr<Runtime> own_; // first: the references below may name it

  public:
    // On a runtime of its own.
    StdCaller() : own_(std::make_unique<Runtime>()), runtime(*own_), stack(*runtime.mainStack) {
        Frame::InitBare(frame, &stack);
    }
    // On a runtime that the test has loaded.
    explicit StdCaller(Runtime& runtime) : runtime(runtime), stack(*runtime.mainStack) {
        Frame::InitBare(frame, &stack);
    }
    // On a stack of its own, for another thread (a runtime's main stack
    // belongs to the main thread).
    StdCaller(Runtime& runtime, EvalStack& stack) : runtime(runtime), stack(stack) {
        Frame::InitBare(frame, &stack);
    }

    Runtime& runtime;
    EvalStack& stack;
    Frame frame;

    void Call(const char* name) {
        StdHandler handler = FindStandardFunction(name);
        ASSERT_NE(handler, nullptr) << name;
        StdCall call{frame, stack, runtime};
        handler(call);
    }

    // Runs the call, which must raise; the message, with the exception freed.
    std::u16string RaisedMessage(const char* name) {
        return test::RaisedMessage([&] { Call(name); });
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

    // A case on a stack of its own: the sentinel, then the arguments.
    void Prepare(const Case& c) {
        stack.count = 0;
        stack.PushInt(77);
        for (const Operand& a : c.args)
            Push(stack, a);
    }

    // Runs the prepared case and checks what it left.
    void Verify(const Case& c) {
        if (c.want.error) {
            EXPECT_EQ(Narrow(RaisedMessage(c.function)), c.want.error);
            ASSERT_EQ(stack.count, 1 + c.want.left);
            if (c.want.left > 0) ExpectSlot(stack.slots[1], c.args[0]);
        } else {
            Call(c.function);
            ASSERT_EQ(stack.count, 2);
            ExpectSlot(stack.slots[1], c.want.value);
        }
        ExpectSlot(stack.slots[0], Int(77));
    }

    void Check(const Case& c) {
        std::string trace = c.function;
        for (const Operand& a : c.args)
            trace += " " + Describe(a);
        SCOPED_TRACE(trace);
        Prepare(c);
        Verify(c);
    }

    template <size_t N> void CheckAll(const Case (&cases)[N]) {
        for (const Case& c : cases)
            Check(c);
    }

    // Each on a stack that holds only its arguments, which it consumes.
    template <size_t N> void CheckUnderflows(const Missing (&cases)[N]) {
        for (const Missing& c : cases) {
            SCOPED_TRACE(c.function);
            stack.count = 0;
            for (const Operand& a : c.args)
                Push(stack, a);
            EXPECT_EQ(RaisedMessage(c.function), u"Stack underflow");
            EXPECT_EQ(stack.count, 0);
        }
    }
};

// A fixture with a caller on a runtime of its own.
class StdCallTest : public ::testing::Test, public StdCaller {};

} // namespace zor::test
