// Whole images through the section loop: manifest, metadata, resources,
// method assembly and target resolution.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "base/name_hash.h"
#include "loader/opcodes.h"
#include "loader/tables.h"
#include "tests/unit/support/image_fixture.h"

namespace zor {
namespace {

using test::LoadedImage;

// The offsets used in the assembler tests follow from these lines. FClassInfo fills bytes 0 to 3
// of object, and the three strings of Exception follow at 4, 8 and 12, which makes its size 16.
// Adding a field here changes those expected numbers.
const std::vector<std::string> kBaseMetadata = {
    "[METADATA]",
    "type i int int System",
    "class object object 0 System",
    "0 2 p CClass FClassInfo 0",
    "class Exception object 0 System",
    "0 3 s string FMessage 0",
    "0 3 s string FStackTrace 0",
    "0 3 s string FExceptionClass 0",
    "class PChar object 1 System",
    "2 1 c char value 0 0 n",
    "[/METADATA]",
};

// The metadata section comes first, so that class and field names in the source can be resolved.
// It also shifts the text line numbers, so tests that check line numbers build their images
// without this helper.
std::vector<std::string> WithSource(std::vector<std::string> source) {
    std::vector<std::string> lines = kBaseMetadata;
    lines.push_back("[SOURCE]");
    lines.insert(lines.end(), source.begin(), source.end());
    lines.push_back("[/SOURCE]");
    return lines;
}

// Narrows each 16-bit unit to one char, which keeps ASCII text intact. Other characters are
// compared through buffer instead, as the company name is below.
std::string Text(const WString& s) {
    std::string out;
    for (int32_t i = 0; i < s.length; ++i)
        out += char(s.buffer[i]);
    return out;
}

// The n-th instruction of the list (0 is the first).
Instruction* At(const LoadedImage& image, int n) {
    Instruction* ins = image.runtime.code->head;
    while (n-- > 0 && ins)
        ins = ins->next();
    return ins;
}

// Company holds the single byte E9, which is not valid UTF-8 on its own, and must still come out
// as the one unit 00E9. The unknown key project:other is skipped without a report.
TEST(Manifest, CopiesProjectFactsIntoTheSystemBlock) {
    LoadedImage image({"[MANIFEST]", "project:name \"Zor Demo, v.2\"", "project:title \"T\"",
                       "project:company \"\xE9quipe\"", "project:version \"1.2\"",
                       "project:other \"ignored\"", "project:date \"40393,75\"",
                       "project:title \"Second\"", "[/MANIFEST]"});
    const SystemBlock& s = image.runtime.system;
    EXPECT_EQ(Text(*s.ProjectName), "Zor Demo, v.2");
    // The title is given twice, and the later value replaces the earlier one.
    EXPECT_EQ(Text(*s.ProjectTitle), "Second");
    EXPECT_EQ(s.ProjectCompany->buffer[0], 0x00E9);
    EXPECT_EQ(Text(*s.ProjectVersion), "1.2");
    EXPECT_EQ(s.ProjectDate, 40393.0); // a decimal comma keeps only the integral part
    EXPECT_TRUE(image.reports.empty());
}

// The counterpart of the decimal comma above: with a point the fraction survives, so 40393.5 keeps
// its half.
TEST(Manifest, ReadsTheDecimalPoint) {
    LoadedImage image({"[MANIFEST]", "project:date \"40393.5\"", "[/MANIFEST]"});
    EXPECT_EQ(image.runtime.system.ProjectDate, 40393.5);
}

// A base type is looked up while its line is read. The double line names itself and finds itself,
// CDateTime finds the double declared before it, and Late finds nothing because Later follows it.
TEST(Metadata, TypesUnitsAndEnumerations) {
    LoadedImage image({"[METADATA]", "type d double double System", "type d CDateTime double Rtti",
                       "type i Late Later System", "type i Later Later Graphics",
                       "proc GetTickCount i n kernel32.dll stdcall",
                       "proc MessageBeep b i user32.dll cdecl", "proc Dropped n n x.dll fastcall",
                       "enum CMemberFlag e Rtti", "mfPublished 0", "mfPublic 1", "[/METADATA]"});
    const Runtime& rt = image.runtime;
    TypeDef* dbl = rt.types->Find("double");
    ASSERT_NE(dbl, nullptr);
    EXPECT_EQ(dbl->base_type, dbl);
    EXPECT_EQ(rt.types->Find("CDateTime")->base_type, dbl);
    // CDateTime has the size of the double it is based on.
    EXPECT_EQ(rt.types->Find("CDateTime")->size, 8);
    EXPECT_EQ(rt.types->Find("Late")->base_type, nullptr); // declared later
    // Units in order of first mention; proc lines name none.
    EXPECT_STREQ(rt.units->NameOf(0), "System");
    EXPECT_STREQ(rt.units->NameOf(1), "Rtti");
    EXPECT_STREQ(rt.units->NameOf(2), "Graphics");
    EXPECT_EQ(rt.units->NameOf(3), nullptr);
    // Three proc lines are given but two are kept: the one with the calling convention fastcall is
    // dropped, without an entry in the list.
    ASSERT_EQ(rt.procs->proc_list->count, 2);
    ProcDef* tick = rt.procs->Find(NameHash("GetTickCount"));
    // A parameter list written as n means no parameters. It must not be stored as a parameter of
    // type n, hence the empty letters and a last index of -1.
    EXPECT_STREQ(tick->param_letters, "");
    EXPECT_EQ(tick->last_param, -1);
    EXPECT_TRUE(tick->has_result);
    EXPECT_FALSE(tick->cdecl);
    ProcDef* beep = rt.procs->Find(NameHash("MessageBeep"));
    EXPECT_TRUE(beep->cdecl);
    // One parameter letter, i, takes 4 bytes.
    EXPECT_EQ(beep->arg_bytes, 4);
    EnumDef* flags = rt.enums->Find("CMemberFlag");
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(flags->type, 'e');
    // The unit number is the index in the order of first mention checked above: System is 0, Rtti
    // is 1.
    EXPECT_EQ(flags->unit_id, 1);
    // The lines after an enum line belong to it until another declaration starts, so both mf names
    // become its members.
    ASSERT_EQ(flags->members->count, 2);
    EXPECT_EQ(static_cast<EnumMember*>(flags->members->Get(1))->value, 1);
}

// Covers the parts of a member line that may be left open. For a property, the accessors follow
// the type and name, and the default value comes last.
TEST(Metadata, MembersAndClasses) {
    LoadedImage image({"[METADATA]", "class object object 0 System", "0 2 p CClass FClassInfo 0",
                       "2 1 p CClass ClassInfo FClassInfo 0 n", "class Shape object 0 App",
                       "0 1 e BYTE rgbReserved 32", "2 0 i int Kind 0 0 n",
                       "2 0 i int Mode FMode SetMode mdBig", "2 0 i int Size 0 0 7",
                       "class Shape Shape 0 App", "class Orphan Missing 0 App", "[/METADATA]"});
    ClassTable& classes = *image.runtime.classes;
    // object, both Shape classes and Orphan. A repeated name gets an entry of its own; the lookup
    // below then decides which one counts.
    ASSERT_EQ(classes.classes->count, 4);
    ClassDef* shape = classes.Find(NameHash("Shape"));
    EXPECT_EQ(shape, classes.at(1)); // the first of two equal names
    FieldDef* reserved = static_cast<FieldDef*>(shape->fields->Get(0));
    EXPECT_EQ(reserved->array_length, 32);
    ASSERT_EQ(shape->properties->count, 3);
    PropertyDef* kind = static_cast<PropertyDef*>(shape->properties->Get(0));
    // An accessor written as 0 is stored as null, not as an accessor with an empty name.
    EXPECT_EQ(kind->read, nullptr);
    EXPECT_EQ(kind->write, nullptr);
    // The default is held through a pointer so that no default, written n, stays distinct from a
    // default of 0. The mdBig case below depends on that difference.
    EXPECT_EQ(kind->default_value, nullptr);
    PropertyDef* mode = static_cast<PropertyDef*>(shape->properties->Get(1));
    ASSERT_NE(mode->default_value, nullptr);
    EXPECT_EQ(*mode->default_value, 0); // a name reads as 0
    EXPECT_EQ(*static_cast<PropertyDef*>(shape->properties->Get(2))->default_value, 7);
    // The class is kept with a null base, so code that walks up the base classes has to stop at
    // null here too.
    EXPECT_EQ(classes.at(3)->base_class, nullptr);
    EXPECT_EQ(classes.at(0)->class_type, 1);
    // The undefined base is reported, while the second Shape is accepted silently.
    ASSERT_EQ(image.reports.size(), 1u);
    EXPECT_EQ(image.reports[0], "\r\n[Zor Error]:Err <10>\r\nFatal Error !\r\nAssembly Info:\r\n"
                                "Undefined base class <Missing> for <Orphan>");
}

// A resource name is a whole line, blanks included. Its data is read two hex digits per byte with
// the high digit first and in either case, so 00FFa5 gives three bytes.
TEST(Resources, NamesKeepBlanksAndDataIsHex) {
    LoadedImage image({"[RESOURCE]", "my file.bin", "00FFa5", "[/RESOURCE]", "[RESOURCE]", "odd",
                       "ABC", "[/RESOURCE]"});
    ResourceEntry* file = image.runtime.code->FindResource("my file.bin");
    // Fatal, because the entry is dereferenced from here on.
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->size, 3);
    EXPECT_EQ(file->source[0], 0x00);
    EXPECT_EQ(file->source[1], 0xFF);
    EXPECT_EQ(file->source[2], 0xA5);
    ResourceEntry* odd = image.runtime.code->FindResource("odd");
    ASSERT_NE(odd, nullptr);
    ASSERT_EQ(odd->size, 1); // the unpaired digit is dropped
    EXPECT_EQ(odd->source[0], 0xAB);
}

// One row of the decoding table. The operand is kept in 64 bits so that the same column serves
// ldlong and the 32-bit instructions; the check narrows it where needed.
struct OperandCase {
    const char* line;
    int32_t opcode;
    int64_t operand;
};

// The opcode may depend on the operand and not just on the mnemonic: inc 3 gives 9 but inc 9 gives
// 5, while inc_9 has its own opcode and carries no operand.
TEST(Assembler, DecodesOperandsByKind) {
    // Three rows show the number limits. ldint 4294967297 is 2 to the power of 32 plus 1, and its
    // low 32 bits leave 1. ldlong 0xffffffff stays the positive 4294967295 and is not
    // sign-extended. The long negative decimal exceeds 64 bits and stops at INT64_MIN. Field
    // operands become offsets: FMessage is at 4 behind the class pointer, and FExceptionClass at
    // 12 behind two more strings.
    const OperandCase cases[] = {
        {"inc 3", 9, 3},
        {"inc 9", 5, 9},
        {"inc_9", 15, 0},
        {"dec 2", 16, 2},
        {"ldint 0x7FFFFFFF", 86, 0x7FFFFFFF},
        {"ldint -1", 86, 0xFFFFFFFF},
        {"ldint 4294967297", 86, 1},
        {"ldlong 0xffffffff", 87, 0xFFFFFFFFLL},
        {"ldlong -99999999999999999999", 87, INT64_MIN},
        {"sizeof char", 110, 2},
        {"sizeof vlong", 110, 0},
        {"sizeof Exception", 110, 16},
        {"newstruct double", 106, 8},
        {"ldpstr Exception.FMessage", 48, 4},
        {"ldpstr Exception.FExceptionClass", 48, 12},
        {"ldpptr object.FClassInfo", 41, 0},
        {"ldpint", 38, 0},
        {"ldarg 2", 103, 2},
        {"callstd Chr", 35, 0x0010F472},
        {"exc 3", 119, 3},
    };
    // Ten int locals are declared because the rows use indexes up to 9; with fewer, inc 9 and
    // inc_9 would be reported as undefined locals.
    std::vector<std::string> source = {"method WinMain.[f:1][p:00][r:n][v:iiiiiiiiii]"};
    for (const OperandCase& c : cases)
        source.push_back(c.line);
    LoadedImage image(WithSource(source));
    EXPECT_TRUE(image.reports.empty());
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        // The method header is instruction 0, so row i of the table is instruction i + 1.
        Instruction* ins = At(image, int(i) + 1);
        ASSERT_NE(ins, nullptr);
        SCOPED_TRACE(cases[i].line);
        EXPECT_EQ(ins->opcode, cases[i].opcode);
        // The operand is a union, and ldlong fills its 64-bit member. The other rows are compared
        // as unsigned 32-bit values, so -1 in the instruction equals 0xFFFFFFFF in the table.
        if (ins->opcode == kOp_ldlong)
            EXPECT_EQ(ins->operand.i64, cases[i].operand);
        else
            EXPECT_EQ(uint32_t(ins->operand.i32), uint32_t(cases[i].operand));
    }
}

