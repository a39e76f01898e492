#include "loader/layout.h"

#include <cstring>
#include <string>

#include "base/name_hash.h"
#include "loader/error_report.h"
#include "loader/program.h"
#include "loader/tables.h"

namespace zor {

namespace {

int32_t RoundUp(int32_t value, int32_t multiple) {
    return multiple > 0 ? (value + multiple - 1) / multiple * multiple : value;
}

// Field offsets and size of one class: fields aligned to their own letter
// size, the class rounded to its largest own field, after the base's size.
// False when an inline structure's class does not exist.
bool LayoutClass(const ClassTable& classes, ClassDef& cls) {
    int32_t baseSize = cls.base_class ? cls.base_class->size : 0;
    if (cls.fields->count == 0) {
        cls.size = baseSize;
        return true;
    }
    int32_t offset = cls.is_struct || !cls.base_class ? 0 : baseSize;
    int32_t alignment = 0;
    for (int32_t i = 0; i < cls.fields->count; ++i) {
        FieldDef* field = static_cast<FieldDef*>(cls.fields->Get(i));
        // A letter of size 0 occupies nothing and is not aligned.
        int32_t unit = LetterSize(field->type);
        int32_t length = unit;
        if (field->array_length > 0) {
            length = field->array_length * unit;
        } else if (field->array_length == -1) {
            ClassDef* inner = classes.Find(NameHash(field->class_name));
            if (!inner) {
                cls.size = 0;
                return false;
            }
            length = inner->size;
        }
        if (unit > alignment) alignment = unit;
        offset = RoundUp(offset, unit);
        field->address = offset;
        offset += length;
    }
    cls.size = RoundUp(offset, alignment);
    return true;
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
            for (PropAttrib* accessor : {property->read, property->write}) {
                if (!accessor) continue;
                if (FieldDef* field = FindMember(
                        cls, &ClassDef::fields,
                        [&](const FieldDef& f) { return std::strcmp(f.name, accessor->name) == 0; },
                        false)) {
                    accessor->type = kAccessorField;
                    accessor->ptr = field;
                    continue;
                }
                std::string fullName = std::string(cls->name) + "::" + accessor->name;
                accessor->type = kAccessorMethod;
                accessor->ptr = program.code->FindMethod(fullName.c_str());
            }
        }
    }
}

} // namespace zor
