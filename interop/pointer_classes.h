// The pointer classes: typed buffers of native memory that a program creates
// with newobj, reads and writes element by element through callreal, ldnpp
// and stnpp, and hands to native procedures as plain pointers. An instance
// is no runtime object: its value is the address of the memory itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vm/services.h"

namespace zor {

struct EvalStack;
struct Frame;

// newobj and create of the internal class `className`: pops its creation
// argument (an element count, or a string for PCharArray and
// PAnsiCharArray; a ProgID or CLSID for comobject) and returns the instance,
// null when the memory cannot be allocated or its byte size does not fit in
// 32 bits. A class without an entry raises "Native class '<name>' is not
// available" and pops nothing.
void* CreateNativeObject(EvalStack& stack, const char* className);

// One member of a pointer class on `object`: its arguments are popped from
// the frame's stack and its result pushed there. A class, selector or member
// without an entry does nothing. A null address raises "Null pointer
// access" after the arguments are popped; Free of null does nothing.
void NativeMemberAccess(Frame& frame, uint32_t object, NativeSelector selector,
                        const char* className, const char* member);

// One element of a PAnsiString array. Programs see the fields by offset.
struct AnsiStringCell {
    char* buffer;   // owned (free()), NUL-terminated; null when never written
    int32_t length; // UTF-16 units of the string last written
};
static_assert(sizeof(AnsiStringCell) == 8 && offsetof(AnsiStringCell, length) == 4,
              "AnsiStringCell layout");

} // namespace zor
