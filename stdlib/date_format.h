// The date-time pattern language of FormatDateTime and its kin.
#pragma once

#include "base/wstring.h"
#include "stdlib/locale_tables.h"

namespace zor {

// Formats `serial` by the n units of `pattern` into `out` (replacing it).
void FormatDateTimeText(const LocaleTables& locale, const char16_t* pattern, int32_t n,
                        double serial, WString& out);

} // namespace zor
