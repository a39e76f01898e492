// Untrusted images: every malformed input loads without a crash, an
// out-of-bounds read (the sanitizers watch) or a hang, with a clear report
// where something could not be read.
#include <gtest/gtest.h>

#include "base/name_hash.h"
#include "loader/opcodes.h"
#include "loader/tables.h"
#include "tests/unit/support/image_fixture.h"

namespace zor {
namespace {

using test::LoadedImage;

// One raw image and the outcome it must have. An empty report list is a check as well: the image
// has to load silently.
struct MalformedCase {
    const char* what;
    // The lone carriage return case passes the length 17 explicitly, because a std::string built
    // from the bare literal would stop before the final NUL.
    std::string text;                 // raw, including the final NUL where there is one
    std::vector<std::string> reports; // each must end one report, in order
};

// Gives every line a carriage return and line feed, and closes the text with a NUL that counts as
// part of the string's length.
std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text + '\0';
}

// Longer than the 127 characters that are kept when a method is filed under its class. The strings
// below are built from this one, so it has to stay defined before them.
const std::string kLong(300, 'N');
const std::string kLongHeader = "method " + kLong + "::" + kLong + ".[f:1][p:00][r:n][v:]";
const std::string kLongField = "ldpint " + kLong + "." + kLong;

// Jump limits are per method: in the next-method case, M has its header, jmp and ret at 0 to 2, so
// jmp 3 would land on the header of N and is refused. A count such as p:-80000000 is read as hex,
// which gives -2147483648. Local indexes start at 0, and their type matters: with v:is, local 0 is
// an int and ldvstr 0 is refused. The c_str() pointers of the joined strings stay valid because
// Lines copies them within the same full expression.
std::vector<MalformedCase> Cases() {
    return {
        {"unknown mnemonic",
         Lines({"[SOURCE]", "method M.[f:1][p:00][r:n][v:]", "frobnicate 1 2", "ret", "[/SOURCE]"}),
         {"Unknown instruction 'frobnicate' at line 2"}},
        {"field operand naming a missing class or field",
         Lines({"[METADATA]", "class object object 0 System", "0 2 p CClass FClassInfo 0",
                "[/METADATA]", "[SOURCE]", "method M.[f:1][p:00][r:n][v:]", "ldpint Nope.FX",
                "ldpint object.FNope", "[/SOURCE]"}),
         {"Undefined class 'Nope' at line 6", "Undefined field 'object.FNope' at line 7"}},
        {"jump past the end of the list",
         Lines({"[SOURCE]", "method M.[f:1][p:00][r:n][v:]", "jmp 40", "ret", "[/SOURCE]"}),
         {"Jump target 40 out of range at line 2"}},
        {"jump into the next method",
         Lines({"[SOURCE]", "method M.[f:1][p:00][r:n][v:]", "jmp 3", "ret",
                "method N.[f:1][p:00][r:n][v:i]", "ret", "[/SOURCE]"}),
         {"Jump target 3 out of range at line 2"}},
        {"jump before any method",
         Lines({"[SOURCE]", "jmp 1", "[/SOURCE]"}),
         {"Jump target 1 out of range at line 1"}},
        {"header shorter than its layout",
         Lines({"[SOURCE]", "method M.[f:1]", "method N", "ret", "[/SOURCE]"}),
         {"Malformed method header 'M.[f:1]' at line 1", "Malformed method header 'N.' at line 2"}},
        {"missing operands at the end of the text",
         Lines({"[SOURCE]", "method M.[f:1][p:00][r:n][v:]", "ldint"}),
         {"Missing operand of 'ldint' at line 3"}},
        {"string literal alone",
         Lines({"[SOURCE]", "ldstr", "lddbl", "[/SOURCE]"}),
         {"Missing operand of 'ldstr' at line 2", "Missing operand of 'lddbl' at line 3"}},
        {"string literal that never closes", Lines({"[SOURCE]", "ldstr \"abc"}), {}},
        {"names longer than the split buffers",
         Lines({"[METADATA]", ("class " + kLong + " object 0 System").c_str(), "[/METADATA]",
                "[SOURCE]", kLongHeader.c_str(), kLongField.c_str(), "[/SOURCE]"}),
         {"Undefined base class <object> for <" + kLong + ">",
          "Undefined field '" + kLong + "." + kLong + "' at line 5"}},
        {"member lines with missing tokens at the end",
         Lines({"[METADATA]", "class object object 0 System", "0 2 p", "2 1"}),
         {}},
        {"declarations with missing tokens",
         Lines({"[METADATA]", "class", "struct", "enum", "type", "proc", "x", "[/METADATA]"}),
         {"Undefined base class <> for <>", "Undefined base class <object> for <>"}},
        {"members outside any class",
         Lines({"[METADATA]", "0 1 i int x 0", "mfA 1", "[/METADATA]"}),
         {}},
        {"blank lines inside sections",
         Lines({"[MANIFEST]", "", "[/MANIFEST]", "[METADATA]", "", "[/METADATA]", "[SOURCE]", "",
                "[/SOURCE]"}),
         {"Unknown instruction '' at line 8"}},
        {"resource cut off", Lines({"[RESOURCE]", "name"}), {}},
        {"resource with odd and non-hex data",
         Lines({"[RESOURCE]", "r", "0G5", "[/RESOURCE]"}),
         {}},
        {"header only", Lines({"[SOURCE]"}), {}},
        {"unknown top-level token", Lines({"garbage here", "[MANIFEST]", "[/MANIFEST]"}), {}},
        // The reader steps over two characters after a carriage return.
        {"locals the method does not have",
         Lines({"[SOURCE]", "method M.[f:1][p:00][r:n][v:is]", "ldvint 1", "ldvstr 0", "stvint 2",
                "inc_9", "ldvstr 1", "exc 7", "[/SOURCE]"}),
         {"Local 0 is not a string at line 3", "Undefined local 2 at line 4",
          "Undefined local 9 at line 6", "Undefined local 7 at line 7"}},
        {"non-string stores into string locals",
         Lines({"[SOURCE]", "method M.[f:1][p:00][r:n][v:si]", "stvint 0", "stvptr 0", "stvdbl 0",
                "exc 0", "inc 0", "dec 0", "inc_0", "stvstr 0", "stvint 1", "[/SOURCE]"}),
         {"Local 0 is a string at line 2", "Local 0 is a string at line 3",
          "Local 0 is a string at line 4", "Local 0 is a string at line 5",
          "Local 0 is a string at line 6", "Local 0 is a string at line 7",
          "Local 0 is a string at line 9"}},
        {"negative locals",
         Lines({"[SOURCE]", "method M.[f:1][p:00][r:n][v:is]", "stvint -1", "ldvstr -3", "ldref -1",
                "exc -2", "ldvlng -2147483648", "[/SOURCE]"}),
         {"Undefined local -1 at line 2", "Undefined local -3 at line 3",
          "Undefined local -1 at line 4", "Undefined local -2 at line 5",
          "Undefined local -2147483648 at line 6"}},
        {"parameter counts outside the locals",
         Lines({"[SOURCE]", "method M.[f:1][p:-80000000][r:n][v:i]",
                "method N.[f:1][p:03][r:n][v:ii]", "ret", "[/SOURCE]"}),
         {"Parameter count -2147483648 out of range at line 1",
          "Parameter count 3 out of range at line 2"}},
        {"lone carriage return",
         std::string("[SOURCE]\r\nret\r\r\n\0", 17),
         {"Unknown instruction '\n' at line 2"}},
        {"manifest key without value", Lines({"[MANIFEST]", "project:name", "project:date"}), {}},
        // Locals and jumps are reported after the last section, in list
        // order; a method goes on into the next section.
        {"reports of locals and jumps across sections",
         Lines({"[SOURCE]", "method M.[f:1][p:00][r:n][v:i]", "ldvint 3", "jmp 9", "frob",
                "[/SOURCE]", "[SOURCE]", "ldvint 2", "jmp 1", "method N.[f:1][p:00][r:n][v:]",
                "jmp 5", "cmp 1", "ldvint 0", "[/SOURCE]"}),
         {"Unknown instruction 'frob' at line 5", "Undefined local 3 at line 2",
          "Jump target 9 out of range at line 3", "Undefined local 2 at line 7",
          "Jump target 5 out of range at line 10", "Undefined local 0 at line 12"}},
    };
}

// Loading must finish whatever the text holds; the number and order of the reports are fixed for
// each case.
TEST(MalformedImages, LoadWithDefinedOutcomes) {
    for (const MalformedCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        LoadedImage image = LoadedImage::Raw(c.text);
        // Fatal, so that the loop below does not index past the reports that were made.
        ASSERT_EQ(image.reports.size(), c.reports.size());
        for (size_t i = 0; i < c.reports.size(); ++i) {
            const std::string& report = image.reports[i];
            // Guards the subtraction in the next line, which would wrap round if the report were
            // shorter than the expected ending.
            ASSERT_GE(report.size(), c.reports[i].size());
            EXPECT_EQ(report.substr(report.size() - c.reports[i].size()), c.reports[i]);
        }
    }
}

TEST(MalformedImages, OutOfRangeJumpsEndTheMethod) {
    LoadedImage image = LoadedImage::Raw(
        Lines({"[SOURCE]", "method M.[f:1][p:00][r:n][v:]", "jmp 40", "ret", "[/SOURCE]"}));
    Instruction* jmp = image.runtime.code->head->next();
    ASSERT_EQ(jmp->opcode, kOp_jmp);
    ASSERT_NE(jmp->operand.target, nullptr);
    EXPECT_EQ(jmp->operand.target->opcode, kOpNone);
    EXPECT_EQ(jmp->operand.target->next(), nullptr);
}

// A header that breaks off after the flag is reported, but the method is still filed under its
// name. The parts that were not given read as an empty set of locals, result type n and no
// parameters, so users of signature() need no special case.
TEST(MalformedImages, ShortHeadersDecodeSafely) {
    LoadedImage image = LoadedImage::Raw(Lines({"[SOURCE]", "method M.[f:1]", "[/SOURCE]"}));
    MethodHeader* method = image.runtime.code->FindMethod("M");
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->signature()->var_counts, 0);
    // The type letters must be an empty string and not null, since they are read as a C string.
    EXPECT_STREQ(method->signature()->var_types, "");
    EXPECT_EQ(method->signature()->type, 'n');
    EXPECT_EQ(method->parameterCount(), 0);
}

