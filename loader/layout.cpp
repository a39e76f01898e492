#include "loader/layout.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/name_hash.h"
#include "loader/error_report.h"
#include "loader/program.h"
#include "loader/tables.h"

namespace zor {

namespace {

int64_t RoundUp(int64_t value, int32_t multiple) {
    return multiple > 0 ? (value + multiple - 1) / multiple * multiple : value;
}

// Offsets and sizes stay clear of the 32-bit limit, with room for the final
// rounding.
constexpr int64_t kLargestSize = 0x7FFFFFF0;

// Where a class's own fields begin. An object's first word is its class
// pointer: a class without a base (or with an empty one) reserves it unless
// it declares FClassInfo there itself, as the root class does. A string
// FClassInfo does not count: objects would own a string where the class
// pointer is written, and deleting one would delete its class record.
int32_t FirstOffset(const ClassDef& cls) {
    if (cls.is_struct) return 0;
    int32_t baseSize = cls.base_class ? cls.base_class->size : 0;
    if (baseSize >= 4) return baseSize;
    const FieldDef* first = static_cast<const FieldDef*>(cls.fields->Get(0));
    bool declaresHeader = !cls.base_class && LetterSize(first->type) == 4 && first->type != 's' &&
                          std::strcmp(first->name, "FClassInfo") == 0;
    return declaresHeader ? 0 : 4;
}

// The placed field of that name that a property of the class may use.
const FieldDef* OwnField(const ClassDef& cls, const char* name) {
    return FindField(
        &cls, [&](const FieldDef& f) { return std::strcmp(f.name, name) == 0; }, false);
}

// The bytes a property reads and writes through its own field by its own
// letter, which may be wider than the field's.
int64_t AccessorEnd(const ClassDef& cls) {
    int64_t end = 0;
    for (int32_t k = 0; cls.properties && k < cls.properties->count; ++k) {
        const PropertyDef* property = static_cast<const PropertyDef*>(cls.properties->Get(k));
        for (const PropAttrib* accessor : {property->read, property->write}) {
            if (!accessor) continue;
            if (const FieldDef* field = OwnField(cls, accessor->name))
                end = std::max(end, int64_t(field->address) + LetterSize(property->type));
        }
    }
    return end;
}

// Field offsets and size of one class: fields aligned to their own letter
// size, the class rounded to its largest own field, after the base's size.
// False when an inline structure's class does not exist; the class then
// covers the fields laid out before it, and that field and those after it
// stay unplaced. A field too large is reported and stays unplaced, so that
// no other field shares its place.
bool LayoutClass(const ClassTable& classes, ClassDef& cls) {
    int32_t baseSize = cls.base_class ? cls.base_class->size : 0;
    if (cls.fields->count == 0) {
        cls.size = baseSize;
        return true;
    }
    // A layout again, after a later section, places the fields anew.
    for (int32_t i = 0; i < cls.fields->count; ++i)
        static_cast<FieldDef*>(cls.fields->Get(i))->address = -1;
    int64_t offset = FirstOffset(cls);
    int32_t alignment = 0;
    bool complete = true;
    for (int32_t i = 0; i < cls.fields->count; ++i) {
        FieldDef* field = static_cast<FieldDef*>(cls.fields->Get(i));
        // A letter of size 0 occupies nothing and is not aligned.
        int32_t unit = LetterSize(field->type);
        int64_t length = unit;
        if (field->array_length > 0) {
            length = int64_t(field->array_length) * unit;
        } else if (field->array_length == -1) {
            ClassDef* inner = classes.Find(NameHash(field->class_name));
            if (!inner) {
                complete = false;
                break;
            }
            length = inner->size;
        }
        if (RoundUp(offset, unit) + length > kLargestSize) {
            ReportErrorf(11, "Field too large '%s.%s'", cls.name, field->name);
            continue;
        }
        if (unit > alignment) alignment = unit;
        offset = RoundUp(offset, unit);
        field->address = int32_t(offset);
        offset += length;
    }
    cls.size = int32_t(std::max(RoundUp(offset, alignment), AccessorEnd(cls)));
    return complete;
}

} // namespace

void LayoutAll(Program& program) {
    ClassTable& classes = *program.classes;
    for (int32_t i = 0; i < classes.classes->count; ++i) {
        ClassDef* cls = classes.at(i);
        if (cls->internal_class) continue;
        if (!LayoutClass(classes, *cls)) ReportErrorf(11, "Undefined class '%s'", cls->name);
    }
}

void ResolveAccessors(Program& program) {
    ClassTable& classes = *program.classes;
    for (int32_t i = 0; i < classes.classes->count; ++i) {
        ClassDef* cls = classes.at(i);
        if (cls->internal_class || !cls->properties) continue;
        for (int32_t k = 0; k < cls->properties->count; ++k) {
            PropertyDef* property = static_cast<PropertyDef*>(cls->properties->Get(k));
            bool mismatched = false;
            for (PropAttrib* accessor : {property->read, property->write}) {
                if (!accessor) continue;
                if (const FieldDef* field = OwnField(*cls, accessor->name)) {
                    // A string field holds the address of its string: only a
                    // string property may go through it, and a string
                    // property through nothing else. Refused, the accessor
                    // stays unbound.
                    if ((field->type == 's') != (property->type == 's')) {
                        mismatched = true;
                        continue;
                    }
                    accessor->type = kAccessorField;
                    accessor->ptr = const_cast<FieldDef*>(field);
                    continue;
                }
                std::string fullName = std::string(cls->name) + "::" + accessor->name;
                accessor->type = kAccessorMethod;
                accessor->ptr = program.code->FindMethod(fullName.c_str());
            }
            if (mismatched)
                ReportErrorf(11, "Property type mismatch '%s.%s'", cls->name, property->name);
        }
    }
}

} // namespace zor
