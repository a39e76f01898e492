// MessageLoop: the calling thread's messages until the quit message, with
// the exception of a failed callback rethrown after its dispatch.
#include <gtest/gtest.h>

#include "interop/native_boundary.h"
#include "tests/unit/stdlib/std_call.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace zor::test {
namespace {

#if defined(_WIN32)

// Takes every message left in the thread's queue, the quit message included.
void DrainMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

TEST(MessageLoop, RunsUntilTheQuitMessageAndPushesItsCode) {
    StdCaller caller;
    PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0);
    PostQuitMessage(7);
    caller.Call("MessageLoop");
    EXPECT_EQ(caller.ResultInt(), 7);
    DrainMessages();
}

StdCaller* gCaller = nullptr;

// A native callback as the entry points make them: the program's exception
// is parked and the system's dispatch returns normally. The quit message
// ends the loop only if nothing was rethrown.
void CALLBACK FailingTimer(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    PostQuitMessage(3);
    EnterFromNative(gCaller->runtime, gCaller->stack, 0,
                    []() -> int { RaiseRuntimeError("raised in the callback"); });
}

TEST(MessageLoop, RethrowsTheExceptionOfADispatchedCallback) {
    StdCaller caller;
    gCaller = &caller;
    ASSERT_NE(SetTimer(nullptr, 0, 1, FailingTimer), 0u);
    EXPECT_EQ(caller.RaisedMessage("MessageLoop"), u"raised in the callback");
    EXPECT_EQ(caller.stack.count, 0);
    EXPECT_EQ(TakeInFlight(), nullptr);
    DrainMessages();
    gCaller = nullptr;
}

#else

TEST(MessageLoop, IsNotAvailableWithoutWindows) {
    StdCaller caller;
    caller.stack.PushInt(77);
    EXPECT_EQ(caller.RaisedMessage("MessageLoop"),
              u"MessageLoop is not available on this platform");
    EXPECT_EQ(caller.ResultInt(), 77);
}

#endif

} // namespace
} // namespace zor::test
