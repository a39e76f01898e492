// markup_parse and class_serialize. The parser reports each token to the
// program's handler methods as a reference to a string record over the
// token; in rtti mode it also builds or fills the program's objects from the
// elements and their attributes.
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/name_hash.h"
#include "collections/markup_parser.h"
#include "collections/string_list.h"
#include "loader/program.h"
#include "loader/tables.h"
#include "objects/object.h"
#include "stdlib/class_serializer.h"
#include "stdlib/members.h"
#include "stdlib/std_families.h"
#include "stdlib/text_numbers.h"
#include "vm/eval_stack.h"
#include "vm/frame.h"
#include "vm/invoke.h"
#include "vm/runtime_error.h"
#include "vm/typed_memory.h"

namespace zor {

namespace {

// CMarkupParser, filled by the program; the last two fields are working
// fields that the parse updates.
struct MarkupParserRecord {
    WString** source;
    MethodAddress* character_handler;
    MethodAddress* start_element_handler;
    MethodAddress* end_element_handler;
    MethodAddress* attribute_handler;
    bool rtti;
    bool xml_rules;
    PtrList* classes; // StringItem, objects are ClassDefs
    const ClassDef* class_info;
    void* obj;
};

static_assert(offsetof(MarkupParserRecord, character_handler) == 4 &&
                  offsetof(MarkupParserRecord, attribute_handler) == 16 &&
                  offsetof(MarkupParserRecord, rtti) == 20 &&
                  offsetof(MarkupParserRecord, xml_rules) == 21 &&
                  offsetof(MarkupParserRecord, classes) == 24 &&
                  offsetof(MarkupParserRecord, class_info) == 28 &&
                  offsetof(MarkupParserRecord, obj) == 32,
              "the CMarkupParser layout");

// A string record over a token, laid out as a WString; it owns nothing.
struct TokenString {
    char16_t* buffer;
    int32_t length;
    int32_t capacity;
};

static_assert(sizeof(TokenString) == sizeof(WString), "handlers read tokens as strings");

// A copy of a token, for member-name lookups and stores.
struct TokenText : WString {
    explicit TokenText(MarkupToken token) { AppendUnits(token.units, token.length); }
};

// The name in the system code page, as members are declared.
std::string Narrow(const WString& text) {
    char* narrow = text.ToAnsi();
    std::string name = narrow ? narrow : "";
    std::free(narrow);
    return name;
}

// before + token + after, in a runtime error.
[[noreturn]] void RaiseAbout(const char* before, MarkupToken token, const char* after,
                             MarkupToken more = {nullptr, 0}) {
    WString text;
    text.AssignNarrow(before);
    text.AppendUnits(token.units, token.length);
    text.AppendNarrow(after);
    if (more.units) {
        text.AppendUnits(more.units, more.length);
        text.AppendNarrow("'");
    }
    RaiseRuntimeError(text);
}

// "#RRGGBB" as the colour 0x00BBGGRR: the first and third digit pairs
// swap. Fewer digits count as if padded with leading zeros (#FF reads as
// #0000FF); digits beyond six are ignored.
int32_t ReadColour(const char16_t* digits, int32_t n) {
    char16_t six[6] = {u'0', u'0', u'0', u'0', u'0', u'0'};
    int32_t taken = n < 6 ? n : 6;
    std::memcpy(six + 6 - taken, digits, sizeof(char16_t) * taken);
    const char16_t swapped[6] = {six[4], six[5], six[2], six[3], six[0], six[1]};
    return ReadInt32(swapped, 6, 16);
}

bool IsAsciiLetter(char16_t unit) {
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
}

// An int attribute: a colour, the hash of a name, or a decimal number.
int32_t ReadMarkupInt(const char16_t* units, int32_t n) {
    if (n > 0 && units[0] == u'#') return ReadColour(units + 1, n - 1);
    if (n > 0 && IsAsciiLetter(units[0])) return int32_t(NameHashWide(units, n));
    return ReadInt32(units, n, 10);
}

bool Is(MarkupToken token, const char16_t* word, int32_t n) {
    return token.length == n && std::memcmp(token.units, word, sizeof(char16_t) * n) == 0;
}

// "true", "false", or a decimal number other than 0.
bool ReadMarkupBool(MarkupToken value) {
    if (Is(value, u"true", 4)) return true;
    if (Is(value, u"false", 5)) return false;
    return ReadInt32(value.units, value.length, 10) != 0;
}

// Where no conversion exists for the letter, nothing is pushed.
bool PushConverted(EvalStack& stack, char letter, MarkupToken value) {
    const char16_t* units = value.units;
    int32_t n = value.length;
    switch (letter) {
    case 's': stack.PushString(TokenText(value)); return true;
    case 'i': stack.PushInt(ReadMarkupInt(units, n)); return true;
    case 'b': stack.PushBool(ReadMarkupBool(value)); return true;
    case 'e':
    case 'c':
    case 'm':
    case 'v': stack.PushInt(ReadInt32(units, n, 10)); return true;
    case 'd':
    case 'f': stack.PushDouble(ReadDouble(units, n)); return true;
    case 'l': stack.PushLong(ReadInt64(units, n)); return true;
    default: return false;
    }
}

class MarkupRun final : public MarkupEvents {
  public:
    MarkupRun(StdCall& call, MarkupParserRecord& record)
        : call(call), record(record), root(record.obj), elements(PtrList::Create()) {}
    ~MarkupRun() { PtrList::Free(elements); }
    MarkupRun(const MarkupRun&) = delete;
    MarkupRun& operator=(const MarkupRun&) = delete;

