// Fused instruction groups: a group that cannot take its fast path runs
// instruction by instruction, so an error inside it reports the same
// instruction, line, locals and stack as the same code run unfused.
#include <gtest/gtest.h>

#include "base/ptr_list.h"
#include "interop/native_boundary.h"
#include "loader/tables.h"
#include "tests/unit/support/image_fixture.h"
#include "vm/invoke.h"
#include "vm/services.h"

namespace zor {
namespace {

using test::LoadedImage;

// Bad is called with a 5 already on WinMain's stack and returns nothing itself, so the 5 is what
// WinMain's return finds. An exit code of 5 thus shows that the error in Bad left the caller's
// stack as it was. The text starts at a method header, so it can follow a Bad body that ends in a
// newline.
const char kMain[] = "method WinMain.[f:1][p:04][r:i][v:pppi]\nldint 5\ncallmtd Bad\nreturn\n";
// One int, one double and one pointer field, so that the field loads and stores of all three kinds
// have something to name: Pair.A, Pair.D and Pair.P.
const char kPair[] = "struct Pair 1 Demo\n0 1 i int A 0\n0 1 d double D 0\n0 1 p pointer P 0\n";

// One group that must give up its fast path. The method is built so that the group is fused at
// load, yet meets an operand or a stack depth at run time that the fast path cannot take.
struct FusedErrorCase {
    const char* group;
    std::string bad; // the method Bad: its body, after the header
    // The header is 0 and labels do not count. In "ldint 1, ldvptr 0, stpint Pair.A" the group
    // starts at the ldvptr, so first is 2. With "@loop:" in front of "ldvint 1, ldint 1, add" the
    // ldvint is still 1.
    int32_t first;   // the group's first instruction, counted from the header
    // The instruction that fails, which is often not the one the group starts at: the field load
    // above fails at ldpint, one past its ldvptr.
    const char* op_codes;
    const char* message;
};

// The stack fills up to its last slot, then the group needs two more.
std::string Filling(const std::string& group) {
    // The group must leave one more value on the stack per pass, which is why the groups that
    // consume all they load have an "ldint 7" in front. With one slot left, "ldvint 1, ldint 1,
    // add" fills it with the first load and fails at the second, so the report names ldint. The
    // sum alone would fit in that slot, so a fast path that looked just at its result would miss
    // the overflow. A branch to 1 inside a group goes back to the loop's start, with the 7 still
    // kept.
    return "@loop:\n" + group + "inc 0\njmp @loop\n";
}

std::vector<FusedErrorCase> Cases() {
    // No parameters and no result; local 0 is a pointer and local 1 an int. Nothing sets local 0
    // before the group runs, so a field access through it meets null, and so does one through
    // ldarg 0, since callmtd gives Bad no object.
    const std::string null = "[f:1][p:00][r:n][v:pi]\n";
    const std::string doubles = "[f:1][p:00][r:n][v:pd]\n";
    // Three things keep the groups off their fast paths: a null pointer in a local or in self, a
    // string "a" where a number or pointer is wanted, and a stack without room for both operands.
    // The point of failure can lie deep in the group. In "ldstr "a", ldvint 1, ldint 3, mul, add"
    // the group starts at ldvint, mul succeeds with 0 * 3, and add fails against the string, so
    // the report must name add and show the product on the stack.
    return {
        {"local field load", null + "ldvptr 0\nldpint Pair.A\nret\n", 1, "ldpint",
         "Null pointer access"},
        {"local field store", null + "ldint 1\nldvptr 0\nstpint Pair.A\nret\n", 2, "stpint",
         "Null pointer access"},
        {"self field load", null + "ldarg 0\nldpint Pair.A\nret\n", 1, "ldpint",
         "Null pointer access"},
        {"self field store", null + "ldint 1\nldarg 0\nstpint Pair.A\nret\n", 2, "stpint",
         "Null pointer access"},
        {"local double field load", null + "ldvptr 0\nldpdbl Pair.D\nret\n", 1, "ldpdbl",
         "Null pointer access"},
        {"local double field into the top",
         null + "ldstr \"a\"\nldvptr 0\nldpdbl Pair.D\nmul\nret\n", 2, "ldpdbl",
         "Null pointer access"},
        {"self double field into the top", null + "lddbl 1\nldarg 0\nldpdbl Pair.D\nadd\nret\n", 2,
         "ldpdbl", "Null pointer access"},
        {"local double field into a local",
         doubles + "ldstr \"a\"\nldvptr 0\nldpdbl Pair.D\nmul\nstvdbl 1\nret\n", 2, "ldpdbl",
         "Null pointer access"},
        {"self double field into a local",
         doubles + "lddbl 1\nldarg 0\nldpdbl Pair.D\nsub\nstvdbl 1\nret\n", 2, "ldpdbl",
         "Null pointer access"},
        {"top and local, double arithmetic into a local",
         doubles + "ldstr \"a\"\nldvdbl 1\nmul\nstvdbl 1\nret\n", 2, "mul",
         "Cannot convert 'double' to 'string'"},
        {"self double field store", null + "lddbl 1.5\nldarg 0\nstpdbl Pair.D\nret\n", 2, "stpdbl",
         "Null pointer access"},
        {"self pointer field load", null + "ldarg 0\nldpptr Pair.P\nret\n", 1, "ldpptr",
         "Null pointer access"},
        {"virtual call on a local", null + "ldvptr 0\ncallvirt Foo\nret\n", 1, "callvirt",
         "Null object reference"},
        {"call on self",
         null + "ldstr \"a\"\nldarg 0\ncall Two\nret\nmethod Two.[f:1][p:01][r:n][v:p]\nret\n", 2,
         "call", "Cannot convert 'string' to 'pointer'"},
        {"direct call of a method whose frame the loop makes",
         null + "ldstr \"a\"\ncallmtd Two\nret\nmethod Two.[f:1][p:01][r:n][v:i]\nret\n", 2,
         "callmtd", "Cannot convert 'string' to 'int'"},
        {"virtual call with an int argument on a local",
         null + "ldvint 1\nldvptr 0\ncallvirt Foo\nret\n", 1, "callvirt", "Null object reference"},
        {"call with an int argument on self",
         null + "ldstr \"a\"\nldvint 1\nldarg 0\ncall Two\nret\n"
                "method Two.[f:1][p:02][r:n][v:pi]\nret\n",
         2, "call", "Cannot convert 'string' to 'pointer'"},
        {"self field update",
         null + "ldarg 0\nldpint Pair.A\nldint 1\nadd\nldarg 0\nstpint Pair.A\nret\n", 1, "ldpint",
         "Null pointer access"},
        {"local field update",
         null + "ldvptr 0\nldpint Pair.A\nldvint 1\nsub\nldvptr 0\nstpint Pair.A\nret\n", 1,
         "ldpint", "Null pointer access"},
        {"local pointer field store", null + "ldint 0\nldvptr 0\nstpptr Pair.P\nret\n", 2, "stpptr",
         "Null pointer access"},
        {"arithmetic and store", null + "ldstr \"a\"\nlddbl 1\nsub\nstvint 1\nret\n", 3, "sub",
         "Cannot convert 'double' to 'string'"},
        {"comparison and branch", null + "ldstr \"a\"\nldvint 1\nblt\ncmp 1\nret\n", 3, "blt",
         "Cannot convert 'int' to 'string'"},
        {"top and literal, comparison", null + "ldstr \"a\"\nldint 1\nbeq\nret\n", 2, "beq",
         "Cannot convert 'int' to 'string'"},
        {"top and literal, comparison and branch", null + "ldstr \"a\"\nldint 1\nblt\ncmp 1\nret\n",
         2, "blt", "Cannot convert 'int' to 'string'"},
        {"local, literal, arithmetic", null + Filling("ldvint 1\nldint 1\nadd\n"), 1, "ldint",
         "Stack overflow"},
        {"local and literal's arithmetic into the value below",
         null + "ldstr \"a\"\nldvint 1\nldint 3\nmul\nadd\nret\n", 2, "add",
         "Cannot convert 'int' to 'string'"},
        {"local, local, arithmetic", null + Filling("ldvint 1\nldvint 1\nmul\n"), 1, "ldvint",
         "Stack overflow"},
        {"local, local, double arithmetic", null + Filling("ldvdbl 1\nldvdbl 1\nsub\n"), 1,
         "ldvdbl", "Stack overflow"},
        {"top and literal, arithmetic", null + "ldstr \"a\"\nldint 1\nsub\nret\n", 2, "sub",
         "Cannot convert 'int' to 'string'"},
        {"top and local, arithmetic", null + "ldstr \"a\"\nldvint 1\nsub\nret\n", 2, "sub",
         "Cannot convert 'int' to 'string'"},
        {"top and local, double arithmetic", null + "ldstr \"a\"\nldvdbl 1\nmul\nret\n", 2, "mul",
         "Cannot convert 'double' to 'string'"},
        {"double arithmetic and store", null + "ldstr \"a\"\nlddbl 1\nadd\nstvdbl 1\nret\n", 3,
         "add", "Cannot convert 'double' to 'string'"},
        {"two locals' double arithmetic into the value below",
         null + "ldstr \"a\"\nldvdbl 1\nldvdbl 1\nmul\nadd\nret\n", 2, "add",
         "Cannot convert 'double' to 'string'"},
        {"local, literal, comparison, branch",
         null + Filling("ldint 7\nldvint 1\nldint 9\nbgt\ncmpjmp 1\n"), 2, "ldint",
         "Stack overflow"},
        {"local, literal, arithmetic, call",
         null + Filling("ldvint 1\nldint 1\nadd\ncallmtd Keep\n") +
             "method Keep.[f:1][p:01][r:i][v:i]\nldvint 0\nreturn\n",
         1, "ldint", "Stack overflow"},
        {"local, local, comparison, branch",
         null + Filling("ldint 7\nldvint 1\nldvint 1\nbgt\ncmpjmp 1\n"), 2, "ldvint",
         "Stack overflow"},
        {"pointer local against 0, branch",
         null + Filling("ldint 7\nldvptr 0\nldint 0\nbne\ncmp 1\n"), 2, "ldint", "Stack overflow"},
        {"pointer local against an int local, branch",
         null + Filling("ldint 7\nldvptr 0\nldvint 1\nbeq\ncmpjmp 1\n"), 2, "ldvint",
         "Stack overflow"},
        {"append a literal",
         "[f:1][p:00][r:n][v:is]\n" + Filling("ldint 7\nldvstr 1\nldstr \"ab\"\nadd\nstvstr 1\n"),
         2, "ldstr", "Stack overflow"},
        {"compare a local with a literal",
         "[f:1][p:00][r:n][v:is]\n" + Filling("ldvstr 1\nldstr \"ab\"\nbne\n"), 1, "ldstr",
         "Stack overflow"},
        {"append a local",
         "[f:1][p:00][r:n][v:iss]\nldstr \"x\"\nstvstr 2\n" +
             Filling("ldint 7\nldvstr 1\nldvstr 2\nadd\nstvstr 1\n"),
         4, "ldvstr", "Stack overflow"},
    };
}

// Runs WinMain once with the groups fused and returns the report; with
// `unfused`, every instruction runs on its own.
std::string ReportOf(const FusedErrorCase& c, bool unfused) {
    // The image is built afresh per call, so the fused and the unfused run share no locals, stack
    // or earlier reports. Bad comes first in the text and WinMain is appended behind it.
    LoadedImage image = LoadedImage::Program(kPair, "method Bad." + c.bad + kMain);
    EXPECT_TRUE(image.runtime.Start());
    Instruction* first = image.runtime.code->FindMethod("Bad");
    for (int32_t i = 0; first && i < c.first; ++i)
        first = first->next();
    // An instruction whose handler differs from the plain case of its opcode starts a group.
    // Without this check a group that was no longer fused would pass unnoticed, since both runs
    // would then take the same path. It has to come before the handlers are reset below.
    EXPECT_TRUE(first && first->handler != CaseOf(image.runtime, first->opcode))
        << c.group << ": not fused";
    // Resetting the handler is enough to undo the fusing: the instructions of a group stay in the
    // list with their own opcodes and operands, and the first one's handler alone decides whether
    // they run together. The walk covers the whole program, WinMain included.
    if (unfused)
        for (Instruction* ins = image.runtime.code->head; ins; ins = ins->next())
            ins->handler = CaseOf(image.runtime, ins->opcode);
    EXPECT_EQ(RunWinMain(image.runtime, nullptr, nullptr, u"", 1), 5) << c.group;
    EXPECT_EQ(image.reports.size(), 1u) << c.group;
    return image.reports.empty() ? "" : image.reports.back();
}

// Comparing the two reports would not notice an error that both runs share, so the fused report is
// first held against the expected instruction and message. The full comparison then covers the
// rest of the text, such as line, locals and stack.
TEST(Fusion, AnErrorInsideAGroupReportsAsTheSingleInstructionsDo) {
    for (const FusedErrorCase& c : Cases()) {
        std::string fused = ReportOf(c, false);
        EXPECT_NE(fused.find(std::string("Op Codes          (") + c.op_codes + ")\r\n"),
                  std::string::npos)
            << c.group << "\n"
            << fused.substr(0, 400);
        EXPECT_NE(fused.find(std::string("Exception Message;\r\n") + c.message + "\r\n"),
                  std::string::npos)
            << c.group;
        EXPECT_EQ(fused, ReportOf(c, true)) << c.group;
    }
}

struct FusedResultCase {
    const char* what;
    // Numeric branch targets count instructions from the header as 0. cmp jumps when the condition
    // is false, cmpjmp when it is true. In "ldint 3, stvint 4, ldvint 4, ldint 3, bge, cmp 9,
    // ldint 1, return, ldint 2, return" the ninth is "ldint 2"; 3 >= 3 holds, so cmp falls through
    // and the result is 1. Adding an instruction before a target means renumbering it.
    std::string body; // WinMain's, locals 4 to 6 ints, 7 and 8 strings, 9 and 10 doubles
    int32_t exit_code;
    // Goes directly behind kPair's text, so it must be whole lines; the cases that leave it out
    // get Pair alone.
    std::string classes = ""; // after Pair
};

// The fast paths compute what the instructions compute, wrapping as they do.
TEST(Fusion, GroupsComputeAsTheirInstructions) {
    // Operands are chosen so that a swapped or lost one changes the result. With local 4 at 7, 100
    // - 7 * 3 gives 79, and -2147483648 - (7 + 1) wraps to 2147483640. The field update takes 10 -
    // 3 = 7, then 7 + 2147483647 wraps to -2147483642. Box::Bump makes 4 * 3 - 5 = 7. Acc is
    // called twice with the same wrapped argument; the difference is 0 only if its local 1 starts
    // at zero both times, and Two adds 3 * 10 + 4 for 34.
    const std::vector<FusedResultCase> cases = {
        {"local op literal wraps",
         "ldint 2147483647\nstvint 4\nldvint 4\nldint 1\nadd\n"
         "ldint -2147483648\nbeq\ncmp 11\nldint 1\nreturn\nldint 0\nreturn\n",
         1},
        {"local op local",
         "ldint 6\nstvint 4\nldint 7\nstvint 5\nldvint 4\nldvint 5\nmul\nreturn\n", 42},
        {"top op literal", "ldint 50\nldint 20\nsub\nldint 255\nband\nreturn\n", 30},
        {"top op local", "ldint 20\nstvint 4\nldint 50\nldvint 4\nsub\nreturn\n", 30},
        {"local and literal's arithmetic into the value below, wrapping",
         "ldint 7\nstvint 4\nldint 100\nldvint 4\nldint 3\nmul\nsub\n"
         "ldint -2147483648\nldvint 4\nldint 1\nadd\nsub\nldint 2147483640\nbeq\ncmp 17\n"
         "return\nldint 0\nreturn\n",
         79},
        {"op and store", "ldint 12\nldint 10\nbxor\nstvint 6\nldvint 6\nreturn\n", 6},
        {"comparison branches both ways",
         "ldint 3\nstvint 4\nldvint 4\nldint 3\nbge\ncmp 9\nldint 1\nreturn\nldint 2\nreturn\n", 1},
        {"two locals compared, both branch kinds",
         "ldint 3\nstvint 4\nldint 5\nstvint 5\nldvint 4\nldvint 5\nblt\ncmp 15\n"
         "ldvint 5\nldvint 4\nbgt\ncmpjmp 17\nldint 3\nreturn\nldint 2\nreturn\nldint 1\nreturn\n",
         1},
        {"top and literal compared, into a bool and both branch kinds",
         "ldint 5\nldint 3\nbgt\ncmp 15\nldint 7\nldint 9\nbge\ncmpjmp 15\nldint 6\nldint 2\nbgt\n"
         "stvint 4\nldvint 4\nreturn\nldint 9\nreturn\n",
         1},
        {"cmpjmp jumps when true",
         "ldint 1\nldint 2\nbne\ncmpjmp 7\nldint 1\nreturn\nldint 2\nreturn\n", 2},
        {"appending in place",
         "ldstr \"ab\"\nstvstr 7\nldvstr 7\nldvstr 7\nadd\nstvstr 7\n"
         "ldvstr 7\nldstr \"c\"\nadd\nstvstr 7\nldvstr 7\nldstr \"ababc\"\n"
         "beq\ncmp 17\nldint 1\nreturn\nldint 0\nreturn\n",
         1},
        {"double field through a local",
         "newstruct Pair\nstvptr 0\nlddbl 2.5\nldvptr 0\nstpdbl Pair.D\nldvptr 0\nldpdbl Pair.D\n"
         "lddbl 2.5\nbeq\ncmp 15\nldvptr 0\ncallstd free\nldint 1\nreturn\nldvptr 0\n"
         "callstd free\nldint 0\nreturn\n",
         1},
        {"double field into the top",
         "newstruct Pair\nstvptr 0\nlddbl 2.5\nldvptr 0\nstpdbl Pair.D\nlddbl 10\nldvptr 0\n"
         "ldpdbl Pair.D\nsub\nlddbl 7.5\nbeq\ncmp 17\nldvptr 0\ncallstd free\nldint 1\nreturn\n"
         "ldvptr 0\ncallstd free\nldint 0\nreturn\n",
         1},
        {"double groups keep the order of their operands",
         "lddbl 1.5\nstvdbl 9\nlddbl 4\nstvdbl 10\nldvdbl 10\nldvdbl 9\nsub\nldvdbl 10\nmul\n"
         "ldvdbl 9\nsub\nlddbl 0.5\ndiv\nlddbl 3\nsub\nstvdbl 9\nldvdbl 9\nlddbl 14\nbeq\n"
         "cmp 23\nldint 1\nreturn\nldint 0\nreturn\n",
         1},
        {"double field into a local",
         "newstruct Pair\nstvptr 0\nlddbl 2.5\nldvptr 0\nstpdbl Pair.D\nlddbl 10\nldvptr 0\n"
         "ldpdbl Pair.D\nsub\nstvdbl 9\nldvdbl 9\nlddbl 7.5\nbeq\ncmp 19\nldvptr 0\ncallstd free\n"
         "ldint 1\nreturn\nldvptr 0\ncallstd free\nldint 0\nreturn\n",
         1},
        {"top and local, double arithmetic into a local",
         "lddbl 1.5\nstvdbl 10\nlddbl 6\nldvdbl 10\nsub\nstvdbl 9\nldvdbl 9\nlddbl 4.5\nbeq\n"
         "cmp 13\nldint 1\nreturn\nldint 0\nreturn\n",
         1},
        {"two locals' double arithmetic into the value below",
         "lddbl 1.5\nstvdbl 9\nlddbl 4\nstvdbl 10\nlddbl 10\nldvdbl 9\nldvdbl 10\nmul\nsub\n"
         "ldvdbl 10\nldvdbl 9\nsub\nmul\nldvdbl 9\nldvdbl 9\nadd\nadd\nlddbl 13\nbeq\n"
         "cmp 23\nldint 1\nreturn\nldint 0\nreturn\n",
         1},
        {"field updates keep the order of their operands and wrap",
         "newstruct Pair\nstvptr 0\nldint 2147483647\nstvint 4\nldint 10\nldvptr 0\n"
         "stpint Pair.A\nldvptr 0\nldpint Pair.A\nldint 3\nsub\nldvptr 0\nstpint Pair.A\n"
         "ldvptr 0\nldpint Pair.A\nldvint 4\nadd\nldvptr 0\nstpint Pair.A\nldvptr 0\n"
         "ldpint Pair.A\nldvptr 0\ncallstd free\nldint -2147483642\nbeq\ncmp 29\nldint 1\n"
         "return\nldint 0\nreturn\n",
         1},
        {"self field updates",
         "newobj Box\nstvptr 0\nldint 4\nldvptr 0\nstpint Box.N\nldint 5\nldvptr 0\n"
         "callvirt Bump\n"
         "ldvptr 0\nldpint Box.N\nldvptr 0\ncallstd object_free\nreturn\n"
         "method Box::Box.[f:1][p:00][r:n][v:]\ncreate object\nret\n"
         "method Box::Bump.[f:1][p:01][r:n][v:i]\nldarg 0\nldpint Box.N\nldint 3\nmul\n"
         "ldarg 0\nstpint Box.N\nldarg 0\nldpint Box.N\nldvint 0\nsub\nldarg 0\n"
         "stpint Box.N\nret\n",
         7, "class Box object 0 Demo\n0 1 i int N 0\n"},
        {"calls on a local and on self, with and without an int argument",
         "newobj Box\nstvptr 0\nldint 6\nstvint 4\nldvint 4\nldvptr 0\ncall Box::Set\nldvint 4\n"
         "ldvptr 0\ncallvirt Add\nldvptr 0\nldpint Box.N\nldvptr 0\ncallstd object_free\nreturn\n"
         "method Box::Box.[f:1][p:00][r:n][v:]\ncreate object\nret\n"
         "method Box::Set.[f:1][p:01][r:n][v:i]\nldvint 0\nldarg 0\nstpint Box.N\nldvint 0\n"
         "ldarg 0\ncallvirt Add\nldvint 0\nldarg 0\ncall Box::Add\nldint 2\nldarg 0\n"
         "call Box::Add\nldint 1\nldarg 0\ncallvirt Add\nret\n"
         "method Box::Add.[f:1][p:01][r:n][v:i]\nldarg 0\nldpint Box.N\nldvint 0\nadd\n"
         "ldarg 0\nstpint Box.N\nret\n",
         27, "class Box object 0 Demo\n0 1 i int N 0\n"},
        {"calls whose frames the loop makes: arguments wrap, other locals start at zero",
         "ldint 2147483647\nstvint 4\nldvint 4\nldint 1\nadd\ncallmtd Acc\nldvint 4\nldint 1\n"
         "add\ncallmtd Acc\nsub\nldint 3\nldint 4\ncallmtd Two\nadd\nreturn\n"
         "method Acc.[f:1][p:01][r:i][v:ii]\nldvint 1\nldvint 0\nadd\nstvint 1\nldvint 1\n"
         "return\nmethod Two.[f:1][p:02][r:i][v:ip]\nldvint 0\nldint 10\nmul\nldvint 1\nadd\n"
         "return\n",
         34},
        {"a local compared with literals",
         "ldstr \"ab\"\nstvstr 7\nldvstr 7\nldstr \"ab\"\nbeq\ncmp @bad\nldvstr 7\nldstr \"a\"\n"
         "bne\ncmp @bad\nldvstr 8\nldstr \"\"\nbeq\ncmp @bad\nldvstr 7\nldstr \"ab\"\nbne\n"
         "cmpjmp @bad\nldint 1\nreturn\n@bad:\nldint 0\nreturn\n",
         1},
        {"appending nothing",
         "ldvstr 7\nldstr \"\"\nadd\nstvstr 7\nldvstr 7\nldstr \"\"\nbeq\n"
         "cmp 11\nldint 1\nreturn\nldint 0\nreturn\n",
         1},
    };
    for (const FusedResultCase& c : cases) {
        // Parameters take the first locals: p:04 makes 0 to 3 the arguments, and 4 to 10 are
        // WinMain's own, which start at zero or empty. The case that appends nothing relies on
        // that for string 7.
        LoadedImage image = LoadedImage::Program(
            kPair + c.classes, "method WinMain.[f:1][p:04][r:i][v:pppiiiissdd]\n" + c.body);
        EXPECT_EQ(image.Run(), c.exit_code) << c.what;
        // A right exit code is not enough, as a report raised along the way would also mean a
        // failed fast path. The first report's text is printed to show which instruction it was.
        EXPECT_TRUE(image.reports.empty())
            << c.what << (image.reports.empty() ? "" : image.reports[0]);
    }
}

// The single instructions' fast paths: a condition from an int or pointer,
// rem of two ints, div of two doubles, and and or of two words; the cases
// they leave to the general operators still fail as those do.
TEST(Fusion, FastPathsComputeAsTheOperators) {
    struct Case {
        const char* what;
        std::string body; // WinMain's, local 0 a null pointer
        // Compared just for cases without a message; the 0 in the failing rows is a filler.
        int32_t exit_code;
        const char* message; // of the report, or null for none
    };
    // Some values tell near-miss versions apart. 2 and 4 share no bit, so "and" must test each
    // operand for nonzero and not combine bits; 256 has a zero low byte, so "or" must look at the
    // whole word. A shift count of 33 acts as 1 and 34 as 2: -8 >> 1 is -4, 3 << 2 is 12, and the
    // sum is 8. -7 rem 3 is -1, and -2147483648 rem -1 must give 0, a division that traps on x86
    // if done directly. A divisor of -0.0 counts as zero.
    const Case cases[] = {
        {"int conditions",
         "ldint 7\ncmp 9\nldint 0\ncmp 7\nldint 1\nreturn\nldint 2\nreturn\nldint 3\nreturn\n", 2,
         nullptr},
        {"pointer conditions",
         "newstruct Pair\nstvptr 1\nldvptr 1\ncmp 11\nldvptr 0\ncmpjmp 11\nldvptr 1\n"
         "callstd free\nldint 1\nreturn\nldint 2\nreturn\n",
         1, nullptr},
        {"pointers against 0 and against each other, in each shape of the comparison",
         "newstruct Pair\nstvptr 1\nldvptr 1\nldint 0\nbne\ncmp @bad\nldvptr 0\nldint 0\nbeq\n"
         "cmp @bad\nldvptr 1\nldvptr 1\nbeq\ncmp @bad\nldvptr 1\nldvptr 0\nbne\ncmp @bad\n"
         "ldvptr 1\ncallstd free\nldvptr 0\nldint 1\nbne\nstvint 3\nldvint 3\nreturn\n"
         "@bad:\nldvptr 1\ncallstd free\nldint 9\nreturn\n",
         1, nullptr},
        {"doubles compared, alone and before a branch",
         "lddbl 2.5\nlddbl 1.5\nbgt\ncmp @bad\nlddbl 1.5\nlddbl 2.5\nbge\ncmpjmp @bad\n"
         "lddbl 0.5\nlddbl 0.5\nbeq\nstvint 3\nldvint 3\nreturn\n@bad:\nldint 9\nreturn\n",
         1, nullptr},
        {"shifts by the count's low five bits",
         "ldint -8\nldint 33\nshr\nldint 3\nldint 34\nshl\nadd\nreturn\n", 8, nullptr},
        {"remainders", "ldint -7\nldint 3\nrem\nldint -2147483648\nldint -1\nrem\nadd\nreturn\n",
         -1, nullptr},
        {"remainder by zero", "ldint 7\nldint 0\nrem\nreturn\n", 0, "Division by zero."},
        {"double quotients",
         "lddbl 7.5\nlddbl 2.5\ndiv\nlddbl 3\nbeq\ncmp 9\nldint 1\nreturn\nldint 0\nreturn\n", 1,
         nullptr},
        {"double quotient by zero", "lddbl 7.5\nlddbl -0.0\ndiv\nldint 1\nreturn\n", 0,
         "Division by zero."},
        {"and, or of bools, ints and pointers by their words",
         "ldint 2\nldint 4\nand\ncmp @bad\nldint 2\nldint 0\nand\ncmpjmp @bad\nldvptr 0\n"
         "ldint 0\nor\ncmpjmp @bad\nldvptr 0\nldint 3\nbeq\nldint 256\nor\ncmp @bad\n"
         "ldint 1\nreturn\n@bad:\nldint 9\nreturn\n",
         1, nullptr},
        {"and, or of other values, as PopBool takes them",
         "ldstr \"\"\nlddbl 0.5\nor\ncmp @bad\nldstr \"\"\nldint 1\nand\ncmpjmp @bad\nldint 1\n"
         "return\n@bad:\nldint 9\nreturn\n",
         1, nullptr},
        {"and of one value", "ldint 1\nand\nreturn\n", 0, "Stack underflow"},
    };
    for (const Case& c : cases) {
        LoadedImage image =
            LoadedImage::Program(kPair, "method WinMain.[f:1][p:04][r:i][v:pppi]\n" + c.body);
        int32_t code = image.Run();
        if (!c.message) {
            EXPECT_EQ(code, c.exit_code) << c.what;
            EXPECT_TRUE(image.reports.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(image.reports.size(), 1u) << c.what;
        // The message is matched as a prefix, with no line end after it, so a report may carry
        // more text behind it.
        EXPECT_NE(image.reports[0].find(std::string("Exception Message;\r\n") + c.message),
                  std::string::npos)
            << c.what << image.reports[0].substr(0, 400);
    }
}

// callstd calls its handler bound before the first run, or, left unbound,
// finds it by key on every call: the same result and the same error.
TEST(Fusion, StandardCallsRunBoundOrByKey) {
    // The division by zero is there to get a report: it lists the stack, so the result of Length
    // can be read from it and not just the fact that the call returned.
    const std::string body = "ldstr \"abc\"\ncallstd Length\nldint 1\nldint 0\ndiv\nreturn\n";
    std::string first;
    // The bound run has to come first, since its report is what the other one is compared with.
    for (bool bound : {true, false}) {
        LoadedImage image =
            LoadedImage::Program(kPair, "method WinMain.[f:1][p:04][r:i][v:pppi]\n" + body);
        // The runtime registered its services; the code is bound at Start.
        const VmServices registered = RegisteredVmServices();
        VmServices services = registered;
        // With no bindStandard at Start the call keeps a null ref, and that is what sends it to
        // the lookup by key when it runs.
        if (!bound) services.bindStandard = nullptr;
        RegisterVmServices(services);
        EXPECT_TRUE(image.runtime.Start());
        // The services are shared by the whole process, so the full set goes back as soon as Start
        // has done its binding. Restoring it before the run does not bind the call after the fact,
        // and no later check can leave the test with the reduced set still registered.
        RegisterVmServices(registered);
        // The header, then ldstr, then the callstd.
        Instruction* call = image.runtime.code->FindMethod("WinMain")->next()->next();
        EXPECT_EQ(call->ref != nullptr, bound);
        RunWinMain(image.runtime, nullptr, nullptr, u"", 1);
        ASSERT_EQ(image.reports.size(), 1u) << bound;
        // Length's result lies under the division's operands.
        EXPECT_NE(image.reports[0].find("{0} : (int) 3\r\n{1} : (int) 1\r\n{2} : (int) 0\r\n"),
                  std::string::npos)
            << bound;
        EXPECT_NE(image.reports[0].find("Division by zero."), std::string::npos) << bound;
        if (bound)
            first = image.reports[0];
        else
            EXPECT_EQ(image.reports[0], first);
    }
}

// Standard functions that the loop runs itself give what their handlers
// give, and fail where and as they fail: each program runs with the loop's
// cases and with every instruction on its own case, and the exit code and
// the report match. WinMain's first argument is the list the case gives.
TEST(Fusion, LoopStandardsComputeAndFailAsTheirHandlers) {
    // The items are plain numbers stored as pointers and are not dereferenced. Their difference, 7
    // - 5 = 2, shows that list_get took the right item for index 1 and for index 0.
    PtrList* items = PtrList::Create();
    items->Push(reinterpret_cast<void*>(5));
    items->Push(reinterpret_cast<void*>(7));
    // Lists whose records a program damaged: items at a bad address, a
    // negative count.
    PtrList bad_items{reinterpret_cast<void**>(16), 3, 3};
    // An unsigned comparison with the count would take -3 for 4294967293, let index 1 through and
    // read from a null array. The bounds error must come first.
    PtrList negative{nullptr, -3, 0};
    struct Case {
        const char* what;
        std::string body; // WinMain's, local 0 the list
        PtrList* list;
        int32_t exit_code;   // without a report
        const char* message; // of the report, or null for none
    };
    // The sums fold several calls into one exit code. Sqrt gives 1.5 + 3 = 4.5, times 10 is 45;
    // the two roots of -1 are NaN and must compare unequal, or the branch to @bad is taken.
    // AbsFloat gives 2.5 + 1.5 + 3 = 7. For Int, 7 and the opposite results for 2.75 and -2.75
    // leave 7, 1e10 must give -2147483648, and the string "30" brings it to 37. The failing
    // list_get cases push a 40 first, so that the reported stack has a value below the arguments.
    const Case cases[] = {
        {"Sqrt of a double, of an int and of a negative double",
         "lddbl 2.25\ncallstd Sqrt\nldint 9\ncallstd Sqrt\nadd\nlddbl -1\ncallstd Sqrt\n"
         "lddbl -1\ncallstd Sqrt\nbeq\ncmpjmp @bad\nlddbl 10\nmul\ncallstd Int\nreturn\n"
         "@bad:\nldint 0\nreturn\n",
         nullptr, 45, nullptr},
        {"Sqrt of a string", "ldstr \"x\"\ncallstd Sqrt\nldint 1\nreturn\n", nullptr, 0,
         "Cannot convert 'string' to 'double'"},
        {"AbsFloat of doubles and of an int",
         "lddbl -2.5\ncallstd AbsFloat\nlddbl 1.5\ncallstd AbsFloat\nadd\nldint -3\n"
         "callstd AbsFloat\nadd\ncallstd Int\nreturn\n",
         nullptr, 7, nullptr},
        {"Int of an int, of doubles each way and out of range, of a string",
         "ldint 7\ncallstd Int\nlddbl 2.75\ncallstd Int\nadd\nlddbl -2.75\ncallstd Int\nadd\n"
         "lddbl 1e10\ncallstd Int\nldint -2147483648\nbeq\ncmp @bad\nldstr \"30\"\n"
         "callstd Int\nadd\nreturn\n@bad:\nldint 0\nreturn\n",
         nullptr, 37, nullptr},
        {"list_get of each item",
         "ldvptr 0\nldint 1\ncallstd list_get\nldvptr 0\nldint 0\ncallstd list_get\nsub\nreturn\n",
         items, 2, nullptr},
        {"list_get past the end", "ldint 40\nldvptr 0\nldint 2\ncallstd list_get\nreturn\n", items,
         0, "List index out of bounds (2)"},
        {"list_get before the start", "ldint 40\nldvptr 0\nldint -1\ncallstd list_get\nreturn\n",
         items, 0, "List index out of bounds (-1)"},
        {"list_get of a list whose items lie at a bad address",
         "ldint 40\nldvptr 0\nldint 1\ncallstd list_get\nreturn\n", &bad_items, 0,
         "Access violation at address 00000014"},
        {"list_get of a list with a negative count",
         "ldint 40\nldvptr 0\nldint 1\ncallstd list_get\nreturn\n", &negative, 0,
         "List index out of bounds (1)"},
    };
    for (const Case& c : cases) {
        // Indexed by single: 0 is the run with the loop's cases, 1 the run through the handlers.
        std::string reports[2];
        int32_t codes[2];
        for (bool single : {false, true}) {
            LoadedImage image =
                LoadedImage::Program("", "method WinMain.[f:1][p:04][r:i][v:pppi]\n" + c.body);
            ASSERT_TRUE(image.runtime.Start()) << c.what;
            for (Instruction* ins = image.runtime.code->head; ins; ins = ins->next()) {
                if (ins->opcode != kOp_callstd) continue;
                const std::string name = ins->name();
                // The names the loop is expected to run itself. The check goes both ways: one of
                // these left on the plain callstd case fails, and so does any other function that
                // has been moved off it. A function added to the loop must be added here as well.
                const bool own =
                    name == "Sqrt" || name == "AbsFloat" || name == "Int" || name == "list_get";
                if (single) {
                    // The reset touches callstd instructions and leaves the others as Start set
                    // them, so a difference between the runs comes from the standard call.
                    ins->handler = CaseOf(image.runtime, ins->opcode);
                } else {
                    EXPECT_EQ(ins->handler != CaseOf(image.runtime, ins->opcode), own) << name;
                }
            }
            codes[single] = RunWinMain(image.runtime, c.list, nullptr, u"", 1);
            ASSERT_EQ(image.reports.size(), c.message ? 1u : 0u) << c.what;
            // Both entries of reports stay empty for a case without a message, so the comparison
            // after the loop still holds.
            if (!c.message) continue;
            reports[single] = image.reports[0];
            EXPECT_NE(
                reports[single].find(std::string("Exception Message;\r\n") + c.message + "\r\n"),
                std::string::npos)
                << c.what << "\n"
                << reports[single].substr(0, 600);
        }
        // Checked for failing cases too: the exit code after an error must not depend on which
        // path raised it.
        EXPECT_EQ(codes[0], codes[1]) << c.what;
        if (!c.message) {
            EXPECT_EQ(codes[0], c.exit_code) << c.what;
        }
        EXPECT_EQ(reports[0], reports[1]) << c.what;
    }
    // Only the list from Create is given back; the two damaged ones are locals of the test with no
    // storage of their own.
    PtrList::Free(items);
}

} // namespace
} // namespace zor
