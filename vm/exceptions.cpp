#include "vm/exceptions.h"

#include <cstring>

#include "loader/error_report.h"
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
    static const ClassDef* cls = [] {
        ClassDef* c = new ClassDef{};
        c->name = CopyText("Exception");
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

WString* StringField(const void* object, const char* name) {
    const ClassDef* cls = ClassOf(object);
    const FieldDef* field = FindMember(cls, &ClassDef::fields, [&](const FieldDef& f) {
        return f.type == 's' && std::strcmp(f.name, name) == 0;
    });
    if (!field || field->address < 0 || field->address + 4 > (cls->size > 4 ? cls->size : 4))
        return nullptr;
    WString* s;
    std::memcpy(&s, static_cast<const uint8_t*>(object) + field->address, sizeof s);
    return s;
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
    if (!object) return nullptr;
    *static_cast<const ClassDef**>(object) = cls;
    if (WString* message = StringField(object, "FMessage")) message->Copy(text);
    return object;
}

} // namespace

void SetRuntimeErrorProgram(const Program* program) {
    gErrorProgram = program;
}

const WString* ExceptionMessage(const void* object) {
    return object ? StringField(object, "FMessage") : nullptr;
}

void RecordStackTrace(const Program& program, const Frame& frame, const Instruction* instruction,
                      void* exception) {
    WString* trace = exception ? StringField(exception, "FStackTrace") : nullptr;
    if (!trace) return;
    ReportText text;
    BuildFrameReport(program, frame, instruction, text);
    text.Put(u"\r\nException Message;\r\n");
    if (const WString* message = ExceptionMessage(exception)) text.Put(*message);
    text.CopyTo(*trace);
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
    Frame frame;
    Frame::InitBare(frame, &stack);
    DeleteObject(program, exception, frame);
}

void RaiseRuntimeError(const WString& text) {
    throw zor_exception{NewExceptionObject(text)};
}

void RaiseRuntimeError(const char* text) {
    WString message;
    message.AssignNarrow(text);
    RaiseRuntimeError(message);
}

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