    void Text(MarkupToken text) override { Call(record.character_handler, &text, 1); }

    void StartElement(MarkupToken name) override {
        element = name;
        if (record.rtti) elements->Push(ElementObject(name));
        Call(record.start_element_handler, &name, 1);
    }

    void EndElement(MarkupToken name) override {
        Call(record.end_element_handler, &name, 1);
        if (elements->count > 0) elements->Delete(elements->count - 1);
    }

    void Attribute(MarkupToken name, MarkupToken value) override {
        if (record.rtti && record.class_info && record.obj) StoreAttribute(name, value);
        MarkupToken both[] = {name, value};
        Call(record.attribute_handler, both, 2);
    }

  private:
    // Each argument is the address of a cell holding the address of a
    // string record; anything the method leaves on the stack is dropped.
    void Call(MethodAddress* handler, const MarkupToken* tokens, int32_t n) {
        if (!handler) return;
        TokenString strings[2];
        TokenString* cells[2];
        EvalStack& stack = call.stack;
        int32_t depth = stack.count;
        for (int32_t i = 0; i < n; ++i) {
            strings[i] = {tokens[i].units, tokens[i].length, tokens[i].length};
            cells[i] = &strings[i];
            stack.PushPointer(&cells[i]);
        }
        stack.PushPointer(handler);
        CallMethodAddress(call.program, call.frame);
        while (stack.count > depth)
            stack.Drop();
    }

    void* ElementObject(MarkupToken name) {
        if (record.classes) {
            if (const ClassDef* cls = Listed(name)) {
                record.class_info = cls;
                record.obj = New(cls);
            }
            return record.obj;
        }
        if (elements->count == 0) {
            record.obj = root;
        } else {
            void* parent = elements->Get(elements->count - 1);
            record.obj = parent ? Nested(parent, name) : nullptr;
        }
        record.class_info = record.obj ? ClassOf(record.obj) : nullptr;
        return record.obj;
    }

    const ClassDef* Listed(MarkupToken name) const {
        StringList list{*record.classes};
        for (int32_t i = 0; i < list.Count(); ++i) {
            const StringItem& item = list.At(i);
            if (item.text.length == name.length &&
                std::memcmp(item.text.CStr(), name.units, sizeof(char16_t) * name.length) == 0)
                return static_cast<const ClassDef*>(item.object);
        }
        return nullptr;
    }

