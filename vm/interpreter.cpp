// The interpreter loop: one activation runs one frame's method from a given
// instruction until the method ends. Dispatch is one indexed jump per
// instruction (computed goto with GCC, a switch elsewhere); every operand was
// resolved when the image was loaded.
#include <cstdlib>
#include <cstring>

#include "base/name_hash.h"
#include "host/runtime.h"
#include "interop/global_registry.h"
#include "loader/opcodes.h"
#include "objects/object.h"
#include "platform/stack.h"
#include "stdlib/std_dispatch.h"
#include "vm/eval_stack.h"
#include "vm/exceptions.h"
#include "vm/frame.h"
#include "vm/invoke.h"
#include "vm/operators.h"
#include "vm/runtime_error.h"

namespace zor {

namespace {

template <typename T> T Load(const uint8_t* at) {
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

template <typename T> void Store(uint8_t* at, T v) {
    std::memcpy(at, &v, sizeof v);
}

uint8_t* Address(uint32_t object, int32_t offset) {
    if (object == 0) RaiseRuntimeError("Null pointer access");
    return reinterpret_cast<uint8_t*>(uintptr_t(object)) + offset;
}

WString* StringAt(uint8_t* at) {
    WString* s = Load<WString*>(at);
    if (!s) RaiseRuntimeError("Null string access");
    return s;
}

[[noreturn]] void Unavailable(const char* mnemonic) {
    WString message;
    message.AssignNarrow("Instruction '");
    message.AppendNarrow(mnemonic);
    message.AppendNarrow("' is not available");
    RaiseRuntimeError(message);
}

const uint32_t kCrlfHash = NameHash("crlf");
const uint32_t kApplicationHash = NameHash("Application");

// After a call-like instruction: an exception that the callee left in this
// frame goes to this frame's innermost handler (which runs as a nested
// activation, and this one ends), else to the caller, else (a root frame)
// out of this activation as a native exception.
enum class Pending { None, Ended, Escapes };

Pending CheckPending(Runtime& runtime, Frame& frame) {
    if (!frame.pending) return Pending::None;
    if (frame.handler_top >= 0) {
        Instruction* handler = frame.handlers[frame.handler_top--];
        Interpret(runtime, frame, handler);
        return Pending::Ended;
    }
    if (frame.caller) {
        frame.caller->pending = frame.pending;
        return Pending::Ended;
    }
    return Pending::Escapes;
}

void PushCaught(Frame& frame, void* exception) {
    if (!frame.caught) {
        frame.caught = new CaughtStack;
        frame.caught->count = 0;
    }
    if (frame.caught->count >= CaughtStack::kCapacity)
        RaiseRuntimeError("Too many caught exceptions");
    frame.caught->items[frame.caught->count++] = exception;
}

// Two ints on top are the common case of every operator, done in the loop
// without a call. Returns the top slot when it and the one below hold ints,
// else null. The count is read once: the slots' int payloads could
// otherwise alias it.
inline Value* IntPair(EvalStack& stack) {
    int32_t n = stack.count;
    if (n < 2) return nullptr;
    Value* b = stack.slots + n - 1;
    return b->tag == kTagInt && b[-1].tag == kTagInt ? b : nullptr;
}

// Conditions are mostly the bools that comparisons leave.
inline bool PopCondition(EvalStack& stack) {
    if (stack.count > 0 && stack.slots[stack.count - 1].tag == kTagBool)
        return stack.slots[--stack.count].payload.i32 != 0;
    return stack.PopBool();
}

// Program calls nest natively: deep recursion ends in a runtime error while
// the native stack still has room for handling and reporting it.
constexpr uintptr_t kNativeStackReserve = 512 * 1024;

inline void CheckNativeStack(EvalStack& stack) {
    char here = 0;
    uintptr_t position = reinterpret_cast<uintptr_t>(&here);
    if (!stack.nativeLimit) stack.nativeLimit = platform::ThreadStackLow() + kNativeStackReserve;
    if (position < stack.nativeLimit) RaiseRuntimeError("Stack overflow");
}

} // namespace

void Interpret(Runtime& runtime, Frame& frame, Instruction* ip) {
    EvalStack& stack = *frame.stack;
    CheckNativeStack(stack);
    try {
        uint8_t* const locals = frame.locals;
#define LOCAL(index) (locals + 8 * (index))
#define AFTER_CALL()                                                                               \
    switch (CheckPending(runtime, frame)) {                                                        \
    case Pending::None: break;                                                                     \
    case Pending::Ended: return;                                                                   \
    case Pending::Escapes: goto escape;                                                            \
    }
// A = A op B for two ints (wrapping), else the operator.
#define INT_ARITHMETIC(op, Operator)                                                               \
    {                                                                                              \
        Value* b = IntPair(stack);                                                                 \
        if (b) {                                                                                   \
            b[-1].payload.i32 = int32_t(uint32_t(b[-1].payload.i32) op uint32_t(b->payload.i32));  \
            --stack.count;                                                                         \
        } else {                                                                                   \
            Operator(stack);                                                                       \
        }                                                                                          \
    }
// A = (A op B) as a bool for two ints, else the operator.
#define INT_COMPARE(op, Operator)                                                                  \
    {                                                                                              \
        Value* b = IntPair(stack);                                                                 \
        if (b) {                                                                                   \
            b[-1].payload.i32 = b[-1].payload.i32 op b->payload.i32;                               \
            b[-1].tag = kTagBool;                                                                  \
            --stack.count;                                                                         \
        } else {                                                                                   \
            Operator(stack);                                                                       \
        }                                                                                          \
    }

#if defined(__GNUC__)
        static void* const kLabels[kOpCount] = {&&op_0,
#define ZOR_LABEL(code, mnemonic, kind) &&op_##code,
                                                ZOR_INSTRUCTIONS(ZOR_LABEL)
#undef ZOR_LABEL
        };
// Every instruction has a successor but the list's final empty one, whose
// handler ends the run: dispatch needs no check for the end.
#define DISPATCH() goto* kLabels[ip->opcode]
#define CASE(code) op_##code:
#define JUMP() DISPATCH()
#define NEXT()                                                                                     \
    ip = ip->next;                                                                                 \
    DISPATCH()
        if (!ip) return;
        DISPATCH();
#else
#define CASE(code) case code:
#define JUMP() continue
#define NEXT()                                                                                     \
    ip = ip->next;                                                                                 \
    continue
        for (;;) {
            if (!ip) return;
            switch (ip->opcode) {
            default:
#endif

        CASE(0) { // an empty instruction does nothing; the last one ends the run
            if (!ip->next) return;
            NEXT();
        }
        CASE(1) INT_ARITHMETIC(+, Add) NEXT();
        CASE(2) INT_ARITHMETIC(*, Mul) NEXT();
        CASE(3) INT_ARITHMETIC(-, Sub) NEXT();
        CASE(4) Div(stack);
        NEXT();
        CASE(5) {
            uint8_t* at = LOCAL(ip->operand.i32 & 0xFF);
            Store<uint32_t>(at, Load<uint32_t>(at) + 1);
            NEXT();
        }
        CASE(6) CASE(7) CASE(8) CASE(9) CASE(10) CASE(11) CASE(12) CASE(13) CASE(14) CASE(15) {
            uint8_t* at = LOCAL(ip->opcode - kOp_inc_0);
            Store<uint32_t>(at, Load<uint32_t>(at) + 1);
            NEXT();
        }
        CASE(16) {
            uint8_t* at = LOCAL(ip->operand.i32 & 0xFF);
            Store<uint32_t>(at, Load<uint32_t>(at) - 1);
            NEXT();
        }
        CASE(17) INT_COMPARE(==, Equal) NEXT();
        CASE(18) INT_COMPARE(!=, NotEqual) NEXT();
        CASE(19) INT_COMPARE(>, Greater) NEXT();
        CASE(20) INT_COMPARE(<, Less) NEXT();
        CASE(21) INT_COMPARE(>=, GreaterEqual) NEXT();
        CASE(22) INT_COMPARE(<=, LessEqual) NEXT();
        CASE(23) LogicalOr(stack);
        NEXT();
        CASE(24) LogicalAnd(stack);
        NEXT();
        CASE(25) Shl(stack);
        NEXT();
        CASE(26) Shr(stack);
        NEXT();
        CASE(27) Rem(stack);
        NEXT();
        CASE(28) INT_ARITHMETIC(|, BitOr) NEXT();
        CASE(29) INT_ARITHMETIC(^, BitXor) NEXT();
        CASE(30) INT_ARITHMETIC(&, BitAnd) NEXT();
        CASE(31) NEXT(); // bnot
        CASE(32) {
            if (!PopCondition(stack)) {
                ip = ip->operand.target;
                JUMP();
            }
            NEXT();
        }
        CASE(33) {
            ip = ip->operand.target;
            JUMP();
        }
        CASE(34) {
            if (PopCondition(stack)) {
                ip = ip->operand.target;
                JUMP();
            }
            NEXT();
        }
        CASE(35) {
            CallStandardFunction(runtime, ip->operand.hash, frame);
            AFTER_CALL();
            NEXT();
        }
        CASE(36) {
            if (!ip->operand.method) RaiseRuntimeError("Method not found!");
            Invoke(runtime, ip->operand.method, nullptr, frame);
            AFTER_CALL();
            NEXT();
        }
        CASE(37) Unavailable("libproc");
        CASE(38) CASE(40) {
            uint32_t obj = stack.PopPointer();
            stack.PushInt(Load<int32_t>(Address(obj, ip->operand.i32)));
            NEXT();
        }
        CASE(39) {
            uint32_t obj = stack.PopPointer();
            stack.PushLong(Load<int64_t>(Address(obj, ip->operand.i32)));
            NEXT();
        }
        CASE(41) {
            uint32_t obj = stack.PopPointer();
            stack.PushPointerWord(Load<uint32_t>(Address(obj, ip->operand.i32)));
            NEXT();
        }
        CASE(42) {
            uint32_t obj = stack.PopPointer();
            stack.PushInt(Load<uint16_t>(Address(obj, ip->operand.i32)));
            NEXT();
        }
        CASE(43) {
            uint32_t obj = stack.PopPointer();
            stack.PushInt(Load<int8_t>(Address(obj, ip->operand.i32)));
            NEXT();
        }
        CASE(44) {
            uint32_t obj = stack.PopPointer();
            stack.PushInt(Load<int16_t>(Address(obj, ip->operand.i32)));
            NEXT();
        }
        CASE(45) {
            uint32_t obj = stack.PopPointer();
            stack.PushDouble(Load<double>(Address(obj, ip->operand.i32)));
            NEXT();
        }
        CASE(46) {
            uint32_t obj = stack.PopPointer();
            stack.PushDouble(Load<float>(Address(obj, ip->operand.i32)));
            NEXT();
        }
        CASE(47) {
            uint32_t obj = stack.PopPointer();
            stack.PushBool(Load<uint8_t>(Address(obj, ip->operand.i32)));
            NEXT();
        }
        CASE(48) {
            uint32_t obj = stack.PopPointer();
            stack.PushString(*StringAt(Address(obj, ip->operand.i32)));
            NEXT();
        }
        // Stores through a pointer: the object is on top, the value below it.
        CASE(49) CASE(51) {
            uint32_t obj = stack.PopPointer();
            int32_t v = stack.PopInt();
            Store(Address(obj, ip->operand.i32), v);
            NEXT();
        }
        CASE(50) {
            uint32_t obj = stack.PopPointer();
            int64_t v = stack.PopLong();
            Store(Address(obj, ip->operand.i32), v);
            NEXT();
        }
        CASE(52) {
            uint32_t obj = stack.PopPointer();
            uint32_t v = stack.PopPointer();
            Store(Address(obj, ip->operand.i32), v);
            NEXT();
        }
        CASE(53) CASE(55) {
            uint32_t obj = stack.PopPointer();
            uint16_t v = uint16_t(stack.PopInt());
            Store(Address(obj, ip->operand.i32), v);
            NEXT();
        }
        CASE(54) {
            uint32_t obj = stack.PopPointer();
            uint8_t v = uint8_t(stack.PopInt());
            Store(Address(obj, ip->operand.i32), v);
            NEXT();
        }
        CASE(56) {
            uint32_t obj = stack.PopPointer();
            double v = stack.PopDouble();
            Store(Address(obj, ip->operand.i32), v);
            NEXT();
        }
        CASE(57) {
            uint32_t obj = stack.PopPointer();
            float v = float(stack.PopDouble());
            Store(Address(obj, ip->operand.i32), v);
            NEXT();
        }
        CASE(58) {
            uint32_t obj = stack.PopPointer();
            uint8_t v = stack.PopBool() ? 1 : 0;
            Store(Address(obj, ip->operand.i32), v);
            NEXT();
        }
        CASE(59) {
            uint32_t obj = stack.PopPointer();
            WString& v = stack.PopString();
            StringAt(Address(obj, ip->operand.i32))->Copy(v);
            NEXT();
        }
        CASE(60) {
            if (!stack.TopIs(kTagPointer))
                ConversionError(stack.count > 0 ? stack.Top().tag : -1, kTagPointer);
            Store(Address(stack.Top().payload.u32, ip->operand.i32), new WString);
            NEXT();
        }
        CASE(61) {
            if (!stack.TopIs(kTagPointer))
                ConversionError(stack.count > 0 ? stack.Top().tag : -1, kTagPointer);
            uint8_t* at = Address(stack.Top().payload.u32, ip->operand.i32);
            delete Load<WString*>(at);
            Store<WString*>(at, nullptr);
            NEXT();
        }
        CASE(62) CASE(64) stack.PushInt(Load<int32_t>(LOCAL(ip->operand.i32)));
        NEXT();
        CASE(63) stack.PushLong(Load<int64_t>(LOCAL(ip->operand.i32)));
        NEXT();
        CASE(65) stack.PushPointerWord(Load<uint32_t>(LOCAL(ip->operand.i32)));
        NEXT();
        CASE(66) stack.PushInt(Load<uint16_t>(LOCAL(ip->operand.i32)));
        NEXT();
        CASE(67) stack.PushInt(Load<int8_t>(LOCAL(ip->operand.i32)));
        NEXT();
        CASE(68) stack.PushInt(Load<int16_t>(LOCAL(ip->operand.i32)));
        NEXT();
        CASE(69) stack.PushDouble(Load<double>(LOCAL(ip->operand.i32)));
        NEXT();
        CASE(70) stack.PushDouble(Load<float>(LOCAL(ip->operand.i32)));
        NEXT();
        CASE(71) stack.PushBool(Load<uint8_t>(LOCAL(ip->operand.i32)));
        NEXT();
        CASE(72) stack.PushString(*Load<WString*>(LOCAL(ip->operand.i32)));
        NEXT();
        CASE(73) CASE(75) {
            int32_t v = stack.PopInt();
            Store(LOCAL(ip->operand.i32), v);
            NEXT();
        }
        CASE(74) {
            int64_t v = stack.PopLong();
            Store(LOCAL(ip->operand.i32), v);
            NEXT();
        }
        CASE(76) {
            uint32_t v = stack.PopPointer();
            Store(LOCAL(ip->operand.i32), v);
            NEXT();
        }
        CASE(77) CASE(79) {
            uint16_t v = uint16_t(stack.PopInt());
            Store(LOCAL(ip->operand.i32), v);
            NEXT();
        }
        CASE(78) {
            uint8_t v = uint8_t(stack.PopInt());
            Store(LOCAL(ip->operand.i32), v);
            NEXT();
        }
        CASE(80) {
            double v = stack.PopDouble();
            Store(LOCAL(ip->operand.i32), v);
            NEXT();
        }
        CASE(81) {
            float v = float(stack.PopDouble());
            Store(LOCAL(ip->operand.i32), v);
            NEXT();
        }
        CASE(82) {
            uint8_t v = stack.PopBool() ? 1 : 0;
            Store(LOCAL(ip->operand.i32), v);
            NEXT();
        }
        CASE(83) {
            WString& v = stack.PopString();
            Load<WString*>(LOCAL(ip->operand.i32))->Copy(v);
            NEXT();
        }
        CASE(84) stack.PushLocalAddress(frame, ip->operand.i32);
        NEXT();
        CASE(85) {
            uint32_t obj = stack.PopPointer();
            stack.PushPointerWord(obj + uint32_t(ip->operand.i32));
            NEXT();
        }
        CASE(86) stack.PushInt(ip->operand.i32);
        NEXT();
        CASE(87) stack.PushLong(ip->operand.i64);
        NEXT();
        CASE(88) NEXT(); // ldvlong
        CASE(89) {
            if (ip->operand.hash == kCrlfHash)
                stack.PushStringNarrow("\r\n");
            else if (ip->operand.hash == kApplicationHash)
                stack.PushPointer(runtime.globals->Get(u"Application"));
            NEXT();
        }
        CASE(90) stack.PushString(*static_cast<WString*>(ip->ref));
        NEXT();
        CASE(91) stack.PushDouble(ip->operand.f64);
        NEXT();
        CASE(92) {
            uint32_t obj = stack.PopPointer();
            InvokeVirtual(runtime, ip->operand.hash, reinterpret_cast<void*>(uintptr_t(obj)),
                          frame);
            AFTER_CALL();
            NEXT();
        }
        CASE(93) Unavailable("callreal");
        CASE(94) {
            uint32_t obj = stack.PopPointer();
            if (!ip->operand.method) RaiseRuntimeError("Method not found!");
            Invoke(runtime, ip->operand.method, reinterpret_cast<void*>(uintptr_t(obj)), frame);
            AFTER_CALL();
            NEXT();
        }
        CASE(95) Unavailable("comget");
        CASE(96) Unavailable("comset");
        CASE(97) CASE(98) NEXT(); // ldprp, stprp
        CASE(99) Unavailable("ldnpp");
        CASE(100) Unavailable("stnpp");
        CASE(101) NEXT(); // stevent
        CASE(102) MakeMethodAddress(ip->operand.method, stack);
        NEXT();
        CASE(103) stack.PushPointer(frame.self);
        NEXT();
        // ldfld, stfld: selectors that match no member; only the object is popped.
        CASE(104) CASE(105) stack.PopPointer();
        NEXT();
        CASE(106) {
            int32_t bytes = ip->operand.i32;
            stack.PushPointer(bytes >= 0 ? std::calloc(1, size_t(bytes > 0 ? bytes : 1)) : nullptr);
            NEXT();
        }
        CASE(107) {
            NewObject(runtime, static_cast<const ClassDef*>(ip->ref), frame);
            AFTER_CALL();
            NEXT();
        }
        CASE(108) NEXT(); // newarr
        CASE(109) {
            CreateBase(runtime, static_cast<const ClassDef*>(ip->ref), frame);
            AFTER_CALL();
            NEXT();
        }
        CASE(110) stack.PushInt(ip->operand.i32);
        NEXT();
        CASE(111) {
            // The method's own header (a jump to index 0) does nothing; running
            // on into the next method's header ends this method as ret does.
            if (ip != frame.method) return;
            NEXT();
        }
        CASE(112) CASE(114) return; // ret, abort
        CASE(113) {
            ++frame.stack_base;
            frame.returned = 1;
            return;
        }
        CASE(115) stack.Drop();
        NEXT();
        CASE(116) {
            if (frame.handler_top >= Frame::kHandlers - 1)
                RaiseRuntimeError("Too many nested exception handlers");
            frame.handlers[++frame.handler_top] = ip->operand.target;
            NEXT();
        }
        CASE(117) {
            if (frame.handler_top >= 0) --frame.handler_top;
            ip = ip->operand.target;
            JUMP();
        }
        CASE(118) {
            if (!frame.caught || frame.caught->count == 0)
                RaiseRuntimeError("No caught exception to delete");
            void* exception = frame.caught->items[--frame.caught->count];
            DeleteObject(runtime, exception, frame);
            NEXT();
        }
        CASE(119) {
            void* exception = frame.pending;
            PushCaught(frame, exception);
            Store(LOCAL(ip->operand.i32), uint32_t(reinterpret_cast<uintptr_t>(exception)));
            frame.pending = nullptr;
            NEXT();
        }
        CASE(120) {
            NewObject(runtime, static_cast<const ClassDef*>(ip->ref), frame);
            frame.pending = reinterpret_cast<void*>(uintptr_t(stack.PopPointer()));
            if (!frame.pending) RaiseRuntimeError("Exception object not created");
            RecordStackTrace(frame, ip, frame.pending);
            AFTER_CALL();
            NEXT();
        }

#if !defined(__GNUC__)
    }
}
#endif
}
catch (const zor_exception& error) {
    GuardActivation(runtime, frame, ip, error.object);
    return;
}
escape :
    // A root frame with nothing to handle its exception: it leaves this
    // activation for the native code that started the frame.
    void* exception = frame.pending;
frame.pending = nullptr;
throw zor_exception{exception};
#undef LOCAL
#undef AFTER_CALL
#undef INT_ARITHMETIC
#undef INT_COMPARE
#undef CASE
#undef JUMP
#undef NEXT
}

} // namespace zor
