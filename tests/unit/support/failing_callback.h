// A program callback that fails while a modal box is open, as a timer that
// fires during the box: tests call Fire from the box's observer or from a
// report sink, and the callback's exception is parked on the thread exactly
// as the entry points park it.
#pragma once

#include "host/runtime.h"
#include "interop/native_boundary.h"

namespace zor::test {

class FailingCallback {
  public:
    // The callback raises `message` on `runtime`'s main stack, once.
    FailingCallback(Runtime& runtime, const char* message) : runtime(runtime), message(message) {
        Current() = this;
    }
    ~FailingCallback() { Current() = nullptr; }
    FailingCallback(const FailingCallback&) = delete;
    FailingCallback& operator=(const FailingCallback&) = delete;

    // The native entry of the callback, the first time it is called while a
    // FailingCallback lives; later calls do nothing.
    static void Fire() {
        FailingCallback* self = Current();
        if (!self || self->fired) return;
        self->fired = true;
        EnterFromNative(self->runtime, *self->runtime.main_stack, 0,
                        [self]() -> int { RaiseRuntimeError(self->message); });
    }

  private:
    static FailingCallback*& Current() {
        static FailingCallback* current = nullptr;
        return current;
    }

    Runtime& runtime;
    const char* message;
    bool fired = false;
};

} // namespace zor::test