    // A structure is a bare block; a class's constructor runs.
    void* New(const ClassDef* cls) {
        NewObject(call.program, cls, call.frame);
        return reinterpret_cast<void*>(uintptr_t(call.stack.PopPointer()));
    }

    // The object of a pointer field of the element's name, else a new item
    // of the parent collection. A field holding null gets a new object of
    // its declared class; where that is no class of the program, where the
    // element names a structure, or where the parent is no collection, the
    // element has no object.
    void* Nested(void* parent, MarkupToken name) {
        std::string member = Narrow(TokenText(name));
        FieldDef* field = FindField(
            ClassOf(parent), [&](const FieldDef& f) { return f.type == 'p' && member == f.name; });
        uint8_t* base = static_cast<uint8_t*>(parent);
        if (field) {
            void* held = Load<void*>(base + field->address);
            if (held) return held;
            const ClassDef* cls = field->class_name
                                      ? call.program.classes->Find(NameHash(field->class_name))
                                      : nullptr;
            if (!cls || cls->is_struct) return nullptr;
            held = New(cls);
            Store(base + field->address, held);
            return held;
        }
        const ClassDef* cls = call.program.classes->Find(NameHashWide(name.units, name.length));
        if (!cls) RaiseAbout("class '", name, "' not found");
        if (cls->is_struct || !Inherits(ClassOf(parent), "CCollection")) return nullptr;
        PtrList* items = Load<PtrList*>(base + 4);
        if (!items) return nullptr;
        void* item = New(cls);
        items->Push(item);
        return item;
    }

    void StoreAttribute(MarkupToken name, MarkupToken value) {
        TokenText text(name);
        std::string member = Narrow(text);
        auto named = [&](const FieldDef& m) { return member == m.name; };
        const ClassDef* cls = record.class_info;
        FieldDef* field = FindField(cls, named);
        FieldDef* property = field ? nullptr : FindMember(cls, &ClassDef::properties, named);
        if (!field && !property)
            RaiseAbout("attribute '", name, "' not found in element '", element);
        EvalStack& stack = call.stack;
        int32_t depth = stack.count;
        if (!PushConverted(stack, field ? field->type : property->type, value)) return;
        if (field)
            SetField(call.program, record.obj, cls, text, call.frame);
        else
            SetProperty(call.program, record.obj, cls, text, call.frame);
        while (stack.count > depth) // a property without a writer takes nothing
            stack.Drop();
    }

    StdCall& call;
    MarkupParserRecord& record;
    void* root;
    PtrList* elements; // the object of each open element
    MarkupToken element = {nullptr, 0};
};

void MarkupParse(StdArgs& call) {
    auto* record = call.PointerTo<MarkupParserRecord>(0);
    if (!record) RaiseRuntimeError("Null object reference");
    WString* source = record->source ? *record->source : nullptr;
    if (source && source->buffer) {
        MarkupRun run(call, *record);
        ParseMarkup(source->buffer, source->length, record->xml_rules, run);
    }
    call.stack.PushInt(1);
}

void ClassSerialize(StdArgs& call) {
    auto* object = call.PointerTo<const void>(0);
    auto* cls = call.PointerTo<const ClassDef>(1);
    auto* list = call.PointerTo<PtrList>(2);
    if (list && cls && object)
        SerializeObject(*call.program.classes, object, cls, cls->name, StringList{*list});
    call.stack.PushBool(true);
}

const StdEntry kMarkup[] = {
    ZOR_STD_ROW("markup_parse", "p", 'i', MarkupParse),
    ZOR_STD_ROW("class_serialize", "ppp", 'b', ClassSerialize),
};

} // namespace

StdFamily MarkupFunctions() {
    return Family(kMarkup);
}

} // namespace zor
