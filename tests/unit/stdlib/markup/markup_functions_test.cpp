// markup_parse and class_serialize on a program's own classes: every
// handler call, objects built and filled in rtti mode, the runtime errors of
// that mode, the serialised lines and the round trip back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/name_hash.h"
#include "collections/string_list.h"
#include "loader/tables.h"
#include "objects/object.h"
#include "tests/unit/stdlib/std_call.h"
#include "tests/unit/support/image_fixture.h"
#include "vm/invoke.h"
#include "vm/typed_memory.h"

namespace zor::test {
namespace {

// Recorder's handlers add an event's kind and then its tokens to FLog.
// CShelf has a member of every written letter, a pointer to an item and a
// collection; Hidden is public, so not written. CSpan has a vlong member.
const char kImage[] =
    "[METADATA]\ninclude \"sdk/system.zasm\"\n"
    "class Recorder object 0 Demo\n0 1 p CPointerList FLog 0\n"
    "class CItem object 0 Demo\n0 0 i int Count 0\n0 0 s string Name 0\n0 0 s string Note 0\n"
    "class CList object 0 Demo\n0 2 p CPointerList FList 0\n0 2 p CClass FItemClass 0\n"
    "class CCollection CList 0 Demo\n"
    "class CShelf object 0 Demo\n0 0 s string Title 0\n0 0 b bool Open 0\n0 0 e byte Small 0\n"
    "0 0 c char Wide 0\n0 0 m short Short 0\n0 0 l long Big 0\n0 0 d double Ratio 0\n"
    "0 0 f float Part 0\n0 1 i int Hidden 0\n0 2 i int FLevel 0\n0 0 p CItem Best 0\n"
    "0 0 p CCollection Items 0\n0 0 p CPointerList Raw 0\n"
    "2 0 i int Level FLevel FLevel n\n"
    "struct CPoint 1 Demo\n0 0 i int X 0\n0 0 i int Y 0\n"
    "class CSpan object 0 Demo\n0 0 v vlong Offset 0\n"
    "[/METADATA]\n"
    "[SOURCE]\ninclude \"sdk/system_methods.zasm\"\n"
    "method Recorder::Recorder.[f:1][p:00][r:n][v:]\n"
    "create object\ncallstd list_create\nldarg 0\nstpptr Recorder.FLog\nret\n"
    "method Recorder::OnStart.[f:1][p:01][r:n][v:ps]\nldstr \"start\"\nstvstr 1\n"
    "ldarg 0\nldpptr Recorder.FLog\nldref 1\ncallstd strings_add\n"
    "ldarg 0\nldpptr Recorder.FLog\nldvptr 0\ncallstd strings_add\nret\n"
    "method Recorder::OnEnd.[f:1][p:01][r:n][v:ps]\nldstr \"end\"\nstvstr 1\n"
    "ldarg 0\nldpptr Recorder.FLog\nldref 1\ncallstd strings_add\n"
    "ldarg 0\nldpptr Recorder.FLog\nldvptr 0\ncallstd strings_add\nret\n"
    "method Recorder::OnText.[f:1][p:01][r:i][v:ps]\nldstr \"text\"\nstvstr 1\n"
    "ldarg 0\nldpptr Recorder.FLog\nldref 1\ncallstd strings_add\n"
    "ldarg 0\nldpptr Recorder.FLog\nldvptr 0\ncallstd strings_add\nldint 5\nreturn\n"
    "method Recorder::OnAttribute.[f:1][p:02][r:n][v:pps]\nldstr \"attribute\"\nstvstr 2\n"
    "ldarg 0\nldpptr Recorder.FLog\nldref 2\ncallstd strings_add\n"
    "ldarg 0\nldpptr Recorder.FLog\nldvptr 0\ncallstd strings_add\n"
    "ldarg 0\nldpptr Recorder.FLog\nldvptr 1\ncallstd strings_add\nret\n"
    "method CItem::CItem.[f:1][p:00][r:n][v:]\ncreate object\nret\n"
    "method CList::CList.[f:1][p:00][r:n][v:]\ncreate object\n"
    "callstd list_create\nldarg 0\nstpptr CList.FList\nret\n"
    "method CCollection::CCollection.[f:1][p:00][r:n][v:]\ncreate CList\n"
    "ldstr \"CItem\"\ncallstd ClassInfo\nldarg 0\nstpptr CList.FItemClass\nret\n"
    "method CShelf::CShelf.[f:1][p:00][r:n][v:]\ncreate object\nret\n"
    "method CSpan::CSpan.[f:1][p:00][r:n][v:]\ncreate object\nret\n"
    "[/SOURCE]\n";

// CMarkupParser as programs declare it.
struct ParserRecord {
    // A pointer to the cell that holds the string, not the string itself, so "no source" is a
    // valid cell that contains null.
    WString** source;
    MethodAddress* handlers[4]; // character, start element, end element, attribute
    // Turns on object building: with it set, elements select or create objects and attributes are
    // stored in their members. Without it the parse just calls the handlers.
    bool rtti;
    bool xml_rules;
    // Names paired with class definitions that the parse may instantiate by element name. Record
    // leaves it null, and BuildsTheListedClasses sets it.
    PtrList* classes;
    // Read after a parse, as the class that goes with obj; both are null when the last element had
    // no object defined for it.
    const ClassDef* class_info;
    // In and out: the root to fill on entry, and the object of the element most recently given
    // one, or null, on return. Whoever needs the root afterwards has to keep its own pointer.
    void* obj;
};

// Loads the classes of kImage into a runtime and drives the two standard functions through one
// StdCaller. A test builds objects with Root or New, parses or serialises, then reads members by
// name, the event log through Events, or the written lines through Lines.
class Markup : public ::testing::Test {
  protected:
    Markup() : image(LoadedImage::Zasm(kImage)) {
        EXPECT_TRUE(image.reports.empty());
        EXPECT_TRUE(image.runtime.Start());
        // Has to exist before the first New, which runs constructors on the caller's frame and
        // takes the object from its stack.
        caller = std::make_unique<StdCaller>(image.runtime);
        recorder = New("Recorder");
        // The order must match ParserRecord::handlers (character, start, end, attribute), because
        // Record copies the addresses across index by index.
        const char* names[] = {"Recorder::OnText", "Recorder::OnStart", "Recorder::OnEnd",
                               "Recorder::OnAttribute"};
        for (int i = 0; i < 4; ++i)
            handlers[i] = {recorder, image.runtime.code->FindMethod(names[i])};
    }
    // The body runs before the data members are destroyed, so the image and the caller that Free
    // depends on are still there. The strings in lines are cleared while their list record exists,
    // and the record is freed last.
    ~Markup() override {
        for (void* object : roots)
            Free(object);
        Free(recorder);
        lines.Clear();
        PtrList::Free(lines_record);
    }

