// The pointer classes in whole programs: newobj and create make the
// instances, callreal, ldnpp and stnpp reach their members, and the exit
// code of WinMain shows what was read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/support/image_fixture.h"

namespace zor {
namespace {

using test::LoadedImage;

// WinMain with the given body; locals 4 to 6 are pointers, 7 a string.
std::string Main(const std::string& body) {
    // The letters after v: are the locals, counted from 0: pppipppsi has p at 4 to 6 and s at 7.
    // The programs below name these slots by number, so inserting a letter further left would
    // shift them all.
    return "method WinMain.[f:1][p:04][r:i][v:pppipppsi]\n" + body;
}

// 1 when the top two values are equal, else 0.
const char kEqualsOne[] = "beq\ncmp @no\nldint 1\nreturn\n@no:\nldint 0\nreturn\n";

struct ProgramCase {
    const char* what;
    // Class declarations that the program needs, empty where it uses the pointer classes alone.
    std::string metadata;
    std::string source;
    // Often several results in one number, each with a weight of its own, so that a wrong total
    // points to the value that is off.
    int32_t exit_code;
};

// Element members take the index first, then the value, and the object last. In the first program
// both lengths are 0 because unit 0 is still zero, and the Read adds the 65 stored in unit 254,
// the last one. The PByte case gives 255 from uvalue plus -1 from Read, which is 254. In the
// "without an entry" case the 5 pushed at the start must still be on top when the program returns.
std::vector<ProgramCase> Cases() {
    // Lengths are combined by decimal place. The PString case is 3 for "cde" plus 2 * 10 for "ab",
    // 23. The c_str case is 4 for "wide", 6 * 10 for "narrow" through PAnsiChar and 6 * 100 for
    // the same text through Read, 664. The string variable gives 5 * 10 before the write and 2
    // after it, 52. In the last case 1073741824 elements of 4 bytes are 2^32 bytes, so newobj
    // leaves null, which compares equal to 0.
    return {
        {"a PChar of 255 units is zero-filled up to its last unit", "",
         Main("ldint 255\nnewobj PChar\nstvptr 4\n"
              "ldint 254\nldint 65\nldvptr 4\ncallreal PChar.Write\n"
              "ldvptr 4\nldnpp PChar.Length\n"
              "ldvptr 4\nldnpp PChar.str\ncallstd Length\nadd\n"
              "ldint 254\nldvptr 4\ncallreal PChar.Read\nadd\n"
              "ldvptr 4\ncallreal PChar.Free\nreturn\n"),
         65},
        {"PInt elements are written and read by index", "",
         Main("ldint 3\nnewobj PInt\nstvptr 4\n"
              "ldint 2\nldint 40\nldvptr 4\ncallreal PInt.Write\n"
              "ldint 2\nldvptr 4\ncallreal PInt.Read\n"
              "ldint 1\nldvptr 4\ncallreal PInt.Read\nadd\n"
              "ldvptr 4\ncallreal PInt.Free\nreturn\n"),
         40},
        {"ldnpp of a declared property without an entry leaves nothing", "",
         Main("ldint 5\nldint 1\nnewobj PInt\nstvptr 4\n"
              "ldvptr 4\nldnpp PInt.value\nldvptr 4\nldnpp PInt.str\n"
              "ldvptr 4\ncallreal PInt.Free\nreturn\n"),
         5},
        {"stnpp and ldnpp of PByte.uvalue, Read sign-extends", "",
         Main("ldint 1\nnewobj PByte\nstvptr 4\n"
              "ldint -1\nldvptr 4\nstnpp PByte.uvalue\n"
              "ldvptr 4\nldnpp PByte.uvalue\n"
              "ldint 0\nldvptr 4\ncallreal PByte.Read\nadd\n"
              "ldvptr 4\ncallreal PByte.Free\nreturn\n"),
         254},
        {"PFloat stores the int 3 as 3.0 and reads a double", "",
         Main("ldint 1\nnewobj PFloat\nstvptr 4\n"
              "ldint 0\nldint 3\nldvptr 4\ncallreal PFloat.Write\n"
              "ldint 0\nldvptr 4\ncallreal PFloat.Read\nstvdbl 5\n"
              "ldvptr 4\ncallreal PFloat.Free\nldvdbl 5\nlddbl 3\n" +
              std::string(kEqualsOne)),
         1},
        {"PString members take a reference to the variable that holds the array", "",
         Main("ldint 2\nnewobj PString\nstvptr 4\n"
              "ldint 0\nldstr \"ab\"\nldref 4\ncallreal PString.Write\n"
              "ldint 1\nldstr \"cde\"\nldref 4\ncallreal PString.Write\n"
              "ldint 1\nldref 4\ncallreal PString.Read\ncallstd Length\n"
              "ldref 4\nldnpp PString.Length\nldint 10\nmul\nadd\n"
              "ldref 4\ncallreal PString.Free\nreturn\n"),
         23},
        {"c_str hands the characters to PChar and PAnsiChar", "",
         Main("ldint 1\nnewobj PString\nstvptr 4\nldint 1\nnewobj PAnsiString\nstvptr 5\n"
              "ldint 0\nldstr \"wide\"\nldref 4\ncallreal PString.Write\n"
              "ldint 0\nldstr \"narrow\"\nldref 5\ncallreal PAnsiString.Write\n"
              "ldref 4\ncallreal PString.c_str\nldnpp PChar.Length\n"
              "ldref 5\ncallreal PAnsiString.c_str\nldnpp PAnsiChar.str\ncallstd Length\n"
              "ldint 10\nmul\nadd\n"
              "ldint 0\nldref 5\ncallreal PAnsiString.Read\ncallstd Length\nldint 100\nmul\nadd\n"
              "ldref 4\ncallreal PString.Free\nldref 5\ncallreal PAnsiString.Free\nreturn\n"),
         664},
        {"a string variable is a one-element PString", "",
         Main("ldstr \"hello\"\nstvstr 7\n"
              "ldint 0\nldref 7\ncallreal PString.Read\ncallstd Length\nldint 10\nmul\n"
              "ldint 0\nldstr \"hi\"\nldref 7\ncallreal PString.Write\n"
              "ldvstr 7\ncallstd Length\nadd\nreturn\n"),
         52},
        {"character arrays copy a string; PChar and PAnsiChar free them", "",
         Main("ldstr \"hello\"\nnewobj PCharArray\nstvptr 4\n"
              "ldstr \"abc\"\nnewobj PAnsiCharArray\nstvptr 5\n"
              "ldvptr 4\nldnpp PChar.Length\nldint 10\nmul\n"
              "ldvptr 5\nldnpp PAnsiChar.Length\nadd\n"
              "ldvptr 4\ncallreal PChar.Free\nldvptr 5\ncallreal PAnsiChar.Free\nreturn\n"),
         53},
        {"a class built on a pointer class is its native instance", "class Cells PInt 0 Demo\n",
         // The object that newobj made is replaced: its constructor frees it.
         "method Cells::Cells.[f:1][p:00][r:n][v:]\n"
         "ldarg 0\ncallstd free\nldint 4\ncreate PInt\nret\n" +
             Main("newobj Cells\nstvptr 4\n"
                  "ldint 3\nldint 9\nldvptr 4\ncallreal PInt.Write\n"
                  "ldint 3\nldvptr 4\ncallreal PInt.Read\n"
                  "ldvptr 4\ncallreal PInt.Free\nreturn\n"),
         9},
        {"an element count beyond 32 bits gives a null instance", "",
         Main("ldint 1073741824\nnewobj PInt\nldint 0\nbeq\ncmp @no\nldint 1\nreturn\n"
              "@no:\nldint 0\nreturn\n"),
         1},
    };
}

TEST(PointerPrograms, ReadBackWhatTheyWrote) {
    for (const ProgramCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        // Each case loads an image of its own, so no local or allocation of one program reaches
        // the next.
        LoadedImage image = LoadedImage::Program(c.metadata, c.source);
        EXPECT_EQ(image.Run(), c.exit_code);
        // The streamed front() is evaluated only when the check fails, that is when reports has an
        // entry, so it is not called on an empty list.
        EXPECT_TRUE(image.reports.empty()) << image.reports.front();
    }
}

struct FailureCase {
    const char* what;
    // The instructions alone; the test wraps them with Main, so they can use the same locals as
    // the programs above.
    std::string body;
    const char* message;
};

TEST(PointerPrograms, FailuresAreRuntimeErrors) {
    // No body assigns local 4, so these cases rely on pointer locals starting out null. The third
    // uses that null pointer too and still has to report the conversion, which fixes the order of
    // the two checks.
    const FailureCase cases[] = {
        {"a null element pointer", "ldint 0\nldvptr 4\ncallreal PInt.Read\nreturn\n",
         "Null pointer access"},
        {"a null PString cell", "ldint 0\nldvptr 4\ncallreal PString.Read\nreturn\n",
         "Null pointer access"},
        // The value is popped before the memory is reached.
        {"a value of the wrong tag",
         "ldint 0\nldstr \"7\"\nldvptr 4\ncallreal PInt.Write\nreturn\n",
         "Cannot convert 'string' to 'int'"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedImage image = LoadedImage::Program("", Main(c.body));
        // A program that ends in a runtime error never reaches its return, and Run gives 0.
        EXPECT_EQ(image.Run(), 0);
        // Exactly one report per failure. It has to be an ASSERT, because the lines below index
        // the first entry.
        ASSERT_EQ(image.reports.size(), 1u);
        // Null access and failed conversion are expected under the same error code, so the message
        // text is what tells them apart.
        EXPECT_NE(image.reports[0].find("Err <10>"), std::string::npos);
        EXPECT_NE(image.reports[0].find(c.message), std::string::npos) << image.reports[0];
    }
}

} // namespace
} // namespace zor
