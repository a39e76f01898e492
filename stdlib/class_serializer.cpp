#include "stdlib/class_serializer.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "base/name_hash.h"
#include "loader/tables.h"
#include "objects/object.h"
#include "stdlib/text_numbers.h"
#include "vm/typed_memory.h"

namespace zor {

namespace {

void AppendAscii(WString& line, const char* format, ...) __attribute__((format(printf, 2, 3)));

// vsnprintf cuts text beyond 63 characters; the integers formatted here need at most 20, for the
// lowest 64-bit value.
void AppendAscii(WString& line, const char* format, ...) {
    char text[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    line.AppendNarrow(text);
}

// In apostrophes, each apostrophe of the text doubled.
void AppendQuoted(WString& line, const WString& text) {
    line.AppendNarrow("'");
    const char16_t* units = text.CStr();
    for (int32_t i = 0; i < text.length; ++i) {
        line.AppendUnits(units + i, 1);
        if (units[i] == u'\'') line.AppendUnits(units + i, 1);
    }
    line.AppendNarrow("'");
}

// " name=value" for the letters that have a written form; false for the
// others and for an empty text, which are left out.
bool AppendValue(WString& line, const char* name, char letter, const uint8_t* at) {
    // Built apart, so that a return of false leaves the line untouched, with no name lacking its
    // value.
    WString value;
    switch (letter) {
    case 'b': value.AssignNarrow(Load<uint8_t>(at) ? "true" : "false"); break;
    // Both letters are written as signed 16-bit numbers: a stored u'A' gives 65, not the letter.
    case 'c':
    case 'm': AppendAscii(value, "%i", int(Load<int16_t>(at))); break;
    case 'e': AppendAscii(value, "%i", int(Load<int8_t>(at))); break;
    case 'i':
    case 'v': AppendAscii(value, "%i", int(Load<int32_t>(at))); break;
    case 'l': AppendAscii(value, "%" PRId64, Load<int64_t>(at)); break;
    case 'd': SetFixed(value, Load<double>(at)); break;
    case 'f': SetFixed(value, double(Load<float>(at))); break;
    case 's': {
        const WString* text = Load<WString*>(at);
        if (!text || text->length == 0) return false;
        AppendQuoted(value, *text);
        break;
    }
    default: return false;
    }
    line.AppendNarrow(" ");
    line.AppendNarrow(name);
    line.AppendNarrow("=");
    line.Append(value);
    return true;
}

// A list of lines of its own, freed with it.
struct Lines {
    PtrList* list = PtrList::Create();
    // Clear works on the list, so it must run before Free.
    ~Lines() {
        StringList{*list}.Clear();
        PtrList::Free(list);
    }
    Lines() = default;
    Lines(const Lines&) = delete;
    Lines& operator=(const Lines&) = delete;
    StringList view() const { return {*list}; }
};

void Add(StringList out, const WString& line) {
    out.Add(line.CStr(), line.length, nullptr);
}

class Writer {
  public:
    Writer(const ClassTable& classes, const void* object)
        : classes(classes), object(static_cast<const uint8_t*>(object)) {}

    // One published member: an attribute, or a child element of its own
    // lines joined into one item.
    void Member(const FieldDef& member, int32_t address) {
        if (member.flag != 0) return;
        const uint8_t* at = object + address;
        if (member.type != 'p') {
            AppendValue(line, member.name, member.type, at);
            return;
        }
        const void* child = Load<void*>(at);
        // Tested before ClassOf, which may be asked only about an object that carries a class.
        if (!child || !PointsToObject(member)) return;
        Lines lines;
        // The child's own class selects the members, so those of a derived class appear even when
        // the member is declared with a base.
        SerializeObject(classes, child, ClassOf(child), member.name, lines.view());
        WString joined;
        lines.view().GetText(joined);
        Add(children.view(), joined);
    }

    WString line;
    Lines children;

  private:
    bool PointsToObject(const FieldDef& member) const {
        const ClassDef* declared =
            member.class_name ? classes.Find(NameHash(member.class_name)) : nullptr;
        return declared && !declared->is_struct;
    }

    const ClassTable& classes;
    const uint8_t* object;
};

// A property counts when its reader is a field.
const FieldDef* ReaderField(const FieldDef& property) {
    // ptr is a FieldDef only for a field accessor, so the cast below depends on this test; other
    // properties are not written.
    if (!property.read || property.read->type != kAccessorField) return nullptr;
    return static_cast<const FieldDef*>(property.read->ptr);
}

void Members(Writer& writer, const PtrList* members, bool properties) {
    for (int32_t i = 0; members && i < members->count; ++i) {
        const FieldDef& member = *static_cast<const FieldDef*>(members->Get(i));
        if (!properties) {
            if (member.placed()) writer.Member(member, member.address);
        } else if (const FieldDef* field = ReaderField(member)) {
            writer.Member(member, field->address);
        }
    }
}

// The items' class writes an item of that class or of one derived from it,
// and every item of a structure's collection, which has no class in its
// header. Any other item (a program or a parse in rtti mode may add one)
// is written with its own class: read with the items' members, its fields
// would be taken from other offsets, a string from a number.
const ClassDef* ItemClass(const void* item, const ClassDef* items) {
    if (items && (items->is_struct || Inherits(ClassOf(item), items->name))) return items;
    return ClassOf(item);
}

} // namespace

void SerializeObject(const ClassTable& classes, const void* object, const ClassDef* cls,
                     const char* element, StringList out) {
    Writer writer(classes, object);
    writer.line.AssignNarrow("<");
    writer.line.AppendNarrow(element);
    for (const ClassDef* c = cls; c; c = c->base_class) {
        Members(writer, c->fields, false);
        Members(writer, c->properties, true);
        if (c->is_struct) break;
    }
    // A collection keeps its items at offset 4 and their class at offset 8.
    const uint8_t* base = static_cast<const uint8_t*>(object);
    const PtrList* items = !cls->is_struct && Inherits(ClassOf(object), "CCollection")
                               ? Load<PtrList*>(base + 4)
                               : nullptr;
    StringList children = writer.children.view();
    if (children.Count() == 0 && (!items || items->count == 0)) {
        writer.line.AppendNarrow(" />");
        Add(out, writer.line);
        return;
    }
    writer.line.AppendNarrow(">");
    Add(out, writer.line);
    for (int32_t i = 0; i < children.Count(); ++i)
        Add(out, children.At(i).text);
    const ClassDef* itemClass = items ? Load<ClassDef*>(base + 8) : nullptr;
    for (int32_t i = 0; items && i < items->count; ++i) {
        const void* item = items->Get(i);
        if (!item) continue; // a null item has no class to write it with
        const ClassDef* c = ItemClass(item, itemClass);
        SerializeObject(classes, item, c, c->name, out);
    }
    WString end;
    end.AssignNarrow("</");
    end.AppendNarrow(element);
    end.AppendNarrow(">");
    Add(out, end);
}

} // namespace zor
