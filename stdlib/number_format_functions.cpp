// Number formatting and rounding.
#include "stdlib/number_format.h"
#include "stdlib/std_families.h"
#include "vm/eval_stack.h"

namespace zor {

namespace {

void RoundTo(StdArgs& call) {
    call.stack.PushDouble(RoundToDigits(call.Double(0), call.Int(1)));
}

// The result goes into the pattern's own slot, which the formatter allows.
void FormatFloat(StdArgs& call) {
    double value = call.Double(1);
    const WString& pattern = call.String(0);
    Value& result = call.stack.PushScalar(kTagString);
    FormatNumberText(Locale(), pattern.CStr(), pattern.length, value, result.text);
}

const StdEntry kEntries[] = {
    ZOR_STD_ROW("RoundTo", "di", 'd', RoundTo),
    ZOR_STD_ROW("FormatFloat", "sd", 's', FormatFloat),
    ZOR_STD_ROW("FormatNumber", "sd", 's', FormatFloat),
};

} // namespace

StdFamily NumberFormatFunctions() {
    return Family(kEntries);
}

} // namespace zor