// Numbers are read as the C library reads them, whatever the text: the
// expected values come from the library itself.
TEST(Assembler, NumbersReadAsTheCLibraryReadsThem) {
    const char* integers[] = {"0",
                              "7",
                              "-0",
                              "+12",
                              "12345",
                              "123456789",
                              "1234567890",
                              "2147483647",
                              "2147483648",
                              "-2147483648",
                              "-2147483649",
                              "999999999999999999",
                              "9999999999999999999",
                              "-9223372036854775808",
                              "99999999999999999999999",
                              "0000000000000000000000042",
                              "12abc",
                              "-",
                              "+",
                              "",
                              "abc",
                              "\t5",
                              "0x1F",
                              "0X1F",
                              "0x0x12",
                              "0xffffffffffffffffff",
                              "1e3"};
    const char* doubles[] = {"3.25",
                             "0",
                             "-0",
                             "-0.0",
                             ".5",
                             "-.5",
                             "5.",
                             ".",
                             "1.2.3",
                             "0.1",
                             "123456789012345",
                             "1234567890123456",
                             "0.000000000000001",
                             "0.0000000000000001",
                             "1.7976931348623157",
                             "9007199254740993",
                             "1e5",
                             "1.5e-3",
                             "2E2",
                             "0x1p3",
                             "0X10",
                             "inf",
                             "-Infinity",
                             "nan",
                             "12abc",
                             "+7.5",
                             "-",
                             "",
                             "\t1.5",
                             "00000000000000000000.5",
                             "98765432109876543210987654321.5"};
    std::vector<std::string> source = {"method WinMain.[f:1][p:00][r:n][v:]"};
    for (const char* text : integers) {
        source.push_back(std::string("ldint ") + text);
        source.push_back(std::string("ldlong ") + text);
        source.push_back(std::string("ldarg ") + text);
    }
    for (const char* text : doubles)
        source.push_back(std::string("lddbl ") + text);
    LoadedImage image(WithSource(source));
    EXPECT_TRUE(image.reports.empty());
    auto literal = [](const char* text) {
        if (text[0] && text[1] == 'x') return int64_t(std::strtoull(text + 2, nullptr, 16));
        return int64_t(std::strtoll(text, nullptr, 10));
    };
    Instruction* ins = At(image, 1);
    for (const char* text : integers) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ins->operand.i32, int32_t(literal(text)));
        EXPECT_EQ(ins->next()->operand.i64, literal(text));
        EXPECT_EQ(ins->next()->next()->operand.i32, int32_t(std::strtol(text, nullptr, 10)));
        ins = ins->next()->next()->next();
    }
    for (const char* text : doubles) {
        SCOPED_TRACE(text);
        double expected = std::strtod(text, nullptr);
        EXPECT_EQ(std::memcmp(&ins->operand.f64, &expected, sizeof expected), 0)
            << ins->operand.f64 << " for " << expected;
        ins = ins->next();
    }
}

