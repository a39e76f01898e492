// The interpreter loop: one activation runs one frame's method from a given
// instruction until the method ends. Dispatch is one indexed jump per
// instruction (computed goto with GCC, a switch elsewhere); every operand was
// resolved when the image was loaded.
#include <cstdlib>
#include <cstring>

#include "base/name_hash.h"
#include "loader/opcodes.h"
#include "loader/program.h"
#include "objects/object.h"
#include "platform/stack.h"
#include "vm/eval_stack.h"
#include "vm/exceptions.h"
#include "vm/frame.h"
#include "vm/invoke.h"
#include "vm/operators.h"
#include "vm/runtime_error.h"
#include "vm/services.h"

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

VmServices gServices = {};

// libproc, out of line and cold. A call in the hot code changes how GCC
// lays out the dispatch and costs the fast instructions a few machine
// instructions each; a native call does not notice the cold path.
[[gnu::cold]] void CallNative(const Instruction* ip, EvalStack& stack) {
    gServices.callNative(static_cast<const ProcDef*>(ip->ref), stack);
}

const uint32_t kCrlfHash = NameHash("crlf");
const uint32_t kApplicationHash = NameHash("Application");

// After a call-like instruction: an exception that the callee left in this
// frame goes to this frame's innermost handler (which runs as a nested
// activation, and this one ends), else to the caller, else (a root frame)
// out of this activation as a native exception.
enum class Pending { None, Ended, Escapes };