    // Gives the definition held by the runtime, so a class can be tested by comparing pointers, as
    // Free does with ClassOf.
    const ClassDef* Class(const char* name) { return image.runtime.classes->Find(NameHash(name)); }

    // NewObject leaves the object on the caller's stack and the pop takes it off again. The result
    // belongs to whoever asked: put it in roots, or hang it on an object that Free walks.
    void* New(const char* cls) {
        NewObject(image.runtime, Class(cls), caller->frame);
        return reinterpret_cast<void*>(uintptr_t(caller->stack.PopPointer()));
    }

    // An object that the test frees at its end, with what it points to.
    void* Root(const char* cls) {
        roots.push_back(New(cls));
        return roots.back();
    }
    // Frees depth first, since the child pointers have to be read before DeleteObject takes the
    // parent away. Null is accepted, so an unset Best or Items needs no check. A shelf's Raw list
    // is not released here; a test that sets it must free it itself.
    void Free(void* object) {
        if (!object) return;
        const ClassDef* cls = ClassOf(object);
        if (cls == Class("CShelf")) {
            Free(Member<void*>(object, "Best"));
            Free(Member<void*>(object, "Items"));
        } else if (cls == Class("CCollection")) {
            PtrList* items = Member<PtrList*>(object, "FList");
            for (int32_t i = 0; i < items->count; ++i)
                Free(items->Get(i));
            PtrList::Free(items);
        } else if (cls == Class("Recorder")) {
            PtrList* log = Member<PtrList*>(object, "FLog");
            // The log is a string list, so its entries are cleared before the record that holds
            // them is freed.
            StringList{*log}.Clear();
            PtrList::Free(log);
        }
        DeleteObject(image.runtime, object, caller->frame);
    }