TEST(Assembler, LiteralsNamesAndComMembers) {
    LoadedImage image(WithSource({"method WinMain.[f:1][p:00][r:n][v:]", "ldstr \"\"",
                                  "ldstr \"caf\xC3\xA9 1.5, ok\"", "lddbl 3.25", "comget Test.1",
                                  "callreal PChar.Free", "newobj Exception"}));
    EXPECT_TRUE(image.reports.empty());
    WString* empty = static_cast<WString*>(At(image, 1)->ref);
    EXPECT_EQ(empty->length, 0);
    WString* cafe = static_cast<WString*>(At(image, 2)->ref);
    ASSERT_EQ(cafe->length, 12);
    EXPECT_EQ(cafe->buffer[3], 0x00E9); // two UTF-8 bytes, one unit
    EXPECT_EQ(cafe->buffer[6], u'.');
    EXPECT_EQ(At(image, 3)->operand.f64, 3.25);
    Instruction* comget = At(image, 4);
    EXPECT_EQ(std::u16string(static_cast<char16_t*>(comget->ref)), u"Test");
    EXPECT_EQ(comget->operand.i32, 1);
    EXPECT_STREQ(At(image, 5)->name(), "PChar");
    EXPECT_STREQ(At(image, 5)->member(), "Free");
    EXPECT_STREQ(At(image, 6)->name(), "Exception");
    EXPECT_EQ(At(image, 6)->operand.hash, NameHash("Exception"));
}

