// Number formatting and rounding.
#include "stdlib/number_format.h"
#include "stdlib/std_families.h"
#include "vm/eval_stack.h"

namespace zor {

namespace {

void RoundTo(StdCall& call) {
    int32_t digits = call.stack.PopInt();
    double value = call.stack.PopDouble();
    call.stack.PushDouble(RoundToDigits(value, digits));
}

// The result goes into the pattern's own slot, which the formatter allows.
void FormatFloat(StdCall& call) {
    double value = call.stack.PopDouble();
    WString& pattern = call.stack.PopString();
    Value& result = call.stack.PushScalar(kTagString);
    FormatNumberText(Locale(), pattern.CStr(), pattern.length, value, result.text);
}

const StdEntry kEntries[] = {
    {"RoundTo", RoundTo},
    {"FormatFloat", FormatFloat},
    {"FormatNumber", FormatFloat},
};

} // namespace

StdFamily NumberFormatFunctions() {
    return Family(kEntries);
}

} // namespace zor
