// Raising errors in the running program: an Exception object carrying the
// message, thrown as zor_exception.
#pragma once

#include <cstdint>

#include "base/wstring.h"

namespace zor {

// The native exception that carries a program's exception object.
struct zor_exception {
    void* object;
};

[[noreturn]] void RaiseRuntimeError(const char* text);
[[noreturn]] void RaiseRuntimeError(const WString& text);
// "Cannot convert '<from>' to '<to>'" with the tag names.
[[noreturn]] void ConversionError(int32_t fromTag, int32_t toTag);

} // namespace zor
