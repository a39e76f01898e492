// The native entry of a test's callback into its program: it runs the
// program's method Callback on the current runtime's main stack and returns
// its int result, parking what it raises as the entry points park it.
#pragma once

#include "host/runtime.h"
#include "interop/native_boundary.h"
#include "vm/eval_stack.h"
#include "vm/invoke.h"

namespace zor::test {

inline int RunProgramCallback(void*) {
    Runtime& runtime = *CurrentRuntime();
    return EnterFromNative(runtime, *runtime.main_stack, 0, [&] {
        MethodCall call = PrepareCall(runtime, *runtime.main_stack, "Callback");
        call.Invoke();
        return call.stack->PopInt();
    });
}

} // namespace zor::test
