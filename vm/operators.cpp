#include "vm/operators.h"

#include "base/copy_units.h"

#include <type_traits>

namespace zor {

namespace {

// Both tags in one switch key. Tags beyond 0..15 get a key that no case
// lists, so a stray tag can never alias an accepted pair.
constexpr uint32_t Pair(int32_t a, int32_t b) {
    return uint32_t(a) << 4 | uint32_t(b);
}

uint32_t PairOf(const Value& a, const Value& b) {
    return (uint32_t(a.tag) | uint32_t(b.tag)) < 16 ? Pair(a.tag, b.tag) : ~0u;
}

constexpr uint32_t kIntInt = Pair(kTagInt, kTagInt);
constexpr uint32_t kIntLong = Pair(kTagInt, kTagLong);
constexpr uint32_t kLongInt = Pair(kTagLong, kTagInt);
constexpr uint32_t kLongLong = Pair(kTagLong, kTagLong);

// Checked before anything is read, so a short stack never exposes a slot
// below the bottom and a lone operand stays in place.
void RequireOperands(const EvalStack& stack) {
    if (stack.count < 2) RaiseRuntimeError("Stack underflow");
}

// A, the left operand; B is the top.
Value& LeftOperand(EvalStack& stack) {
    RequireOperands(stack);
    return stack.slots[stack.count - 2];
}

// The result's C++ type decides its tag.
void Store(Value& v, int32_t x) {
    v.tag = kTagInt;
    v.payload.i32 = x;
}
void Store(Value& v, int64_t x) {
    v.tag = kTagLong;
    v.payload.i64 = x;
}
void Store(Value& v, double x) {
    v.tag = kTagDouble;
    v.payload.f64 = x;
}
void Store(Value& v, bool x) {
    v.tag = kTagBool;
    v.payload.i32 = x ? 1 : 0;
}

// An int converts exactly. A long needs rounding to a double first, which the
// x87 unit skips while the value stays in a register: the store forces it.
double ToDouble(int32_t x) {
    return x;
}
double ToDouble(int64_t x) {
    volatile double rounded = double(x);
    return rounded;
}

// The pairs with a double on at least one side, done in double.
template <typename Op> bool DoublePair(Value& a, const Value& b) {
    switch (PairOf(a, b)) {
    case Pair(kTagInt, kTagDouble): Store(a, Op::Of(ToDouble(a.payload.i32), b.payload.f64)); break;
    case Pair(kTagLong, kTagDouble):
        Store(a, Op::Of(ToDouble(a.payload.i64), b.payload.f64));
        break;
    case Pair(kTagDouble, kTagInt): Store(a, Op::Of(a.payload.f64, ToDouble(b.payload.i32))); break;
    case Pair(kTagDouble, kTagLong):
        Store(a, Op::Of(a.payload.f64, ToDouble(b.payload.i64)));
        break;
    case Pair(kTagDouble, kTagDouble): Store(a, Op::Of(a.payload.f64, b.payload.f64)); break;
    default: return false;
    }
    return true;
}

// The common shape: int with int stays 32-bit, a long on either side makes
// the pair 64-bit (the int sign-extended); Op::Other takes every other pair
// and returns false for those it does not accept either.
template <typename Op> void Binary(EvalStack& stack) {
    Value& a = LeftOperand(stack);
    const Value& b = stack.Top();
    switch (PairOf(a, b)) {
    case kIntInt: Store(a, Op::Of(a.payload.i32, b.payload.i32)); break;
    case kIntLong: Store(a, Op::Of(int64_t(a.payload.i32), b.payload.i64)); break;
    case kLongInt: Store(a, Op::Of(a.payload.i64, int64_t(b.payload.i32))); break;
    case kLongLong: Store(a, Op::Of(a.payload.i64, b.payload.i64)); break;
    default:
        if (!Op::Other(a, b)) ConversionError(b.tag, a.tag);
    }
    --stack.count;
}

struct IntegersOnly {
    static bool Other(Value&, const Value&) { return false; }
};

// Ops over int, long and double alike.
template <typename Op> struct Numbers {
    static bool Other(Value& a, const Value& b) { return DoublePair<Op>(a, b); }
};

// Integer arithmetic in unsigned, so overflow wraps instead of trapping.
struct AddOp {
    static int32_t Of(int32_t x, int32_t y) { return int32_t(uint32_t(x) + uint32_t(y)); }
    static int64_t Of(int64_t x, int64_t y) { return int64_t(uint64_t(x) + uint64_t(y)); }
    static double Of(double x, double y) { return x + y; }
    static bool Other(Value& a, const Value& b) {
        switch (PairOf(a, b)) {
        case Pair(kTagInt, kTagPointer): a.tag = kTagPointer; [[fallthrough]];
        case Pair(kTagPointer, kTagInt): a.payload.u32 += b.payload.u32; return true;
        case Pair(kTagString, kTagString): a.text.Append(b.text); return true;
        default: return DoublePair<AddOp>(a, b);
        }
    }
};

struct SubOp {
    static int32_t Of(int32_t x, int32_t y) { return int32_t(uint32_t(x) - uint32_t(y)); }
    static int64_t Of(int64_t x, int64_t y) { return int64_t(uint64_t(x) - uint64_t(y)); }
    static double Of(double x, double y) { return x - y; }
    // Only the distance of two pointers: a pointer minus a number is refused.
    static bool Other(Value& a, const Value& b) {
        if (PairOf(a, b) != Pair(kTagPointer, kTagPointer)) return DoublePair<SubOp>(a, b);
        Store(a, int32_t(a.payload.u32 - b.payload.u32));
        return true;
    }
};

struct MulOp : Numbers<MulOp> {
    static int32_t Of(int32_t x, int32_t y) { return int32_t(uint32_t(x) * uint32_t(y)); }
    static int64_t Of(int64_t x, int64_t y) { return int64_t(uint64_t(x) * uint64_t(y)); }
    static double Of(double x, double y) { return x * y; }
};

// The smallest integer rem -1 would trap in the hardware; its remainder is 0.
template <typename T> T Remainder(T x, T y) {
    if (y == 0) RaiseRuntimeError("Division by zero.");
    return y == -1 ? 0 : x % y;
}

struct RemOp : IntegersOnly {
    template <typename T> static T Of(T x, T y) { return Remainder(x, y); }
};

struct BitOrOp : IntegersOnly {
    template <typename T> static T Of(T x, T y) { return x | y; }
};
struct BitXorOp : IntegersOnly {
    template <typename T> static T Of(T x, T y) { return x ^ y; }
};
struct BitAndOp : IntegersOnly {
    template <typename T> static T Of(T x, T y) { return x & y; }
};

struct EqualOp {
    template <typename T> static bool Of(T x, T y) { return x == y; }
    // bool, int and pointer meet by their 32-bit payloads: a bool holding 2
    // differs from one holding 1.
    static bool Other(Value& a, const Value& b) {
        switch (PairOf(a, b)) {
        case Pair(kTagBool, kTagBool):
        case Pair(kTagBool, kTagInt):
        case Pair(kTagInt, kTagBool):
        case Pair(kTagInt, kTagPointer):
        case Pair(kTagPointer, kTagInt):
        case Pair(kTagPointer, kTagPointer): Store(a, a.payload.u32 == b.payload.u32); return true;
        case Pair(kTagString, kTagString): Store(a, SameText(a.text, b.text)); return true;
        default: return DoublePair<EqualOp>(a, b);
        }
    }
};

struct NotEqualOp {
    template <typename T> static bool Of(T x, T y) { return x != y; }
    static bool Other(Value& a, const Value& b) {
        if (!EqualOp::Other(a, b)) return false;
        a.payload.i32 ^= 1;
        return true;
    }
};

// Orderings: numbers only. IEEE comparisons make every NaN pair false.
struct GreaterOp : Numbers<GreaterOp> {
    template <typename T> static bool Of(T x, T y) { return x > y; }
};
struct LessOp : Numbers<LessOp> {
    template <typename T> static bool Of(T x, T y) { return x < y; }
};
struct GreaterEqualOp : Numbers<GreaterEqualOp> {
    template <typename T> static bool Of(T x, T y) { return x >= y; }
};
struct LessEqualOp : Numbers<LessEqualOp> {
    template <typename T> static bool Of(T x, T y) { return x <= y; }
};

bool IsZero(const Value& v) {
    switch (v.tag) {
    case kTagInt: return v.payload.i32 == 0;
    case kTagLong: return v.payload.i64 == 0;
    case kTagDouble: return v.payload.f64 == 0.0;
    default: return false;
    }
}

// An exact quotient is an integer of type R (A's type); any remainder makes
// it a double. A divisor of -1 always divides, and the smallest integer then
// wraps to itself instead of trapping.
template <typename R, typename T> void StoreQuotient(Value& a, T x, T y) {
    using U = std::make_unsigned_t<T>;
    if (y == -1)
        Store(a, R(T(U(0) - U(x))));
    else if (x % y == 0)
        Store(a, R(x / y));
    else
        Store(a, ToDouble(x) / ToDouble(y));
}

struct DivOp {
    static double Of(double x, double y) { return x / y; }
};

struct ShlOp {
    static int32_t Of(int32_t x, uint32_t n) { return int32_t(uint32_t(x) << n); }
    static int64_t Of(int64_t x, uint32_t n) { return n < 64 ? int64_t(uint64_t(x) << n) : 0; }
};

struct ShrOp {
    static int32_t Of(int32_t x, uint32_t n) { return x >> n; }
    // Shifting by 63 already fills every bit with the sign.
    static int64_t Of(int64_t x, uint32_t n) { return x >> (n < 64 ? n : 63); }
};

// An int shifts by 0..31 and a long by 0..255; a long count gives its low
// word, which the payload shares with an int's.
template <typename Op> void Shift(EvalStack& stack) {
    Value& a = LeftOperand(stack);
    const Value& b = stack.Top();
    switch (PairOf(a, b)) {
    case kIntInt: Store(a, Op::Of(a.payload.i32, b.payload.u32 & 31)); break;
    case kIntLong: Store(a, int64_t(Op::Of(a.payload.i32, b.payload.u32 & 31))); break;
    case kLongInt:
    case kLongLong: Store(a, Op::Of(a.payload.i64, b.payload.u32 & 255)); break;
    default: ConversionError(b.tag, a.tag);
    }
    --stack.count;
}

} // namespace

bool SameText(const WString& a, const WString& b) {
    return a.length == b.length && SameUnits(a.CStr(), b.CStr(), a.length);
}

void Add(EvalStack& stack) {
    Binary<AddOp>(stack);
}
void Mul(EvalStack& stack) {
    Binary<MulOp>(stack);
}
void Sub(EvalStack& stack) {
    Binary<SubOp>(stack);
}

void Div(EvalStack& stack) {
    Value& a = LeftOperand(stack);
    const Value& b = stack.Top();
    if (IsZero(b)) RaiseRuntimeError("Division by zero.");
    switch (PairOf(a, b)) {
    case kIntInt: StoreQuotient<int32_t>(a, a.payload.i32, b.payload.i32); break;
    case kIntLong: StoreQuotient<int32_t>(a, int64_t(a.payload.i32), b.payload.i64); break;
    case kLongInt: StoreQuotient<int64_t>(a, a.payload.i64, int64_t(b.payload.i32)); break;
    case kLongLong: StoreQuotient<int64_t>(a, a.payload.i64, b.payload.i64); break;
    default:
        if (!DoublePair<DivOp>(a, b)) ConversionError(b.tag, a.tag);
    }
    --stack.count;
}

void Rem(EvalStack& stack) {
    Binary<RemOp>(stack);
}
void Shl(EvalStack& stack) {
    Shift<ShlOp>(stack);
}
void Shr(EvalStack& stack) {
    Shift<ShrOp>(stack);
}
void BitOr(EvalStack& stack) {
    Binary<BitOrOp>(stack);
}
void BitXor(EvalStack& stack) {
    Binary<BitXorOp>(stack);
}
void BitAnd(EvalStack& stack) {
    Binary<BitAndOp>(stack);
}
void Equal(EvalStack& stack) {
    Binary<EqualOp>(stack);
}
void NotEqual(EvalStack& stack) {
    Binary<NotEqualOp>(stack);
}
void Greater(EvalStack& stack) {
    Binary<GreaterOp>(stack);
}
void Less(EvalStack& stack) {
    Binary<LessOp>(stack);
}
void GreaterEqual(EvalStack& stack) {
    Binary<GreaterEqualOp>(stack);
}
void LessEqual(EvalStack& stack) {
    Binary<LessEqualOp>(stack);
}

void LogicalOr(EvalStack& stack) {
    RequireOperands(stack);
    bool b = stack.PopBool();
    bool a = stack.PopBool();
    stack.PushBool(a || b);
}

void LogicalAnd(EvalStack& stack) {
    RequireOperands(stack);
    bool b = stack.PopBool();
    bool a = stack.PopBool();
    stack.PushBool(a && b);
}

} // namespace zor
