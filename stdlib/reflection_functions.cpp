// Classes, objects and members by name.
#include <cstdlib>
#include <cstring>
#include <string>

#include "loader/program.h"
#include "loader/tables.h"
#include "objects/object.h"
#include "stdlib/members.h"
#include "stdlib/std_families.h"
#include "vm/eval_stack.h"
#include "vm/invoke.h"

namespace zor {

namespace {

// Names are compared with the 8-bit tables in the system code page.
std::string Ansi(const WString& name) {
    char* narrow = name.ToAnsi();
    std::string text = narrow;
    std::free(narrow);
    return text;
}

const ClassDef* AsClass(uint32_t address) {
    return reinterpret_cast<const ClassDef*>(uintptr_t(address));
}

// Header-based functions read the class pointer at offset 0 of the object.
void* AsObject(uint32_t address) {
    if (!address) RaiseRuntimeError("Null object reference");
    return reinterpret_cast<void*>(uintptr_t(address));
}

// A structure made by newobj has no class in its first word.
const ClassDef* HeaderClass(const void* object) {
    const ClassDef* cls = ClassOf(object);
    if (!cls) RaiseRuntimeError("Null class reference");
    return cls;
}

// Unlike access by name, the search goes on past a structure into its base.
const FieldDef* SearchMember(const ClassDef* cls, PtrList* ClassDef::*list, const char* name) {
    for (; cls; cls = cls->base_class) {
        const PtrList* members = cls->*list;
        for (int32_t i = 0; members && i < members->count; ++i) {
            const FieldDef* member = static_cast<const FieldDef*>(members->Get(i));
            if (std::strcmp(member->name, name) == 0) return member;
        }
    }
    return nullptr;
}

void ClassInfo(StdCall& call) {
    // The hash of the UTF-16 units: for ASCII names the class table's own key.
    call.stack.PushPointer(call.program.classes->Find(call.stack.PopString().Hash()));
}

void ObjectFree(StdCall& call) {
    void* object = reinterpret_cast<void*>(uintptr_t(call.stack.PopPointer()));
    if (object) HeaderClass(object);
    DeleteObject(call.program, object, call.frame);
}

void ObjectClassName(StdCall& call) {
    call.stack.PushStringNarrow(HeaderClass(AsObject(call.stack.PopPointer()))->name);
}

void ObjectInheritedClass(StdCall& call) {
    uint32_t object = call.stack.PopPointer();
    std::string name = Ansi(call.stack.PopString());
    call.stack.PushBool(Inherits(ClassOf(AsObject(object)), name.c_str()));
}

void ObjectClassIs(StdCall& call) {
    uint32_t object = call.stack.PopPointer();
    std::string name = Ansi(call.stack.PopString());
    call.stack.PushBool(std::strcmp(HeaderClass(AsObject(object))->name, name.c_str()) == 0);
}

void ObjectHasPublishedProp(StdCall& call) {
    WString& name = call.stack.PopString();
    void* object = AsObject(call.stack.PopPointer());
    call.stack.PushBool(IsPublished(object, name));
}

void ClassSearchField(StdCall& call) {
    std::string name = Ansi(call.stack.PopString());
    const ClassDef* cls = AsClass(call.stack.PopPointer());
    call.stack.PushPointer(SearchMember(cls, &ClassDef::fields, name.c_str()));
}

// A class without a property list of its own finds nothing, not even in its bases.
void ClassSearchProp(StdCall& call) {
    std::string name = Ansi(call.stack.PopString());
    const ClassDef* cls = AsClass(call.stack.PopPointer());
    bool own = cls && cls->properties;
    call.stack.PushPointer(own ? SearchMember(cls, &ClassDef::properties, name.c_str()) : nullptr);
}

using MemberAccess = void (*)(Program&, void*, const ClassDef*, const WString&, Frame&);

// (object, name): the search starts at the class in the object's header. A
// set function's value lies below the object and stays when nothing is found.
template <MemberAccess Access> void ByHeader(StdCall& call) {
    WString& name = call.stack.PopString();
    void* object = AsObject(call.stack.PopPointer());
    Access(call.program, object, nullptr, name, call.frame);
}

// (object, class, name): the search starts at the class, or the header's when null.
template <MemberAccess Access> void ByClass(StdCall& call) {
    WString& name = call.stack.PopString();
    const ClassDef* cls = AsClass(call.stack.PopPointer());
    void* object = AsObject(call.stack.PopPointer());
    Access(call.program, object, cls, name, call.frame);
}

// A name with a character that the code page lacks names no method.
void NewMethodAddress(StdCall& call) {
    uint32_t self = call.stack.PopPointer();
    char* name = call.stack.PopString().ToAnsiStrict();
    MethodHeader* method = call.program.code->FindMethod(name);
    std::free(name);
    if (!method) {
        call.stack.PushPointer(nullptr);
        return;
    }
    // The record is made as ldftn makes it, from self on the stack.
    call.stack.PushPointerWord(self);
    MakeMethodAddress(method, call.stack);
}

void TypeInfo(StdCall& call) {
    call.stack.PushPointer(call.program.types->Find(Ansi(call.stack.PopString()).c_str()));
}

void EnumInfo(StdCall& call) {
    call.stack.PushPointer(call.program.enums->Find(Ansi(call.stack.PopString()).c_str()));
}

void UnitName(StdCall& call) {
    const char* name = call.program.units->NameOf(call.stack.PopInt());
    call.stack.PushStringNarrow(name ? name : "");
}

const StdEntry kEntries[] = {
    {"ClassInfo", ClassInfo},
    {"object_free", ObjectFree},
    {"object_class_name", ObjectClassName},
    {"object_inherited_class", ObjectInheritedClass},
    {"object_class_is", ObjectClassIs},
    {"object_has_published_prop", ObjectHasPublishedProp},
    {"class_search_field", ClassSearchField},
    {"class_search_prop", ClassSearchProp},
    {"GetObjField", ByHeader<GetField>},
    {"SetObjField", ByHeader<SetField>},
    {"GetFieldValue", ByClass<GetField>},
    {"StoreFieldValue", ByClass<SetField>},
    {"GetObjProp", ByHeader<GetProperty>},
    {"StoreObjProp", ByHeader<SetProperty>},
    {"GetPropValue", ByClass<GetProperty>},
    {"StorePropValue", ByClass<SetProperty>},
    {"TypeInfo", TypeInfo},
    {"EnumInfo", EnumInfo},
    {"UnitName", UnitName},
    {"NewMethodAddress", NewMethodAddress},
};

} // namespace

StdFamily ReflectionFunctions() {
    return Family(kEntries);
}

} // namespace zor
