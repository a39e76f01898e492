#include "objects/object.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/name_hash.h"
#include "base/wstring.h"
#include "loader/instruction.h"
#include "loader/program.h"
#include "loader/tables.h"

namespace zor {

namespace {

bool IsStringSlot(const FieldDef* field, int32_t size) {
    return field->type == 's' && field->array_length >= 0 && field->placed() &&
           field->address + 4 <= size;
}

// Visits every string slot of the class and its bases: each placed string
// field inside the object. The layout gives no two string fields one word.
template <typename Visit> void ForEachStringField(const ClassDef* cls, int32_t size, Visit visit) {
    for (const ClassDef* c = cls; c; c = c->base_class) {
        for (int32_t i = 0; i < c->fields->count; ++i) {
            const FieldDef* field = static_cast<const FieldDef*>(c->fields->Get(i));
            if (IsStringSlot(field, size)) visit(field->address);
        }
        if (c->is_struct) break;
    }
}

MethodRunner gRunMethod = nullptr;

} // namespace

void RegisterMethodRunner(MethodRunner run) {
    gRunMethod = run;
}

void* Allocate(const ClassDef* cls) {
    // Every block can hold at least the class pointer.
    int32_t size = cls->size > 4 ? cls->size : 4;
    uint8_t* block = static_cast<uint8_t*>(std::calloc(1, size_t(size)));
    if (!block || cls->without_strings) return block;
    ForEachStringField(cls, size, [&](int32_t offset) {
        WString* s = new WString;
        std::memcpy(block + offset, &s, sizeof s);
    });
    return block;
}

void DeleteObject(Program& program, void* object, Frame& caller) {
    if (!object) return;
    const ClassDef* cls = ClassOf(object);
    RunDestructors(program, cls, object, caller);
    FreeObject(cls, object);
}

void RunDestructors(Program& program, const ClassDef* cls, void* object, Frame& caller) {
    for (const ClassDef* c = cls; c; c = c->base_class)
        if (c->destructor) gRunMethod(program, c->destructor, object, caller);
}

void FreeObject(const ClassDef* cls, void* object) {
    uint8_t* block = static_cast<uint8_t*>(object);
    if (!cls->without_strings)
        ForEachStringField(cls, cls->size > 4 ? cls->size : 4, [&](int32_t offset) {
            WString* s;
            std::memcpy(&s, block + offset, sizeof s);
            delete s;
        });
    std::free(block);
}

int32_t StringFieldOffsets(const ClassDef* cls, int32_t* offsets, int32_t max) {
    int32_t n = 0;
    if (!cls->without_strings)
        ForEachStringField(cls, cls->size > 4 ? cls->size : 4, [&](int32_t offset) {
            if (n < max) offsets[n] = offset;
            ++n;
        });
    return n <= max ? n : -1;
}

bool DerivesFrom(const ClassDef* cls, const ClassDef* base) {
    for (const ClassDef* c = cls; c; c = c->base_class)
        if (c == base) return true;
    return false;
}

MethodHeader* SoleDestructor(const ClassDef* cls) {
    MethodHeader* sole = nullptr;
    for (const ClassDef* c = cls; c; c = c->base_class) {
        if (!c->destructor) continue;
        if (sole) return nullptr;
        sole = c->destructor;
    }
    return sole;
}

const ClassDef* BindConstructors(Program& program) {
    ClassTable& classes = *program.classes;
    for (int32_t i = 0; i < classes.classes->count; ++i) {
        ClassDef* cls = classes.at(i);
        bool strings = false;
        ForEachStringField(cls, cls->size > 4 ? cls->size : 4, [&](int32_t) { strings = true; });
        cls->without_strings = !strings;
        if (cls->internal_class || cls->is_struct) continue;
        std::string name = cls->name;
        cls->constructor = program.code->FindMethod((name + "::" + name).c_str());
        if (!cls->constructor) return cls;
        cls->destructor = program.code->FindMethod((name + "::~" + name).c_str());
    }
    return nullptr;
}

MethodHeader* FindVirtual(const ClassDef* cls, uint32_t nameHash) {
    for (const ClassDef* c = cls; c; c = c->base_class) {
        for (int32_t i = 0; i < c->methods->count; ++i) {
            const MethodInfo* info = static_cast<const MethodInfo*>(c->methods->Get(i));
            if (info->name_hash == nameHash) return info->line;
        }
    }
    return nullptr;
}

bool Inherits(const ClassDef* cls, const char* name) {
    uint32_t hash = NameHash(name);
    for (const ClassDef* c = cls; c; c = c->base_class)
        if (c->hash == hash) return true;
    return false;
}

} // namespace zor
