// System services: the call-stack dump on demand and the pseudo-random
// generator.
#include "platform/clock.h"
#include "platform/message_box.h"
#include "stdlib/std_families.h"
#include "vm/eval_stack.h"
#include "vm/frame_report.h"

namespace zor {

namespace {

// Shows the calling frame's dump with the stack; no report file, and shown
// whatever the error-report setting says.
void Trace(StdCall& call) {
    WString dump;
    DumpFrame(call.frame, true, dump);
    platform::ShowMessageBox(dump.CStr(), u"Trace");
}

// The C library's linear congruential generator, one state per thread so
// that threads never disturb each other's sequences.
thread_local uint32_t tRandomState = 1;

int32_t NextRandom() {
    tRandomState = tRandomState * 214013u + 2531011u;
    return int32_t(tRandomState >> 16 & 32767);
}

// 1 to n (1 to -n for a negative n) by the C remainder; a zero range fails
// as a division by zero does, before anything is drawn.
void Random(StdCall& call) {
    int32_t n = call.stack.PopInt();
    if (n == 0) RaiseRuntimeError("Division by zero.");
    call.stack.PushInt(NextRandom() % n + 1);
}

void Randomize(StdCall&) {
    tRandomState = uint32_t(platform::CurrentCalendarTime().seconds);
}

const StdEntry kSystem[] = {
    {"Trace", Trace},
    {"Random", Random},
    {"Randomize", Randomize},
};

} // namespace

StdFamily SystemFunctions() {
    return Family(kSystem);
}

} // namespace zor