    // Finds the field by name in the object's class and returns a reference into the object, good
    // for reading and writing. FList is declared in CList but requested on CCollection objects, so
    // the search has to include inherited fields. T is not checked against the declared letter;
    // the caller must pick a type of the right width.
    template <typename T> T& Member(void* object, const char* name) {
        const FieldDef* field =
            FindMember(ClassOf(object), &ClassDef::fields,
                       [&](const FieldDef& f) { return std::strcmp(f.name, name) == 0; });
        EXPECT_NE(field, nullptr) << name;
        return *reinterpret_cast<T*>(static_cast<uint8_t*>(object) + field->address);
    }
    // A string member is a pointer to a WString. The length comes from the string rather than from
    // a terminator, so embedded zeros would be kept.
    std::u16string Text(void* object, const char* name) {
        WString* s = Member<WString*>(object, name);
        return std::u16string(s->CStr(), size_t(s->length));
    }
    // Rewrites the WString the object already has instead of replacing the pointer, so the
    // object's hold on its string does not change.
    void SetText(void* object, const char* name, const std::u16string& text) {
        WString* s = Member<WString*>(object, name);
        s->Clear();
        s->AppendUnits(text.data(), int32_t(text.size()));
    }

    // A record over `source` with every handler set.
    ParserRecord Record(bool rtti, bool xmlRules, void* root = nullptr) {
        // The record refers to the fixture's source cell and handler table by address, so it must
        // not outlive the fixture. Handlers start as null and are filled in by the loop.
        ParserRecord record{&source_cell, {}, rtti, xmlRules, nullptr, nullptr, root};
        for (int i = 0; i < 4; ++i)
            record.handlers[i] = &handlers[i];
        return record;
    }

    // Runs markup_parse on the text, which must push the int 1.
    void Parse(const std::u16string& text, ParserRecord& record) {
        // The text is copied in afresh for each parse because markup_parse overwrites parts of the
        // string it reads.
        source.Clear();
        source.AppendUnits(text.data(), int32_t(text.size()));
        // ResultInt expects exactly one value on the stack, so leftovers from an earlier call must
        // go first.
        caller->stack.count = 0;
        caller->stack.PushPointer(&record);
        caller->Call("markup_parse");
        EXPECT_EQ(caller->ResultInt(), 1);
    }
    // Same preparation as Parse, but the call has to raise, so there is no result to pop and the
    // exception's message is returned instead.
    std::u16string ParseRaising(const std::u16string& text, ParserRecord& record) {
        source.Clear();
        source.AppendUnits(text.data(), int32_t(text.size()));
        caller->stack.count = 0;
        caller->stack.PushPointer(&record);
        return caller->RaisedMessage("markup_parse");
    }

    // The recorded events, one line each, emptying the log.
    std::string Events() {
        StringList log{*Member<PtrList*>(recorder, "FLog")};
        std::string events;
        // The log is flat: a kind, then one token, or two for an attribute. The index therefore
        // moves inside the body: "attribute", "x", "1" takes three entries and becomes "attribute
        // x=1", while "start", "a" takes two.
        for (int32_t i = 0; i < log.Count();) {
            std::string kind = Narrow(Item(log, i++));
            std::string line = kind + " " + Narrow(Item(log, i++));
            if (kind == "attribute") line += "=" + Narrow(Item(log, i++));
            events += (events.empty() ? "" : "; ") + line;
        }
        // Emptying the log here lets a loop of cases compare each parse alone.
        log.Clear();
        return events;
    }
    static std::u16string Item(StringList list, int32_t i) {
        return std::u16string(list.At(i).text.CStr(), size_t(list.At(i).text.length));
    }

    // class_serialize of the object with its own class into `lines`.
    void Serialize(void* object, const ClassDef* cls) {
        // Pushes object, class and list in that order. New lines are added after those already in
        // the list, so two calls in one test give the lines of both.
        caller->stack.count = 0;
        caller->stack.PushPointer(object);
        caller->stack.PushPointer(cls);
        caller->stack.PushPointer(lines_record);
        caller->Call("class_serialize");
        EXPECT_TRUE(caller->ResultBool());
    }
    std::vector<std::string> Lines() {
        std::vector<std::string> texts;
        for (int32_t i = 0; i < lines.Count(); ++i)
            texts.push_back(Narrow(Item(lines, i)));
        return texts;
    }

