// The thread's "in flight" slot: the exception of a callback that waits for
// the native call below it to return. Native code is never unwound: the
// callback's boundary parks the exception here, no further program code runs
// on the thread until the native call returns, and the interpreter rethrows
// it where it regains control.
#pragma once

#include "vm/runtime_error.h"

namespace zor {

// Parks an exception in the current thread's slot. The first one wins, as
// it would have unwound the native code before a second could arise: false
// when the slot is taken.
bool ParkInFlight(void* exception);
// True while the current thread's slot holds an exception.
bool HasInFlight();
// The parked exception, removed from the slot; null when none.
void* TakeInFlight();
// Throws the parked exception, if any.
void RethrowInFlight();

} // namespace zor
