// The numeric functions: arithmetic on doubles, colours packed in an int and
// sets held as the bits of an int.
#include <cmath>

#include "platform/colors.h"
#include "stdlib/std_families.h"
#include "vm/eval_stack.h"

namespace zor {

namespace {

// The result takes the argument's place on the stack. F is a template argument, so each function
// gets a handler of its own with the plain StdCall signature.
template <double (*F)(double)> void Unary(StdCall& call) {
    call.stack.PushDouble(F(call.stack.PopDouble()));
}

// Power(exponent, base): the base is the second argument, on top.
void Power(StdCall& call) {
    double base = call.stack.PopDouble();
    double exponent = call.stack.PopDouble();
    // Power(3, 2) pops 2 as the base and 3 as the exponent, and pushes 8.
    call.stack.PushDouble(std::pow(base, exponent));
}

void RGB(StdCall& call) {
    // Blue was pushed last, so it pops first. The mask keeps each part from spilling into its
    // neighbour: 256 becomes 0 and -1 becomes 255.
    uint32_t blue = uint32_t(call.stack.PopInt()) & 255;
    uint32_t green = uint32_t(call.stack.PopInt()) & 255;
    uint32_t red = uint32_t(call.stack.PopInt()) & 255;
    // Red is the lowest byte: RGB(1, 2, 3) gives 0x030201.
    call.stack.PushInt(int32_t(red | green << 8 | blue << 16));
}

template <int Shift> void ColourByte(StdCall& call) {
    // Undoes RGB for one part: 0x030201 with Shift 8 becomes 0x0302, and the mask leaves 2.
    call.stack.PushInt(int32_t((uint32_t(call.stack.PopInt()) >> Shift) & 255));
}

// A negative colour names a system colour by its low byte.
void ColorToRGB(StdCall& call) {
    int32_t colour = call.stack.PopInt();
    // 0x80000005 is negative as an int, so it asks for system colour 5. Zero and above pass
    // through unchanged.
    call.stack.PushInt(colour < 0 ? platform::SystemColor(colour & 255) : colour);
}

// SetAdd and SetRemove rewrite the set in its own slot, which must hold an int.
void SetAdd(StdCall& call) {
    // Shifting by 32 or more is undefined, so the element is reduced to 0..31: 33 sets bit 1 and
    // -1 sets bit 31. It must be popped first, because only then is the set the top slot.
    uint32_t bit = 1u << (uint32_t(call.stack.PopInt()) & 31);
    Value& set = call.stack.TopSlot(kTagInt);
    set.payload.u32 |= bit;
}

void SetRemove(StdCall& call) {
    uint32_t bit = 1u << (uint32_t(call.stack.PopInt()) & 31);
    Value& set = call.stack.TopSlot(kTagInt);
    // Removing an element that is not in the set changes nothing.
    set.payload.u32 &= ~bit;
}

void SetContains(StdCall& call) {
    uint32_t bit = 1u << (uint32_t(call.stack.PopInt()) & 31);
    uint32_t set = uint32_t(call.stack.PopInt());
    // Both operands are consumed. Set 10 holds 1 and 3, so asking for 3 tests 10 & 8 and pushes
    // true.
    call.stack.PushBool((set & bit) != 0);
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
    {"Sin", Unary<Sin>},
    {"Cos", Unary<Cos>},
    {"Tan", Unary<Tan>},
    {"ArcSin", Unary<ArcSin>},
    {"ArcCos", Unary<ArcCos>},
    {"ArcTan", Unary<ArcTan>},
    {"Sinh", Unary<Sinh>},
    {"Cosh", Unary<Cosh>},
    {"Tanh", Unary<Tanh>},
    {"Exp", Unary<Exp>},
    {"Ln", Unary<Ln>},
    {"Log10", Unary<Log10>},
    {"Sqrt", Unary<Sqrt>},
    {"Power", Power},
    {"Ceil", Unary<Ceil>},
    {"Floor", Unary<Floor>},
    {"AbsFloat", Unary<AbsFloat>},
    {"RGB", RGB},
    {"GetRValue", ColourByte<0>},
    {"GetGValue", ColourByte<8>},
    {"GetBValue", ColourByte<16>},
    {"ColorToRGB", ColorToRGB},
    {"SetAdd", SetAdd},
    {"SetRemove", SetRemove},
    {"SetContains", SetContains},
};

} // namespace

StdFamily NumericFunctions() {
    return Family(kEntries);
}

} // namespace zor
