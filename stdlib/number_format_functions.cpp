// Number formatting and rounding.
#include "stdlib/number_format.h"
#include "stdlib/std_families.h"
#include "vm/eval_stack.h"

namespace zor {

namespace {

void RoundTo(Frame&, EvalStack& stack, Program&) {
    int32_t digits = stack.PopInt();
    double value = stack.PopDouble();
    stack.PushDouble(RoundToDigits(value, digits));
}

// The result goes into the pattern's own slot, which the formatter allows.
void FormatFloat(Frame&, EvalStack& stack, Program&) {
    double value = stack.PopDouble();
    WString& pattern = stack.PopString();
    Value& result = stack.PushScalar(kTagString);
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