// The stored count always lies between 0 and the number of locals, because parameters are the
// first of the locals. The negative count of M becomes 0, the 3 of N becomes 2 as it has two
// locals, and the 1 of O is valid and left alone.
TEST(MalformedImages, ParameterCountsAreClampedToTheLocals) {
    LoadedImage image = LoadedImage::Raw(
        Lines({"[SOURCE]", "method M.[f:1][p:-80000000][r:n][v:i]",
               "method N.[f:1][p:03][r:n][v:ii]", "method O.[f:1][p:01][r:n][v:ii]", "[/SOURCE]"}));
    EXPECT_EQ(image.runtime.code->FindMethod("M")->parameterCount(), 0);
    EXPECT_EQ(image.runtime.code->FindMethod("N")->parameterCount(), 2);
    EXPECT_EQ(image.runtime.code->FindMethod("O")->parameterCount(), 1);
}

// The header has 300 letters on both sides of the colons, and both parts are cut to 127 before the
// method is filed. The class is therefore declared with exactly 127 letters: one more or less
// would give another hash, and the method would not be found in its list.
TEST(MalformedImages, LongNamesAreCutWhenFiledUnderTheirClass) {
    const std::string cut(127, 'N');
    LoadedImage image =
        LoadedImage::Raw(Lines({"[METADATA]", "class object object 0 System",
                                ("class " + cut + " object 0 System").c_str(), "[/METADATA]",
                                "[SOURCE]", kLongHeader.c_str(), "[/SOURCE]"}));
    ClassDef* cls = image.runtime.classes->Find(NameHash(cut.c_str()));
    // Fatal, since the method list of the class is read next.
    ASSERT_NE(cls, nullptr);
    ASSERT_EQ(cls->methods->count, 1);
    // The member part is cut to the same length as the class part, so its hash is that of the 127
    // letters, not of the 300 in the source.
    EXPECT_EQ(static_cast<MethodInfo*>(cls->methods->Get(0))->name_hash, NameHash(cut.c_str()));
}

} // namespace
} // namespace zor
