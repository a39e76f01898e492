// Number text over UTF-16 units, read and written the same way in every
// build (the C library's wide readers work on a wchar_t that is 32-bit on
// Linux).
#pragma once

#include <cstdint>

#include "base/wstring.h"

namespace zor {

// wcstol's reading: leading blanks, an optional sign, then digits of the
// base up to the first other unit; base 16 also skips a "0x" or "0X" prefix.
// No digits give 0; a value outside the 32-bit range clamps to its end.
int32_t ReadInt32(const char16_t* units, int32_t length, int base);
// The same in base 10 with the 64-bit limits.
int64_t ReadInt64(const char16_t* units, int32_t length);
// A "C"-locale decimal number as wcstod reads it: leading blanks, a sign,
// digits with an optional "." and an optional exponent. No digits give 0.0;
// beyond the double range the result is an infinity or a zero.
double ReadDouble(const char16_t* units, int32_t length);

// Writes n (at least 1) ASCII characters as the whole text, keeping the
// buffer when it is large enough.
void SetAscii(WString& text, const char* ascii, int32_t n);
// "%f" of the value, which may run to several hundred digits. A NaN reads
// "nan" in every build: C libraries disagree on its sign.
void SetFixed(WString& text, double value);

} // namespace zor