TEST(Assembler, HeadersMethodIndexAndClassMethods) {
    LoadedImage image(WithSource({"method object::Free.[f:1][p:00][r:n][v:]", "ret",
                                  "method StrCpyToChar.[f:2][p:03][r:b][v:spbip]", "ret",
                                  "method Nobody::Thing.[f:1][p:00][r:n][v:]", "ret"}));
    CodeStore& code = *image.runtime.code;
    MethodHeader* free = code.FindMethod("object::Free");
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(free, At(image, 0));
    ClassDef* object = image.runtime.classes->Find(NameHash("object"));
    ASSERT_EQ(object->methods->count, 1);
    MethodInfo* info = static_cast<MethodInfo*>(object->methods->Get(0));
    EXPECT_EQ(info->name_hash, NameHash("Free"));
    EXPECT_EQ(info->line, free);
    MethodHeader* copy = code.FindMethod("StrCpyToChar");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->parameterCount(), 3);
    EXPECT_EQ(copy->signature()->flag, 2);
    EXPECT_EQ(copy->signature()->type, 'b');
    EXPECT_EQ(copy->signature()->var_counts, 5);
    EXPECT_STREQ(copy->signature()->var_types, "spbip");
    EXPECT_STREQ(copy->name(), "StrCpyToChar"); // the header text is not kept
    EXPECT_EQ(static_cast<MethodInfo*>(code.method_index->Get(1))->name_hash, 0u);
    EXPECT_NE(code.FindMethod("Nobody::Thing"), nullptr); // in the index only
    EXPECT_EQ(code.method_index->count, 3);
}

