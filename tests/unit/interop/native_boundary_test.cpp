// Program exceptions and native code: a callback from a C function into the
// interpreter parks its exception at the boundary, the C function returns
// normally, and the exception is rethrown where the interpreter regains
// control.
#include <gtest/gtest.h>

#include <thread>

#include "interop/native_boundary.h"
#include "tests/unit/support/image_fixture.h"
#include "vm/eval_stack.h"
#include "vm/exceptions.h"
#include "vm/invoke.h"

extern "C" int zor_test_call_back_twice(int (*callback)(void*), void* context);

namespace zor {
namespace {

using test::LoadedImage;

// The native entry: runs the program method `Callback` on a root frame and
// returns its int result, or 0 when the method's exception had to be parked.
int Callback(void* context) {
    Runtime& runtime = *static_cast<Runtime*>(context);
    return EnterFromNative(runtime, *runtime.main_stack, 0, [&] {
        MethodCall call = PrepareCall(runtime, *runtime.main_stack, "Callback");
        call.Invoke();
        return call.stack->PopInt();
    });
}

LoadedImage Program(const std::string& callbackBody) {
    return LoadedImage::Zasm("[METADATA]\ninclude \"sdk/system.zasm\"\n[/METADATA]\n[SOURCE]\n"
                             "include \"sdk/system_methods.zasm\"\n"
                             "method Callback.[f:1][p:00][r:i][v:]\n" +
                             callbackBody + "[/SOURCE]\n");
}

TEST(NativeBoundary, CallbacksReturnThroughNativeCode) {
    LoadedImage image = Program("ldint 20\nldint 1\nadd\nreturn\n");
    ASSERT_TRUE(image.runtime.Start());
    EXPECT_EQ(zor_test_call_back_twice(Callback, &image.runtime), 42);
    EXPECT_EQ(TakeInFlight(), nullptr);
}

TEST(NativeBoundary, AnExceptionIsParkedAndRethrownAfterTheNativeCall) {
    LoadedImage image = Program("ldstr \"from the callback\"\nthrow Exception\nldint 1\nreturn\n");
    ASSERT_TRUE(image.runtime.Start());
    // The first callback fails and the second returns at once; the native
    // code sees neutral results and returns.
    EXPECT_EQ(zor_test_call_back_twice(Callback, &image.runtime), 0);
    try {
        RethrowInFlight();
        FAIL() << "nothing was parked";
    } catch (const zor_exception& error) {
        const WString* message = ExceptionMessage(error.object);
        ASSERT_NE(message, nullptr);
        std::string text(message->buffer, message->buffer + message->length);
        EXPECT_EQ(text, "from the callback");
        DestroyException(image.runtime, *image.runtime.main_stack, error.object);
    }
    RethrowInFlight(); // the slot is empty again: no throw
}

// The slot is the thread's own: another thread finds nothing parked, even
// while this one has an exception waiting.
TEST(NativeBoundary, AParkedExceptionBelongsToItsThread) {
    int parked = 0;
    ASSERT_TRUE(ParkInFlight(&parked));
    std::thread other([] {
        EXPECT_EQ(TakeInFlight(), nullptr);
        RethrowInFlight(); // nothing to throw on this thread
        int own = 0;
        EXPECT_TRUE(ParkInFlight(&own));
        EXPECT_EQ(TakeInFlight(), &own);
    });
    other.join();
    EXPECT_EQ(TakeInFlight(), &parked);
    RethrowInFlight();
}

} // namespace
} // namespace zor