    // Declared before caller, which is built on its runtime; members are destroyed in reverse
    // order, so the caller goes first.
    LoadedImage image;
    std::unique_ptr<StdCaller> caller;
    // Objects the destructor frees, along with what Free reaches from them. An object stored in
    // another's member must not be listed here as well, or it would be freed twice.
    std::vector<void*> roots;
    void* recorder;
    // Receiver and method for each callback. Records hold pointers into this array.
    MethodAddress handlers[4];
    WString source;
    WString* source_cell = &source;
    PtrList* lines_record = PtrList::Create();
    // A view over lines_record, which must be declared above it so that it is already created when
    // this is initialised.
    StringList lines{*lines_record};
};

// The cases fix the edges of the grammar. A doubled quote inside a value gives one quote. "<a/>"
// without a space takes the slash into the name and reports no end, while "<a />" reports start
// and end. Input that stops inside a value reports the start but not the unfinished attribute.
TEST_F(Markup, CallsEveryHandler) {
    const struct {
        std::u16string text;
        bool xml_rules;
        const char* events;
    } cases[] = {
        {u"<a x='1' y='it''s'>hi</a>", false,
         "start a; attribute x=1; attribute y=it's; text hi; end a"},
        {u"<a x='1' y='it''s'>hi</a>", true,
         "start a; attribute x=1; attribute y=it's; text hi; end a"},
        {u"<a><b>t</b></a>", true, "start a; start b; text t; end b; text t; end a"},
        {u"<a/>", false, "start a/"},
        {u"<a />", false, "start a; end a"},
        {u"<a x='1", false, "start a"},
    };
    for (const auto& c : cases) {
        ParserRecord record = Record(false, c.xml_rules);
        Parse(c.text, record);
        EXPECT_EQ(Events(), c.events) << Narrow(c.text);
    }
}

TEST_F(Markup, CutsTheProgramsStringInPlace) {
    ParserRecord record = Record(false, false);
    Parse(u"<a x='1'>hi</a>", record);
    Events();
    // The length stays 15 although five units became zero: the space, the equals sign, the closing
    // quote, the '<' of the end tag and the final '>'. The opening quote and the first '>' are
    // left as they were.
    EXPECT_EQ(source.length, 15);
    EXPECT_EQ(Narrow(std::u16string(source.buffer, 15)), "<a\\u0x\\u0'1\\u0>hi\\u0/a\\u0");
}

// Without handlers nothing is called; a null source parses nothing.
TEST_F(Markup, RunsWithoutHandlersOrSource) {
    ParserRecord record{&source_cell, {}, false, false, nullptr, nullptr, nullptr};
    Parse(u"<a x='1'>hi</a>", record);
    WString* none = nullptr;
    // The cell's address is valid and its content is null. Parse cannot be used for this, since it
    // fills the fixture's source string.
    ParserRecord empty{&none, {}, false, false, nullptr, nullptr, nullptr};
    caller->stack.count = 0;
    caller->stack.PushPointer(&empty);
    caller->Call("markup_parse");
    EXPECT_EQ(caller->ResultInt(), 1);
    // One check covers both parses, as neither record has a handler that could write to the log.
    EXPECT_EQ(Events(), "");
}

// One attribute for each kind of conversion. Big needs more than 32 bits, Title carries doubled
// quotes, and Level is a property, so its value lands in FLevel. Hidden is filled too, although
// the serialiser does not write it.
TEST_F(Markup, FillsTheRootAndItsMembers) {
    void* shelf = Root("CShelf");
    ParserRecord record = Record(true, false, shelf);
    Parse(u"<CShelf Title='A ''b''' Open=true Small=-2 Wide=66 Short=-3 Big=-9000000000 "
          u"Ratio=2.5 Part=0.25 Hidden=7 Level=#102030><Best Count=4 Name='n' /></CShelf>",
          record);
    EXPECT_EQ(Text(shelf, "Title"), u"A 'b'");
    EXPECT_EQ(Member<uint8_t>(shelf, "Open"), 1);
    EXPECT_EQ(Member<int8_t>(shelf, "Small"), -2);
    EXPECT_EQ(Member<uint16_t>(shelf, "Wide"), 66);
    EXPECT_EQ(Member<int16_t>(shelf, "Short"), -3);
    EXPECT_EQ(Member<int64_t>(shelf, "Big"), -9000000000);
    EXPECT_EQ(Member<double>(shelf, "Ratio"), 2.5);
    EXPECT_EQ(Member<float>(shelf, "Part"), 0.25f);
    EXPECT_EQ(Member<int32_t>(shelf, "Hidden"), 7);
    EXPECT_EQ(Member<int32_t>(shelf, "FLevel"), 0x00302010); // through the property
    // The pointer field held null: the item is made from the field's class.
    void* best = Member<void*>(shelf, "Best");
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(ClassOf(best), Class("CItem"));
    EXPECT_EQ(Member<int32_t>(best, "Count"), 4);
    EXPECT_EQ(Text(best, "Name"), u"n");
    // Closing tags do not bring the parent back: after </CShelf> the record still points at Best,
    // the last element that was opened.
    EXPECT_EQ(record.obj, best);
    EXPECT_EQ(record.class_info, Class("CItem"));
    // The handlers still see every token.
    EXPECT_EQ(Events().substr(0, 43), "start CShelf; attribute Title=A 'b'; attrib");
}

// After '#', up to six hex digits are read and their bytes reversed: 102030 is stored as
// 0x00302010. Fewer digits are padded on the left and extra ones ignored. Otherwise a leading
// number is taken, spaces skipped and the tail dropped, so "  -12x" gives -12. Text with no number
// gives its name hash, and empty text gives 0.
TEST_F(Markup, ConvertsIntAttributes) {
    const struct {
        std::u16string value;
        int32_t stored;
    } cases[] = {
        {u"#102030", 0x00302010},
        {u"#A0B0C0", 0x00C0B0A0},
        {u"#3040", 0x00403000}, // as #003040
        {u"#", 0},
        {u"#1020304050", 0x00302010},
        {u"  -12x", -12},
        {u"x", int32_t(NameHash("x"))},
        {u"Red", int32_t(NameHash("Red"))},
        {u"", 0},
    };
    // One item serves the whole table. Both "#" and the empty value follow a case that stored
    // something else, so their 0 shows that a store took place.
    void* item = Root("CItem");
    for (const auto& c : cases) {
        ParserRecord record = Record(true, false, item);
        Parse(u"<CItem Count='" + c.value + u"' />", record);
        EXPECT_EQ(Member<int32_t>(item, "Count"), c.stored) << Narrow(c.value);
    }
    Events();
}

// Exactly "true" in lower case gives 1. Other text counts as a number, where nonzero gives 1: "2"
// is stored as 1, and "True" has no number and gives 0.
TEST_F(Markup, ConvertsBoolAttributes) {
    const struct {
        std::u16string value;
        uint8_t stored;
    } cases[] = {{u"true", 1}, {u"false", 0}, {u"True", 0}, {u"2", 1}, {u"0", 0}, {u"", 0}};
    void* shelf = Root("CShelf");
    for (const auto& c : cases) {
        // 9 is a value no case stores, so a member left untouched would fail the check.
        Member<uint8_t>(shelf, "Open") = 9;
        ParserRecord record = Record(true, false, shelf);
        Parse(u"<CShelf Open='" + c.value + u"' />", record);
        EXPECT_EQ(Member<uint8_t>(shelf, "Open"), c.stored) << Narrow(c.value);
    }
    Events();
}

// Elements that no pointer field names become new items of the parent
// collection; an element under an object that is no collection gets none.
TEST_F(Markup, AddsItemsToCollections) {
    void* shelf = Root("CShelf");
    ParserRecord record = Record(true, false, shelf);
    // Items is null at first and is created from its field's class. The third CItem sits directly
    // under the shelf, which has no field of that name, so the list below must hold two items, not
    // three.
    Parse(u"<CShelf><Items><CItem Count=1 /><CItem Count=2 /></Items><CItem Count=3 />"
          u"</CShelf>",
          record);
    void* items = Member<void*>(shelf, "Items");
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(ClassOf(items), Class("CCollection"));
    PtrList* list = Member<PtrList*>(items, "FList");
    ASSERT_EQ(list->count, 2);
    EXPECT_EQ(Member<int32_t>(list->Get(0), "Count"), 1);
    EXPECT_EQ(Member<int32_t>(list->Get(1), "Count"), 2);
    Events();
}

// Where no object is defined for an element, its attributes are reported
// but stored nowhere: a null pointer field of a structure's type, an element
// naming a structure, an element under an object that is no collection.
TEST_F(Markup, GivesNoObjectWhereNoneIsDefined) {
    void* shelf = Root("CShelf");
    // The shelf is shared by the three texts. The second creates its Items collection but adds
    // nothing to it. In the third, CItem gets no object, so the Best inside it must not fall back
    // to the shelf's own Best field.
    const std::u16string texts[] = {
        u"<CShelf><Raw Count=1 /></CShelf>",
        u"<CShelf><Items><CPoint X=1 /></Items></CShelf>",
        u"<CShelf><CItem Count=1><Best Count=2 /></CItem></CShelf>",
    };
    for (const std::u16string& text : texts) {
        ParserRecord record = Record(true, false, shelf);
        Parse(text, record);
        EXPECT_EQ(record.obj, nullptr) << Narrow(text);
        EXPECT_EQ(record.class_info, nullptr);
    }
    EXPECT_EQ(Member<void*>(shelf, "Raw"), nullptr);
    EXPECT_EQ(Member<void*>(shelf, "Best"), nullptr);
    EXPECT_EQ(Member<PtrList*>(Member<void*>(shelf, "Items"), "FList")->count, 0);
    EXPECT_EQ(Events().substr(0, 46), "start CShelf; start Raw; attribute Count=1; en");
}

// Each listed element is a new instance: a class's with its constructor
// run, a structure's as a bare block. Other names change nothing.
TEST_F(Markup, BuildsTheListedClasses) {
    PtrList* classes = PtrList::Create();
    StringList named{*classes};
    // Each entry carries its class definition as the object attached to the name; 5 and 6 are the
    // name lengths.
    named.Add(u"CItem", 5, const_cast<ClassDef*>(Class("CItem")));
    named.Add(u"CPoint", 6, const_cast<ClassDef*>(Class("CPoint")));
    // No root is given, so an object can come only from the list.
    ParserRecord record = Record(true, false);
    record.classes = classes;
    // The element "other" is not listed and, unlike an unknown name below a root, does not raise.
    // The record stays on the CItem.
    Parse(u"<CItem Count=5 Name='x'><other /></CItem>", record);
    EXPECT_EQ(record.class_info, Class("CItem"));
    ASSERT_NE(record.obj, nullptr);
    // The item is handed to the fixture before the record is used again, because the next parse
    // replaces obj.
    roots.push_back(record.obj);
    EXPECT_EQ(ClassOf(record.obj), Class("CItem"));
    EXPECT_EQ(Member<int32_t>(record.obj, "Count"), 5);
    EXPECT_EQ(Text(record.obj, "Name"), u"x");

    Parse(u"<CPoint X=3 Y=4 />", record);
    EXPECT_EQ(record.class_info, Class("CPoint"));
    // A structure's block has no class to ask, so Member cannot be used. X and Y are read as the
    // two ints at its start, in declaration order.
    int32_t point[2];
    std::memcpy(point, record.obj, sizeof point);
    EXPECT_EQ(point[0], 3);
    EXPECT_EQ(point[1], 4);
    // Released as plain memory and kept out of roots, because Free would ask the block for its
    // class.
    std::free(record.obj);
    named.Clear();
    PtrList::Free(classes);
    Events();
}

// Below a root, an attribute must name a member of its element's class, and a child element must
// name a field or a known class. A known class in a place that takes no items does not raise, as
// GivesNoObjectWhereNoneIsDefined shows.
TEST_F(Markup, RaisesForUnknownNames) {
    void* shelf = Root("CShelf");
    const struct {
        std::u16string text;
        const char* message;
    } cases[] = {
        {u"<CShelf Missing=1 />", "attribute 'Missing' not found in element 'CShelf'"},
        {u"<CShelf><Nothing /></CShelf>", "class 'Nothing' not found"},
    };
    for (const auto& c : cases) {
        ParserRecord record = Record(true, false, shelf);
        EXPECT_EQ(Narrow(ParseRaising(c.text, record)), c.message);
    }
    Events();
}

// Members without a conversion are not stored; the handler still sees them.
TEST_F(Markup, LeavesMembersWithoutConversion) {
    void* shelf = Root("CShelf");
    ParserRecord record = Record(true, false, shelf);
    Parse(u"<CShelf Raw=12 Best=3 />", record);
    EXPECT_EQ(Member<void*>(shelf, "Raw"), nullptr);
    EXPECT_EQ(Member<void*>(shelf, "Best"), nullptr);
    EXPECT_EQ(Events(), "start CShelf; attribute Raw=12; attribute Best=3; end CShelf");
    EXPECT_EQ(caller->stack.count, 0);
}

// The quote in the name is doubled so that the parser reads it back as one. Note is published too,
// but an empty string is left out of the line, whereas an int is written even when it is 0.
TEST_F(Markup, SerializesPublishedMembers) {
    void* item = Root("CItem");
    Member<int32_t>(item, "Count") = 3;
    SetText(item, "Name", u"O'Neil");
    Serialize(item, Class("CItem"));
    EXPECT_EQ(Lines(), std::vector<std::string>{"<CItem Count=3 Name='O''Neil' />"});
}

TEST_F(Markup, SerializesEveryLetterAndChildren) {
    void* shelf = Root("CShelf");
    SetText(shelf, "Title", u"T");
    Member<uint8_t>(shelf, "Open") = 1;
    Member<int8_t>(shelf, "Small") = -2;
    // Written as a signed 16-bit number, so 0xFFFF comes out as -1.
    Member<uint16_t>(shelf, "Wide") = 0xFFFF;
    Member<int16_t>(shelf, "Short") = -3;
    Member<int64_t>(shelf, "Big") = -9000000000;
    Member<double>(shelf, "Ratio") = 2.5;
    Member<float>(shelf, "Part") = 0.25f;
    Member<int32_t>(shelf, "Hidden") = 7;
    // The field itself is not published; its 11 appears under the property name Level.
    Member<int32_t>(shelf, "FLevel") = 11;
    // A pointer to a structure has no class to write it with.
    PtrList* raw = PtrList::Create();
    Member<PtrList*>(shelf, "Raw") = raw;
    // Made with New rather than Root, since the shelf owns it from the next line on and Free
    // reaches it through Best.
    void* best = New("CItem");
    Member<void*>(shelf, "Best") = best;
    void* items = New("CCollection");
    Member<void*>(shelf, "Items") = items;
    for (int32_t count : {1, 2}) {
        void* item = New("CItem");
        Member<int32_t>(item, "Count") = count;
        Member<PtrList*>(items, "FList")->Push(item);
    }
    Serialize(shelf, Class("CShelf"));
    // The shelf's tags and Best each get an entry of their own, but the nested collection is a
    // single entry with line breaks inside it. Hidden and Raw do not appear, and the floating
    // values have six decimals.
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "<CShelf Title='T' Open=true Small=-2 Wide=-1 Short=-3 "
                           "Big=-9000000000 Ratio=2.500000 Part=0.250000 Level=11>",
                           "<Best Count=0 />",
                           "<Items>\\u13\\u10<CItem Count=1 />\\u13\\u10<CItem Count=2 />"
                           "\\u13\\u10</Items>",
                           "</CShelf>"}));
    // Free does not look at Raw, so the list is released here and the member cleared before the
    // shelf is deleted.
    PtrList::Free(raw);
    Member<PtrList*>(shelf, "Raw") = nullptr;
}

