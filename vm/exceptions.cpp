#include "vm/exceptions.h"

#include <cstring>

#include "host/runtime.h"
#include "objects/object.h"
#include "vm/error_report.h"
#include "vm/eval_stack.h"
#include "vm/frame.h"
#include "vm/frame_report.h"
#include "vm/invoke.h"
#include "vm/native_boundary.h"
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

const FieldDef* OwnOrInheritedField(const ClassDef* cls, const char* name) {
    for (; cls; cls = cls->base_class) {
        for (int32_t i = 0; i < cls->fields->count; ++i) {
            const FieldDef* field = static_cast<const FieldDef*>(cls->fields->Get(i));
            if (field->type == 's' && std::strcmp(field->name, name) == 0) return field;
        }
    }
    return nullptr;
}

WString* StringField(const void* object, const char* name) {
    const ClassDef* cls = ClassOf(object);
    const FieldDef* field = cls ? OwnOrInheritedField(cls, name) : nullptr;
    if (!field || field->address < 0 || field->address + 4 > (cls->size > 4 ? cls->size : 4))
        return nullptr;
    WString* s;
    std::memcpy(&s, static_cast<const uint8_t*>(object) + field->address, sizeof s);
    return s;
}

} // namespace

const ClassDef* RuntimeExceptionClass() {
    Runtime* runtime = CurrentRuntime();
    if (runtime && runtime->exceptionClass) return runtime->exceptionClass;
    return StandInClass();
}

void* NewExceptionObject(const WString& text) {
    const ClassDef* cls = RuntimeExceptionClass();
    void* object = Allocate(cls);
    if (!object) return nullptr;
    *static_cast<const ClassDef**>(object) = cls;
    if (WString* message = StringField(object, "FMessage")) message->Copy(text);
    return object;
}

const WString* ExceptionMessage(const void* object) {
    return object ? StringField(object, "FMessage") : nullptr;
}

void RecordStackTrace(const Frame& frame, const Instruction* instruction, void* exception) {
    WString* trace = exception ? StringField(exception, "FStackTrace") : nullptr;
    Runtime* runtime = CurrentRuntime();
    if (!trace || !runtime) return;
    BuildFrameReport(*runtime, frame, instruction, *trace);
    trace->AppendNarrow("\r\nException Message;\r\n");
    if (const WString* message = ExceptionMessage(exception)) trace->Append(*message);
}

void ReportUnhandled(void* exception, const Instruction* instruction, const Frame& frame) {
    Runtime* runtime = CurrentRuntime();
    if (!runtime) return;
    WString text;
    BuildFrameReport(*runtime, frame, instruction, text);
    text.AppendNarrow("Exception Message;\r\n");
    if (const WString* message = ExceptionMessage(exception)) text.Append(*message);
    text.AppendNarrow("\r\n");
    ReportError(10, text.CStr(), true);
}

void GuardActivation(Runtime& runtime, Frame& frame, const Instruction* instruction,
                     void* exception) {
    if (frame.handler_top >= 0) {
        frame.pending = exception;
        RecordStackTrace(frame, instruction, exception);
        Interpret(runtime, frame, frame.handlers[frame.handler_top--]);
        return;
    }
    for (const Frame* caller = frame.caller; caller; caller = caller->caller) {
        if (caller->handler_top < 0) continue;
        RecordStackTrace(frame, instruction, exception);
        frame.caller->pending = exception;
        return;
    }
    ReportUnhandled(exception, instruction, frame);
    DeleteObject(runtime, exception, frame);
}

void DiscardException(void* exception) {
    Runtime* runtime = CurrentRuntime();
    if (!runtime || !exception) return;
    Frame frame;
    Frame::InitBare(frame, runtime->mainStack.get());
    DeleteObject(*runtime, exception, frame);
}

void ReportUnhandledAtRoot(Runtime& runtime, void* exception) {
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
    Frame frame;
    Frame::InitBare(frame, runtime.mainStack.get());
    DeleteObject(runtime, exception, frame);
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
