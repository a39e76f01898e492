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

void ClassInfo(StdArgs& call) {
    // The hash of the UTF-16 units: for ASCII names the class table's own key.
    call.stack.PushPointer(call.program.classes->Find(call.String(0).Hash()));
}

void ObjectFree(StdArgs& call) {
    void* object = call.PointerTo<void>(0);
    if (object) HeaderClass(object);
    DeleteObject(call.program, object, call.frame);
}

void ObjectClassName(StdArgs& call) {
    call.stack.PushStringNarrow(HeaderClass(AsObject(call.Pointer(0)))->name);
}

void ObjectInheritedClass(StdArgs& call) {
    std::string name = Ansi(call.String(0));
    call.stack.PushBool(Inherits(ClassOf(AsObject(call.Pointer(1))), name.c_str()));
}

void ObjectClassIs(StdArgs& call) {
    std::string name = Ansi(call.String(0));
    call.stack.PushBool(std::strcmp(HeaderClass(AsObject(call.Pointer(1)))->name, name.c_str()) ==
                        0);
}

void ObjectHasPublishedProp(StdArgs& call) {
    call.stack.PushBool(IsPublished(AsObject(call.Pointer(0)), call.String(1)));
}

void ClassSearchField(StdArgs& call) {
    std::string name = Ansi(call.String(1));
    const ClassDef* cls = call.PointerTo<const ClassDef>(0);
    call.stack.PushPointer(SearchMember(cls, &ClassDef::fields, name.c_str()));
}

// A class without a property list of its own finds nothing, not even in its bases.
void ClassSearchProp(StdArgs& call) {
    std::string name = Ansi(call.String(1));
    const ClassDef* cls = call.PointerTo<const ClassDef>(0);
    bool own = cls && cls->properties;
    call.stack.PushPointer(own ? SearchMember(cls, &ClassDef::properties, name.c_str()) : nullptr);
}

using MemberAccess = void (*)(Program&, void*, const ClassDef*, const WString&, Frame&);

// (object, name): the search starts at the class in the object's header. A
// set function's value lies below the object and stays when nothing is found.
// The object is argument 0, or 1 below a set function's value.
template <MemberAccess Access, int32_t Object> void ByHeader(StdArgs& call) {
    Access(call.program, AsObject(call.Pointer(Object)), nullptr, call.String(Object + 1),
           call.frame);
}

// (object, class, name): the search starts at the class, or the header's when null.
template <MemberAccess Access, int32_t Object> void ByClass(StdArgs& call) {
    Access(call.program, AsObject(call.Pointer(Object)), call.PointerTo<const ClassDef>(Object + 1),
           call.String(Object + 2), call.frame);
}

// A name with a character that the code page lacks names no method.
void NewMethodAddress(StdArgs& call) {
    uint32_t self = call.Pointer(1);
    char* name = call.String(0).ToAnsiStrict();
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

void TypeInfo(StdArgs& call) {
    call.stack.PushPointer(call.program.types->Find(Ansi(call.String(0)).c_str()));
}

void EnumInfo(StdArgs& call) {
    call.stack.PushPointer(call.program.enums->Find(Ansi(call.String(0)).c_str()));
}

void UnitName(StdArgs& call) {
    const char* name = call.program.units->NameOf(call.Int(0));
    call.stack.PushStringNarrow(name ? name : "");
}

const StdEntry kEntries[] = {
    ZOR_STD_ROW("ClassInfo", "s", 'p', ClassInfo),
    ZOR_STD_ROW("object_free", "p", '-', ObjectFree),
    ZOR_STD_ROW("object_class_name", "p", 's', ObjectClassName),
    ZOR_STD_ROW("object_inherited_class", "sp", 'b', ObjectInheritedClass),
    ZOR_STD_ROW("object_class_is", "sp", 'b', ObjectClassIs),
    ZOR_STD_ROW("object_has_published_prop", "ps", 'b', ObjectHasPublishedProp),
    ZOR_STD_ROW("class_search_field", "ps", 'p', ClassSearchField),
    ZOR_STD_ROW("class_search_prop", "ps", 'p', ClassSearchProp),
    ZOR_STD_ROW("GetObjField", "ps", '?', ByHeader<GetField, 0>),
    ZOR_STD_ROW("SetObjField", "mps", '-', ByHeader<SetField, 1>),
    ZOR_STD_ROW("GetFieldValue", "pps", '?', ByClass<GetField, 0>),
    ZOR_STD_ROW("StoreFieldValue", "mpps", '-', ByClass<SetField, 1>),
    ZOR_STD_ROW("GetObjProp", "ps", '?', ByHeader<GetProperty, 0>),
    ZOR_STD_ROW("StoreObjProp", "mps", '-', ByHeader<SetProperty, 1>),
    ZOR_STD_ROW("GetPropValue", "pps", '?', ByClass<GetProperty, 0>),
    ZOR_STD_ROW("StorePropValue", "mpps", '-', ByClass<SetProperty, 1>),
    ZOR_STD_ROW("TypeInfo", "s", 'p', TypeInfo),
    ZOR_STD_ROW("EnumInfo", "s", 'p', EnumInfo),
    ZOR_STD_ROW("UnitName", "i", 's', UnitName),
    ZOR_STD_ROW("NewMethodAddress", "sp", 'p', NewMethodAddress),
};

} // namespace

StdFamily ReflectionFunctions() {
    return Family(kEntries);
}

} // namespace zor
