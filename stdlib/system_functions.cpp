// System services: the call-stack dump on demand.
#include "platform/message_box.h"
#include "stdlib/std_families.h"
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

const StdEntry kSystem[] = {
    {"Trace", Trace},
};

} // namespace

StdFamily SystemFunctions() {
    return Family(kSystem);
}

} // namespace zor
