// Runs one standard function on a bare stack and checks what it leaves: the
// arguments sit above a sentinel slot that no function may touch.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../support/raised.h"
#include "host/runtime.h"
#include "stdlib/std_dispatch.h"
#include "vm/eval_stack.h"
#include "vm/exceptions.h"
#include "vm/frame.h"

namespace zor {
namespace text_test {

// Tag numbers as programs see them.
enum : int32_t {
    kBool = 0,
    kByte = 1,
    kPointer = 4,
    kInt = 5,
    kDouble = 7,
    kString = 8,
    kLong = 9,
    kDispatch = 10
};

using test::Text;
using test::Widen;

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
    return {kBool, v, 0, {}};
}
inline Operand Int(int32_t v) {
    return {kInt, v, 0, {}};
}
inline Operand Long(int64_t v) {
    return {kLong, v, 0, {}};
}
inline Operand Dbl(double v) {
    return {kDouble, 0, v, {}};
}
inline Operand Ptr(uint32_t v) {
    return {kPointer, v, 0, {}};
}
inline Operand Str(std::u16string v) {
    return {kString, 0, 0, std::move(v)};
}
inline Operand Raw(int32_t tag, int32_t v) {
    return {tag, v, 0, {}};
}

inline void Push(EvalStack& stack, const Operand& o) {
    switch (o.tag) {
    case kBool: stack.PushBool(uint8_t(o.i)); break;
    case kInt: stack.PushInt(int32_t(o.i)); break;
    case kLong: stack.PushLong(o.i); break;
    case kDouble: stack.PushDouble(o.d); break;
    case kPointer: stack.PushPointerWord(uint32_t(o.i)); break;
    case kString: {
        WString& text = stack.PushScalar(kString).text;
        text.Clear();
        text.AppendUnits(o.s.data(), int32_t(o.s.size())); // keeps embedded NULs
        break;
    }
    default: stack.PushScalar(o.tag).payload.i64 = o.i;
    }
}

inline std::string Describe(const Operand& o) {
    switch (o.tag) {
    case kLong: return "long " + std::to_string(o.i);
    case kDouble: return "double " + std::to_string(o.d);
    case kString: return "string \"" + Narrow(o.s) + "\"";
    case kBool: return "bool " + std::to_string(o.i);
    case kInt: return "int " + std::to_string(o.i);
    case kPointer: return "pointer " + std::to_string(o.i);
    default: return "tag " + std::to_string(o.tag) + " " + std::to_string(o.i);
    }
}

// Doubles compare bit for bit (a zero's sign counts), NaNs as NaNs; a text
// must also keep the string invariants.
inline void ExpectSlot(const Value& v, const Operand& want) {
    ASSERT_EQ(v.tag, want.tag);
    switch (want.tag) {
    case kLong: EXPECT_EQ(v.payload.i64, want.i); break;
    case kDouble:
        if (std::isnan(want.d)) {
            EXPECT_TRUE(std::isnan(v.payload.f64)) << v.payload.f64;
        } else {
            uint64_t got, expected;
            std::memcpy(&got, &v.payload.f64, 8);
            std::memcpy(&expected, &want.d, 8);
            EXPECT_EQ(got, expected) << v.payload.f64 << " instead of " << want.d;
        }
        break;
    case kString:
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

// Runs f, which must raise; returns the message and frees the exception.
template <typename F> std::string RaisedMessage(F f) {
    return Narrow(test::RaisedMessage(f));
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

// A stack, a bare frame on it and a runtime for the handler's signature.
struct StdCall {
    EvalStack stack;
    Frame frame;
    Runtime runtime;

    StdCall() { Frame::InitBare(frame, &stack); }

    void Run(const char* function) {
        StdHandler handler = FindStandardFunction(function);
        ASSERT_NE(handler, nullptr) << function;
        zor::StdCall call{frame, stack, runtime};
        handler(call);
    }

    // The sentinel, then the arguments.
    void Prepare(const Case& c) {
        stack.count = 0;
        stack.PushInt(77);
        for (const Operand& a : c.args)
            Push(stack, a);
    }

    void Check(const Case& c) {
        std::string trace = c.function;
        for (const Operand& a : c.args)
            trace += " " + Describe(a);
        SCOPED_TRACE(trace);
        Prepare(c);
        Verify(c);
    }

    // Runs the prepared call and checks what it left.
    void Verify(const Case& c) {
        if (c.want.error) {
            EXPECT_EQ(RaisedMessage([&] { Run(c.function); }), c.want.error);
            ASSERT_EQ(stack.count, 1 + c.want.left);
            if (c.want.left > 0) ExpectSlot(stack.slots[1], c.args[0]);
        } else {
            Run(c.function);
            ASSERT_EQ(stack.count, 2);
            ExpectSlot(stack.slots[1], c.want.value);
        }
        ExpectSlot(stack.slots[0], Int(77));
    }

    template <size_t N> void CheckAll(const Case (&cases)[N]) {
        for (const Case& c : cases)
            Check(c);
    }
};

} // namespace text_test
} // namespace zor
