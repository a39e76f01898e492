// The instruction table: every opcode with its mnemonic and operand kind.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "loader/mnemonic_table.h"

namespace zor {
namespace {

// A run of opcodes that share one operand kind. A name's position gives its opcode: in {1, 4, "add
// mul sub div", 0} mul is the second name, so it must be opcode 2.
struct Row {
    int first, last; // opcodes
    const char* mnemonics;
    int kind;
};

// Opcodes are consecutive; within a row the mnemonics are in opcode order.
const Row kRows[] = {
    {1, 4, "add mul sub div", 0},
    {5, 5, "inc", 5},
    {6, 15, "inc_0 inc_1 inc_2 inc_3 inc_4 inc_5 inc_6 inc_7 inc_8 inc_9", 0},
    {16, 16, "dec", 5},
    {17, 31, "beq bne bgt blt bge ble or and shl shr rem bor bxor band bnot", 0},
    {32, 34, "cmp jmp cmpjmp", 5},
    {35, 35, "callstd", 4},
    {36, 36, "callmtd", 1},
    {37, 37, "libproc", 4},
    {38, 61,
     "ldpint ldplng ldpvlg ldpptr ldpchr ldpbyt ldpshrt ldpdbl ldpflt ldpbln ldpstr stpint stplng "
     "stpvlg stpptr stpchr stpbyt stpshrt stpdbl stpflt stpbln stpstr newstr freestr",
     9},
    {62, 84,
     "ldvint ldvlng ldvvlg ldvptr ldvchr ldvbyt ldvshrt ldvdbl ldvflt ldvbln ldvstr stvint stvlng "
     "stvvlg stvptr stvchr stvbyt stvshrt stvdbl stvflt stvbln stvstr ldref",
     5},
    {85, 85, "ldpref", 9},
    {86, 88, "ldint ldlong ldvlong", 3},
    {89, 89, "ldcnst", 4},
    {90, 91, "ldstr lddbl", 3},
    {92, 92, "callvirt", 4},
    {93, 93, "callreal", 2},
    {94, 94, "call", 1},
    {95, 96, "comget comset", 6},
    {97, 101, "ldprp stprp ldnpp stnpp stevent", 2},
    {102, 102, "ldftn", 1},
    {103, 103, "ldarg", 7},
    {104, 105, "ldfld stfld", 2},
    {106, 106, "newstruct", 10},
    {107, 109, "newobj newarr create", 4},
    {110, 110, "sizeof", 10},
    {111, 111, "method", 2},
    {112, 115, "ret return abort empty", 0},
    {116, 117, "try catch", 5},
    {118, 118, "delexc", 0},
    {119, 119, "exc", 5},
    {120, 120, "throw", 4},
};

TEST(MnemonicTable, HoldsThe120Instructions) {
    MnemonicTable table;
    EXPECT_EQ(table.rows().count, 120);
    int seen = 0;
    for (const Row& row : kRows) {
        std::istringstream names(row.mnemonics);
        std::string name;
        for (int opcode = row.first; opcode <= row.last; ++opcode, ++seen) {
            // A row with fewer names than opcodes ends the test here, before a name left over from
            // the previous opcode is looked up.
            ASSERT_TRUE(names >> name) << row.mnemonics;
            SCOPED_TRACE(name);
            const MnemonicRow* byName = table.Find(name.c_str());
            ASSERT_NE(byName, nullptr);
            EXPECT_EQ(byName->opcode, opcode);
            EXPECT_EQ(byName->kind, row.kind);
            const MnemonicRow* byOpcode = table.Find(opcode);
            ASSERT_NE(byOpcode, nullptr);
            EXPECT_STREQ(byOpcode->mnemonic, name.c_str());
        }
        // The loop stops at the last opcode, so a fifth name in the row for 1 to 4 would go
        // unnoticed without this extra read.
        EXPECT_FALSE(names >> name) << "more mnemonics than opcodes in " << row.mnemonics;
    }
    EXPECT_EQ(seen, 120);
}

TEST(MnemonicTable, LooksUpExactly) {
    MnemonicTable table;
    // Near misses of real names: other case, a trailing blank, a character too many or too few.
    // callrea\x01 is as long as callreal and differs in its last byte alone, so a lookup that
    // skips the final comparison would find it.
    for (const char* name : {"ADD", "Add", "add ", "", "inc_10", "ldvlongx", "callvir", "callvirtx",
                             "newstruc", "newstructs", "callrea\x01", "ldpint\x80"})
        EXPECT_EQ(table.Find(name), nullptr) << name;
    // Opcodes run from 1 to 120, so 0 and 121 are the nearest values outside, and -1 covers a
    // negative index.
    EXPECT_EQ(table.Find(0), nullptr);
    EXPECT_EQ(table.Find(121), nullptr);
    EXPECT_EQ(table.Find(-1), nullptr);
}

// A name of a known length: the bytes behind its NUL must not change what
// it finds.
TEST(MnemonicTable, FindsNamesOfAKnownLengthAsAlone) {
    MnemonicTable table;
    for (const char* name :
         {"add", "or", "inc_9", "ldvlong", "callvirt", "callreal", "newstruct", "stevent",
          "callvir", "callvirtx", "newstructs", "x", "", "ldpi", "ldpint", "abcdefg"}) {
        SCOPED_TRACE(name);
        for (const char* after : {"", "x", "ldstr \"text\"", "\r\n\xFF\xFF\xFF\xFF\xFF"}) {
            // The NUL is added as a char, since a string literal would end at it. For add and x
            // the buffer holds add, NUL, x, and the length passed is 3.
            std::string text = std::string(name) + '\0' + after;
            // Compares row pointers, so both lookups must yield the same row, or both null for a
            // name such as callvir.
            EXPECT_EQ(table.Find(text.data(), int32_t(std::strlen(name))), table.Find(name))
                << "with " << testing::PrintToString(after);
        }
    }
}

} // namespace
} // namespace zor