TEST(Assembler, LineNumbersCountLineEnds) {
    // Text lines: 0 [SOURCE], 1 method, 2 ldint, 3 ret.
    LoadedImage image(
        {"[SOURCE]", "method WinMain.[f:1][p:00][r:i][v:]", "ldint 3", "ret", "[/SOURCE]"});
    EXPECT_EQ(At(image, 0)->line, 1); // an operand: 0-based
    EXPECT_EQ(At(image, 1)->line, 2);
    EXPECT_EQ(At(image, 2)->line, 4); // a mnemonic alone: 1-based
}

TEST(Assembler, ResolvesJumpsAndCalls) {
    LoadedImage image(WithSource({"method Helper.[f:1][p:00][r:n][v:]", "ret",
                                  "method WinMain.[f:1][p:00][r:n][v:]", "cmp 7", "jmp 0", "try -2",
                                  "call Helper", "callmtd Missing", "ldftn Helper", "ret"}));
    Instruction* main = At(image, 2);
    Instruction* cmp = main->next();
    Instruction* seventh = main;
    for (int i = 0; i < 7; ++i)
        seventh = seventh->next();
    EXPECT_EQ(cmp->operand.target, seventh);
    EXPECT_EQ(cmp->next()->operand.target, main);
    EXPECT_EQ(cmp->next()->next()->operand.target, main);
    Instruction* call = At(image, 6);
    EXPECT_EQ(call->operand.method, At(image, 0));
    EXPECT_EQ(call->next()->operand.method, nullptr);
    EXPECT_EQ(call->next()->next()->operand.method, At(image, 0));
    EXPECT_TRUE(image.reports.empty());
}

