// The metadata records that loading builds. Programs read each of them
// through a structure of unit Rtti or System, so field order and widths are
// fixed (checked below).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/ptr_list.h"

namespace zor {

struct Instruction;
using MethodHeader = Instruction; // a method is its header instruction

// CType
struct TypeDef {
    char short_name; // TypeCode letter
    uint8_t size;
    int16_t unit_id;
    char* name; // owned
    TypeDef* base_type;
};

// CEnumMember
struct EnumMember {
    char* name; // owned
    int32_t value;
};

// CEnum
struct EnumDef {
    int16_t unit_id;
    char type;
    char* name;       // owned
    PtrList* members; // EnumMember, owned
};

// CPropAttrib
enum : uint8_t { kAccessorUnresolved = 0, kAccessorField = 1, kAccessorMethod = 2 };
struct PropAttrib {
    char* name; // owned
    uint8_t type;
    void* ptr; // the FieldDef or MethodHeader found
};

// CMember: fields and properties share the record.
struct FieldDef {
    uint8_t flag; // 0 published, 1 public, 2 private, 3 protected
    char type;    // TypeCode letter
    char* class_name;
    char* name;
    PropAttrib* read;
    PropAttrib* write;
    int32_t* default_value;
    int32_t array_length; // 0 single, n inline array, -1 inline structure
    // Byte offset; -1 until laid out, and for good when the layout could
    // not place the field (after an undefined inline structure, or too
    // large): such a field is there for no access.
    int32_t address;

    bool placed() const { return address >= 0; }
};
using PropertyDef = FieldDef;

// CClass
struct ClassDef {
    bool is_struct;
    bool internal_class;
    int16_t unit_id;
    uint32_t hash;
    int32_t size;
    int32_t pack_size;
    char* name; // owned
    uint8_t class_type;
    // Set (in the padding that programs do not read) when the class and its
    // bases hold no string field: its objects need no strings made or freed.
    bool without_strings;
    ClassDef* base_class;
    PtrList* fields;     // FieldDef, owned
    PtrList* properties; // PropertyDef, owned; null until the first property
    PtrList* methods;    // MethodInfo, not owned (the method index owns them)
    MethodHeader* constructor;
    MethodHeader* destructor;
};

// resource
struct ResourceEntry {
    char* name;      // owned
    uint8_t* source; // owned
    int32_t size;
};

static_assert(sizeof(TypeDef) == 12 && offsetof(TypeDef, size) == 1 &&
                  offsetof(TypeDef, unit_id) == 2 && offsetof(TypeDef, name) == 4 &&
                  offsetof(TypeDef, base_type) == 8,
              "CType layout");
static_assert(sizeof(EnumMember) == 8 && offsetof(EnumMember, value) == 4, "CEnumMember layout");
static_assert(sizeof(EnumDef) == 12 && offsetof(EnumDef, type) == 2 &&
                  offsetof(EnumDef, name) == 4 && offsetof(EnumDef, members) == 8,
              "CEnum layout");
static_assert(sizeof(PropAttrib) == 12 && offsetof(PropAttrib, type) == 4 &&
                  offsetof(PropAttrib, ptr) == 8,
              "CPropAttrib layout");
static_assert(sizeof(FieldDef) == 32 && offsetof(FieldDef, type) == 1 &&
                  offsetof(FieldDef, class_name) == 4 && offsetof(FieldDef, name) == 8 &&
                  offsetof(FieldDef, read) == 12 && offsetof(FieldDef, write) == 16 &&
                  offsetof(FieldDef, default_value) == 20 &&
                  offsetof(FieldDef, array_length) == 24 && offsetof(FieldDef, address) == 28,
              "CMember layout");
static_assert(sizeof(ClassDef) == 48 && offsetof(ClassDef, internal_class) == 1 &&
                  offsetof(ClassDef, unit_id) == 2 && offsetof(ClassDef, hash) == 4 &&
                  offsetof(ClassDef, size) == 8 && offsetof(ClassDef, pack_size) == 12 &&
                  offsetof(ClassDef, name) == 16 && offsetof(ClassDef, class_type) == 20 &&
                  offsetof(ClassDef, base_class) == 24 && offsetof(ClassDef, fields) == 28 &&
                  offsetof(ClassDef, properties) == 32 && offsetof(ClassDef, methods) == 36 &&
                  offsetof(ClassDef, constructor) == 40 && offsetof(ClassDef, destructor) == 44,
              "CClass layout");
static_assert(sizeof(ResourceEntry) == 12 && offsetof(ResourceEntry, source) == 4 &&
                  offsetof(ResourceEntry, size) == 8,
              "resource layout");

// Storage size of a TypeCode letter; 0 for any other letter.
int32_t LetterSize(char letter);
// Size of a built-in type name (sizeof, newstruct); 0 for any other name.
int32_t BuiltinTypeSize(const char* name);

// The first member of the class's `fields` or `properties` that `match`
// accepts, then of its bases when `withBases` (a structure has none).
template <typename Match>
FieldDef* FindMember(const ClassDef* cls, PtrList* ClassDef::*list, Match match,
                     bool withBases = true) {
    for (; cls; cls = cls->base_class) {
        const PtrList* members = cls->*list;
        for (int32_t i = 0; members && i < members->count; ++i) {
            FieldDef* member = static_cast<FieldDef*>(members->Get(i));
            if (match(*member)) return member;
        }
        if (!withBases || cls->is_struct) break;
    }
    return nullptr;
}

// The first placed field of the class, then of its bases when `withBases`,
// that `match` accepts.
template <typename Match>
FieldDef* FindField(const ClassDef* cls, Match match, bool withBases = true) {
    return FindMember(
        cls, &ClassDef::fields, [&](const FieldDef& f) { return f.placed() && match(f); },
        withBases);
}

// Owned 8-bit copies live on the C heap.
char* CopyText(const char* text);

} // namespace zor