TEST_F(Markup, SerializesACollectionItemByItem) {
    void* items = Root("CCollection");
    // The empty collection closes itself in one line. That line stays in the list, so it comes
    // first in the comparison after the second call.
    Serialize(items, Class("CCollection"));
    for (int32_t count : {1, 2}) {
        void* item = New("CItem");
        Member<int32_t>(item, "Count") = count;
        Member<PtrList*>(items, "FList")->Push(item);
    }
    Serialize(items, Class("CCollection"));
    // With the collection as the root, each item has an entry of its own, unlike a collection
    // nested in a member.
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"<CCollection />", "<CCollection>", "<CItem Count=1 />",
                                        "<CItem Count=2 />", "</CCollection>"}));
}

// A parse adds an item of the element's class to a collection of another
// item class; the item is written with its own class and so reads back as
// itself, never with the members of the items' class at its offsets.
TEST_F(Markup, SerializesAnItemOfAnotherClassWithItsOwn) {
    void* items = Root("CCollection");
    ParserRecord record = Record(true, false, items);
    // The collection's constructor sets CItem as its item class, which makes CSpan the foreign
    // one; it comes first, with an ordinary item after it.
    Parse(u"<CCollection><CSpan Offset=5 /><CItem Count=2 /></CCollection>", record);
    Events();
    ASSERT_EQ(Member<PtrList*>(items, "FList")->count, 2);
    Serialize(items, Class("CCollection"));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"<CCollection>", "<CSpan Offset=5 />",
                                                 "<CItem Count=2 />", "</CCollection>"}));
}

