// The numeric functions: arithmetic on doubles, colours packed in an int and
// sets held as the bits of an int.
#include <cmath>

#include "platform/colors.h"
#include "stdlib/std_families.h"
#include "vm/eval_stack.h"

namespace zor {

namespace {

template <double (*F)(double)> void Unary(StdArgs& call) {
    call.stack.PushDouble(F(call.Double(0)));
}

// Power(exponent, base): the base is the second argument, on top.
void Power(StdArgs& call) {
    call.stack.PushDouble(std::pow(call.Double(1), call.Double(0)));
}

void RGB(StdArgs& call) {
    uint32_t red = uint32_t(call.Int(0)) & 255;
    uint32_t green = uint32_t(call.Int(1)) & 255;
    uint32_t blue = uint32_t(call.Int(2)) & 255;
    call.stack.PushInt(int32_t(red | green << 8 | blue << 16));
}

template <int Shift> void ColourByte(StdArgs& call) {
    call.stack.PushInt(int32_t((uint32_t(call.Int(0)) >> Shift) & 255));
}

// A negative colour names a system colour by its low byte.
void ColorToRGB(StdArgs& call) {
    int32_t colour = call.Int(0);
    call.stack.PushInt(colour < 0 ? platform::SystemColor(colour & 255) : colour);
}

uint32_t ElementBit(const StdArgs& call) {
    return 1u << (uint32_t(call.Int(1)) & 31);
}

// SetAdd and SetRemove rewrite the set in its own slot, which must hold an int.
void SetAdd(StdArgs& call) {
    call.stack.TopSlot(kTagInt).payload.u32 |= ElementBit(call);
}

void SetRemove(StdArgs& call) {
    call.stack.TopSlot(kTagInt).payload.u32 &= ~ElementBit(call);
}

void SetContains(StdArgs& call) {
    call.stack.PushBool((uint32_t(call.Int(0)) & ElementBit(call)) != 0);
}

// These wrappers have the exact type Unary takes and select the double version of each library
// function. Angles are in radians.
double Sin(double x) {
    return std::sin(x);
}
double Cos(double x) {
    return std::cos(x);
}
double Tan(double x) {
    return std::tan(x);
}
double ArcSin(double x) {
    return std::asin(x);
}
double ArcCos(double x) {
    return std::acos(x);
}
double ArcTan(double x) {
    return std::atan(x);
}
double Sinh(double x) {
    return std::sinh(x);
}
double Cosh(double x) {
    return std::cosh(x);
}
double Tanh(double x) {
    return std::tanh(x);
}
double Exp(double x) {
    return std::exp(x);
}
// The natural logarithm. Zero gives minus infinity and a negative argument NaN; no runtime error
// is raised here.
double Ln(double x) {
    return std::log(x);
}
double Log10(double x) {
    return std::log10(x);
}
double Sqrt(double x) {
    return std::sqrt(x);
}
// Rounds towards plus infinity, so -1.5 gives -1, where Floor gives -2.
double Ceil(double x) {
    return std::ceil(x);
}
double Floor(double x) {
    return std::floor(x);
}
double AbsFloat(double x) {
    return std::fabs(x);
}

const StdEntry kEntries[] = {
    ZOR_STD_ROW("Sin", "d", 'd', Unary<Sin>),
    ZOR_STD_ROW("Cos", "d", 'd', Unary<Cos>),
    ZOR_STD_ROW("Tan", "d", 'd', Unary<Tan>),
    ZOR_STD_ROW("ArcSin", "d", 'd', Unary<ArcSin>),
    ZOR_STD_ROW("ArcCos", "d", 'd', Unary<ArcCos>),
    ZOR_STD_ROW("ArcTan", "d", 'd', Unary<ArcTan>),
    ZOR_STD_ROW("Sinh", "d", 'd', Unary<Sinh>),
    ZOR_STD_ROW("Cosh", "d", 'd', Unary<Cosh>),
    ZOR_STD_ROW("Tanh", "d", 'd', Unary<Tanh>),
    ZOR_STD_ROW("Exp", "d", 'd', Unary<Exp>),
    ZOR_STD_ROW("Ln", "d", 'd', Unary<Ln>),
    ZOR_STD_ROW("Log10", "d", 'd', Unary<Log10>),
    ZOR_STD_ROW("Sqrt", "d", 'd', Unary<Sqrt>),
    ZOR_STD_ROW("Power", "dd", 'd', Power),
    ZOR_STD_ROW("Ceil", "d", 'd', Unary<Ceil>),
    ZOR_STD_ROW("Floor", "d", 'd', Unary<Floor>),
    ZOR_STD_ROW("AbsFloat", "d", 'd', Unary<AbsFloat>),
    ZOR_STD_ROW("RGB", "iii", 'i', RGB),
    ZOR_STD_ROW("GetRValue", "i", 'i', ColourByte<0>),
    ZOR_STD_ROW("GetGValue", "i", 'i', ColourByte<8>),
    ZOR_STD_ROW("GetBValue", "i", 'i', ColourByte<16>),
    ZOR_STD_ROW("ColorToRGB", "i", 'i', ColorToRGB),
    ZOR_STD_ROW("SetAdd", "Ii", 'i', SetAdd),
    ZOR_STD_ROW("SetRemove", "Ii", 'i', SetRemove),
    ZOR_STD_ROW("SetContains", "ii", 'b', SetContains),
};

} // namespace

StdFamily NumericFunctions() {
    return Family(kEntries);
}

} // namespace zor
