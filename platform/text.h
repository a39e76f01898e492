// Text conversions between UTF-16 and the 8-bit code pages.
#pragma once

#include <cstdint>

namespace zor::platform {

// New heap block (free()): the units in the system ANSI code page, NUL-terminated;
// null when it cannot be allocated. *bytes, when asked for, receives the
// bytes before that NUL (a zero unit of the text is a zero byte among them).
// A unit that the code page lacks converts as the system converts it by
// default: to a similar letter where there is one ("best fit").
char* WideToAnsi(const char16_t* units, int32_t n, int32_t* bytes = nullptr);

// The same for texts that are compared or hashed: a unit that the code page
// lacks is always the code page's replacement character, never a similar
// letter, so such a text never meets the name that it resembles.
char* WideToAnsiStrict(const char16_t* units, int32_t n);

// The system ANSI code page to UTF-16, at most `room` units (n suffices);
// returns the units written (no NUL).
int32_t AnsiToWide(const char* bytes, int32_t n, char16_t* out, int32_t room);

// UTF-16 to UTF-8, at most `room` bytes; returns the bytes written (no NUL).
// Unpaired surrogates become U+FFFD.
int32_t Utf16ToUtf8(const char16_t* units, int32_t n, char* out, int32_t room);

// UTF-8 to UTF-16, at most `room` units; returns the units written (no NUL).
// Malformed sequences become U+FFFD.
int32_t Utf8ToUtf16(const char* bytes, int32_t n, char16_t* out, int32_t room);

} // namespace zor::platform
