#include "stdlib/members.h"

#include <cstdlib>
#include <cstring>

#include "objects/object.h"
#include "vm/eval_stack.h"
#include "vm/frame.h"
#include "vm/invoke.h"

namespace zor {

namespace {

// The member name in the system code page, freed on scope exit.
struct NarrowName {
    char* text;
    explicit NarrowName(const WString& name) : text(name.ToAnsi()) {}
    ~NarrowName() { std::free(text); }
    NarrowName(const NarrowName&) = delete;
    NarrowName& operator=(const NarrowName&) = delete;
};

const ClassDef* StartClass(const void* object, const ClassDef* cls) {
    return cls ? cls : ClassOf(object);
}

template <typename T> T Read(const void* object, int32_t address) {
    T v;
    std::memcpy(&v, static_cast<const uint8_t*>(object) + address, sizeof v);
    return v;
}

template <typename T> void Write(void* object, int32_t address, T v) {
    std::memcpy(static_cast<uint8_t*>(object) + address, &v, sizeof v);
}

// Pushes the value at `address` as `letter` loads it.
void PushMember(EvalStack& stack, const void* object, int32_t address, char letter) {
    switch (letter) {
    case 'b': stack.PushBool(Read<uint8_t>(object, address)); break;
    case 'c': stack.PushInt(Read<uint16_t>(object, address)); break;
    case 'e': stack.PushInt(Read<int8_t>(object, address)); break;
    case 'm': stack.PushInt(Read<int16_t>(object, address)); break;
    case 'i':
    case 'v': stack.PushInt(Read<int32_t>(object, address)); break;
    case 'l': stack.PushLong(Read<int64_t>(object, address)); break;
    case 'f': stack.PushDouble(Read<float>(object, address)); break;
    case 'd': stack.PushDouble(Read<double>(object, address)); break;
    case 'p': stack.PushPointerWord(Read<uint32_t>(object, address)); break;
    case 's':
        if (WString* s = Read<WString*>(object, address))
            stack.PushString(*s);
        else
            stack.PushStringNarrow("");
        break;
    default: break;
    }
}

// Pops a value converted for `letter` and stores it at `address`.
void PopMember(EvalStack& stack, void* object, int32_t address, char letter) {
    switch (letter) {
    case 'b': Write<uint8_t>(object, address, stack.PopBool() ? 1 : 0); break;
    case 'c':
    case 'm': Write<uint16_t>(object, address, uint16_t(stack.PopInt())); break;
    case 'e': Write<uint8_t>(object, address, uint8_t(stack.PopInt())); break;
    case 'i':
    case 'v': Write<int32_t>(object, address, stack.PopInt()); break;
    case 'l': Write<int64_t>(object, address, stack.PopLong()); break;
    case 'f': Write<float>(object, address, float(stack.PopDouble())); break;
    case 'd': Write<double>(object, address, stack.PopDouble()); break;
    case 'p': Write<uint32_t>(object, address, stack.PopPointer()); break;
    case 's': {
        WString& text = stack.PopString();
        if (WString* s = Read<WString*>(object, address)) s->Copy(text);
        break;
    }
    default: break;
    }
}

FieldDef* FindField(const void* object, const ClassDef* cls, const char* name) {
    return FindMember(StartClass(object, cls), &ClassDef::fields,
                      [&](const FieldDef& f) { return std::strcmp(f.name, name) == 0; });
}

} // namespace

void GetField(Program&, void* object, const ClassDef* cls, const WString& name, Frame& frame) {
    NarrowName narrow(name);
    if (FieldDef* field = FindField(object, cls, narrow.text))
        PushMember(*frame.stack, object, field->address, field->type);
}

void SetField(Program&, void* object, const ClassDef* cls, const WString& name, Frame& frame) {
    NarrowName narrow(name);
    if (FieldDef* field = FindField(object, cls, narrow.text))
        PopMember(*frame.stack, object, field->address, field->type);
}

void GetProperty(Program& program, void* object, const ClassDef* cls, const WString& name,
                 Frame& frame) {
    NarrowName narrow(name);
    PropertyDef* property =
        FindMember(StartClass(object, cls), &ClassDef::properties, [&](const FieldDef& p) {
            return p.read && std::strcmp(p.name, narrow.text) == 0;
        });
    if (!property || !property->read->ptr) return;
    if (property->read->type == kAccessorField)
        PushMember(*frame.stack, object, static_cast<FieldDef*>(property->read->ptr)->address,
                   property->type);
    else if (property->read->type == kAccessorMethod)
        Invoke(program, static_cast<MethodDef*>(property->read->ptr), object, frame);
}

void SetProperty(Program& program, void* object, const ClassDef* cls, const WString& name,
                 Frame& frame) {
    NarrowName narrow(name);
    PropertyDef* property =
        FindMember(StartClass(object, cls), &ClassDef::properties, [&](const FieldDef& p) {
            return p.write && std::strcmp(p.name, narrow.text) == 0;
        });
    if (!property || !property->write->ptr) return;
    if (property->write->type == kAccessorField)
        PopMember(*frame.stack, object, static_cast<FieldDef*>(property->write->ptr)->address,
                  property->type);
    else if (property->write->type == kAccessorMethod)
        Invoke(program, static_cast<MethodDef*>(property->write->ptr), object, frame);
}

bool IsPublished(const void* object, const WString& name) {
    NarrowName narrow(name);
    return FindMember(ClassOf(object), &ClassDef::properties, [&](const FieldDef& p) {
               return p.flag == 0 && std::strcmp(p.name, narrow.text) == 0;
           }) != nullptr;
}

} // namespace zor
