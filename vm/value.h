// Tagged values and the type codes of the language.
#pragma once

#include <cstdint>

#include "base/wstring.h"

namespace zor {

enum Tag : int32_t {
    kTagBool = 0,
    kTagByte = 1,
    kTagChar = 2,
    kTagShort = 3,
    kTagPointer = 4,
    kTagInt = 5,
    kTagFloat = 6,
    kTagDouble = 7,
    kTagString = 8,
    kTagLong = 9,
    kTagDispatch = 10, // IDispatch
    kTagUnknown = 11,  // IUnknown
};

// Truncation toward zero, as the conversions to int and long make it;
// outside the range (and for a NaN) the most negative value, as the
// processor's conversion gives it.
inline int32_t Truncate32(double value) {
    return value > -2147483649.0 && value < 2147483648.0 ? int32_t(value) : INT32_MIN;
}
inline int64_t Truncate64(double value) {
    return value >= -9223372036854775808.0 && value < 9223372036854775808.0 ? int64_t(value)
                                                                            : INT64_MIN;
}

// Names used by error messages; "undefined type" for any other tag.
const char* TagName(int32_t tag);
// Message names of the TypeCode letters ("undefined type" for others).
const char* LetterName(char letter);

// Four-byte aligned on every target: a slot is 24 bytes without padding.
#pragma pack(push, 4)
union Payload {
    int32_t i32;
    uint32_t u32;
    int64_t i64;
    double f64;
    void* ptr;
};
#pragma pack(pop)

// One stack slot. `text` lives as long as the slot and keeps its buffer from
// push to push; only a slot tagged string gives it a meaning.
struct Value {
    int32_t tag;
    Payload payload;
    WString text;
};
static_assert(sizeof(Value) == 24, "one slot layout on every target");

} // namespace zor
