/*
 * Turns the lines of the metadata section into class, enum, type and procedure records in the
 * program's tables. The first word of a line either opens a new record or, if it is no keyword,
 * makes the line a member of the class, structure or enum opened last. Offsets and sizes are
 * computed once, after the last line, because a class's fields and properties follow its header
 * and both affect its size.
 */
#include <cstdlib>
#include <cstring>

#include "loader/layout.h"
#include "loader/parsers.h"
#include "loader/program.h"
#include "loader/tables.h"

namespace zor {

namespace {

// atoi with the C library's clamping at the 32-bit limits.
int32_t ToInt(const char* text) {
    // Text without a leading number gives 0, so a missing token counts as 0.
    return int32_t(std::strtol(text, nullptr, 10));
}

bool Is(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

// What a line without a keyword belongs to; under None such a line is ignored.
enum class State { None, Class, Struct, Enum };

// current_class may be used only in state Class or Struct and current_enum only in state Enum,
// since neither is cleared when the state moves on.
struct MetadataParser {
    Program& program;
    Tokenizer& tokens;
    State state = State::None;
    ClassDef* current_class = nullptr;
    EnumDef* current_enum = nullptr;

    int16_t Unit(const char* name) { return int16_t(program.units->LookupOrAdd(name)); }

    void Class() {
        // Each word gets its own statement because C++ does not fix the order in which call
        // arguments are evaluated.
        const char* name = tokens.Word();
        const char* base = tokens.Word();
        const char* internal = tokens.Word();
        const char* unit = tokens.Word();
        current_class = program.classes->Create(name, base, ToInt(internal) != 0);
        current_class->unit_id = Unit(unit);
        state = State::Class;
    }

    void Struct() {
        const char* name = tokens.Word();
        const char* pack = tokens.Word();
        const char* unit = tokens.Word();
        current_class = program.classes->Create(name, "object", false);
        current_class->pack_size = ToInt(pack);
        current_class->unit_id = Unit(unit);
        // Makes layout start the fields at offset 0 instead of leaving four bytes for a class
        // pointer.
        current_class->is_struct = true;
        state = State::Struct;
    }

    void Enum() {
        const char* name = tokens.Word();
        const char* letter = tokens.Word();
        const char* unit = tokens.Word();
        current_enum = new EnumDef{Unit(unit), letter[0], CopyText(name), PtrList::Create()};
        program.enums->enums->Push(current_enum);
        state = State::Enum;
    }

    void Type() {
        const char* letter = tokens.Word();
        const char* name = tokens.Word();
        const char* base = tokens.Word();
        const char* unit = tokens.Word();
        TypeDef* type = new TypeDef{letter[0], uint8_t(LetterSize(letter[0])), Unit(unit),
                                    CopyText(name), nullptr};
        // The new type is not in the table yet, so one that names itself as its base is linked
        // directly; another base is found only if it is already there.
        type->base_type = Is(name, base) ? type : program.types->Find(base);
        program.types->types->Push(type);
        state = State::None;
    }

    void Proc() {
        const char* name = tokens.Word();
        const char* result = tokens.Word();
        const char* params = tokens.Word();
        const char* library = tokens.Word();
        const char* convention = tokens.Word();
        // A procedure with any other convention is dropped without a report.
        if (Is(convention, "stdcall") || Is(convention, "cdecl"))
            program.procs->Declare(library, name, result, params, Is(convention, "cdecl"));
        state = State::None;
    }

    // "0" stands for no accessor. Another name stays unresolved until ResolveAccessors binds it to
    // a field of the class or, failing that, to a method.
    static PropAttrib* Accessor(const char* name) {
        if (Is(name, "0")) return nullptr;
        return new PropAttrib{CopyText(name), kAccessorUnresolved, nullptr};
    }

    void Member(const char* kind) {
        FieldDef* member = new FieldDef{};
        member->flag = uint8_t(ToInt(tokens.Word()));
        member->type = tokens.Word()[0];
        member->class_name = CopyText(tokens.Word());
        member->name = CopyText(tokens.Word());
        // Marks a member without an offset; AccessorEnd skips fields whose address is still
        // negative.
        member->address = -1;
        if (ToInt(kind) == 2) {
            member->read = Accessor(tokens.Word());
            member->write = Accessor(tokens.Word());
            const char* defaultValue = tokens.Word();
            // "n" leaves the pointer null, which keeps "no default" distinct from a default of 0.
            if (!Is(defaultValue, "n")) member->default_value = new int32_t(ToInt(defaultValue));
            if (!current_class->properties) current_class->properties = PtrList::Create();
            current_class->properties->Push(member);
        } else {
            const char* count = tokens.Word();
            // Layout reads -1 as a structure stored inline, with the size of class_name's class. A
            // positive count multiplies the letter's size, so 10 elements of 4 bytes take 40; 0 is
            // a single value.
            member->array_length = Is(count, "new") ? -1 : ToInt(count);
            current_class->fields->Push(member);
        }
    }

    void EnumValue(const char* name) {
        const char* value = tokens.Word();
        current_enum->members->Push(new EnumMember{CopyText(name), ToInt(value)});
    }

    // Keywords are tested before the state, so they end an open class or enum without a closing
    // line.
    void Line(const char* first) {
        if (Is(first, "class"))
            Class();
        else if (Is(first, "struct"))
            Struct();
        else if (Is(first, "enum"))
            Enum();
        else if (Is(first, "type"))
            Type();
        else if (Is(first, "proc"))
            Proc();
        else if (state == State::Class || state == State::Struct)
            Member(first);
        else if (state == State::Enum)
            EnumValue(first);
    }
};

} // namespace

// A line is read to its end: missing tokens read as "" and surplus tokens are
// ignored, so a malformed line never shifts the lines after it.
void ParseMetadata(Program& program, Tokenizer& tokens) {
    MetadataParser parser{program, tokens};
    for (;;) {
        if (Is(tokens.token, "[/METADATA]")) {
            LayoutAll(program);
            tokens.Next();
            return;
        }
        parser.Line(tokens.token);
        tokens.SkipLine();
        // Tested after the line is parsed, so a last line without a closing tag still counts.
        if (tokens.at_end) {
            // A section cut off by the end of the text is still laid out, so
            // that no class is left without a size.
            LayoutAll(program);
            return;
        }
        tokens.Next();
    }
}

} // namespace zor
