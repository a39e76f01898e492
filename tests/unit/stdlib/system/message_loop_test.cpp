// MessageLoop: the calling thread's messages until the quit message, with
// the exception of a failed callback rethrown after its dispatch, or after
// the retrieval that ran it.
#include <gtest/gtest.h>

#include <thread>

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

// A window procedure as the runtime's parks a failing method's exception.
LRESULT CALLBACK FailingProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_USER)
        EnterFromNative(gCaller->runtime, gCaller->stack, 0,
                        []() -> int { RaiseRuntimeError("raised for a sent message"); });
    return DefWindowProcW(window, message, wparam, lparam);
}

// A message sent from another thread runs inside the retrieval, which goes
// on waiting: here for the quit message, which must not end the loop
// normally while the exception waits.
TEST(MessageLoop, RethrowsTheExceptionOfACallbackThatTheRetrievalRan) {
    StdCaller caller;
    gCaller = &caller;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = FailingProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"ZorFailingProcedure";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    DWORD loopThread = GetCurrentThreadId();
    std::thread sender([&] {
        SendMessageW(window, WM_USER, 0, 0);
        PostThreadMessageW(loopThread, WM_QUIT, 3, 0);
    });
    EXPECT_EQ(caller.RaisedMessage("MessageLoop"), u"raised for a sent message");
    sender.join();
    EXPECT_EQ(caller.stack.count, 0);
    EXPECT_EQ(TakeInFlight(), nullptr);
    DestroyWindow(window);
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
