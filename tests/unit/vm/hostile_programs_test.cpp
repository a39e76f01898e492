// Programs written to break the runtime: each ends in a defined outcome (a
// result, a report, a runtime error) instead of a crash or a write outside
// a block, which the sanitizers of the checking build would catch.
#include <gtest/gtest.h>

#include "tests/unit/support/image_fixture.h"
#include "vm/exceptions.h"
#include "vm/runtime_error.h"

namespace zor {
namespace {

using test::LoadedImage;

// WinMain with the given body; local 0 is a pointer, 4 an int, 7 a string.
std::string Main(const std::string& body) {
    // The letters after v: type the locals, counted from 0: p, p, p and i are the four parameters
    // that p:04 asks for, 4 to 6 are further ints and 7 is the string. The bodies below address
    // locals by these numbers, so a letter inserted here would shift them.
    return "method WinMain.[f:1][p:04][r:i][v:pppiiiis]\n" + body;
}

// Ends with 1 when the two values on top are equal, else 0.
const std::string kEqualOrZero = "beq\ncmp @no\nldint 1\nreturn\n@no:\nldint 0\nreturn\n";

// A structure loads without a method of its own, so the cases use it as it stands. On such a block
// object_free, object_class_name and object_class_is have to raise "Null class reference".
const char kPair[] = "struct Pair 1 Demo\n0 1 i int A 0\n0 1 i int B 0\n";
const char kPlain[] = "class Plain object 0 Demo\n0 1 i int FValue 0\n";
// Goes into each program that declares kPlain, because a class without a constructor makes the
// load fail and WinMain would not run.
const char kPlainMethods[] = "method Plain::Plain.[f:1][p:00][r:n][v:]\ncreate object\nret\n";

struct HostileCase {
    const char* what;
    std::string metadata;
    std::string source;
    // After an unhandled error this is the int still on the stack: the refused `stvint 7` leaves
    // its 5 unpopped, so that run ends with 5, while a throw with nothing below it ends with 0.
    int32_t exit_code;
    // The number of reports has to match too, so an empty list demands a run without any.
    std::vector<std::string> reports; // each is found in one report, in order
};

// Runs `body` under a handler and ends with 1 when it raised `message`;
// `cleanup` runs after either way.
std::string Raises(const std::string& body, const std::string& cleanup, const char* message) {
    // The handler puts the exception into local 1 and copies its message into local 7 before
    // `delexc` destroys it. A body that raises nothing leaves through `catch @after` with local 7
    // unset, so the comparison at the end yields 0. The cleanup stands after @after to run on both
    // paths; it finds its object in local 0, so the body has to store it there before the step
    // that raises. The message lands inside a quoted `ldstr` and must not contain a double quote.
    return Main("try @handler\n" + body + "catch @after\n@handler:\nexc 1\nldvptr 1\n" +
                "ldpstr Exception.FMessage\nstvstr 7\ndelexc\n@after:\n" + cleanup +
                "ldvstr 7\nldstr \"" + message + "\"\n" + kEqualOrZero);
}

// Uses `free`, since object_free raises on a structure. The block is still allocated after the
// failed call and would otherwise be left over at the end.
const char kFreePair[] = "ldvptr 0\ncallstd free\n";

// Each entry pairs a program with its exact outcome. Where the damage would be silent, the program
// reads something back afterwards, such as the class name of an object whose field store was
// refused, so that an overwritten class pointer shows in the exit code.
std::vector<HostileCase> Cases() {
    // Two of the exit codes come from what stays on the stack. For the clamped count, `Two` claims
    // 3 parameters but has 2 locals: 2 goes to local 1, 9 to local 0, and 9 - 2 = 7. For the
    // failed conversion, 9, 8 and 5 are pushed and the 5 meets the string parameter of `Pair`
    // first; the call raises with just the 5 popped, so `add` after the handler finds 9 + 8 = 17.
    return {
        {"object_free of a structure",
         kPair,
         Raises("newobj Pair\nstvptr 0\nldvptr 0\ncallstd object_free\n", kFreePair,
                "Null class reference"),
         1,
         {}},
        {"object_class_name of a structure",
         kPair,
         Raises("newobj Pair\nstvptr 0\nldvptr 0\ncallstd object_class_name\n", kFreePair,
                "Null class reference"),
         1,
         {}},
        {"object_class_is of a structure",
         kPair,
         Raises("newobj Pair\nstvptr 0\nldstr \"Pair\"\nldvptr 0\ncallstd object_class_is\n",
                kFreePair, "Null class reference"),
         1,
         {}},
        {"a field of a class whose base is undefined keeps off the class pointer",
         "class Orphan Missing 0 Demo\n0 1 i int FValue 0\n",
         "method Orphan::Orphan.[f:1][p:00][r:n][v:]\ncreate object\nret\n" +
             Main("newobj Orphan\nstvptr 0\nldint 7\nldvptr 0\nstpint Orphan.FValue\n"
                  "ldvptr 0\ncallstd object_class_name\nldvptr 0\ncallstd object_free\n"
                  "ldstr \"Orphan\"\n" +
                  kEqualOrZero),
         1,
         {"Undefined base class <Missing> for <Orphan>"}},
        {"a structure is no base class: its string would lie on the class pointer",
         "struct Inner 1 Demo\n0 1 s string A 0\nclass Outer Inner 0 Demo\n0 1 i int B 0\n",
         "method Outer::Outer.[f:1][p:00][r:n][v:]\ncreate object\nret\n" +
             Main("newobj Outer\nstvptr 0\nldvptr 0\ncallstd object_class_name\n"
                  "ldvptr 0\ncallstd object_free\nldstr \"Outer\"\n" +
                  kEqualOrZero),
         1,
         {"Undefined base class <Inner> for <Outer>"}},
        {"an int stored into a string local is refused where it runs",
         "",
         Main("ldint 5\nstvint 7\nldint 1\nreturn\n"),
         5,
         {"Local 7 is a string at line ", "Exception Message;\r\nLocal 7 is a string\r\n"}},
        {"a refused instruction raises before the code written after it runs",
         "",
         Raises("callstd list_create\nstvptr 0\nldvptr 0\nldref 9\ncallstd strings_add\n",
                "ldvptr 0\ncallstd strings_free\n", "Undefined local 9"),
         1,
         {"Undefined local 9 at line "}},
        {"throw of a structure",
         kPair,
         Main("throw Pair\nldint 1\nreturn\n"),
         0,
         {"Class 'Pair' is not an Exception"}},
        {"throw of a class that is no Exception",
         kPlain,
         kPlainMethods + Main("throw Plain\nldint 1\nreturn\n"),
         0,
         {"Class 'Plain' is not an Exception"}},
        {"a property wider than its field stays inside the object",
         "class Wide object 0 Demo\n0 1 i int FV 0\n2 0 d double V FV FV n\n",
         "method Wide::Wide.[f:1][p:00][r:n][v:]\ncreate object\nret\n" +
             Main("newobj Wide\nstvptr 0\nlddbl 2.5\nldvptr 0\nldstr \"V\"\n"
                  "callstd StoreObjProp\nldvptr 0\nldstr \"V\"\ncallstd GetObjProp\n"
                  "ldvptr 0\ncallstd object_free\nlddbl 2.5\n" +
                  kEqualOrZero),
         1,
         {}},
        {"a string after a refused string array is its object's own",
         "class Words object 0 Demo\n0 1 s string big 1073741824\n0 1 s string next 0\n",
         "method Words::Words.[f:1][p:00][r:n][v:]\ncreate object\nret\n" +
             Main("newobj Words\nstvptr 0\nldstr \"x\"\nldvptr 0\nstpstr Words.next\n"
                  "ldvptr 0\ncallstd object_free\nldint 1\nreturn\n"),
         1,
         {"Field too large 'Words.big'"}},
        {"fields after an undefined inline structure are there for no access",
         "class Gap object 0 Demo\n0 1 i int FA 0\n0 1 p Nowhere FInner new\n"
         "0 1 i int FAfter 0\n2 0 i int After FAfter FAfter n\n",
         "method Gap::Gap.[f:1][p:00][r:n][v:]\ncreate object\nret\n" +
             Raises("newobj Gap\nstvptr 0\nldint 7\nldvptr 0\nldstr \"After\"\n"
                    "callstd StoreObjProp\nldvptr 0\nldstr \"After\"\ncallstd GetObjProp\n"
                    "ldint 8\nldvptr 0\nldstr \"FAfter\"\ncallstd SetObjField\n"
                    "ldvptr 0\nldstr \"FAfter\"\ncallstd GetObjField\n"
                    "ldvptr 0\nldpint Gap.FAfter\n",
                    "ldvptr 0\ncallstd object_free\n", "Undefined field 'Gap.FAfter'"),
         1,
         {"Undefined class 'Gap'", "Undefined field 'Gap.FAfter' at line "}},
        {"a property and its field agree on being a string",
         "class Mixed object 0 Demo\n0 1 i int FV 0\n0 1 s string FS 0\n"
         "2 0 s string V FV FV n\n2 0 i int N FS FS n\n",
         "method Mixed::Mixed.[f:1][p:00][r:n][v:]\ncreate object\nret\n" +
             Main("newobj Mixed\nstvptr 0\nldint 5\nldvptr 0\nstpint Mixed.FV\n"
                  "ldvptr 0\nldstr \"V\"\ncallstd GetObjProp\n"
                  "ldstr \"y\"\nldvptr 0\nldstr \"V\"\ncallstd StoreObjProp\n"
                  "ldint 7\nldvptr 0\nldstr \"N\"\ncallstd StoreObjProp\n"
                  "ldvptr 0\nldpint Mixed.FV\nstvint 4\nldvptr 0\ncallstd object_free\n"
                  "ldvint 4\nreturn\n"),
         5,
         {"Property type mismatch 'Mixed.V'", "Property type mismatch 'Mixed.N'"}},
        {"a parameter count beyond the locals is clamped",
         "",
         "method Two.[f:1][p:03][r:i][v:ii]\nldvint 0\nldvint 1\nsub\nreturn\n" +
             Main("ldint 9\nldint 2\ncallmtd Two\nreturn\n"),
         7,
         {"Parameter count 3 out of range at line "}},
        {"an unresolved field raises an error naming it",
         kPlain,
         kPlainMethods + Raises("newobj Plain\nstvptr 0\nldvptr 0\nldpstr Plain.FNope\n",
                                "ldvptr 0\ncallstd object_free\n", "Undefined field 'Plain.FNope'"),
         1,
         {"Undefined field 'Plain.FNope' at line "}},
        {"an unresolved field is not stored over the class pointer",
         kPlain,
         kPlainMethods + Main("newobj Plain\nstvptr 0\ntry @handler\nldint 3\nldvptr 0\n"
                              "stpint Nope.FValue\ncatch @after\n@handler:\nexc 1\ndelexc\n"
                              "@after:\nldvptr 0\ncallstd object_class_name\n"
                              "ldvptr 0\ncallstd object_free\nldstr \"Plain\"\n" +
                              kEqualOrZero),
         1,
         {"Undefined class 'Nope' at line "}},
        {"a call without its arguments underflows",
         "",
         "method Two.[f:1][p:02][r:i][v:ip]\nldvint 0\nreturn\n" +
             Raises("callmtd Two\n", "", "Stack underflow"),
         1,
         {}},
        {"a failed argument conversion keeps the arguments not yet popped",
         "",
         "method Pair.[f:1][p:02][r:i][v:is]\nldvint 0\nreturn\n" +
             Main("try @handler\nldint 9\nldint 8\nldint 5\ncallmtd Pair\ncatch @after\n"
                  "@handler:\nexc 1\ndelexc\n@after:\nadd\nreturn\n"),
         17,
         {}},
    };
}

TEST(HostilePrograms, EndInDefinedOutcomes) {
    for (const HostileCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        // A new image for each case keeps reports and runtime state of one program out of the
        // next.
        LoadedImage image = LoadedImage::Program(c.metadata, c.source);
        EXPECT_EQ(image.Run(), c.exit_code);
        // Has to be fatal: the loop below indexes both vectors with the same i. It also ends the
        // whole test, so the cases after a mismatch do not run.
        ASSERT_EQ(image.reports.size(), c.reports.size())
            << (image.reports.empty() ? "" : image.reports.back());
        // Matches by position and substring, which leaves open the line number that follows "at
        // line ".
        for (size_t i = 0; i < c.reports.size(); ++i)
            EXPECT_NE(image.reports[i].find(c.reports[i]), std::string::npos) << image.reports[i];
    }
}

// An instruction with an unresolved field is reported with its line even if the program handles
// the error it raises later, as the cases above show with one report. Here no handler takes the
// error, so a second report follows.
TEST(HostilePrograms, UnresolvedFieldsReportTheirInstruction) {
    // The target pointer is 0, yet the error must name the field: the unresolved name is refused
    // before the address matters.
    LoadedImage image = LoadedImage::Program(
        kPlain, kPlainMethods + Main("ldint 3\nldint 0\nstpint Plain.FNope\nret\n"));
    image.Run();
    ASSERT_EQ(image.reports.size(), 2u);
    // Both parts are sought in the second report, the one of the unhandled error, which names the
    // instruction as well as the message.
    for (const char* part :
         {"Op Codes          (stpint)\r\n", "Exception Message;\r\nUndefined field 'Plain.FNope'"})
        EXPECT_NE(image.reports[1].find(part), std::string::npos) << image.reports[1];
}

// Calls the string class directly, without a program, and checks two things: the error raised, and
// that the failed growth leaves the old text as it was.
TEST(HostilePrograms, StringsThatCannotGrowRaiseOutOfMemory) {
    // The image runs nothing here; it supplies the runtime and the main stack that
    // DestroyException takes.
    LoadedImage image({""});
    WString text;
    text.AssignNarrow("kept");
    try {
        text.Reserve(0x40000000);
        // Not fatal, so the text is still compared below when no error came.
        ADD_FAILURE() << "no error raised";
    } catch (const zor_exception& error) {
        // The message belongs to the exception object, so it has to be compared before
        // DestroyException ends that object.
        const WString* message = ExceptionMessage(error.object);
        ASSERT_NE(message, nullptr);
        WString expected;
        expected.AssignNarrow("Out of memory");
        EXPECT_TRUE(message->Equals(expected));
        // Whoever catches a zor_exception in C++ has to destroy the object it carries, the
        // counterpart of `delexc` in a program.
        DestroyException(image.runtime, *image.runtime.main_stack, error.object);
    }
    // Compared after the handler: a Reserve that let go of the old block before it had the new one
    // would fail here.
    WString kept;
    kept.AssignNarrow("kept");
    EXPECT_TRUE(text.Equals(kept));
}

} // namespace
} // namespace zor
