#include "stdlib/members.h"

#include <cstdlib>
#include <cstring>

#include "objects/object.h"
#include "vm/eval_stack.h"
#include "vm/frame.h"
#include "vm/invoke.h"
#include "vm/typed_memory.h"

namespace zor {

namespace {

// The member name in the system code page, freed on scope exit.
struct NarrowName {
    char* text;
    explicit NarrowName(const WString& name) : text(name.ToAnsi()) {}
    ~NarrowName() { std::free(text); }
    // The text has one owner; a copy would free the same buffer twice.
    NarrowName(const NarrowName&) = delete;
    NarrowName& operator=(const NarrowName&) = delete;
};

// With an explicit class the object's header is not read, so the object need not begin with a
// class pointer.
const ClassDef* StartClass(const void* object, const ClassDef* cls) {
    return cls ? cls : ClassOf(object);
}

// Pushes the value at `address` as `letter` loads it.
void PushMember(EvalStack& stack, const void* object, int32_t address, char letter) {
    const uint8_t* at = static_cast<const uint8_t*>(object) + address;
    if (letter != 's') {
        PushLoadedNumber(stack, letter, at); // nothing for a letter of no type
        return;
    }
    // The member holds a pointer to its string. A null pointer reads as empty text, so the caller
    // still gets a value.
    if (WString* s = Load<WString*>(at))
        stack.PushString(*s);
    else
        stack.PushStringNarrow("");
}

void PopMember(EvalStack& stack, void* object, int32_t address, char letter) {
    PopStoredMember(stack, letter, static_cast<uint8_t*>(object) + address);
}

FieldDef* FieldNamed(const void* object, const ClassDef* cls, const char* name) {
    return FindField(StartClass(object, cls),
                     [&](const FieldDef& f) { return std::strcmp(f.name, name) == 0; });
}

} // namespace

void GetField(Program&, void* object, const ClassDef* cls, const WString& name, Frame& frame) {
    NarrowName narrow(name);
    if (FieldDef* field = FieldNamed(object, cls, narrow.text))
        PushMember(*frame.stack, object, field->address, field->type);
}

void SetField(Program&, void* object, const ClassDef* cls, const WString& name, Frame& frame) {
    NarrowName narrow(name);
    if (FieldDef* field = FieldNamed(object, cls, narrow.text))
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
        Invoke(program, static_cast<MethodHeader*>(property->read->ptr), object, frame);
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
        Invoke(program, static_cast<MethodHeader*>(property->write->ptr), object, frame);
}

bool IsPublished(const void* object, const WString& name) {
    NarrowName narrow(name);
    // The flag is tested together with the name, so a property with a nonzero flag does not hide a
    // base's property of that name whose flag is 0.
    return FindMember(ClassOf(object), &ClassDef::properties, [&](const FieldDef& p) {
               return p.flag == 0 && std::strcmp(p.name, narrow.text) == 0;
           }) != nullptr;
}

} // namespace zor