TEST(Assembler, SectionsShareOneListEndingInAnEmptyInstruction) {
    LoadedImage image({"[SOURCE]", "method A.[f:1][p:00][r:n][v:]", "ret", "[/SOURCE]", "[SOURCE]",
                       "method B.[f:1][p:00][r:n][v:]", "ret", "[/SOURCE]"});
    int count = 0;
    Instruction* last = nullptr;
    for (Instruction* ins = image.runtime.code->head; ins; ins = ins->next(), ++count)
        last = ins;
    EXPECT_EQ(count, 5);
    EXPECT_EQ(last->opcode, kOpNone);
    EXPECT_EQ(At(image, 2)->opcode, kOp_method);
}

// Each instruction lies right behind the one before it, the last ends the list.
void ExpectOneBlockInListOrder(const LoadedImage& image) {
    Instruction* ins = image.runtime.code->head;
    ASSERT_NE(ins, nullptr);
    for (; ins->next(); ++ins)
        ASSERT_EQ(ins->next(), ins + 1);
    EXPECT_EQ(ins, image.runtime.code->current);
    EXPECT_EQ(ins->opcode, kOpNone);
}

TEST(InstructionBlock, HoldsAProgramInListOrder) {
    LoadedImage image =
        LoadedImage::Program("", "method WinMain.[f:1][p:04][r:i][v:pppi]\nldint 3\nreturn\n");
    ExpectOneBlockInListOrder(image);
    EXPECT_TRUE(image.reports.empty());
}

// Empty literals end their line without a line end, so these few lines hold
// far more instructions than the block was first sized for.
TEST(InstructionBlock, GrowsPastItsEstimateAndKeepsEveryReference) {
    constexpr int kLiterals = 3000;
    std::string literals;
    for (int i = 0; i < kLiterals; ++i)
        literals += "ldstr \"\"..";
    // First ends before the block grows, WinMain grows it.
    LoadedImage image(WithSource({"method First.[f:1][p:00][r:n][v:]", "jmp 2", "jmp 50", "ret",
                                  "method WinMain.[f:1][p:00][r:n][v:]", "jmp 2999",
                                  literals + "call First", "ldftn WinMain", "ret"}));
    ASSERT_EQ(image.reports.size(), 1u);
    EXPECT_NE(image.reports[0].find("Jump target 50 out of range"), std::string::npos);
    ExpectOneBlockInListOrder(image);
    CodeStore& code = *image.runtime.code;
    EXPECT_GT(code.capacity, kLiterals);
    Instruction* first = code.FindMethod("First");
    ASSERT_EQ(first, At(image, 0));
    EXPECT_EQ(first[1].operand.target, first + 2);
    EXPECT_EQ(first[2].operand.target, code.current);
    Instruction* main = code.FindMethod("WinMain");
    ASSERT_EQ(main, At(image, 4));
    EXPECT_EQ(main->next()->operand.target, main + 2999);
    for (int i = 2; i < kLiterals + 2; ++i) {
        ASSERT_EQ(main[i].opcode, kOp_ldstr);
        ASSERT_EQ(static_cast<WString*>(main[i].ref)->length, 0);
    }
    Instruction* call = main + kLiterals + 2;
    EXPECT_EQ(call->opcode, kOp_call);
    EXPECT_EQ(call->operand.method, first);
    EXPECT_EQ(call[1].operand.method, main);
    EXPECT_EQ(call[2].opcode, kOp_ret);
    EXPECT_EQ(code.method_index->count, 2);
}

} // namespace
} // namespace zor
