// The interpreter loop: one activation runs one frame's method from a given
// instruction until the method ends, and the frames of the calls that it
// enters itself (Frame::Enter) on the way; other calls and constructors run
// in activations of their own. A handler runs in the activation whose frame
// installed it. Dispatch is one indexed jump per instruction (computed goto
// with GCC, a switch elsewhere); every operand was resolved when the image
// was loaded. The loop holds each instruction's fast path; the slow paths
// are the functions above it.
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <type_traits>

#include "base/copy_units.h"
#include "base/name_hash.h"
#include "base/ptr_list.h"
#include "base/string_parts.h"
#include "loader/opcodes.h"
#include "loader/program.h"
#include "loader/tables.h"
#include "objects/object.h"
#include "platform/stack.h"
#include "vm/access_faults.h"
#include "vm/eval_stack.h"
#include "vm/exceptions.h"
#include "vm/frame.h"
#include "vm/fusion.h"
#include "vm/invoke.h"
#include "vm/operators.h"
#include "vm/run_limits.h"
#include "vm/runtime_error.h"
#include "vm/services.h"
#include "vm/trace.h"
#include "vm/typed_memory.h"

namespace zor {

namespace {

VmServices gServices = {};

// The loop's case addresses by execution code, once an activation has
// made them known.
std::atomic<void* const*> gHandlers{nullptr};

#ifdef ZOR_TRACE
TraceHook gTrace = nullptr;
// The opcode to dispatch on, after the trace hook has seen the instruction.
#define TRACED(handler)                                                                            \
    (gTrace ? gTrace(program, *fp, *ip, sp > base ? sp - 1 : nullptr) : void(), handler)
// What a traced run does beside the fast path, for the trace to show.
#define TRACE_COPY(expr)                                                                           \
    if (gTrace) expr
#else
#define TRACED(handler) handler
#define TRACE_COPY(expr)
#endif

// libproc, out of line and cold. A call in the hot code changes how GCC
// lays out the dispatch and costs the fast instructions a few machine
// instructions each; a native call does not notice the cold path.
[[gnu::cold]] void CallNative(const Instruction* ip, EvalStack& stack) {
    gServices.callNative(ip->proc(), stack);
}

uint8_t* ObjectAt(uint32_t object) {
    return reinterpret_cast<uint8_t*>(uintptr_t(object));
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

// An instruction that loading refused.
[[noreturn, gnu::noinline]] void Refused(const Instruction* ip) {
    RaiseRuntimeError(ip->name());
}

const uint32_t kCrlfHash = NameHash("crlf");
const uint32_t kApplicationHash = NameHash("Application");

// After a call-like instruction: an exception that the callee left in this
// frame goes to this frame's innermost handler (the run goes on there, in
// this activation), else to the caller (the frame's run ends), else (a root
// frame) out of this activation as a native exception.
enum class Pending { None, Handled, Ended, Escapes };

Pending CheckPending(Frame& frame) {
    if (!frame.pending) return Pending::None;
    if (frame.handler_top >= 0) return Pending::Handled;
    if (frame.caller) {
        frame.caller->pending = frame.pending;
        return Pending::Ended;
    }
    return Pending::Escapes;
}

// How a run of the loop ends: its activation's frame is done, or that
// frame's exception escapes the activation.
enum class LoopEnd { Done, Escapes };

// The dispatch loop of one activation, from its stack's position (`loop`);
// `ended`: the frame there failed, and only its end is left to do. The
// guard of the activation lives outside, in Interpret: a handler in the
// loop's function would cost MinGW's build the frame pointer's register.
// A frame without a stack asks only for the table of its cases (CaseOf).
[[gnu::noinline]] LoopEnd RunLoop(Program& program, Frame& entry, bool ended);

// Room for one more slot at `sp` on the fast path, or the overflow error.
inline void CheckRoom(EvalStack& stack, Value* base, Value* limit, Value* sp, Instruction* ip) {
    if (sp >= limit) {
        stack.count = int32_t(sp - base);
        stack.loop.instruction = ip;
        RaiseRuntimeError("Stack overflow");
    }
}

// Program calls nest natively: deep recursion ends in a program error while
// the native stack still has room for handling and reporting it.
constexpr uintptr_t kNativeStackReserve = 512 * 1024;

// Below the limit, or on a stack whose first run has not set it yet.
[[gnu::noinline]] void CheckNativeStackSlow(EvalStack& stack, uintptr_t position) {
    if (stack.native_limit == EvalStack::kNoNativeLimit)
        stack.native_limit = platform::ThreadStackLow() + kNativeStackReserve;
    if (position < stack.native_limit) RaiseRuntimeError("Stack overflow");
}

inline void CheckNativeStack(EvalStack& stack) {
    // A local's address: __builtin_frame_address would make GCC keep a
    // frame pointer in the loop, one register fewer for its values.
    char here = 0;
    uintptr_t position = reinterpret_cast<uintptr_t>(&here);
    if (position < stack.native_limit) CheckNativeStackSlow(stack, position);
}

// inc and dec change the low 32 bits of a local, wrapping.
inline void AddToLocal(uint8_t* at, int32_t n) {
    Store<uint32_t>(at, Load<uint32_t>(at) + uint32_t(n));
}

// The slow paths below run on the stack record: the loop has written its
// stack top back before and reads it again after.

// ldp* without a fast path: obj -> the value at obj + offset.
template <char L> [[gnu::noinline]] void LoadField(EvalStack& stack, int32_t offset) {
    uint32_t obj = stack.PopPointer();
    PushLoaded<L>(stack, Address(obj, offset));
}

// stp* without a fast path: the object is on top, the value below it.
template <char L> [[gnu::noinline]] void StoreField(EvalStack& stack, int32_t offset) {
    uint32_t obj = stack.PopPointer();
    auto v = PopConverted<L>(stack);
    Store(Address(obj, offset), v);
}

// A string field holds the address of its WString.
[[gnu::noinline]] void LoadStringField(EvalStack& stack, int32_t offset) {
    uint32_t obj = stack.PopPointer();
    stack.PushString(*StringAt(Address(obj, offset)));
}

[[gnu::noinline]] void StoreStringField(EvalStack& stack, int32_t offset) {
    uint32_t obj = stack.PopPointer();
    WString& v = stack.PopString();
    StringAt(Address(obj, offset))->Swap(v);
}

// The ends of an append region (vm/fusion.h) on a field: the head hands
// the field's text to its slot, noted in stack.moved; the last instruction
// gives the slot's text back to the field as stpstr does, and the region
// is over. Their errors are those of ldpstr and stpstr, in their order.
[[gnu::noinline]] void MoveStringField(EvalStack& stack, int32_t offset) {
    uint32_t obj = stack.PopPointer();
    WString* field = StringAt(Address(obj, offset));
    Value& slot = stack.PushScalar(kTagString);
    stack.moved = {field, stack.count - 1, field->length};
    slot.text.Swap(*field);
}

[[gnu::noinline]] void StoreMovedField(EvalStack& stack, int32_t offset) {
    uint32_t obj = stack.PopPointer();
    WString& v = stack.PopString();
    WString* field = StringAt(Address(obj, offset));
    stack.moved.source = nullptr;
    field->Swap(v);
}

// The last instruction of an append region on a local, as stvstr.
[[gnu::noinline]] void StoreMovedLocal(EvalStack& stack, WString& local) {
    WString& v = stack.PopString();
    stack.moved.source = nullptr;
    local.Swap(v);
}

// newstr and freestr work on a field of the object on top, which stays there.
uint8_t* TopField(EvalStack& stack, int32_t offset) {
    return Address(stack.TopSlot(kTagPointer).payload.u32, offset);
}

[[gnu::noinline]] void NewStringField(EvalStack& stack, int32_t offset) {
    uint8_t* at = TopField(stack, offset);
    Store(at, new WString);
}

[[gnu::noinline]] void FreeStringField(EvalStack& stack, int32_t offset) {
    uint8_t* at = TopField(stack, offset);
    delete Load<WString*>(at);
    Store<WString*>(at, nullptr);
}

// ldcnst knows two names; any other pushes nothing.
[[gnu::noinline]] void PushConstant(Program& program, EvalStack& stack, uint32_t hash) {
    if (hash == kCrlfHash)
        stack.PushStringNarrow("\r\n");
    else if (hash == kApplicationHash)
        stack.PushPointer(gServices.globalAddress(program, u"Application"));
}

// ldpref: obj -> obj + offset, unchecked.
[[gnu::noinline]] void PushFieldAddress(EvalStack& stack, int32_t offset) {
    stack.PushPointerWord(stack.PopPointer() + uint32_t(offset));
}

// A block even for 0 bytes; none for a negative size.
[[gnu::noinline]] void PushNewStruct(EvalStack& stack, int32_t bytes) {
    stack.PushPointer(bytes >= 0 ? std::calloc(1, size_t(bytes > 0 ? bytes : 1)) : nullptr);
}

// call and callvirt: the object is on top of the arguments.
void* PopSelf(EvalStack& stack) {
    return reinterpret_cast<void*>(uintptr_t(stack.PopPointer()));
}

[[gnu::noinline]] void EnterHandler(Frame& frame, Instruction* handler) {
    if (frame.handler_top >= Frame::kHandlers - 1)
        RaiseRuntimeError("Too many nested exception handlers");
    frame.handlers[++frame.handler_top] = handler;
}

// delexc: the newest exception that exc took.
[[gnu::noinline]] void DeleteCaught(Program& program, Frame& frame) {
    if (!frame.caught || frame.caught->count == 0)
        RaiseRuntimeError("No caught exception to delete");
    void* exception = frame.caught->items[--frame.caught->count];
    DeleteException(program, exception, frame);
}

// exc: the pending exception is caught; the local holds it until delexc.
[[gnu::noinline]] void CatchPending(Frame& frame, uint8_t* local) {
    void* exception = frame.pending;
    if (!frame.caught) {
        frame.caught = new CaughtStack;
        frame.caught->count = 0;
        if (frame.entered) frame.entered |= FrameRecord::kCaught;
    }
    if (frame.caught->count >= CaughtStack::kCapacity)
        RaiseRuntimeError("Too many caught exceptions");
    frame.caught->items[frame.caught->count++] = exception;
    Store(local, uint32_t(reinterpret_cast<uintptr_t>(exception)));
    frame.pending = nullptr;
}

// Whether a trace hook sees every instruction: then constructors run in the
// interpreter, never in their plain form.
inline bool Tracing() {
#ifdef ZOR_TRACE
    return gTrace != nullptr;
#else
    return false;
#endif
}

// Whether the plain constructor of `shape` can run without the interpreter
// where the interpreter's run of it could not fail: the stack has room for
// the two values it pushes.
bool RunsPlain(const ExceptionShape& shape, const EvalStack& stack) {
    return shape.plain && !Tracing() && stack.count < EvalStack::kCapacity;
}

// The plain constructor's argument, taken as a call takes it before the
// run: converted, then the native stack checked.
WString& PlainArgument(EvalStack& stack) {
    WString& message = stack.PopString();
    CheckNativeStack(stack);
    return message;
}

// throw: a new object of the class becomes this frame's pending exception.
[[gnu::noinline]] void Throw(Program& program, Frame& frame, const Instruction* ip) {
    const ClassDef* cls = ip->cls();
    if (!cls) RaiseRuntimeError("Class info not found!");
    EvalStack& stack = *frame.stack;
    ExceptionShape& shape = stack.exceptions.ShapeOf(cls);
    // Only an Exception has the fields that raising fills in.
    if (!shape.exception) {
        WString message;
        message.AssignNarrow("Class '");
        message.AppendNarrow(cls->name);
        message.AppendNarrow("' is not an Exception");
        RaiseRuntimeError(message);
    }
    bool plain = RunsPlain(shape, stack);
    WString* message = plain ? &PlainArgument(stack) : nullptr;
    void* object = shape.Take();
    if (!object) object = NewInstance(cls);
    if (!object) RaiseRuntimeError("Out of memory");
    if (plain) {
        ConstructPlain(shape, object, *message);
        frame.pending = object;
    } else {
        Construct(program, cls, object, frame);
        frame.pending = PopSelf(stack);
        if (!frame.pending) RaiseRuntimeError("Exception object not created");
    }
    // A trace that no code can read is not written. The constructor may have
    // run program code: the shape is looked up again.
    const ClassDef* made = ClassOf(frame.pending);
    if (!made || !TraceUnseen(frame, stack.exceptions.ShapeOf(made)))
        RecordStackTrace(program, frame, ip, frame.pending);
}

// create of a base class whose constructor is the plain one, on an object of
// a class derived from it whose strings exist: runs it without the
// interpreter. False when the interpreter must run it.
bool CreatePlain(const ClassDef* cls, Frame& frame) {
    // Only a constructor of one string parameter can be the plain one.
    const MethodHeader* constructor = cls && !cls->internal_class ? cls->constructor : nullptr;
    const MethodSignature* signature = constructor ? constructor->signature() : nullptr;
    if (!signature || constructor->parameterCount() != 1 || signature->var_counts != 1 ||
        signature->var_types[0] != 's' || !frame.self)
        return false;
    EvalStack& stack = *frame.stack;
    const ExceptionShape& shape = stack.exceptions.ShapeOf(cls);
    if (!shape.plain || !DerivesFrom(ClassOf(frame.self), cls)) return false;
    const uint8_t* self = static_cast<const uint8_t*>(frame.self);
    if (!Load<WString*>(self + shape.plain_message) || !Load<WString*>(self + shape.plain_name) ||
        !RunsPlain(shape, stack))
        return false;
    ConstructPlain(shape, frame.self, PlainArgument(stack));
    return true;
}

} // namespace

#ifdef ZOR_TRACE
void SetTraceHook(TraceHook hook) {
    gTrace = hook;
}
#endif

const void* CaseOf(Program& program, int32_t exec) {
    if (!gHandlers.load(std::memory_order_acquire)) {
        Frame bare;
        RunLoop(program, bare, false);
    }
    return gHandlers.load(std::memory_order_acquire)[exec];
}

void RegisterVmServices(const VmServices& services) {
    gServices = services;
}

const VmServices& RegisteredVmServices() {
    return gServices;
}

// The loop's own words, over the locals of RunLoop: the running frame
// `fp`, the current instruction `ip`, the frame's `locals`, and the stack
// top `sp` between `base` and `limit`. The top lives in `sp` while the fast
// paths run; every other instruction, and every error, first writes it back
// to the stack (SYNC) and reads it again afterwards (RELOAD).
#define SYNC() (stack.count = int32_t(sp - base), stack.loop.instruction = ip)
#define RELOAD() (sp = base + stack.count)
// An instruction that runs on the stack record.
#define PROTECT(expr)                                                                              \
    SYNC();                                                                                        \
    expr;                                                                                          \
    RELOAD();                                                                                      \
    NEXT()
// An instruction that may run program code, and so leave an exception pending.
#define CALL(expr)                                                                                 \
    SYNC();                                                                                        \
    expr;                                                                                          \
    AFTER_CALL();                                                                                  \
    RELOAD();                                                                                      \
    NEXT()
// The test for an exception stays in line: most calls leave none.
#define AFTER_CALL()                                                                               \
    if (__builtin_expect(fp->pending != nullptr, 0)) {                                             \
        switch (CheckPending(*fp)) {                                                               \
        case Pending::None: break;                                                                 \
        case Pending::Handled: HANDLE();                                                           \
        case Pending::Ended: END_FRAME();                                                          \
        case Pending::Escapes: goto escape;                                                        \
        }                                                                                          \
    }
// The frame's innermost handler takes its pending exception: the run goes
// on there, on the same frame and stack, so a method can handle any number
// of exceptions without growing the native stack.
#define HANDLE() goto handle_pending
// The run of the frame is over; the stack's count must be current. The
// activation's own frame ends the activation; a frame that it entered
// itself gives the run back to its caller.
#define END_FRAME() goto frame_ended
// call and callvirt: `self` comes off the top in the loop's registers when
// it is a pointer, through the stack's conversion otherwise.
#define CALL_ON_SELF(call)                                                                         \
    {                                                                                              \
        uint32_t self_word;                                                                        \
        POP_POINTER(self_word);                                                                    \
        void* self = reinterpret_cast<void*>(uintptr_t(self_word));                                \
        call;                                                                                      \
    }
// A call of `method_` on `self_`: the activation enters the callee's frame
// itself where Frame::Enter can make it, and the callee's instructions run
// on in this loop; otherwise the general `invocation` runs it.
#define ENTER_CALL(method_, self_, invocation, ...)                                                \
    {                                                                                              \
        MethodHeader* callee_method = (method_);                                                   \
        const EntryPlan* plan = callee_method ? callee_method->plan() : nullptr;                   \
        Frame* callee = plan ? plan->enter(*plan, fp, sp) : nullptr;                               \
        if (LIKELY(callee)) {                                                                      \
            sp -= callee_method->parameterCount();                                                 \
            callee->self = (self_);                                                                \
            callee->resume = ip;                                                                   \
            __VA_ARGS__;                                                                           \
            ENTER_FRAME(callee, callee_method->body());                                            \
        }                                                                                          \
        CALL(invocation);                                                                          \
    }
// The run goes on in the entered frame `callee`, at `first`.
#define ENTER_FRAME(callee, first)                                                                 \
    stack.loop.frame = fp = (callee);                                                              \
    locals = fp->locals;                                                                           \
    ip = (first);                                                                                  \
    DISPATCH()
// An entered frame whose end needs nothing but the stack (kEntered alone)
// ends in the loop, as Frame::Leave would end it, for values that need no
// copy.
#define LIGHT_END() (fp->entered == FrameRecord::kEntered)
#define RESUME_CALLER()                                                                            \
    {                                                                                              \
        Frame* done = fp;                                                                          \
        stack.loop.frame = fp = done->caller;                                                      \
        locals = fp->locals;                                                                       \
        ip = done->resume;                                                                         \
        stack.ReturnFrameBlock(reinterpret_cast<uint8_t*>(done));                                  \
        if (LIKELY(!fp->pending)) {                                                                \
            NEXT();                                                                                \
        }                                                                                          \
        SYNC();                                                                                    \
        AFTER_CALL();                                                                              \
        RELOAD();                                                                                  \
        NEXT();                                                                                    \
    }
// call, callmtd and callvirt on `self`.
#define CALL_DIRECT(self_)                                                                         \
    ENTER_CALL(ip->operand.method, self_, Invoke(program, ip->operand.method, self_, *fp))
#define CALL_VIRTUAL(self_)                                                                        \
    ENTER_CALL((self_) ? LOOP_VIRTUAL_TARGET(self_) : nullptr, self_,                              \
               InvokeVirtual(program, *ip, self_, *fp))
// The class of `self_` comes through a marked load; a lookup that no
// cache entry answers reads the class's records, with the position written
// back.
#define LOOP_VIRTUAL_TARGET(self_)                                                                 \
    ({                                                                                             \
        const ClassDef* cls = LOAD_AT(const ClassDef*, self_);                                     \
        const VirtualCache* cache = CacheOf(*ip);                                                  \
        const VirtualCache::Entry* entry = cache ? cache->Holding(cls) : nullptr;                  \
        entry ? entry->method : (SYNC(), VirtualTargetOf(*ip, cls));                               \
    })
#define LOCAL(index) (locals + 8 * (index))
// A new top slot of the fast path, with its tag; the caller fills the payload.
#define PUSH(tag_) (CheckRoom(stack, base, limit, sp, ip), (++sp)[-1].tag = (tag_), sp - 1)
// An instruction whose whole work is one push of the fast path.
#define FAST_PUSH(tag, field, value)                                                               \
    PUSH(tag)->payload.field = (value);                                                            \
    NEXT()
// Tests of the top slot, or of the two top slots, for a tag.
// The guard slots below the stack (EvalStack::kGuardSlots) carry no tag, so
// that these need no test of the stack's bottom.
#define TOP_IS(tag_) (sp[-1].tag == (tag_))
#define TOP_TWO(tag_) (sp[-1].tag == (tag_) && sp[-2].tag == (tag_))
// The top value: `read` from its payload when it carries `tag`, else popped
// through the stack's conversion `Pop`.
#define POP_AS(var, tag_, read, Pop)                                                               \
    if (TOP_IS(tag_)) {                                                                            \
        var = (--sp)->payload.read;                                                                \
    } else {                                                                                       \
        SYNC();                                                                                    \
        var = stack.Pop();                                                                         \
        RELOAD();                                                                                  \
    }
#define POP_INT(var) POP_AS(var, kTagInt, i32, PopInt)
#define POP_POINTER(var) POP_AS(var, kTagPointer, u32, PopPointer)
// A bool, int or pointer tests its word for zero, as PopBool does.
static_assert(kTagPointer + 1 == kTagInt && kTagInt % 2 == 1, "pointer and int differ in bit 0");
#define IS_CONDITION(tag) ((tag) == kTagBool || ((tag) | 1) == kTagInt)
#define POP_CONDITION(var)                                                                         \
    if (IS_CONDITION(sp[-1].tag)) {                                                                \
        var = (--sp)->payload.i32 != 0;                                                            \
    } else {                                                                                       \
        SYNC();                                                                                    \
        var = stack.PopBool();                                                                     \
        RELOAD();                                                                                  \
    }
#define POP_DOUBLE(var) POP_AS(var, kTagDouble, f64, PopDouble)
// An instruction's general case: the operator on the stack record.
#define OPERATOR(Operator)                                                                         \
    SYNC();                                                                                        \
    Operator(stack);                                                                               \
    RELOAD()
// Accesses through a program's address, marked (vm/access_faults.h): a
// fault there finds the loop's position in ip and sp. A group's access is
// that of its instruction `step`.
#define LOAD_AT(type, at) SiteLoad<kSiteAtIp, type>(at, ip, sp)
#define STORE_AT(at, v) SiteStore<kSiteAtIp>(at, v, ip, sp)
#define GROUP_LOAD(step, type, at) SiteLoad<SiteMarkAt(step), type>(at, ip, sp)
#define GROUP_STORE(step, at, v) SiteStore<SiteMarkAt(step)>(at, v, ip, sp)
// The group's field f of `object`, and the position of its instruction.
#define FIELD_AT(label, object) (ObjectAt(object) + INT_OPERAND(label, 'f'))
#define FIELD_STEP(label) POSITION(label, 'f')
#define FAST_ADDRESS(obj)                                                                          \
    (obj ? reinterpret_cast<uint8_t*>(uintptr_t(obj)) + ip->operand.i32 : (SYNC(), Address(obj, 0)))
// The two top ints become A op B, wrapping.
#define INT_RESULT(op)                                                                             \
    --sp;                                                                                          \
    sp[-1].payload.i32 = WRAP(sp[-1].payload.i32, op, sp->payload.i32)
// A = A op B for two ints, else the operator.
#define INT_ARITHMETIC(op, Operator)                                                               \
    if (TOP_TWO(kTagInt)) {                                                                        \
        INT_RESULT(op);                                                                            \
    } else {                                                                                       \
        OPERATOR(Operator);                                                                        \
    }
// A = A op B for two ints or two doubles, else the operator.
#define NUMBER_ARITHMETIC(op, Operator)                                                            \
    if (TOP_TWO(kTagInt)) {                                                                        \
        INT_RESULT(op);                                                                            \
    } else if (TOP_TWO(kTagDouble)) {                                                              \
        --sp;                                                                                      \
        sp[-1].payload.f64 = sp[-1].payload.f64 op sp->payload.f64;                                \
    } else {                                                                                       \
        OPERATOR(Operator);                                                                        \
    }
// Whether a slot's tag is one that a comparison of `kind` (fusion.h: Word
// or Int) compares by its 32-bit word.
#define TAKES_Word(tag) (((tag) | 1) == kTagInt)
#define TAKES_Int(tag) ((tag) == kTagInt)
#define TOP_TAKES(kind) TAKES_##kind(sp[-1].tag)
#define TOP_TWO_TAKE(kind) (TAKES_##kind(sp[-1].tag) && TAKES_##kind(sp[-2].tag))
// A = (A op B) as a bool for two values of `kind` or two doubles (as IEEE
// compares them, as the operators do), else the operator.
#define WORD_COMPARE(op, Operator, kind)                                                           \
    if (TOP_TWO_TAKE(kind)) {                                                                      \
        --sp;                                                                                      \
        sp[-1].payload.i32 = sp[-1].payload.i32 op sp->payload.i32;                                \
        sp[-1].tag = kTagBool;                                                                     \
    } else if (TOP_TWO(kTagDouble)) {                                                              \
        --sp;                                                                                      \
        sp[-1].payload.i32 = sp[-1].payload.f64 op sp->payload.f64;                                \
        sp[-1].tag = kTagBool;                                                                     \
    } else {                                                                                       \
        OPERATOR(Operator);                                                                        \
    }
#if defined(ZOR_FUZZ_LIMITS)
// The fuzz build: once the instruction budget is spent, every activation
// ends at its next instruction, as if it had reached ret, and its frame
// gives up the exceptions it holds.
#define SPEND()                                                                                    \
    if (SpendInstruction()) {                                                                      \
        SYNC();                                                                                    \
        stack.SettleMoved();                                                                       \
        ReleaseExceptions(program, *fp);                                                           \
        END_FRAME();                                                                               \
    }
#else
#define SPEND()
#endif
#if !defined(__GNUC__)
#error "The interpreter dispatches with computed goto (GCC or Clang)"
#endif
// Every instruction has a successor but the list's final empty one, whose
// case ends the run: dispatch needs no check for the end. The instructions
// lie in one block in list order, so the successor is the next record, and
// each holds the address of its case (CaseOf).
#define DISPATCH()                                                                                 \
    SPEND();                                                                                       \
    goto* TRACED(ip->handler)
#define CASE(name) op_##name:
#define NEXT()                                                                                     \
    ++ip;                                                                                          \
    DISPATCH()
// A fused group whose fast path does not apply runs its first instruction
// alone; the others follow one by one. A trace sees every instruction.
// The fast path is the expected one: GCC lays it out in line.
#ifdef ZOR_TRACE
#define FUSED(condition) __builtin_expect(!gTrace && (condition), 1)
#else
#define FUSED(condition) __builtin_expect(bool(condition), 1)
#endif
// The expected way of a branch that is not a group's.
#define LIKELY(condition) __builtin_expect(bool(condition), 1)
#define SINGLE() goto* kLabels[ip->opcode]
// A standard function of one double, on a double on top; else its handler.
#define DOUBLE_STANDARD(function)                                                                  \
    if (TOP_IS(kTagDouble)) {                                                                      \
        sp[-1].payload.f64 = function(sp[-1].payload.f64);                                         \
        NEXT();                                                                                    \
    }                                                                                              \
    SINGLE()
// Room for n (1 or 2) more slots: the bounds are kept apart, so that the
// test is one comparison.
#define ROOM(n) (sp <= room_##n)
#define WRAP(a, op, b) int32_t(uint32_t(a) op uint32_t(b))

// The fused groups (vm/fusion.h). Each checks that no instruction of the
// group can fail and then does the group's whole work; the stack it leaves
// is the one the instructions would leave. `ip[i]` is the group's i-th
// instruction: a group's instructions lie one after the other.
#define PUT(tag_, field, value)                                                                    \
    sp->tag = (tag_);                                                                              \
    sp->payload.field = (value);                                                                   \
    ++sp
// A group's length, and its instruction whose operand has `role`, as the
// group's row declares them (vm/fusion.h); a role the row lacks stops the
// build.
#define LENGTH(label) (std::integral_constant<int32_t, FusedRowOf(kFused_##label).length>::value)
#define POSITION(label, role)                                                                      \
    (std::integral_constant<int32_t, FusedRowOf(kFused_##label).At(role)>::value)
#define AT(label, role) ip[POSITION(label, role)]
// The operands: an int literal, an int, double or string local, the
// object in a local or self.
#define INT_OPERAND(label, role) AT(label, role).operand.i32
#define INT_LOCAL(label, role) Load<int32_t>(LOCAL(INT_OPERAND(label, role)))
#define DOUBLE_LOCAL(label, role) Load<double>(LOCAL(INT_OPERAND(label, role)))
#define LOCAL_OBJECT(label, role) Load<uint32_t>(LOCAL(INT_OPERAND(label, role)))
#define SELF_OBJECT(label, role) uint32_t(reinterpret_cast<uintptr_t>(fp->self))
// The group is done: the run goes on after it.
#define SKIP(label)                                                                                \
    ip += LENGTH(label);                                                                           \
    DISPATCH()
// A op B of two locals, and the two top values' A op B into a local, for
// values of type T tagged `tag_` in `field`; COMBINE(a, op, b) applies op.
#define LOCAL_LOCAL_GROUP(label, T, tag_, field, COMBINE, op)                                      \
    CASE(label) {                                                                                  \
        if (FUSED(ROOM(2))) {                                                                      \
            PUT(tag_, field,                                                                       \
                COMBINE(Load<T>(LOCAL(INT_OPERAND(label, 'a'))), op,                               \
                        Load<T>(LOCAL(INT_OPERAND(label, 'b')))));                                 \
            SKIP(label);                                                                           \
        }                                                                                          \
        SINGLE();                                                                                  \
    }
#define OP_STORE_GROUP(label, tag_, field, COMBINE, op)                                            \
    CASE(label) {                                                                                  \
        if (FUSED(TOP_TWO(tag_))) {                                                                \
            sp -= 2;                                                                               \
            Store(LOCAL(INT_OPERAND(label, 'd')),                                                  \
                  COMBINE(sp[0].payload.field, op, sp[1].payload.field));                          \
            SKIP(label);                                                                           \
        }                                                                                          \
        SINGLE();                                                                                  \
    }
// The top value, tagged `tag_`, takes `right` in where `condition` holds:
// top = COMBINE(top, op, right).
#define TOP_GROUP_WHERE(label, tag_, field, COMBINE, op, right, condition)                         \
    CASE(label) {                                                                                  \
        if (FUSED(ROOM(1) && (condition) && TOP_IS(tag_))) {                                       \
            sp[-1].payload.field = COMBINE(sp[-1].payload.field, op, (right));                     \
            SKIP(label);                                                                           \
        }                                                                                          \
        SINGLE();                                                                                  \
    }
// A value loaded, then the operator.
#define TOP_GROUP(label, tag_, field, COMBINE, op, right)                                          \
    TOP_GROUP_WHERE(label, tag_, field, COMBINE, op, right, true)
#define PLAIN(a, op, b) ((a)op(b))
// ldvint a; ldint k; op; then callmtd m of a light method with one
// parameter: A op k goes straight into the callee's local. The room is the
// two slots that the instructions would use.
#define LOCAL_INT_CALL_GROUP(label, op)                                                            \
    CASE(label) {                                                                                  \
        const EntryPlan& plan = LightPlanOf(AT(label, 'm'));                                       \
        if (FUSED(ROOM(2) && stack.HasFrameRoom(plan.block_bytes))) {                              \
            int32_t argument = WRAP(INT_LOCAL(label, 'a'), op, INT_OPERAND(label, 'k'));           \
            Frame* callee = Frame::Open(plan, stack, fp, int32_t(sp - base), 1);                   \
            callee->SetArgument(0, uint32_t(argument));                                            \
            callee->resume = &AT(label, 'm');                                                      \
            ENTER_FRAME(callee, plan.first);                                                       \
        }                                                                                          \
        SINGLE();                                                                                  \
    }
#define ARITHMETIC_GROUPS(name, op)                                                                \
    CASE(local_int_##name) {                                                                       \
        if (FUSED(ROOM(2))) {                                                                      \
            PUT(kTagInt, i32,                                                                      \
                WRAP(INT_LOCAL(local_int_##name, 'a'), op, INT_OPERAND(local_int_##name, 'k')));   \
            SKIP(local_int_##name);                                                                \
        }                                                                                          \
        SINGLE();                                                                                  \
    }                                                                                              \
    LOCAL_INT_CALL_GROUP(local_int_##name##_call, op)                                              \
    LOCAL_LOCAL_GROUP(local_local_##name, int32_t, kTagInt, i32, WRAP, op)                         \
    TOP_GROUP(top_int_##name, kTagInt, i32, WRAP, op, INT_OPERAND(top_int_##name, 'k'))            \
    INT_PAIR_GROUP(name, op, add, +)                                                               \
    INT_PAIR_GROUP(name, op, sub, -)                                                               \
    INT_PAIR_GROUP(name, op, mul, *)                                                               \
    INT_PAIR_GROUP(name, op, band, &)                                                              \
    INT_PAIR_GROUP(name, op, bor, |)                                                               \
    INT_PAIR_GROUP(name, op, bxor, ^)                                                              \
    TOP_GROUP(top_local_##name, kTagInt, i32, WRAP, op, INT_LOCAL(top_local_##name, 'a'))          \
    OP_STORE_GROUP(name##_store, kTagInt, i32, WRAP, op)                                           \
    FIELD_UPDATE_GROUP(self_field_int_##name##_update, SELF_OBJECT, op, INT_OPERAND, 'k')          \
    FIELD_UPDATE_GROUP(self_field_local_##name##_update, SELF_OBJECT, op, INT_LOCAL, 'b')          \
    FIELD_UPDATE_GROUP(local_field_int_##name##_update, LOCAL_OBJECT, op, INT_OPERAND, 'k')        \
    FIELD_UPDATE_GROUP(local_field_local_##name##_update, LOCAL_OBJECT, op, INT_LOCAL, 'b')
#define DOUBLE_ARITHMETIC_GROUPS(name, op)                                                         \
    LOCAL_LOCAL_GROUP(local_local_double_##name, double, kTagDouble, f64, PLAIN, op)               \
    TOP_GROUP(top_local_double_##name, kTagDouble, f64, PLAIN, op,                                 \
              DOUBLE_LOCAL(top_local_double_##name, 'a'))                                          \
    TOP_STORE_GROUP(top_local_double_##name##_store, true, op,                                     \
                    DOUBLE_LOCAL(top_local_double_##name##_store, 'a'))                            \
    DOUBLE_FIELD_STORE_GROUP(local_double_field_##name##_store, LOCAL_OBJECT, op)                  \
    DOUBLE_FIELD_STORE_GROUP(self_double_field_##name##_store, SELF_OBJECT, op)                    \
    DOUBLE_FIELD_GROUP(local_double_field_##name, LOCAL_OBJECT, op)                                \
    DOUBLE_FIELD_GROUP(self_double_field_##name, SELF_OBJECT, op)                                  \
    OP_STORE_GROUP(double_##name##_store, kTagDouble, f64, PLAIN, op)                              \
    DOUBLE_PAIR_GROUP(name, op, add, +)                                                            \
    DOUBLE_PAIR_GROUP(name, op, sub, -)                                                            \
    DOUBLE_PAIR_GROUP(name, op, mul, *)
// The int field f of `obj` (ldvptr a or ldarg, ldpint f) op the operand
// READ(label, role), stored back into the field (the same object, stpint
// f): field = field op right. The room is the two slots that the
// instructions would use.
#define FIELD_UPDATE_GROUP(label, obj, op, READ, role)                                             \
    CASE(label) {                                                                                  \
        uint32_t object = obj(label, 'a');                                                         \
        if (FUSED(ROOM(2) && object)) {                                                            \
            uint8_t* at = FIELD_AT(label, object);                                                 \
            int32_t field = GROUP_LOAD(FIELD_STEP(label), int32_t, at);                            \
            GROUP_STORE(LENGTH(label) - 1, at, WRAP(field, op, READ(label, role)));                \
            SKIP(label);                                                                           \
        }                                                                                          \
        SINGLE();                                                                                  \
    }
// A local's A op k taken into the int below it: top = top then (A op k).
#define INT_PAIR_GROUP(name, op, then_name, then)                                                  \
    CASE(local_int_##name##_##then_name) {                                                         \
        if (FUSED(ROOM(2) && TOP_IS(kTagInt))) {                                                   \
            int32_t right = WRAP(INT_LOCAL(local_int_##name##_##then_name, 'a'), op,               \
                                 INT_OPERAND(local_int_##name##_##then_name, 'k'));                \
            sp[-1].payload.i32 = WRAP(sp[-1].payload.i32, then, right);                            \
            SKIP(local_int_##name##_##then_name);                                                  \
        }                                                                                          \
        SINGLE();                                                                                  \
    }
// A double field of `obj` (ldvptr a or ldarg, then ldpdbl f) taken into the
// double on top: top = top op field.
#define DOUBLE_FIELD_GROUP(label, obj, op)                                                         \
    TOP_GROUP_WHERE(label, kTagDouble, f64, PLAIN, op, DOUBLE_FIELD(label, obj),                   \
                    obj(label, 'a') != 0)
// The double on top, op `right`, stored into the group's local d (stvdbl d)
// where `condition` holds, the top popped: d = top op right. `right` (a
// field's load) comes before the pop, where the instructions run one by one
// would stand.
#define TOP_STORE_GROUP(label, condition, op, right)                                               \
    CASE(label) {                                                                                  \
        if (FUSED(ROOM(1) && (condition) && TOP_IS(kTagDouble))) {                                 \
            double result = sp[-1].payload.f64 op(right);                                          \
            --sp;                                                                                  \
            Store(LOCAL(INT_OPERAND(label, 'd')), result);                                         \
            SKIP(label);                                                                           \
        }                                                                                          \
        SINGLE();                                                                                  \
    }
// DOUBLE_FIELD_GROUP whose result a stvdbl d then stores: d = top op field.
#define DOUBLE_FIELD_STORE_GROUP(label, obj, op)                                                   \
    TOP_STORE_GROUP(label, obj(label, 'a') != 0, op, DOUBLE_FIELD(label, obj))
// The double field f of `obj`.
#define DOUBLE_FIELD(label, obj)                                                                   \
    GROUP_LOAD(FIELD_STEP(label), double, FIELD_AT(label, obj(label, 'a')))
// Two locals' A op B taken into the double below them: top = top then (A op B).
#define DOUBLE_PAIR_GROUP(name, op, then_name, then)                                               \
    CASE(local_local_double_##name##_##then_name) {                                                \
        if (FUSED(ROOM(2) && TOP_IS(kTagDouble))) {                                                \
            double right = DOUBLE_LOCAL(local_local_double_##name##_##then_name, 'a')              \
                op DOUBLE_LOCAL(local_local_double_##name##_##then_name, 'b');                     \
            sp[-1].payload.f64 = sp[-1].payload.f64 then right;                                    \
            SKIP(local_local_double_##name##_##then_name);                                         \
        }                                                                                          \
        SINGLE();                                                                                  \
    }
// cmp jumps when the condition is false, cmpjmp when it is true: to the
// branch t of the group, or on after the group.
#define BRANCH(label, condition, jumpIfTrue)                                                       \
    if (bool(condition) == jumpIfTrue)                                                             \
        ip = AT(label, 't').operand.target;                                                        \
    else                                                                                           \
        ip += LENGTH(label);                                                                       \
    DISPATCH()
#define COMPARISON_GROUP(label, op, jumpIfTrue, kind)                                              \
    CASE(local_int_##label) {                                                                      \
        if (FUSED(ROOM(2))) {                                                                      \
            BRANCH(local_int_##label,                                                              \
                   INT_LOCAL(local_int_##label, 'a') op INT_OPERAND(local_int_##label, 'k'),       \
                   jumpIfTrue);                                                                    \
        }                                                                                          \
        SINGLE();                                                                                  \
    }                                                                                              \
    CASE(local_local_##label) {                                                                    \
        if (FUSED(ROOM(2))) {                                                                      \
            BRANCH(local_local_##label,                                                            \
                   INT_LOCAL(local_local_##label, 'a') op INT_LOCAL(local_local_##label, 'b'),     \
                   jumpIfTrue);                                                                    \
        }                                                                                          \
        SINGLE();                                                                                  \
    }                                                                                              \
    CASE(label) {                                                                                  \
        if (FUSED(TOP_TWO_TAKE(kind))) {                                                           \
            sp -= 2;                                                                               \
            BRANCH(label, sp[0].payload.i32 op sp[1].payload.i32, jumpIfTrue);                     \
        }                                                                                          \
        if (FUSED(TOP_TWO(kTagDouble))) {                                                          \
            sp -= 2;                                                                               \
            BRANCH(label, sp[0].payload.f64 op sp[1].payload.f64, jumpIfTrue);                     \
        }                                                                                          \
        SINGLE();                                                                                  \
    }                                                                                              \
    CASE(top_int_##label) {                                                                        \
        if (FUSED(ROOM(1) && TOP_TAKES(kind))) {                                                   \
            --sp;                                                                                  \
            BRANCH(top_int_##label, sp->payload.i32 op INT_OPERAND(top_int_##label, 'k'),          \
                   jumpIfTrue);                                                                    \
        }                                                                                          \
        SINGLE();                                                                                  \
    }
#define COMPARISON_GROUPS(name, op, kind)                                                          \
    COMPARISON_GROUP(name##_cmp, op, false, kind)                                                  \
    COMPARISON_GROUP(name##_cmpjmp, op, true, kind)                                                \
    CASE(top_int_##name) {                                                                         \
        if (FUSED(ROOM(1) && TOP_TAKES(kind))) {                                                   \
            sp[-1].payload.i32 = sp[-1].payload.i32 op INT_OPERAND(top_int_##name, 'k');           \
            sp[-1].tag = kTagBool;                                                                 \
            SKIP(top_int_##name);                                                                  \
        }                                                                                          \
        SINGLE();                                                                                  \
    }
// ldvptr a or ldarg, then a load or store of an int or double field at f,
// on the object `obj`: `group` names the groups, `type` and `valueTag` the
// field's value.
#define FIELD_GROUPS(group, obj, type, valueTag, field)                                            \
    CASE(group##_load) {                                                                           \
        uint32_t object = obj(group##_load, 'a');                                                  \
        if (FUSED(ROOM(1) && object)) {                                                            \
            PUT(valueTag, field,                                                                   \
                GROUP_LOAD(FIELD_STEP(group##_load), type, FIELD_AT(group##_load, object)));       \
            SKIP(group##_load);                                                                    \
        }                                                                                          \
        SINGLE();                                                                                  \
    }                                                                                              \
    CASE(group##_store) {                                                                          \
        uint32_t object = obj(group##_store, 'a');                                                 \
        if (FUSED(ROOM(1) && object && TOP_IS(valueTag))) {                                        \
            --sp;                                                                                  \
            GROUP_STORE(FIELD_STEP(group##_store), FIELD_AT(group##_store, object),                \
                        sp->payload.field);                                                        \
            SKIP(group##_store);                                                                   \
        }                                                                                          \
        SINGLE();                                                                                  \
    }
// ldvstr a; <text>; add; stvstr a appends the text to local a in place: the
// same text and capacity as the copies would give. A failing allocation
// is the add's (o), as it would be.
#define APPEND_GROUP(name, tail)                                                                   \
    CASE(name) {                                                                                   \
        const WString* text = (tail);                                                              \
        if (FUSED(ROOM(2) && text->length > 0)) {                                                  \
            WString* local = Load<WString*>(LOCAL(INT_OPERAND(name, 'a')));                        \
            ip += POSITION(name, 'o');                                                             \
            SYNC();                                                                                \
            local->Append(*text);                                                                  \
            ip += LENGTH(name) - POSITION(name, 'o');                                              \
            DISPATCH();                                                                            \
        }                                                                                          \
        SINGLE();                                                                                  \
    }
// ldvstr a; ldstr s; beq or bne: the local's text compared with the
// literal, without the copies. The room is the two slots that the
// instructions would use.
#define LITERAL_COMPARE_GROUP(name, flip)                                                          \
    CASE(name) {                                                                                   \
        if (FUSED(ROOM(2))) {                                                                      \
            const WString* local = Load<WString*>(LOCAL(INT_OPERAND(name, 'a')));                  \
            PUT(kTagBool, i32, SameText(*local, *AT(name, 's').literal()) ^ (flip));               \
            SKIP(name);                                                                            \
        }                                                                                          \
        SINGLE();                                                                                  \
    }
// ldvptr a or ldarg (with an int local pushed before them), then call or
// callvirt m on that object: `self` comes from the local or the frame
// without the push and the pop, and the call runs as the call instruction
// (where its errors report).
#define CALL_ON(label, obj, role, call)                                                            \
    {                                                                                              \
        void* self = reinterpret_cast<void*>(uintptr_t(obj(label, role)));                         \
        ip += POSITION(label, 'm');                                                                \
        call;                                                                                      \
    }
#define SELF_CALL_GROUP(label, obj, invocation)                                                    \
    CASE(label) {                                                                                  \
        if (FUSED(ROOM(1))) CALL_ON(label, obj, 'a', invocation)                                   \
        SINGLE();                                                                                  \
    }
// ldvint a, then SELF_CALL_GROUP's two on the object b: the int goes on the
// stack first.
#define INT_SELF_CALL_GROUP(label, obj, invocation)                                                \
    CASE(label) {                                                                                  \
        if (FUSED(ROOM(2))) {                                                                      \
            PUT(kTagInt, i32, INT_LOCAL(label, 'a'));                                              \
            CALL_ON(label, obj, 'b', invocation)                                                   \
        }                                                                                          \
        SINGLE();                                                                                  \
    }
// callmtd of a light method (EntryPlan::light) with N parameters: the loop
// makes the callee's frame in line. Anything else takes callmtd's case.
#define LIGHT_CALL_GROUP(label, N)                                                                 \
    CASE(label) {                                                                                  \
        const EntryPlan& plan = LightPlanOf(AT(label, 'm'));                                       \
        if (FUSED(plan.Admits<N>(sp) && stack.HasFrameRoom(plan.block_bytes))) {                   \
            sp -= N;                                                                               \
            Frame* callee = Frame::Start<N>(plan, stack, fp, sp, int32_t(sp - base));              \
            callee->resume = &AT(label, 'm');                                                      \
            ENTER_FRAME(callee, plan.first);                                                       \
        }                                                                                          \
        SINGLE();                                                                                  \
    }
#define INVOKE_CALL CALL_DIRECT(self)
#define INVOKE_VIRTUAL CALL_VIRTUAL(self)
#define FUSED_GROUPS                                                                               \
    SELF_CALL_GROUP(local_call, LOCAL_OBJECT, INVOKE_CALL)                                         \
    SELF_CALL_GROUP(self_call, SELF_OBJECT, INVOKE_CALL)                                           \
    SELF_CALL_GROUP(local_callvirt, LOCAL_OBJECT, INVOKE_VIRTUAL)                                  \
    SELF_CALL_GROUP(self_callvirt, SELF_OBJECT, INVOKE_VIRTUAL)                                    \
    INT_SELF_CALL_GROUP(int_local_call, LOCAL_OBJECT, INVOKE_CALL)                                 \
    INT_SELF_CALL_GROUP(int_self_call, SELF_OBJECT, INVOKE_CALL)                                   \
    INT_SELF_CALL_GROUP(int_local_callvirt, LOCAL_OBJECT, INVOKE_VIRTUAL)                          \
    INT_SELF_CALL_GROUP(int_self_callvirt, SELF_OBJECT, INVOKE_VIRTUAL)                            \
    LIGHT_CALL_GROUP(light_call_0, 0)                                                              \
    LIGHT_CALL_GROUP(light_call_1, 1)                                                              \
    LIGHT_CALL_GROUP(light_call_2, 2)                                                              \
    ZOR_FUSED_ARITHMETIC(ARITHMETIC_GROUPS)                                                        \
    ZOR_FUSED_DOUBLE_ARITHMETIC(DOUBLE_ARITHMETIC_GROUPS)                                          \
    ZOR_FUSED_COMPARISONS(COMPARISON_GROUPS)                                                       \
    FIELD_GROUPS(local_field, LOCAL_OBJECT, int32_t, kTagInt, i32)                                 \
    FIELD_GROUPS(self_field, SELF_OBJECT, int32_t, kTagInt, i32)                                   \
    FIELD_GROUPS(local_double_field, LOCAL_OBJECT, double, kTagDouble, f64)                        \
    FIELD_GROUPS(self_double_field, SELF_OBJECT, double, kTagDouble, f64)                          \
    FIELD_GROUPS(local_pointer_field, LOCAL_OBJECT, uint32_t, kTagPointer, u32)                    \
    FIELD_GROUPS(self_pointer_field, SELF_OBJECT, uint32_t, kTagPointer, u32)                      \
    APPEND_GROUP(append_literal, AT(append_literal, 's').literal())                                \
    APPEND_GROUP(append_local, Load<WString*>(LOCAL(INT_OPERAND(append_local, 'b'))))              \
    LITERAL_COMPARE_GROUP(local_literal_beq, 0)                                                    \
    LITERAL_COMPARE_GROUP(local_literal_bne, 1)

// The stack top is pinned to a callee-saved register on i386. Left to
// itself, GCC keeps the top and `ip` in registers for some targets but
// spills `ip` to the native stack for others (MinGW), which puts a store
// and a reload into the chain of every dispatch and costs the Windows build
// a third of its speed. With the top pinned, both targets keep both in
// registers. The pin only places the variable (its value is the same
// wherever GCC keeps it), so the loop means the same with any compiler. A
// pinned variable's address cannot be taken: the fast paths pass the top by
// value.
#if defined(__i386__) && !defined(__clang__)
#define PINNED(type, name, reg) register type name asm(reg)
#else
#define PINNED(type, name, reg) type name
#endif
// The frame's locals are pinned as well, to `esi`: GCC otherwise keeps
// them on the native stack in some builds, and every local's load waits on
// theirs (pinned, loop and fields run 10 % faster both under Wine and in
// instructions natively). MinGW's GCC places `ip` better when it is pinned
// too, to `ebx` (loop and fields 5 to 20 % faster; `ip` in `esi` and the
// locals in `ebx` do worse); the Linux build does better without. There
// the top is not pinned either: the marked accesses of the fast paths
// (vm/access_faults.h), which take it in edi and `ip` in a register, place
// both well, and a pinned top then costs up to 4 % more instructions.
#if defined(_WIN32)
#define PINNED_IP(name) PINNED(Instruction*, name, "ebx")
#define PINNED_TOP(name) PINNED(Value*, name, "edi")
#else
#define PINNED_IP(name) Instruction* name
#define PINNED_TOP(name) Value* name
#endif

namespace {

// This file is compiled with -fno-crossjumping (vm/CMakeLists.txt): every
// instruction ends in a dispatch jump of its own.
LoopEnd RunLoop(Program& program, Frame& entry, bool ended) {
    static void* const kLabels[kExecCount] = {&&op_none,
#define ZOR_LABEL(code, mnemonic, ...) &&op_##mnemonic,
                                              ZOR_INSTRUCTIONS(ZOR_LABEL)
#undef ZOR_LABEL
                                                  && op_refused,
#define ZOR_FUSED_LABEL(name, ...) &&op_##name,
                                              ZOR_FUSED_GROUPS(ZOR_FUSED_LABEL)
                                                  ZOR_LOOP_STANDARDS(ZOR_FUSED_LABEL)
                                                      ZOR_STRING_REGIONS(ZOR_FUSED_LABEL)
#undef ZOR_FUSED_LABEL
    };
    if (!entry.stack) {
        gHandlers.store(kLabels, std::memory_order_release);
        return LoopEnd::Done;
    }
    EvalStack& stack = *entry.stack;
    Frame* fp = stack.loop.frame;
    Value* const base = stack.slots;
    Value* const limit = base + EvalStack::kCapacity;
    PINNED_TOP(sp) = base + stack.count;
    PINNED_IP(ip) = stack.loop.instruction;
    Value* const room_1 = limit - 1;
    Value* const room_2 = limit - 2;
    {
        PINNED(uint8_t*, locals, "esi") = fp->locals;
        if (ended) END_FRAME();
        DISPATCH();
        {
            CASE(none) { // an empty instruction does nothing; the last one ends the run
                if (!ip->next()) {
                    SYNC();
                    END_FRAME();
                }
                NEXT();
            }
            CASE(add) NUMBER_ARITHMETIC(+, Add) NEXT();
            CASE(mul) NUMBER_ARITHMETIC(*, Mul) NEXT();
            CASE(sub) NUMBER_ARITHMETIC(-, Sub) NEXT();
            CASE(div) {
                // Two doubles and a divisor other than zero cannot fail.
                if (TOP_TWO(kTagDouble) && sp[-1].payload.f64 != 0.0) {
                    --sp;
                    sp[-1].payload.f64 = sp[-1].payload.f64 / sp->payload.f64;
                    NEXT();
                }
                PROTECT(Div(stack));
            }
            CASE(inc) {
                AddToLocal(LOCAL(ip->operand.i32 & 0xFF), 1);
                NEXT();
            }
            // One case each, with the local in the code: cases that share a
            // body reach it through a jump of their own.
#define INC_CASE(n)                                                                                \
    CASE(inc_##n) {                                                                                \
        AddToLocal(LOCAL(n), 1);                                                                   \
        NEXT();                                                                                    \
    }
            INC_CASE(0)
            INC_CASE(1)
            INC_CASE(2)
            INC_CASE(3)
            INC_CASE(4)
            INC_CASE(5)
            INC_CASE(6)
            INC_CASE(7)
            INC_CASE(8)
            INC_CASE(9)
#undef INC_CASE
            CASE(dec) {
                AddToLocal(LOCAL(ip->operand.i32 & 0xFF), -1);
                NEXT();
            }
            CASE(beq) WORD_COMPARE(==, Equal, Word) NEXT();
            CASE(bne) WORD_COMPARE(!=, NotEqual, Word) NEXT();
            CASE(bgt) WORD_COMPARE(>, Greater, Int) NEXT();
            CASE(blt) WORD_COMPARE(<, Less, Int) NEXT();
            CASE(bge) WORD_COMPARE(>=, GreaterEqual, Int) NEXT();
            CASE(ble) WORD_COMPARE(<=, LessEqual, Int) NEXT();
            // Two conditions that PopBool tests by their words.
#define LOGICAL(op, Operator)                                                                      \
    if (IS_CONDITION(sp[-1].tag) && IS_CONDITION(sp[-2].tag)) {                                    \
        --sp;                                                                                      \
        sp[-1].payload.i32 = (sp[-1].payload.i32 != 0) op(sp->payload.i32 != 0);                   \
        sp[-1].tag = kTagBool;                                                                     \
        NEXT();                                                                                    \
    }                                                                                              \
    PROTECT(Operator(stack))
            CASE(or) LOGICAL(||, LogicalOr);
            CASE(and) LOGICAL(&&, LogicalAnd);
#undef LOGICAL
            // Two ints shift by the count's low five bits, as the operators do.
            CASE(shl) {
                if (TOP_TWO(kTagInt)) {
                    --sp;
                    sp[-1].payload.i32 = int32_t(sp[-1].payload.u32 << (sp->payload.u32 & 31));
                    NEXT();
                }
                PROTECT(Shl(stack));
            }
            CASE(shr) {
                if (TOP_TWO(kTagInt)) {
                    --sp;
                    sp[-1].payload.i32 = sp[-1].payload.i32 >> (sp->payload.u32 & 31);
                    NEXT();
                }
                PROTECT(Shr(stack));
            }
            CASE(rem) {
                // Two ints and a divisor other than zero cannot fail.
                if (TOP_TWO(kTagInt) && sp[-1].payload.i32 != 0) {
                    --sp;
                    int32_t divisor = sp->payload.i32;
                    sp[-1].payload.i32 = divisor == -1 ? 0 : sp[-1].payload.i32 % divisor;
                    NEXT();
                }
                PROTECT(Rem(stack));
            }
            CASE(bor) INT_ARITHMETIC(|, BitOr) NEXT();
            CASE(bxor) INT_ARITHMETIC(^, BitXor) NEXT();
            CASE(band) INT_ARITHMETIC(&, BitAnd) NEXT();
            CASE(bnot) NEXT();
            CASE(cmp) {
                bool condition;
                POP_CONDITION(condition);
                if (!condition) {
                    ip = ip->operand.target;
                    DISPATCH();
                }
                NEXT();
            }
            CASE(jmp) {
                ip = ip->operand.target;
                DISPATCH();
            }
            CASE(cmpjmp) {
                bool condition;
                POP_CONDITION(condition);
                if (condition) {
                    ip = ip->operand.target;
                    DISPATCH();
                }
                NEXT();
            }
            CASE(callstd) {
                if (StdHandler handler = BoundStandard(*ip)) {
                    StdCall call{*fp, stack, program};
                    CALL(handler(call));
                }
                CALL(gServices.callStandard(program, ip->operand.hash, *fp));
            }
            CASE(std_sqrt) DOUBLE_STANDARD(std::sqrt);
            CASE(std_absfloat) DOUBLE_STANDARD(std::fabs);
            CASE(std_int) {
                // An int stays as it is; a double is truncated in its slot.
                if (TOP_IS(kTagInt)) {
                    NEXT();
                }
                if (TOP_IS(kTagDouble)) {
                    sp[-1].payload.i32 = Truncate32(sp[-1].payload.f64);
                    sp[-1].tag = kTagInt;
                    NEXT();
                }
                SINGLE();
            }
            CASE(std_list_get) {
                // An int index above a list: the item replaces the list in
                // its slot. The reads are ListGet's, with its arguments
                // popped in the stack record, where a fault finds them.
                if (TOP_IS(kTagInt) && sp[-2].tag == kTagPointer && sp[-2].payload.ptr) {
                    const auto* list = static_cast<const PtrList*>(sp[-2].payload.ptr);
                    const int32_t index = sp[-1].payload.i32;
                    stack.count = int32_t(sp - base) - 2;
                    stack.loop.instruction = ip;
                    if (LIKELY(list->HoldsItem(index))) {
                        sp[-2].payload.ptr = list->items[index];
                        --sp;
                        NEXT();
                    }
                }
                SINGLE();
            }
            CASE(std_object_free) {
                // An object whose classes have one destructor between them:
                // the destructor runs in this loop as a call, and its
                // frame's end releases the object. The class is read as
                // object_free reads it, with the object popped.
                if (TOP_IS(kTagPointer) && sp[-1].payload.ptr) {
                    void* object = sp[-1].payload.ptr;
                    stack.count = int32_t(sp - base) - 1;
                    stack.loop.instruction = ip;
                    const ClassDef* cls = ClassOf(object);
                    MethodHeader* destructor = cls ? SoleDestructor(cls) : nullptr;
                    if (destructor) {
                        --sp;
                        ENTER_CALL(destructor, object, DeleteObject(program, object, *fp),
                                   callee->entered |= FrameRecord::kDestroys);
                    }
                }
                SINGLE();
            }
            CASE(callmtd) CALL_DIRECT(nullptr);
            CASE(libproc) PROTECT(CallNative(ip, stack));
            CASE(ldpint) CASE(ldpvlg) {
                uint32_t obj;
                POP_POINTER(obj);
                int32_t v = LOAD_AT(int32_t, FAST_ADDRESS(obj));
                PUSH(kTagInt)->payload.i32 = v;
                NEXT();
            }
            CASE(ldplng) PROTECT(LoadField<'l'>(stack, ip->operand.i32));
            CASE(ldpptr) {
                uint32_t obj;
                POP_POINTER(obj);
                uint32_t v = LOAD_AT(uint32_t, FAST_ADDRESS(obj));
                PUSH(kTagPointer)->payload.u32 = v;
                NEXT();
            }
            CASE(ldpchr) PROTECT(LoadField<'c'>(stack, ip->operand.i32));
            CASE(ldpbyt) PROTECT(LoadField<'e'>(stack, ip->operand.i32));
            CASE(ldpshrt) PROTECT(LoadField<'m'>(stack, ip->operand.i32));
            CASE(ldpdbl) {
                uint32_t obj;
                POP_POINTER(obj);
                double v = LOAD_AT(double, FAST_ADDRESS(obj));
                PUSH(kTagDouble)->payload.f64 = v;
                NEXT();
            }
            CASE(ldpflt) PROTECT(LoadField<'f'>(stack, ip->operand.i32));
            CASE(ldpbln) PROTECT(LoadField<'b'>(stack, ip->operand.i32));
            CASE(ldpstr) PROTECT(LoadStringField(stack, ip->operand.i32));
            CASE(stpint) CASE(stpvlg) { // the object is on top, the value below it
                uint32_t obj;
                POP_POINTER(obj);
                int32_t v;
                POP_INT(v);
                STORE_AT(FAST_ADDRESS(obj), v);
                NEXT();
            }
            CASE(stplng) PROTECT(StoreField<'l'>(stack, ip->operand.i32));
            CASE(stpptr) {
                uint32_t obj;
                POP_POINTER(obj);
                uint32_t v;
                POP_POINTER(v);
                STORE_AT(FAST_ADDRESS(obj), v);
                NEXT();
            }
            CASE(stpchr) PROTECT(StoreField<'c'>(stack, ip->operand.i32));
            CASE(stpbyt) PROTECT(StoreField<'e'>(stack, ip->operand.i32));
            CASE(stpshrt) PROTECT(StoreField<'m'>(stack, ip->operand.i32));
            CASE(stpdbl) {
                uint32_t obj;
                POP_POINTER(obj);
                double v;
                POP_DOUBLE(v);
                STORE_AT(FAST_ADDRESS(obj), v);
                NEXT();
            }
            CASE(stpflt) PROTECT(StoreField<'f'>(stack, ip->operand.i32));
            CASE(stpbln) PROTECT(StoreField<'b'>(stack, ip->operand.i32));
            CASE(stpstr) PROTECT(StoreStringField(stack, ip->operand.i32));
            CASE(newstr) PROTECT(NewStringField(stack, ip->operand.i32));
            CASE(freestr) PROTECT(FreeStringField(stack, ip->operand.i32));
            CASE(ldvint)
            CASE(ldvvlg) FAST_PUSH(kTagInt, i32, Load<int32_t>(LOCAL(ip->operand.i32)));
            CASE(ldvlng) PROTECT(PushLoaded<'l'>(stack, LOCAL(ip->operand.i32)));
            CASE(ldvptr) FAST_PUSH(kTagPointer, u32, Load<uint32_t>(LOCAL(ip->operand.i32)));
            CASE(ldvchr) PROTECT(PushLoaded<'c'>(stack, LOCAL(ip->operand.i32)));
            CASE(ldvbyt) PROTECT(PushLoaded<'e'>(stack, LOCAL(ip->operand.i32)));
            CASE(ldvshrt) PROTECT(PushLoaded<'m'>(stack, LOCAL(ip->operand.i32)));
            CASE(ldvdbl) FAST_PUSH(kTagDouble, f64, Load<double>(LOCAL(ip->operand.i32)));
            CASE(ldvflt) PROTECT(PushLoaded<'f'>(stack, LOCAL(ip->operand.i32)));
            CASE(ldvbln) PROTECT(PushLoaded<'b'>(stack, LOCAL(ip->operand.i32)));
            CASE(ldvstr) PROTECT(stack.PushString(*Load<WString*>(LOCAL(ip->operand.i32))));
            CASE(stvint) CASE(stvvlg) {
                int32_t v;
                POP_INT(v);
                Store(LOCAL(ip->operand.i32), v);
                NEXT();
            }
            CASE(stvlng) PROTECT(PopStored<'l'>(stack, LOCAL(ip->operand.i32)));
            CASE(stvptr) {
                uint32_t v;
                POP_POINTER(v);
                Store(LOCAL(ip->operand.i32), v);
                NEXT();
            }
            CASE(stvchr) PROTECT(PopStored<'c'>(stack, LOCAL(ip->operand.i32)));
            CASE(stvbyt) PROTECT(PopStored<'e'>(stack, LOCAL(ip->operand.i32)));
            CASE(stvshrt) PROTECT(PopStored<'m'>(stack, LOCAL(ip->operand.i32)));
            CASE(stvdbl) {
                double v;
                POP_DOUBLE(v);
                Store(LOCAL(ip->operand.i32), v);
                NEXT();
            }
            CASE(stvflt) PROTECT(PopStored<'f'>(stack, LOCAL(ip->operand.i32)));
            CASE(stvbln) PROTECT(PopStored<'b'>(stack, LOCAL(ip->operand.i32)));
            // The popped slot's buffer becomes the local's; the local's old
            // one stays with the slot for the next string pushed there.
            CASE(stvstr) PROTECT(Load<WString*>(LOCAL(ip->operand.i32))->Swap(stack.PopString()));
            CASE(ldref) FAST_PUSH(kTagPointer, ptr, LOCAL(ip->operand.i32));
            CASE(ldpref) PROTECT(PushFieldAddress(stack, ip->operand.i32));
            CASE(ldint) FAST_PUSH(kTagInt, i32, ip->operand.i32);
            CASE(ldlong) PROTECT(stack.PushLong(ip->operand.i64));
            CASE(ldvlong) NEXT();
            CASE(ldcnst) PROTECT(PushConstant(program, stack, ip->operand.hash));
            CASE(ldstr) PROTECT(stack.PushString(*ip->literal()));
            CASE(lddbl) FAST_PUSH(kTagDouble, f64, ip->operand.f64);
            CASE(callvirt) CALL_ON_SELF(INVOKE_VIRTUAL);
            CASE(callreal)
            PROTECT(gServices.nativeMember(*fp, stack.PopPointer(), NativeSelector::Call,
                                           ip->name(), ip->member()));
            CASE(call) CALL_ON_SELF(INVOKE_CALL);
            CASE(comget) PROTECT(gServices.comInvoke(stack, *ip));
            CASE(comset) PROTECT(gServices.comInvoke(stack, *ip));
            CASE(ldprp) CASE(stprp) NEXT();
            CASE(ldnpp)
            PROTECT(gServices.nativeMember(*fp, stack.PopPointer(), NativeSelector::Get, ip->name(),
                                           ip->member()));
            CASE(stnpp)
            PROTECT(gServices.nativeMember(*fp, stack.PopPointer(), NativeSelector::Set, ip->name(),
                                           ip->member()));
            CASE(stevent) NEXT();
            CASE(ldftn) PROTECT(MakeMethodAddress(ip->operand.method, stack));
            CASE(ldarg) FAST_PUSH(kTagPointer, ptr, fp->self);
            CASE(ldfld) CASE(stfld) PROTECT(stack.PopPointer());
            CASE(newstruct) PROTECT(PushNewStruct(stack, ip->operand.i32));
            CASE(newobj) {
                // The constructor of a program class runs in the loop where a
                // call could enter it; its frame's end pushes the object.
                const ClassDef* cls = ip->cls();
                MethodHeader* constructor = ProgramConstructor(cls);
                if (constructor && constructor->plan()) {
                    void* object = NewInstance(cls);
                    if (LIKELY(object)) {
                        ENTER_CALL(constructor, object, Construct(program, cls, object, *fp),
                                   callee->entered |= FrameRecord::kConstructs);
                    }
                }
                CALL(NewObject(program, cls, *fp));
            }
            CASE(newarr) NEXT();
            CASE(create) {
                SYNC();
                if (CreatePlain(ip->cls(), *fp)) {
                    RELOAD();
                    NEXT();
                }
                // A base's constructor runs in this loop where a call could
                // enter it, on the object being built.
                MethodHeader* constructor = ProgramConstructor(ip->cls());
                if (constructor && constructor->plan()) {
                    ENTER_CALL(constructor, fp->self, CreateBase(program, ip->cls(), *fp),
                               callee->entered |= FrameRecord::kBase);
                }
                CALL(CreateBase(program, ip->cls(), *fp));
            }
            CASE(sizeof) FAST_PUSH(kTagInt, i32, ip->operand.i32);
            CASE(method) {
                // The method's own header (a jump to index 0) does nothing;
                // running on into the next method's header ends this method
                // as ret does.
                if (ip != fp->method) {
                    SYNC();
                    END_FRAME();
                }
                NEXT();
            }
            CASE(ret) CASE(abort) {
                // Everything above the base goes.
                if (LIKELY(LIGHT_END())) {
                    Value* values = base + fp->stack_base;
                    if (sp > values) sp = values;
                    RESUME_CALLER();
                }
                SYNC();
                END_FRAME();
            }
            // clang-format off
            CASE(return) {
                // clang-format on
                // The top, when above the base's first slot, moves down to it.
                Value* result = base + fp->stack_base;
                if (LIKELY(LIGHT_END() && (sp <= result + 1 || uint32_t(sp[-1].tag) <= kTagInt))) {
                    if (sp > result + 1) {
                        result->tag = sp[-1].tag;
                        result->payload.i32 = sp[-1].payload.i32;
                        sp = result + 1;
                    }
                    RESUME_CALLER();
                }
                SYNC();
                ++fp->stack_base;
                fp->returned = 1;
                END_FRAME();
            }
            CASE(empty) PROTECT(stack.Drop());
            CASE(try) PROTECT(EnterHandler(*fp, ip->operand.target));
            CASE(catch) {
                if (fp->handler_top >= 0) --fp->handler_top;
                ip = ip->operand.target;
                DISPATCH();
            }
            CASE(delexc) PROTECT(DeleteCaught(program, *fp));
            CASE(exc) PROTECT(CatchPending(*fp, LOCAL(ip->operand.i32)));
            CASE(throw) CALL(Throw(program, *fp, ip));
            CASE(refused) PROTECT(Refused(ip));
            FUSED_GROUPS
            // The string regions (vm/fusion.h): the head's slot receives
            // the string without a copy, noted in stack.moved; the last
            // instruction ends the region. A trace sees the copy that
            // ldvstr pushes.
            CASE(move_local) {
                Value* slot = PUSH(kTagString);
                WString* local = Load<WString*>(LOCAL(ip->operand.i32));
                stack.moved = {local, int32_t(slot - base), local->length};
                slot->text.Swap(*local);
                NEXT();
            }
            CASE(store_moved_local)
            PROTECT(StoreMovedLocal(stack, *Load<WString*>(LOCAL(ip->operand.i32))));
            CASE(move_field) PROTECT(MoveStringField(stack, ip->operand.i32));
            CASE(store_moved_field) PROTECT(StoreMovedField(stack, ip->operand.i32));
            CASE(leave_local) {
                Value* slot = PUSH(kTagString);
                WString* local = Load<WString*>(LOCAL(ip->operand.i32));
                stack.moved = {local, int32_t(slot - base), MovedText::kLeft};
                TRACE_COPY(slot->text.Copy(*local));
                NEXT();
            }
            // A read region's comparison of the local's text with a string;
            // with any other value, the local's copy that ldvstr would have
            // pushed goes to its slot and the instruction runs as it is.
#define COMPARE_LOCAL(label, flip)                                                                 \
    CASE(label) {                                                                                  \
        if (LIKELY(TOP_IS(kTagString))) {                                                          \
            --sp;                                                                                  \
            sp[-1].payload.i32 = SameText(*stack.moved.source, sp->text) ^ (flip);                 \
            sp[-1].tag = kTagBool;                                                                 \
            stack.moved.source = nullptr;                                                          \
            NEXT();                                                                                \
        }                                                                                          \
        SYNC();                                                                                    \
        stack.SettleMoved();                                                                       \
        SINGLE();                                                                                  \
    }
            COMPARE_LOCAL(equal_local, 0)
            COMPARE_LOCAL(unequal_local, 1)
#undef COMPARE_LOCAL
            // Length and Asc of a read region's local, on its slot on top;
            // outside the region (the slot not its own), callstd.
#define INT_OF_LOCAL(label, value)                                                                 \
    CASE(label) {                                                                                  \
        const WString* local = stack.moved.source;                                                 \
        if (LIKELY(local && sp - 1 == base + stack.moved.slot)) {                                  \
            sp[-1].payload.i32 = (value);                                                          \
            sp[-1].tag = kTagInt;                                                                  \
            stack.moved.source = nullptr;                                                          \
            NEXT();                                                                                \
        }                                                                                          \
        SYNC();                                                                                    \
        stack.SettleMoved();                                                                       \
        SINGLE();                                                                                  \
    }
            INT_OF_LOCAL(length_local, local->length)
            INT_OF_LOCAL(first_unit_local, local->length > 0 ? local->buffer[0] : 0)
#undef INT_OF_LOCAL
            // MidStr of a read region's local, with two ints above its slot:
            // a part that the slot's buffer has room for is copied here;
            // anything else is the function's (callstd, the region still
            // noted).
            CASE(mid_local) {
                const WString* local = stack.moved.source;
                if (LIKELY(local && sp - 3 == base + stack.moved.slot && TOP_TWO(kTagInt))) {
                    const Part part = MidPart(*local, sp[-2].payload.i32, sp[-1].payload.i32);
                    WString& text = sp[-3].text;
                    if (LIKELY(!part.whole && part.n > 0 && text.buffer &&
                               text.capacity >= part.n)) {
                        CopyUnits(text.buffer, local->buffer + part.first, part.n);
                        text.buffer[part.n] = 0;
                        text.length = part.n;
                        sp -= 2;
                        stack.moved.source = nullptr;
                        NEXT();
                    }
                }
                SINGLE();
            }
        }
    handle_pending:
        RELOAD();
        ip = fp->handlers[fp->handler_top--];
        DISPATCH();
    frame_ended:
        if (fp == &entry) return LoopEnd::Done;
        {
            const uint8_t entered = fp->entered;
            void* self = fp->self;
            stack.loop.instruction = ip = fp->resume;
            stack.loop.frame = fp = LeaveEntered(program, *fp);
            locals = fp->locals;
            if (entered & FrameRecord::kConstructs) stack.PushPointer(self);
            // Also after an exception, as DeleteObject goes on once the
            // destructor's run has ended.
            if (entered & FrameRecord::kDestroys) FreeObject(ClassOf(self), self);
        }
        AFTER_CALL();
        RELOAD();
        NEXT();
    }
escape:
    return LoopEnd::Escapes;
}

} // namespace

void Interpret(Program& program, Frame& entry, Instruction* first) {
    if (!first) return;
    EvalStack& stack = *entry.stack;
    CheckNativeStack(stack);
    // The position of this activation's loop; its caller's comes back at
    // the end, also when an error leaves.
    struct KeptPosition {
        EvalStack& stack;
        LoopPosition kept;
        ~KeptPosition() { stack.loop = kept; }
    } caller{stack, stack.loop};
    stack.loop = {&entry, first};
    // The loop starts again after each exception that reaches the guard:
    // at the failed frame's handler, or at the end of the failed frame when
    // it has none (the end of an entered frame goes on in its caller).
    bool ended = false;
    for (;;) {
        try {
            if (RunLoop(program, entry, ended) == LoopEnd::Done) return;
            break;
        } catch (const zor_exception& error) {
            stack.SettleMoved();
            Instruction* handler =
                GuardActivation(program, *stack.loop.frame, stack.loop.instruction, error.object);
            ended = handler == nullptr;
            if (!ended)
                stack.loop.instruction = handler;
            else if (stack.loop.frame == &entry)
                return;
        } catch (...) {
            // Any other native error leaves the activation: its entered
            // frames end as the frames of Invoke do when one passes through.
            stack.SettleMoved();
            for (Frame* fp = stack.loop.frame; fp != &entry;) {
                Frame* caller = fp->caller;
                fp->Leave();
                fp = caller;
            }
            throw;
        }
    }
    // A root frame with nothing to handle its exception: it leaves this
    // activation for the native code that started the frame.
    void* exception = stack.loop.frame->pending;
    stack.loop.frame->pending = nullptr;
    throw zor_exception{exception};
}

} // namespace zor
