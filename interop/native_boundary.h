// Exceptions and native code. A C++ exception never crosses a frame that is
// not ours: every entry from native code into the interpreter catches the
// program's exception at its boundary and parks it in the thread's "in
// flight" slot; every place where the interpreter regains control from
// native code rethrows it there, so the guard of that activation receives it
// as if it had unwound through the native frames.
#pragma once

#include "vm/exceptions.h"
#include "vm/in_flight.h"

namespace zor {

// Runs `body` for native code: a program exception becomes the parked
// exception and native code receives `neutral`. One that cannot be parked
// is destroyed on `stack`, the stack of the thread that runs `body`. While
// an exception is parked, the native call that it waits for is over for the
// program: `body` does not run, and native code receives `neutral` at once.
template <typename R, typename Body>
R EnterFromNative(Program& program, EvalStack& stack, R neutral, Body body) {
    if (HasInFlight()) return neutral;
    try {
        return body();
    } catch (const zor_exception& error) {
        if (!ParkInFlight(error.object)) DestroyException(program, stack, error.object);
        return neutral;
    }
}

} // namespace zor
