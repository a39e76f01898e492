// An access through a bad address of the program's own becomes the runtime
// error "Access violation at address XXXXXXXX" at the instruction that made
// it: a try receives it, and unhandled it leaves one report and the caller
// goes on.
#include <gtest/gtest.h>

#include <string>

#include "tests/unit/support/image_fixture.h"

namespace zor {
namespace {

using test::LoadedImage;

// Lays out Pair with A at offset 0, B at 4 and D at 8, which the expected addresses in kCases rely
// on: with 16 as the object, B lies at 20 (00000014) and D at 24 (00000018). Reordering the fields
// changes those addresses.
const char kMetadata[] = "struct Pair 1 Demo\n0 1 i int A 0\n0 1 i int B 0\n0 1 d double D 0\n";

struct BadAccess {
    const char* name;
    const char* body; // Bad's instructions after it pushes 9; local 0 is a p, 1 a d
    // Names the instruction that faults, which need not be the last one of the body: FieldUpdate
    // stops at its ldpint, before add and stpint are reached.
    const char* mnemonic;
    // Eight hexadecimal digits of the address touched, field offset included. A base of 16 used
    // directly gives 00000010, and through Pair.B it gives 00000014.
    const char* address;
    int32_t count; // the stack's count in the report: WinMain's 5, Bad's 9, ...
};

// The int 16 as an object (local 0), through the fast paths (fused or not),
// the slow ones and the standard functions.
const BadAccess kCases[] = {
    {"CallvirtOnAnInt", "ldint 6\ncallvirt Run\n", "callvirt", "00000006", 2},
    {"CallvirtOnALocal", "ldint 6\nstvptr 0\nldvptr 0\ncallvirt Run\n", "callvirt", "00000006", 2},
    {"ObjectClassName", "ldint 6\ncallstd object_class_name\n", "callstd", "00000006", 2},
    {"ObjectFree", "ldint 6\ncallstd object_free\n", "callstd", "00000006", 2},
    {"FusedFieldLoad", "ldint 16\nstvptr 0\nldvptr 0\nldpint Pair.B\n", "ldpint", "00000014", 2},
    {"FieldLoad", "ldint 16\nstvptr 0\nldvptr 0\nldint 1\nempty\nldpint Pair.B\n", "ldpint",
     "00000014", 2},
    {"FieldLoadOfAnInt", "ldint 16\nldpptr Pair.B\n", "ldpptr", "00000014", 2},
    {"FusedFieldStore", "ldint 5\nldint 16\nstvptr 0\nldvptr 0\nstpint Pair.B\n", "stpint",
     "00000014", 2},
    {"FieldStore", "ldint 5\nldint 16\nstvptr 0\nldvptr 0\nldint 1\nempty\nstpint Pair.B\n",
     "stpint", "00000014", 2},
    {"DoubleFieldStore", "lddbl 1.5\nldint 16\nstvptr 0\nldvptr 0\nldint 1\nempty\nstpdbl Pair.D\n",
     "stpdbl", "00000018", 2},
    {"FieldUpdate",
     "ldint 16\nstvptr 0\nldvptr 0\nldpint Pair.B\nldint 1\nadd\nldvptr 0\nstpint Pair.B\n",
     "ldpint", "00000014", 2},
    {"DoubleFieldArithmetic", "lddbl 1.5\nldint 16\nstvptr 0\nldvptr 0\nldpdbl Pair.D\nadd\n",
     "ldpdbl", "00000018", 3},
    {"DoubleFieldIntoALocal",
     "lddbl 1.5\nldint 16\nstvptr 0\nldvptr 0\nldpdbl Pair.D\nmul\nstvdbl 1\n", "ldpdbl",
     "00000018", 3},
    {"ShortFieldLoad", "ldint 16\nldpchr Pair.B\n", "ldpchr", "00000014", 2},
    {"StringFieldLoad", "ldint 16\nstvptr 0\nldvptr 0\nldpstr Exception.FMessage\n", "ldpstr",
     "00000014", 2},
    {"Memcpy", "ldint 8\nldref 1\nldint 4\ncallstd memcpy\n", "callstd", "00000008", 2},
    {"Memset", "ldint 8\nldint 0\nldint 4\ncallstd memset\n", "callstd", "00000008", 2},
    {"PointerClassWrite", "ldint 0\nldint 1\nldint 16\ncallreal PInt.Write\n", "callreal",
     "00000010", 2},
    {"PointerClassText", "ldint 16\nldnpp PChar.str\n", "ldnpp", "00000010", 2},
    {"PointerClassAnsiText", "ldint 16\nldnpp PAnsiChar.str\n", "ldnpp", "00000010", 2},
    {"PointerClassAnsiLength", "ldint 16\nldnpp PAnsiChar.Length\n", "ldnpp", "00000010", 2},
};

class AccessFaults : public ::testing::TestWithParam<BadAccess> {
  protected:
    // Wraps a case's body in a method without parameters. The 9 pushed first lies under whatever
    // the body pushes, so the report can show what the failed instruction left on the stack. The
    // instructions after the body are reached only if the access does not fail.
    static std::string Bad(const BadAccess& bad) {
        return std::string("method Bad.[f:1][p:00][r:n][v:pd]\nldint 9\n") + bad.body +
               "ldint 1\nret\n";
    }
};

// WinMain returns 7 only when the handler runs and FMessage equals the expected text. A call that
// comes back normally, or a different message, ends at @after with 1, so the one result covers
// both delivery and wording.
TEST_P(AccessFaults, ATryReceivesTheError) {
    const BadAccess& bad = GetParam();
    LoadedImage image = LoadedImage::Program(
        kMetadata, Bad(bad) +
                       "method WinMain.[f:1][p:04][r:i][v:pppip]\ntry @handler\ncallmtd Bad\n"
                       "catch @after\n@handler:\nexc 4\nldvptr 4\nldpstr Exception.FMessage\n"
                       "ldstr \"Access violation at address " +
                       bad.address +
                       "\"\nbeq\ncmp @after\ndelexc\nldint 7\nreturn\n@after:\nldint 1\nreturn\n");
    EXPECT_EQ(image.Run(), 7);
    // An error taken by a handler must leave no report behind.
    EXPECT_TRUE(image.reports.empty());
}

// WinMain's 5 stays below Bad's values, hence entry 0 and a start index of 1. FieldStore expects
// two items, since value and object are already popped when the store fails. DoubleFieldArithmetic
// expects three, as its 1.5 was pushed before the load and is still waiting for the add.
TEST_P(AccessFaults, UnhandledItIsReportedAndTheCallerGoesOn) {
    const BadAccess& bad = GetParam();
    LoadedImage image = LoadedImage::Program(
        kMetadata, Bad(bad) + "method WinMain.[f:1][p:04][r:i][v:pppip]\nldint 5\ncallmtd Bad\n"
                              "empty\nldint 7\nreturn\n");
    EXPECT_EQ(image.Run(), 7);
    ASSERT_EQ(image.reports.size(), 1u);
    const std::string& report = image.reports[0];
    const std::string expected[] = {
        std::string("Method Name       (Bad)\r\n"),
        std::string("Op Codes          (") + bad.mnemonic + ")\r\n",
        "Stack Values - Stack Entry Index {1} - {" + std::to_string(bad.count) +
            "} item(s);\r\n{0} : (int) 5\r\n{1} : (int) 9\r\n",
        std::string("Call Stack;\r\n{Bad}\r\n{WinMain}\r\nException Message;\r\n"
                    "Access violation at address ") +
            bad.address + "\r\n"};
    // Looks for separate pieces, because the line numbers between them depend on the body of each
    // case.
    for (const std::string& line : expected)
        EXPECT_NE(report.find(line), std::string::npos) << line << "\nin\n" << report;
}

// The case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(BadPointers, AccessFaults, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zor
