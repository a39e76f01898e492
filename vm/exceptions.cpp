#include "vm/exceptions.h"

#include <cstdlib>
#include <cstring>

#include "base/copy_units.h"
#include "base/name_hash.h"
#include "loader/error_report.h"
#include "loader/opcodes.h"
#include "loader/program.h"
#include "objects/object.h"
#include "vm/eval_stack.h"
#include "vm/frame.h"
#include "vm/frame_report.h"
#include "vm/in_flight.h"
#include "vm/invoke.h"
#include "vm/runtime_error.h"
#include "vm/value.h"

namespace zor {

namespace {

FieldDef* NewStringField(const char* name, int32_t address) {
    return new FieldDef{3, 's',    CopyText("string"), CopyText(name), nullptr, nullptr, nullptr,
                        0, address};
}

// Object header, then FMessage, FStackTrace and FExceptionClass.
const ClassDef* StandInClass() {
    // Built on first use and never freed, since exception objects point to their class.
    static const ClassDef* cls = [] {
        ClassDef* c = new ClassDef{};
        c->name = CopyText("Exception");
        // 4 bytes of header and three string fields of 4 bytes each, at 4, 8 and 12.
        c->size = 16;
        c->class_type = 1;
        c->fields = PtrList::Create();
        c->methods = PtrList::Create();
        c->fields->Push(NewStringField("FMessage", 4));
        c->fields->Push(NewStringField("FStackTrace", 8));
        c->fields->Push(NewStringField("FExceptionClass", 12));
        return c;
    }();
    return cls;
}

// The offset of the class's string field of that name inside its objects,
// or -1.
int32_t StringFieldOffset(const ClassDef* cls, const char* name) {
    const FieldDef* field = FindMember(cls, &ClassDef::fields, [&](const FieldDef& f) {
        return f.type == 's' && std::strcmp(f.name, name) == 0;
    });
    if (!field || field->address < 0 || field->address + 4 > (cls->size > 4 ? cls->size : 4))
        return -1;
    return field->address;
}

WString* StringAtOffset(const void* object, int32_t offset) {
    if (offset < 0) return nullptr;
    WString* s;
    std::memcpy(&s, static_cast<const uint8_t*>(object) + offset, sizeof s);
    return s;
}

WString* StringField(const void* object, const char* name) {
    return StringAtOffset(object, StringFieldOffset(ClassOf(object), name));
}

const Program* gErrorProgram = nullptr;

// The class of the runtime's own exceptions: the program's Exception, or a
// built-in stand-in with the same three string fields when there is no
// program or it declares none.
const ClassDef* RuntimeExceptionClass() {
    const ClassDef* cls = gErrorProgram ? gErrorProgram->exception_class : nullptr;
    // A structure or internal class of that name has no object header.
    if (cls && !cls->is_struct && !cls->internal_class) return cls;
    return StandInClass();
}

// An exception object of that class with FMessage = text.
void* NewExceptionObject(const WString& text) {
    const ClassDef* cls = RuntimeExceptionClass();
    void* object = Allocate(cls);
    // RaiseRuntimeError throws the null as it is; ExceptionMessage, RecordStackTrace and
    // DestroyException accept it.
    if (!object) return nullptr;
    *static_cast<const ClassDef**>(object) = cls;
    // A program's class may lack the field; the exception is then raised without its text.
    if (WString* message = StringField(object, "FMessage")) message->Copy(text);
    return object;
}

} // namespace

namespace {

// The class's objects could be recycled.
bool Recyclable(const ClassDef* cls) {
    int32_t size = cls->size > 4 ? cls->size : 4;
    return size <= ExceptionShape::kMaxSize;
}

// A constructor that does nothing: `create` of its class runs no code.
bool DoesNothing(const ClassDef* cls) {
    if (!cls) return false;
    if (cls->internal_class) return std::strcmp(cls->name, "object") == 0;
    const MethodHeader* constructor = cls->constructor;
    return !constructor ||
           (constructor->parameterCount() == 0 && constructor->body()->opcode == kOp_ret);
}

bool IsStringSlot(const ExceptionShape& shape, int32_t offset) {
    for (int32_t i = 0; i < shape.string_count; ++i)
        if (shape.strings[i] == offset) return true;
    return false;
}

const uint32_t kClassNameKey = NameHash("object_class_name");

// Whether `constructor` is Exception's plain one, which runs `create` of
// a class whose constructor does nothing, stores its string argument in one
// string field and the object's class name in another, and returns; the
// two fields' offsets go to `message` and `name`. Such a constructor can run
// without the interpreter: ConstructPlain.
bool IsPlainConstructor(const MethodHeader* constructor, int32_t& message, int32_t& name) {
    const MethodSignature* signature = constructor ? constructor->signature() : nullptr;
    if (!signature || constructor->parameterCount() != 1 || signature->var_counts != 1 ||
        signature->var_types[0] != 's')
        return false;
    // create K; ldvstr 0; ldarg; stpstr M; ldarg; callstd object_class_name;
    // ldarg; stpstr N; ret
    static const int32_t kShape[] = {kOp_create,  kOp_ldvstr, kOp_ldarg,  kOp_stpstr, kOp_ldarg,
                                     kOp_callstd, kOp_ldarg,  kOp_stpstr, kOp_ret};
    const Instruction* code[9];
    const Instruction* ins = constructor->body();
    for (int32_t i = 0; i < 9; ++i, ins = ins->next()) {
        if (!ins || ins->opcode != kShape[i]) return false;
        code[i] = ins;
    }
    if (!DoesNothing(code[0]->cls()) || code[1]->operand.i32 != 0 ||
        code[5]->operand.hash != kClassNameKey)
        return false;
    message = code[3]->operand.i32;
    name = code[7]->operand.i32;
    return true;
}

} // namespace

void ExceptionShape::Describe(const ClassDef* c) {
    cls = c;
    exception = !c->is_struct && !c->internal_class && Inherits(c, "Exception");
    destructors = false;
    for (const ClassDef* base = c; base; base = base->base_class)
        destructors = destructors || base->destructor;
    message = StringFieldOffset(c, "FMessage");
    trace = StringFieldOffset(c, "FStackTrace");
    string_count = exception && Recyclable(c) ? StringFieldOffsets(c, strings, kMaxStrings) : -1;
    string_words = 0;
    for (int32_t i = 0; i < string_count; ++i) {
        // Recycling goes by words: a string field lies on one.
        if (strings[i] % 4 != 0) string_count = -1;
        if (string_count >= 0) string_words |= 1u << (strings[i] / 4);
    }
    name.clear();
    for (const char* unit = c->name; unit && *unit; ++unit)
        name += char16_t(static_cast<unsigned char>(*unit));
    plain = exception && string_count >= 0 &&
            IsPlainConstructor(c->constructor, plain_message, plain_name) &&
            IsStringSlot(*this, plain_message) && IsStringSlot(*this, plain_name);
    recycled_count = 0;
}

bool ExceptionShape::Give(void* object) {
    if (recycled_count == kRecycled || string_count < 0) return false;
    for (int32_t i = 0; i < string_count; ++i)
        if (!StringAtOffset(object, strings[i])) return false;
    // Word by word after the class pointer: a string emptied, anything else
    // zero.
    uint8_t* block = static_cast<uint8_t*>(object);
    int32_t size = cls->size > 4 ? cls->size : 4;
    const uint32_t zero = 0;
    int32_t at = 4;
    for (; at + 4 <= size; at += 4) {
        if (!(string_words >> (at / 4) & 1)) {
            std::memcpy(block + at, &zero, 4);
            continue;
        }
        WString* s = StringAtOffset(object, at);
        if (s->capacity > kKeptUnits)
            s->Clear();
        else if (s->buffer)
            s->buffer[0] = 0;
        s->length = 0;
    }
    for (; at < size; ++at)
        block[at] = 0;
    recycled[recycled_count++] = object;
    return true;
}

void ExceptionShape::Release() {
    while (recycled_count > 0) {
        void* object = recycled[--recycled_count];
        for (int32_t i = 0; i < string_count; ++i)
            delete StringAtOffset(object, strings[i]);
        std::free(object);
    }
}

ExceptionCache::~ExceptionCache() {
    for (ExceptionShape& shape : shapes)
        shape.Release();
}

ExceptionShape& ExceptionCache::Add(const ClassDef* cls) {
    ExceptionShape& shape = shapes[next];
    next = (next + 1) % kShapes;
    shape.Release();
    shape.Describe(cls);
    return shape;
}

namespace {

// s = the 8-bit text widened byte by byte, as AssignNarrow makes it, in the
// buffer that a recycled string has kept when it has room.
void AssignNarrowInPlace(WString& s, const char* text) {
    int32_t n = NarrowLength(text);
    if (!s.buffer || s.capacity < n) {
        s.AssignNarrow(text);
        return;
    }
    for (int32_t i = 0; i <= n; ++i)
        s.buffer[i] = char16_t(static_cast<unsigned char>(text[i]));
    s.length = n;
}

} // namespace

void ConstructPlain(const ExceptionShape& shape, void* object, WString& message) {
    StringAtOffset(object, shape.plain_message)->Swap(message);
    WString& name = *StringAtOffset(object, shape.plain_name);
    const ClassDef* cls = ClassOf(object);
    int32_t n = int32_t(shape.name.size());
    // The class's own name, widened once; a derived class's is widened here.
    if (cls != shape.cls || !name.buffer || name.capacity < n) {
        AssignNarrowInPlace(name, cls->name);
        return;
    }
    CopyUnits(name.buffer, shape.name.data(), n);
    name.buffer[n] = 0;
    name.length = n;
}

namespace {

const uint32_t kLengthKey = NameHash("Length");

// What a value on the stack is while a handler is checked: the caught
// exception is the pointer that ldvptr of its local has just pushed.
enum class Held : uint8_t { Int, String, Caught };

// Whether an int field at `offset` lies in the object and leaves the stack
// trace's word alone.
bool ReadsBesideTrace(const ExceptionShape& shape, int32_t offset) {
    int32_t size = shape.cls->size > 4 ? shape.cls->size : 4;
    return offset >= 0 && offset + 4 <= size &&
           (offset + 4 <= shape.trace || offset >= shape.trace + 4);
}

// Whether the handler that starts at `handler`, in a frame of `method`,
// cannot see the stack trace of an exception of `shape` that it takes: it
// takes it with exc, reads fields other than FStackTrace and destroys it
// with delexc, through instructions that cannot fail, and the class runs no
// destructor. Then the most values the handler pushes on the way (the stack
// must have room for them), else -1.
int32_t TraceBlindDepth(const Instruction* handler, const MethodHeader* method,
                        const ExceptionShape& shape) {
    const MethodSignature* signature = method ? method->signature() : nullptr;
    if (!handler || handler->opcode != kOp_exc || !signature || shape.trace < 0 ||
        shape.destructors)
        return -1;
    const int32_t locals = signature->var_counts;
    const int32_t caught = handler->operand.i32;
    if (caught < 0 || caught >= locals) return -1;
    // An int or string local other than the exception's.
    auto local = [&](int32_t k, char letter) {
        return k >= 0 && k < locals && k != caught && signature->var_types[k] == letter;
    };
    constexpr int32_t kMost = 16;
    Held held[kMost];
    int32_t depth = 0;
    int32_t most = 0;
    auto push = [&](Held value) {
        if (depth == kMost) return false;
        held[depth++] = value;
        most = depth > most ? depth : most;
        return true;
    };
    auto top = [&](Held value) { return depth > 0 && held[depth - 1] == value; };
    for (const Instruction* ins = handler->next(); ins; ins = ins->next()) {
        int32_t operand = ins->operand.i32;
        switch (ins->opcode) {
        case kOp_delexc: return most;
        case kOp_ldint:
            if (!push(Held::Int)) return -1;
            break;
        case kOp_ldvint:
            if (!local(operand, 'i') || !push(Held::Int)) return -1;
            break;
        case kOp_ldstr:
            if (!push(Held::String)) return -1;
            break;
        case kOp_ldvstr:
            if (!local(operand, 's') || !push(Held::String)) return -1;
            break;
        case kOp_ldvptr:
            if (operand != caught || !push(Held::Caught)) return -1;
            break;
        case kOp_ldpint:
            if (!top(Held::Caught) || !ReadsBesideTrace(shape, operand)) return -1;
            held[depth - 1] = Held::Int;
            break;
        case kOp_ldpstr:
            if (!top(Held::Caught) || operand == shape.trace || !IsStringSlot(shape, operand))
                return -1;
            held[depth - 1] = Held::String;
            break;
        case kOp_callstd:
            if (ins->operand.hash != kLengthKey || !top(Held::String)) return -1;
            held[depth - 1] = Held::Int;
            break;
        case kOp_add: // two ints, or two strings joined
        case kOp_sub:
            if (depth < 2 || held[depth - 1] != held[depth - 2] ||
                held[depth - 1] == Held::Caught ||
                (ins->opcode == kOp_sub && held[depth - 1] != Held::Int))
                return -1;
            --depth;
            break;
        case kOp_stvint:
            if (!top(Held::Int) || !local(operand, 'i')) return -1;
            --depth;
            break;
        case kOp_stvstr:
            if (!top(Held::String) || !local(operand, 's')) return -1;
            --depth;
            break;
        case kOp_empty:
            if (depth == 0 || held[depth - 1] == Held::Caught) return -1;
            --depth;
            break;
        default: return -1;
        }
    }
    return -1;
}

} // namespace

bool TraceUnseen(const Frame& thrower, const ExceptionShape& shape) {
    // The exception goes up to the nearest frame with a handler; a root frame
    // without one lets it leave with its trace.
    const Frame* taker = &thrower;
    while (taker->handler_top < 0) {
        taker = taker->caller;
        if (!taker) return false;
    }
    if (taker->caught && taker->caught->count >= CaughtStack::kCapacity) return false;
    const Instruction* start = taker->handlers[taker->handler_top];
    ExceptionCache& cache = thrower.stack->exceptions;
    const ExceptionCache::Handler* known = nullptr;
    for (const ExceptionCache::Handler& handler : cache.handlers)
        if (handler.start == start && handler.cls == shape.cls) known = &handler;
    if (!known) {
        ExceptionCache::Handler& handler = cache.handlers[cache.next_handler];
        cache.next_handler = (cache.next_handler + 1) % ExceptionCache::kHandlers;
        handler = {start, shape.cls, TraceBlindDepth(start, taker->method, shape)};
        known = &handler;
    }
    // The taker's stack is no higher than the thrower's.
    return known->depth >= 0 && thrower.stack->count + known->depth <= EvalStack::kCapacity;
}

void DeleteException(Program& program, void* exception, Frame& frame) {
    const ClassDef* cls = exception ? ClassOf(exception) : nullptr;
    if (!cls) {
        DeleteObject(program, exception, frame);
        return;
    }
    // Destructors run program code, which may put other shapes in the cache.
    ExceptionCache& cache = frame.stack->exceptions;
    if (cache.ShapeOf(cls).destructors) RunDestructors(program, cls, exception, frame);
    if (!cache.ShapeOf(cls).Give(exception)) FreeObject(cls, exception);
}

void SetRuntimeErrorProgram(const Program* program) {
    gErrorProgram = program;
}

const WString* ExceptionMessage(const void* object) {
    return object ? StringField(object, "FMessage") : nullptr;
}

void RecordStackTrace(const Program& program, const Frame& frame, const Instruction* instruction,
                      void* exception) {
    if (!exception) return;
    WString* trace;
    const WString* message;
    if (const ClassDef* cls = frame.stack ? ClassOf(exception) : nullptr) {
        const ExceptionShape& shape = frame.stack->exceptions.ShapeOf(cls);
        trace = StringAtOffset(exception, shape.trace);
        message = StringAtOffset(exception, shape.message);
    } else {
        trace = StringField(exception, "FStackTrace");
        message = ExceptionMessage(exception);
    }
    if (!trace) return;
    WString unused;
    // The message is read after the trace's buffer is taken: they must differ.
    ReportText text(trace != message ? *trace : unused);
    BuildFrameReport(program, frame, instruction, text);
    text.Put(u"\r\nException Message;\r\n");
    if (message) text.Put(*message);
    text.MoveTo(*trace);
}

namespace {

// The report block, "Exception Message;\r\n", the message and "\r\n", as a
// code 10 report.
void ReportUnhandled(const Program& program, void* exception, const Instruction* instruction,
                     const Frame& frame) {
    ReportText text;
    BuildFrameReport(program, frame, instruction, text);
    text.Put(u"Exception Message;\r\n");
    if (const WString* message = ExceptionMessage(exception)) text.Put(*message);
    text.Put(u"\r\n");
    ReportError(10, text.CStr(), true);
}

} // namespace

Instruction* GuardActivation(Program& program, Frame& frame, const Instruction* instruction,
                             void* exception) {
    if (frame.handler_top >= 0) {
        frame.pending = exception;
        RecordStackTrace(program, frame, instruction, exception);
        return frame.handlers[frame.handler_top--];
    }
    for (const Frame* caller = frame.caller; caller; caller = caller->caller) {
        if (caller->handler_top < 0) continue;
        RecordStackTrace(program, frame, instruction, exception);
        frame.caller->pending = exception;
        return nullptr;
    }
    ReportUnhandled(program, exception, instruction, frame);
    DeleteObject(program, exception, frame);
    // The report's box runs the thread's messages: a callback that failed
    // while it was open hands its exception to this guard.
    if (void* parked = TakeInFlight()) return GuardActivation(program, frame, instruction, parked);
    return nullptr;
}

void ReportUnhandledAtRoot(Program& program, EvalStack& stack, void* exception) {
    WString text;
    const WString* trace = exception ? StringField(exception, "FStackTrace") : nullptr;
    if (trace && trace->length > 0) {
        text.Copy(*trace);
    } else {
        text.AssignNarrow("Exception Message;\r\n");
        if (const WString* message = ExceptionMessage(exception)) text.Append(*message);
    }
    text.AppendNarrow("\r\n");
    ReportError(10, text.CStr(), true);
    DestroyException(program, stack, exception);
    // Nothing below this root receives what a callback raised during the
    // report's box: it is reported here too.
    if (void* parked = TakeInFlight()) ReportUnhandledAtRoot(program, stack, parked);
}

void DestroyException(Program& program, EvalStack& stack, void* exception) {
    if (!exception) return;
    // DeleteObject needs a frame to work on; the bare one supplies it with the thread's stack.
    Frame frame;
    Frame::InitBare(frame, &stack);
    DeleteObject(program, exception, frame);
}

void RaiseRuntimeError(const WString& text) {
    // The object travels with the throw and is not freed here; whoever ends the exception must
    // destroy it.
    throw zor_exception{NewExceptionObject(text)};
}

void RaiseRuntimeError(const char* text) {
    WString message;
    message.AssignNarrow(text);
    RaiseRuntimeError(message);
}

// Never returns. The pops depend on this, as they have no value to give after calling it.
void ConversionError(int32_t fromTag, int32_t toTag) {
    WString message;
    message.AssignNarrow("Cannot convert '");
    message.AppendNarrow(TagName(fromTag));
    message.AppendNarrow("' to '");
    message.AppendNarrow(TagName(toTag));
    message.AppendNarrow("'");
    RaiseRuntimeError(message);
}

} // namespace zor