TEST_F(Markup, RoundTripRestoresEveryField) {
    void* shelf = Root("CShelf");
    // Covers both an escaped quote and a character outside ASCII.
    SetText(shelf, "Title", u"it's \u00e9");
    Member<uint8_t>(shelf, "Open") = 1;
    Member<int8_t>(shelf, "Small") = -2;
    Member<int16_t>(shelf, "Short") = -3;
    Member<int64_t>(shelf, "Big") = -9000000000;
    Member<double>(shelf, "Ratio") = 2.5;
    Member<int32_t>(shelf, "FLevel") = 11;
    void* best = New("CItem");
    Member<int32_t>(best, "Count") = 8;
    Member<void*>(shelf, "Best") = best;
    void* items = New("CCollection");
    Member<void*>(shelf, "Items") = items;
    void* item = New("CItem");
    SetText(item, "Name", u"x");
    Member<PtrList*>(items, "FList")->Push(item);
    Serialize(shelf, Class("CShelf"));
    WString text;
    lines.GetText(text);

    // The copy starts with Best and Items null, so the parse has to create both from the text, not
    // just fill them in.
    void* copy = Root("CShelf");
    ParserRecord record = Record(true, false, copy);
    Parse(std::u16string(text.CStr(), size_t(text.length)), record);
    Events();
    EXPECT_EQ(Text(copy, "Title"), u"it's \u00e9");
    EXPECT_EQ(Member<uint8_t>(copy, "Open"), 1);
    EXPECT_EQ(Member<int8_t>(copy, "Small"), -2);
    EXPECT_EQ(Member<int16_t>(copy, "Short"), -3);
    EXPECT_EQ(Member<int64_t>(copy, "Big"), -9000000000);
    EXPECT_EQ(Member<double>(copy, "Ratio"), 2.5);
    EXPECT_EQ(Member<int32_t>(copy, "FLevel"), 11);
    void* copyBest = Member<void*>(copy, "Best");
    ASSERT_NE(copyBest, nullptr);
    EXPECT_EQ(Member<int32_t>(copyBest, "Count"), 8);
    PtrList* copyItems = Member<PtrList*>(Member<void*>(copy, "Items"), "FList");
    // Stops the test here on a wrong count, because the next line reads item 0.
    ASSERT_EQ(copyItems->count, 1);
    EXPECT_EQ(Text(copyItems->Get(0), "Name"), u"x");
}

// A vlong member is written as its 32-bit value and read back from it,
// quoted or not.
TEST_F(Markup, RoundTripRestoresVlongMembers) {
    void* span = Root("CSpan");
    Member<int32_t>(span, "Offset") = -1;
    Serialize(span, Class("CSpan"));
    EXPECT_EQ(Lines(), std::vector<std::string>{"<CSpan Offset=-1 />"});
    struct Case {
        std::u16string text;
        int32_t offset;
    };
    // -1 checks that the sign survives, and 2147483647 is the largest 32-bit value.
    const Case cases[] = {{u"<CSpan Offset=-1 />", -1},
                          {u"<CSpan Offset='-1' />", -1},
                          {u"<CSpan Offset=2147483647 />", 2147483647}};
    for (const Case& c : cases) {
        // A new object for each case, so a value stored by an earlier one cannot hide a failed
        // store.
        void* copy = Root("CSpan");
        ParserRecord record = Record(true, false, copy);
        Parse(c.text, record);
        Events();
        EXPECT_EQ(Member<int32_t>(copy, "Offset"), c.offset) << Narrow(c.text);
        EXPECT_EQ(caller->stack.count, 0);
    }
}

} // namespace
} // namespace zor::test
