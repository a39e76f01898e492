/*
 * All four entry points end in one helper that raises and never returns, so those with a result
 * need no return statement.
 */
#include "interop/com/com_object.h"

#include "vm/runtime_error.h"

namespace zor {

namespace {

[[noreturn]] void ComUnavailable() {
    RaiseRuntimeError("COM is not available on this platform");
}

} // namespace

void* CreateComObject(const char16_t*) {
    ComUnavailable();
}

void* CreateComObjectFromStack(EvalStack&) {
    ComUnavailable();
}

void ComInvoke(EvalStack&, const Instruction&) {
    ComUnavailable();
}

void ReleaseComObject(uint32_t) {
    ComUnavailable();
}

} // namespace zor
