// ShowMessage: one value as text in an untitled message box, and Beep. The
// boxes of ShowMessage and Trace hand on what a callback raised meanwhile.
#include <gtest/gtest.h>

#include <optional>

#include "platform/message_box.h"
#include "tests/unit/stdlib/std_call.h"
#include "tests/unit/support/failing_callback.h"

namespace zor::test {
namespace {

struct Box {
    std::u16string text;
    bool titled;
};

// The boxes shown while it lives.
class BoxWatch {
  public:
    BoxWatch() {
        Shown().clear();
        platform::SetMessageBoxObserver(&Record);
    }
    ~BoxWatch() { platform::SetMessageBoxObserver(nullptr); }
    BoxWatch(const BoxWatch&) = delete;
    BoxWatch& operator=(const BoxWatch&) = delete;

    static std::vector<Box>& Shown() {
        static std::vector<Box> boxes;
        return boxes;
    }

  private:
    static void Record(const char16_t* text, const char16_t* title) {
        Shown().push_back({text, title != nullptr});
    }
};

struct Shows {
    Operand value;
    std::u16string text;
};

TEST(ShowMessage, ShowsTheValueByItsTag) {
    const Shows cases[] = {
        {Int(-5), u"-5"},
        {Int(INT32_MIN), u"-2147483648"},
        {Ptr(0xFFFFFFFF), u"4294967295"},
        {Raw(kTagDispatch, int32_t(0x80000000)), u"2147483648"},
        {Raw(kTagUnknown, 12), u"12"},
        {Long(-9000000000), u"-9000000000"},
        {Dbl(1.5), u"1.500000"},
        {Dbl(-1e20), u"-100000000000000000000.000000"},
        {Bool(1), u"True"},
        {Bool(0), u"False"},
        {Str(u"caf\u00e9 \u65e5"), u"caf\u00e9 \u65e5"},
        {Str(u""), u""},
    };
    StdCaller caller;
    BoxWatch watch;
    for (const Shows& c : cases) {
        SCOPED_TRACE(Describe(c.value));
        BoxWatch::Shown().clear();
        caller.stack.count = 0;
        Push(caller.stack, Int(77));
        Push(caller.stack, c.value);
        caller.Call("ShowMessage");
        EXPECT_EQ(caller.stack.count, 1); // the value is taken
        ASSERT_EQ(BoxWatch::Shown().size(), 1u);
        EXPECT_EQ(Narrow(BoxWatch::Shown()[0].text), Narrow(c.text));
        EXPECT_FALSE(BoxWatch::Shown()[0].titled);
    }
}

// Tags without a text are taken and refused; no box is shown.
TEST(ShowMessage, RefusesTagsWithoutAText) {
    const Case cases[] = {
        {"ShowMessage", {Raw(kTagByte, 1)}, Raises("Cannot convert 'byte' to 'string'", 0)},
        {"ShowMessage", {Raw(kTagChar, 65)}, Raises("Cannot convert 'char' to 'string'", 0)},
        {"ShowMessage", {Raw(kTagShort, 1)}, Raises("Cannot convert 'short' to 'string'", 0)},
        {"ShowMessage", {Raw(kTagFloat, 1)}, Raises("Cannot convert 'float' to 'string'", 0)},
        {"ShowMessage", {Raw(42, 1)}, Raises("Cannot convert 'undefined type' to 'string'", 0)},
    };
    StdCaller caller;
    BoxWatch watch;
    caller.CheckAll(cases);
    EXPECT_TRUE(BoxWatch::Shown().empty());
    const Missing missing[] = {{"ShowMessage", {}}};
    caller.CheckUnderflows(missing);
}

// The box runs the thread's messages while it is open: the exception of a
// callback that failed meanwhile (a timer's, say) is the function's when
// the box closes.
TEST(ShowMessage, AndTraceRaiseWhatACallbackRaisedDuringTheBox) {
    const Case cases[] = {
        {"ShowMessage", {Str(u"shown")}, Raises("raised while the box was open", 0)},
        {"Trace", {}, Raises("raised while the box was open", 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        StdCaller caller;
        FailingCallback callback(caller.runtime, "raised while the box was open");
        platform::SetMessageBoxObserver(
            [](const char16_t*, const char16_t*) { FailingCallback::Fire(); });
        caller.Check(c);
        platform::SetMessageBoxObserver(nullptr);
        EXPECT_EQ(TakeInFlight(), nullptr);
    }
}

TEST(Beep, TakesAndLeavesNothing) {
    StdCaller caller;
    caller.stack.PushInt(77);
    caller.Call("Beep");
    EXPECT_EQ(caller.ResultInt(), 77);
}

} // namespace
} // namespace zor::test
