// Conversions between the value types, and scalar operations. Most work in
// place: the slot of the first argument, on top, becomes the result.
#include <cstdio>

#include "stdlib/std_families.h"
#include "stdlib/text_numbers.h"
#include "vm/eval_stack.h"

namespace zor {

namespace {

int32_t ReadDecimal(const WString& text) {
    return ReadInt32(text.CStr(), text.length, 10);
}

void Chr(StdArgs& call) {
    Value& v = call.stack.TopSlot(kTagInt);
    v.text.SetChar(char16_t(v.payload.u32));
    v.tag = kTagString;
}

int32_t FirstUnit(const WString& s) {
    return s.length > 0 ? s.buffer[0] : 0;
}

void Asc(StdArgs& call) {
    Value& v = call.stack.TopSlot(kTagString);
    v.payload.i32 = FirstUnit(v.text);
    v.tag = kTagInt;
}

void AscOfLocal(StdArgs& call) {
    LocalText local(call.stack);
    local.slot.payload.i32 = FirstUnit(local.text);
    local.slot.tag = kTagInt;
    local.Done();
}

// Tags that no operation produces (the narrow ones) and undefined tags are
// refused with the conversion error to the result's tag.
void Int(StdArgs& call) {
    Value& v = call.stack.TopSlot();
    switch (v.tag) {
    case kTagBool: v.payload.i32 = v.payload.i32 != 0; break;
    case kTagDouble: v.payload.i32 = Truncate32(v.payload.f64); break;
    case kTagString: v.payload.i32 = ReadDecimal(v.text); break;
    case kTagInt:
    case kTagLong:
    case kTagPointer:
    case kTagDispatch:
    case kTagUnknown: break; // the low word is already the int
    default: ConversionError(v.tag, kTagInt);
    }
    v.tag = kTagInt;
}

// Interface values, like the narrow tags, are refused.
void Long(StdArgs& call) {
    Value& v = call.stack.TopSlot();
    switch (v.tag) {
    case kTagBool: v.payload.i64 = v.payload.i32 != 0; break;
    case kTagInt:
    case kTagPointer: v.payload.i64 = v.payload.i32; break;
    case kTagDouble: v.payload.i64 = Truncate64(v.payload.f64); break;
    case kTagString: v.payload.i64 = ReadInt64(v.text.CStr(), v.text.length); break;
    case kTagLong: break;
    default: ConversionError(v.tag, kTagLong);
    }
    v.tag = kTagLong;
}

// Addresses (pointers, interfaces) are not numbers: refused.
void Float(StdArgs& call) {
    Value& v = call.stack.TopSlot();
    switch (v.tag) {
    case kTagBool: v.payload.f64 = v.payload.i32 != 0 ? 1.0 : 0.0; break;
    case kTagInt: v.payload.f64 = v.payload.i32; break;
    case kTagLong: v.payload.f64 = double(v.payload.i64); break;
    case kTagString: v.payload.f64 = ReadDouble(v.text.CStr(), v.text.length); break;
    case kTagDouble: break;
    default: ConversionError(v.tag, kTagDouble);
    }
    v.tag = kTagDouble;
}

void String(StdArgs& call) {
    Value& v = call.stack.TopSlot();
    if (v.tag == kTagString) return;
    char digits[32];
    int n = 0;
    switch (v.tag) {
    case kTagBool:
        n = std::snprintf(digits, sizeof digits, "%s", v.payload.i32 ? "true" : "false");
        break;
    case kTagInt:
    case kTagPointer:
    case kTagDispatch:
    case kTagUnknown: n = std::snprintf(digits, sizeof digits, "%i", v.payload.i32); break;
    case kTagLong:
        n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(v.payload.i64));
        break;
    case kTagDouble: break;
    default: ConversionError(v.tag, kTagString);
    }
    v.text.Reserve(32);
    if (v.tag == kTagDouble)
        SetFixed(v.text, v.payload.f64);
    else
        SetAscii(v.text, digits, n);
    v.tag = kTagString;
}

// Hexadecimal when the second unit is "x", whatever the first is.
void StrToInt(StdArgs& call) {
    Value& v = call.stack.TopSlot(kTagString);
    const WString& text = v.text;
    int base = text.length >= 2 && text.buffer[1] == 'x' ? 16 : 10;
    v.payload.i32 = ReadInt32(text.CStr(), text.length, base);
    v.tag = kTagInt;
}

void StrToFloat(StdArgs& call) {
    Value& v = call.stack.TopSlot(kTagString);
    v.payload.f64 = ReadDouble(v.text.CStr(), v.text.length);
    v.tag = kTagDouble;
}

// Whether the text is `word` (lower case) in any ASCII letter case.
bool EqualsIgnoringCase(const WString& text, const char* word) {
    const char16_t* units = text.CStr();
    int32_t i = 0;
    for (; word[i]; ++i) {
        char16_t unit = units[i]; // the NUL ends a shorter text
        if (unit >= 'A' && unit <= 'Z') unit = char16_t(unit + 32);
        if (unit != char16_t(word[i])) return false;
    }
    return i == text.length;
}

// A top that is no string is left alone; a text other than "true" reads false.
void StrToBool(StdArgs& call) {
    Value& v = call.stack.TopSlot();
    if (v.tag != kTagString) return;
    v.payload.i32 = EqualsIgnoringCase(v.text, "true");
    v.tag = kTagBool;
}

void BoolToStr(StdArgs& call) {
    bool value = call.Bool(0);
    WString& text = call.stack.PushScalar(kTagString).text;
    if (value)
        SetAscii(text, "True", 4);
    else
        SetAscii(text, "False", 5);
}

// No 32-bit pattern needs more digits; a wild count cannot exhaust memory.
constexpr int32_t kMaxHexDigits = 32;

// Digit counts above 9 pad the same way; a top that is no int is left alone.
void IntToHex(StdArgs& call) {
    int32_t digits = call.Int(1);
    Value& v = call.stack.TopSlot();
    if (v.tag != kTagInt) return;
    int width = digits < 0 ? 0 : digits > kMaxHexDigits ? kMaxHexDigits : digits;
    char hex[kMaxHexDigits + 1];
    int n = std::snprintf(hex, sizeof hex, "%0*X", width, unsigned(v.payload.u32));
    SetAscii(v.text, hex, n);
    v.tag = kTagString;
}

void Not(StdArgs& call) {
    Value& v = call.stack.TopSlot();
    switch (v.tag) {
    case kTagBool:
    case kTagInt:
    case kTagPointer: v.payload.i32 = v.payload.u32 == 0; break;
    case kTagLong: v.payload.i32 = v.payload.i64 == 0; break;
    default: ConversionError(v.tag, kTagBool);
    }
    v.tag = kTagBool;
}

void BNot(StdArgs& call) {
    Value& v = call.stack.TopSlot();
    if (v.tag == kTagInt)
        v.payload.u32 = ~v.payload.u32;
    else if (v.tag == kTagLong)
        v.payload.i64 = ~v.payload.i64;
    else
        ConversionError(v.tag, kTagInt);
}

void UnsignedShort(StdArgs& call) {
    call.stack.PushInt(call.Int(0) & 0xFFFF);
}

void UnsignedByte(StdArgs& call) {
    call.stack.PushInt(call.Int(0) & 0xFF);
}

// Two's complement: the most negative int has no positive counterpart.
void AbsInt(StdArgs& call) {
    uint32_t value = uint32_t(call.Int(0));
    call.stack.PushInt(int32_t(int32_t(value) < 0 ? 0 - value : value));
}

// Any other tag than int or string stays on the stack and nothing is pushed:
// the value's own slot becomes the result.
void Ptr(StdCall& call) {
    Value& v = call.stack.TopSlot();
    if (v.tag == kTagString)
        v.payload.i32 = ReadDecimal(v.text);
    else if (v.tag != kTagInt)
        return;
    v.tag = kTagPointer;
}

const StdEntry kEntries[] = {
    ZOR_STD_ROW("Chr", "I", 's', Chr),
    ZOR_STD_ROW_OF_LOCAL("Asc", "S", 'i', Asc, AscOfLocal),
    ZOR_STD_ROW("Int", "V", 'i', Int),
    ZOR_STD_ROW("Long", "V", 'l', Long),
    ZOR_STD_ROW("Float", "V", 'd', Float),
    ZOR_STD_ROW("String", "V", 's', String),
    ZOR_STD_ROW("StrToInt", "S", 'i', StrToInt),
    ZOR_STD_ROW("StrToFloat", "S", 'd', StrToFloat),
    ZOR_STD_ROW("StrToBool", "S", 'b', StrToBool),
    ZOR_STD_ROW("BoolToStr", "b", 's', BoolToStr),
    ZOR_STD_ROW("IntToHex", "Ii", 's', IntToHex),
    ZOR_STD_ROW("Not", "V", 'b', Not),
    ZOR_STD_ROW("BNot", "V", 'v', BNot),
    ZOR_STD_ROW("UnsignedShort", "i", 'i', UnsignedShort),
    ZOR_STD_ROW("UnsignedByte", "i", 'i', UnsignedByte),
    ZOR_STD_ROW("AbsInt", "i", 'i', AbsInt),
    OwnPops("Ptr", "v", 'p', Ptr),
};

} // namespace

StdFamily ConversionFunctions() {
    return PureFamily(kEntries);
}

} // namespace zor