Pending CheckPending(Program& runtime, Frame& frame) {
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

// A new top slot of the fast path, with its tag; the caller fills the payload.
inline Value* PushFast(EvalStack& stack, Value* base, Value* limit, Value*& sp, int32_t tag) {
    if (sp >= limit) {
        stack.count = int32_t(sp - base);
        RaiseRuntimeError("Stack overflow");
    }
    Value* slot = sp++;
    slot->tag = tag;
    return slot;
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

void RegisterVmServices(const VmServices& services) {
    gServices = services;
}

void Interpret(Program& runtime, Frame& frame, Instruction* ip) {
    EvalStack& stack = *frame.stack;
    CheckNativeStack(stack);
    // The stack top lives in `sp` while the fast instructions run; every
    // other instruction, and every error, first writes it back to the stack
    // (SYNC) and reads it again afterwards (RELOAD).
    Value* const base = stack.slots;
    Value* const limit = base + EvalStack::kCapacity;
    Value* sp = base + stack.count;
#define SYNC() (stack.count = int32_t(sp - base))
#define RELOAD() (sp = base + stack.count)
#define PUSH(tag) PushFast(stack, base, limit, sp, tag)
#define POP_INT(var)                                                                               \
    if (sp > base && sp[-1].tag == kTagInt) {                                                      \
        var = (--sp)->payload.i32;                                                                 \
    } else {                                                                                       \
        SYNC();                                                                                    \
        var = stack.PopInt();                                                                      \
        RELOAD();                                                                                  \
    }
#define POP_POINTER(var)                                                                           \
    if (sp > base && sp[-1].tag == kTagPointer) {                                                  \
        var = (--sp)->payload.u32;                                                                 \
    } else {                                                                                       \
        SYNC();                                                                                    \
        var = stack.PopPointer();                                                                  \
        RELOAD();                                                                                  \
    }
#define POP_CONDITION(var)                                                                         \
    if (sp > base && sp[-1].tag == kTagBool) {                                                     \
        var = (--sp)->payload.i32 != 0;                                                            \
    } else {                                                                                       \
        SYNC();                                                                                    \
        var = stack.PopBool();                                                                     \
        RELOAD();                                                                                  \
    }
#define FAST_ADDRESS(obj)                                                                          \
    (obj ? reinterpret_cast<uint8_t*>(uintptr_t(obj)) + ip->operand.i32 : (SYNC(), Address(obj, 0)))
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
    if (sp >= base + 2 && sp[-1].tag == kTagInt && sp[-2].tag == kTagInt) {                        \
        --sp;                                                                                      \
        sp[-1].payload.i32 = int32_t(uint32_t(sp[-1].payload.i32) op uint32_t(sp->payload.i32));   \
    } else {                                                                                       \
        SYNC();                                                                                    \
        Operator(stack);                                                                           \
        RELOAD();                                                                                  \
    }
// A = (A op B) as a bool for two ints, else the operator.
#define INT_COMPARE(op, Operator)                                                                  \
    if (sp >= base + 2 && sp[-1].tag == kTagInt && sp[-2].tag == kTagInt) {                        \
        --sp;                                                                                      \
        sp[-1].payload.i32 = sp[-1].payload.i32 op sp->payload.i32;                                \
        sp[-1].tag = kTagBool;                                                                     \
    } else {                                                                                       \
        SYNC();                                                                                    \
        Operator(stack);                                                                           \
        RELOAD();                                                                                  \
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
            if (!ip->next) {
                SYNC();
                return;
            }
            NEXT();
        }
        CASE(1) INT_ARITHMETIC(+, Add) NEXT();
        CASE(2) INT_ARITHMETIC(*, Mul) NEXT();
        CASE(3) INT_ARITHMETIC(-, Sub) NEXT();
        CASE(4) SYNC();
        Div(stack);
        RELOAD();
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
        CASE(23) SYNC();
        LogicalOr(stack);
        RELOAD();
        NEXT();
        CASE(24) SYNC();
        LogicalAnd(stack);
        RELOAD();
        NEXT();
        CASE(25) SYNC();
        Shl(stack);
        RELOAD();
        NEXT();
        CASE(26) SYNC();
        Shr(stack);
        RELOAD();
        NEXT();
        CASE(27) SYNC();
        Rem(stack);
        RELOAD();
        NEXT();
        CASE(28) INT_ARITHMETIC(|, BitOr) NEXT();
        CASE(29) INT_ARITHMETIC(^, BitXor) NEXT();
        CASE(30) INT_ARITHMETIC(&, BitAnd) NEXT();
        CASE(31) NEXT(); // bnot
        CASE(32) {
            bool condition;
            POP_CONDITION(condition);
            if (!condition) {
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
            bool condition;
            POP_CONDITION(condition);
            if (condition) {
                ip = ip->operand.target;
                JUMP();
            }
            NEXT();
        }
        CASE(35) SYNC();
        {
            gServices.callStandard(runtime, ip->operand.hash, frame);
            AFTER_CALL();
            RELOAD();
            NEXT();
        }
        CASE(36) SYNC();
        {
            if (!ip->operand.method) RaiseRuntimeError("Method not found!");
            Invoke(runtime, ip->operand.method, nullptr, frame);
            AFTER_CALL();
            RELOAD();
            NEXT();
        }
        CASE(37) SYNC();
        CallNative(ip, stack);
        RELOAD();
        NEXT();
        CASE(38) CASE(40) {
            uint32_t obj;
            POP_POINTER(obj);
            uint8_t* at = FAST_ADDRESS(obj);
            PUSH(kTagInt)->payload.i32 = Load<int32_t>(at);
            NEXT();
        }
        CASE(39) SYNC();
        {
            uint32_t obj = stack.PopPointer();
            stack.PushLong(Load<int64_t>(Address(obj, ip->operand.i32)));
            RELOAD();
            NEXT();
        }
        CASE(41) SYNC();
        {
            uint32_t obj = stack.PopPointer();
            stack.PushPointerWord(Load<uint32_t>(Address(obj, ip->operand.i32)));
            RELOAD();
            NEXT();
        }
        CASE(42) SYNC();
        {
            uint32_t obj = stack.PopPointer();
            stack.PushInt(Load<uint16_t>(Address(obj, ip->operand.i32)));
            RELOAD();
            NEXT();
        }
        CASE(43) SYNC();
        {
            uint32_t obj = stack.PopPointer();
            stack.PushInt(Load<int8_t>(Address(obj, ip->operand.i32)));
            RELOAD();
            NEXT();
        }
        CASE(44) SYNC();
        {
            uint32_t obj = stack.PopPointer();
            stack.PushInt(Load<int16_t>(Address(obj, ip->operand.i32)));
            RELOAD();
            NEXT();
        }
        CASE(45) SYNC();
        {
            uint32_t obj = stack.PopPointer();
            stack.PushDouble(Load<double>(Address(obj, ip->operand.i32)));
            RELOAD();
            NEXT();
        }
        CASE(46) SYNC();
        {
            uint32_t obj = stack.PopPointer();
            stack.PushDouble(Load<float>(Address(obj, ip->operand.i32)));
            RELOAD();
            NEXT();
        }
        CASE(47) SYNC();
        {
            uint32_t obj = stack.PopPointer();
            stack.PushBool(Load<uint8_t>(Address(obj, ip->operand.i32)));
            RELOAD();
            NEXT();
        }
        CASE(48) SYNC();
        {
            uint32_t obj = stack.PopPointer();
            stack.PushString(*StringAt(Address(obj, ip->operand.i32)));
            RELOAD();
            NEXT();
        }
        // Stores through a pointer: the object is on top, the value below it.
        CASE(49) CASE(51) {
            uint32_t obj;
            POP_POINTER(obj);
            int32_t v;
            POP_INT(v);
            Store(FAST_ADDRESS(obj), v);
            NEXT();
        }
        CASE(50) SYNC();
        {
            uint32_t obj = stack.PopPointer();
            int64_t v = stack.PopLong();
            Store(Address(obj, ip->operand.i32), v);
            RELOAD();
            NEXT();
        }
        CASE(52) SYNC();
        {
            uint32_t obj = stack.PopPointer();
            uint32_t v = stack.PopPointer();
            Store(Address(obj, ip->operand.i32), v);
            RELOAD();
            NEXT();
        }
        CASE(53) CASE(55) SYNC();
        {
            uint32_t obj = stack.PopPointer();
            uint16_t v = uint16_t(stack.PopInt());
            Store(Address(obj, ip->operand.i32), v);
            RELOAD();
            NEXT();
        }
        CASE(54) SYNC();
        {
            uint32_t obj = stack.PopPointer();
            uint8_t v = uint8_t(stack.PopInt());
            Store(Address(obj, ip->operand.i32), v);
            RELOAD();
            NEXT();
        }
        CASE(56) SYNC();
        {
            uint32_t obj = stack.PopPointer();
            double v = stack.PopDouble();
            Store(Address(obj, ip->operand.i32), v);
            RELOAD();
            NEXT();
        }
        CASE(57) SYNC();
        {
            uint32_t obj = stack.PopPointer();
            float v = float(stack.PopDouble());
            Store(Address(obj, ip->operand.i32), v);
            RELOAD();
            NEXT();
        }
        CASE(58) SYNC();
        {
            uint32_t obj = stack.PopPointer();
            uint8_t v = stack.PopBool() ? 1 : 0;
            Store(Address(obj, ip->operand.i32), v);
            RELOAD();
            NEXT();
        }
        CASE(59) SYNC();
        {
            uint32_t obj = stack.PopPointer();
            WString& v = stack.PopString();
            StringAt(Address(obj, ip->operand.i32))->Copy(v);
            RELOAD();
            NEXT();
        }
        CASE(60) SYNC();
        {
            if (!stack.TopIs(kTagPointer))
                ConversionError(stack.count > 0 ? stack.Top().tag : -1, kTagPointer);
            Store(Address(stack.Top().payload.u32, ip->operand.i32), new WString);
            RELOAD();
            NEXT();
        }
        CASE(61) SYNC();
        {
            if (!stack.TopIs(kTagPointer))
                ConversionError(stack.count > 0 ? stack.Top().tag : -1, kTagPointer);
            uint8_t* at = Address(stack.Top().payload.u32, ip->operand.i32);
            delete Load<WString*>(at);
            Store<WString*>(at, nullptr);
            RELOAD();
            NEXT();
        }
        CASE(62) CASE(64) PUSH(kTagInt)->payload.i32 = Load<int32_t>(LOCAL(ip->operand.i32));
        NEXT();
        CASE(63) SYNC();
        stack.PushLong(Load<int64_t>(LOCAL(ip->operand.i32)));
        RELOAD();
        NEXT();
        CASE(65) PUSH(kTagPointer)->payload.u32 = Load<uint32_t>(LOCAL(ip->operand.i32));
        NEXT();
        CASE(66) SYNC();
        stack.PushInt(Load<uint16_t>(LOCAL(ip->operand.i32)));
        RELOAD();
        NEXT();
        CASE(67) SYNC();
        stack.PushInt(Load<int8_t>(LOCAL(ip->operand.i32)));
        RELOAD();
        NEXT();
        CASE(68) SYNC();
        stack.PushInt(Load<int16_t>(LOCAL(ip->operand.i32)));
        RELOAD();
        NEXT();
        CASE(69) PUSH(kTagDouble)->payload.f64 = Load<double>(LOCAL(ip->operand.i32));
        NEXT();
        CASE(70) SYNC();
        stack.PushDouble(Load<float>(LOCAL(ip->operand.i32)));
        RELOAD();
        NEXT();
        CASE(71) SYNC();
        stack.PushBool(Load<uint8_t>(LOCAL(ip->operand.i32)));
        RELOAD();
        NEXT();
        CASE(72) SYNC();
        stack.PushString(*Load<WString*>(LOCAL(ip->operand.i32)));
        RELOAD();
        NEXT();
        CASE(73) CASE(75) {
            int32_t v;
            POP_INT(v);
            Store(LOCAL(ip->operand.i32), v);
            NEXT();
        }
        CASE(74) SYNC();
        {
            int64_t v = stack.PopLong();
            Store(LOCAL(ip->operand.i32), v);
            RELOAD();
            NEXT();
        }
        CASE(76) {
            uint32_t v;
            POP_POINTER(v);
            Store(LOCAL(ip->operand.i32), v);
            NEXT();
        }
        CASE(77) CASE(79) SYNC();
        {
            uint16_t v = uint16_t(stack.PopInt());
            Store(LOCAL(ip->operand.i32), v);
            RELOAD();
            NEXT();
        }
        CASE(78) SYNC();
        {
            uint8_t v = uint8_t(stack.PopInt());
            Store(LOCAL(ip->operand.i32), v);
            RELOAD();
            NEXT();
        }
        CASE(80) SYNC();
        {
            double v = stack.PopDouble();
            Store(LOCAL(ip->operand.i32), v);
            RELOAD();
            NEXT();
        }
        CASE(81) SYNC();
        {
            float v = float(stack.PopDouble());
            Store(LOCAL(ip->operand.i32), v);
            RELOAD();
            NEXT();
        }
        CASE(82) SYNC();
        {
            uint8_t v = stack.PopBool() ? 1 : 0;
            Store(LOCAL(ip->operand.i32), v);
            RELOAD();
            NEXT();
        }
        CASE(83) SYNC();
        {
            WString& v = stack.PopString();
            Load<WString*>(LOCAL(ip->operand.i32))->Copy(v);
            RELOAD();
            NEXT();
        }
        CASE(84) SYNC();
        stack.PushLocalAddress(frame, ip->operand.i32);
        RELOAD();
        NEXT();
        CASE(85) SYNC();
        {
            uint32_t obj = stack.PopPointer();
            stack.PushPointerWord(obj + uint32_t(ip->operand.i32));
            RELOAD();
            NEXT();
        }
        CASE(86) PUSH(kTagInt)->payload.i32 = ip->operand.i32;
        NEXT();
        CASE(87) SYNC();
        stack.PushLong(ip->operand.i64);
        RELOAD();
        NEXT();
        CASE(88) NEXT(); // ldvlong
        CASE(89) SYNC();
        {
            if (ip->operand.hash == kCrlfHash)
                stack.PushStringNarrow("\r\n");
            else if (ip->operand.hash == kApplicationHash)
                stack.PushPointer(gServices.globalAddress(runtime, u"Application"));
            RELOAD();
            NEXT();
        }
        CASE(90) SYNC();
        stack.PushString(*static_cast<WString*>(ip->ref));
        RELOAD();
        NEXT();
        CASE(91) PUSH(kTagDouble)->payload.f64 = ip->operand.f64;
        NEXT();
        CASE(92) SYNC();
        {
            uint32_t obj = stack.PopPointer();
            InvokeVirtual(runtime, ip->operand.hash, reinterpret_cast<void*>(uintptr_t(obj)),
                          frame);
            AFTER_CALL();
            RELOAD();
            NEXT();
        }
        CASE(93) SYNC();
        Unavailable("callreal");
        CASE(94) SYNC();
        {
            uint32_t obj = stack.PopPointer();
            if (!ip->operand.method) RaiseRuntimeError("Method not found!");
            Invoke(runtime, ip->operand.method, reinterpret_cast<void*>(uintptr_t(obj)), frame);
            AFTER_CALL();
            RELOAD();
            NEXT();
        }
        CASE(95) SYNC();
        Unavailable("comget");
        CASE(96) SYNC();
        Unavailable("comset");
        CASE(97) CASE(98) NEXT(); // ldprp, stprp
        CASE(99) SYNC();
        Unavailable("ldnpp");
        CASE(100) SYNC();
        Unavailable("stnpp");
        CASE(101) NEXT(); // stevent
        CASE(102) SYNC();
        MakeMethodAddress(ip->operand.method, stack);
        RELOAD();
        NEXT();
        CASE(103) PUSH(kTagPointer)->payload.ptr = frame.self;
        NEXT();
        CASE(104) CASE(105) SYNC();
        stack.PopPointer();
        RELOAD();
        NEXT();
        CASE(106) SYNC();
        {
            int32_t bytes = ip->operand.i32;
            stack.PushPointer(bytes >= 0 ? std::calloc(1, size_t(bytes > 0 ? bytes : 1)) : nullptr);
            RELOAD();
            NEXT();
        }
        CASE(107) SYNC();
        {
            NewObject(runtime, static_cast<const ClassDef*>(ip->ref), frame);
            AFTER_CALL();
            RELOAD();
            NEXT();
        }
        CASE(108) NEXT(); // newarr
        CASE(109) SYNC();
        {
            CreateBase(runtime, static_cast<const ClassDef*>(ip->ref), frame);
            AFTER_CALL();
            RELOAD();
            NEXT();
        }
        CASE(110) SYNC();
        stack.PushInt(ip->operand.i32);
        RELOAD();
        NEXT();
        CASE(111) {
            // The method's own header (a jump to index 0) does nothing; running
            // on into the next method's header ends this method as ret does.
            if (ip != frame.method) {
                SYNC();
                return;
            }
            NEXT();
        }
        CASE(112)
        CASE(114) // ret, abort
        SYNC();
        return;
        CASE(113) {
            SYNC();
            ++frame.stack_base;
            frame.returned = 1;
            return;
        }
        CASE(115) SYNC();
        stack.Drop();
        RELOAD();
        NEXT();
        CASE(116) SYNC();
        {
            if (frame.handler_top >= Frame::kHandlers - 1)
                RaiseRuntimeError("Too many nested exception handlers");
            frame.handlers[++frame.handler_top] = ip->operand.target;
            RELOAD();
            NEXT();
        }
        CASE(117) SYNC();
        {
            if (frame.handler_top >= 0) --frame.handler_top;
            ip = ip->operand.target;
            RELOAD();
            JUMP();
        }
        CASE(118) SYNC();
        {
            if (!frame.caught || frame.caught->count == 0)
                RaiseRuntimeError("No caught exception to delete");
            void* exception = frame.caught->items[--frame.caught->count];
            DeleteObject(runtime, exception, frame);
            RELOAD();
            NEXT();
        }
        CASE(119) SYNC();
        {
            void* exception = frame.pending;
            PushCaught(frame, exception);
            Store(LOCAL(ip->operand.i32), uint32_t(reinterpret_cast<uintptr_t>(exception)));
            frame.pending = nullptr;
            RELOAD();
            NEXT();
        }
        CASE(120) SYNC();
        {
            NewObject(runtime, static_cast<const ClassDef*>(ip->ref), frame);
            frame.pending = reinterpret_cast<void*>(uintptr_t(stack.PopPointer()));
            if (!frame.pending) RaiseRuntimeError("Exception object not created");
            RecordStackTrace(runtime, frame, ip, frame.pending);
            AFTER_CALL();
            RELOAD();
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
#undef SYNC
#undef RELOAD
#undef PUSH
#undef POP_INT
#undef POP_POINTER
#undef POP_CONDITION
#undef FAST_ADDRESS
#undef AFTER_CALL
#undef INT_ARITHMETIC
#undef INT_COMPARE
#undef CASE
#undef JUMP
#undef NEXT
}

} // namespace zor
