// The number pattern language of FormatFloat, and RoundTo.
#pragma once

#include "base/wstring.h"
#include "stdlib/locale_tables.h"

namespace zor {

// Formats `value` by the n units of `pattern` into `out` (replacing it),
// with the decimal and thousands separators of `locale`. `out` may be the
// string that holds the pattern.
void FormatNumberText(const LocaleTables& locale, const char16_t* pattern, int32_t n, double value,
                      WString& out);

// Rounds half away from zero to a multiple of 10 to the power `digits`.
double RoundToDigits(double value, int32_t digits);

} // namespace zor
