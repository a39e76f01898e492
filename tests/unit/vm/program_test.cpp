// Whole programs on the interpreter: the exit code of WinMain shows what
// the instructions computed.
#include <gtest/gtest.h>

#include "tests/unit/support/image_fixture.h"
#include "vm/eval_stack.h"

namespace zor {
namespace {

using test::LoadedImage;

// WinMain with the given body; locals 4 to 6 are ints, then s d l b f e.
std::string Main(const std::string& body) {
    // By number: 0 to 3 are the parameters p, p, p, i, where 3 receives the command show value; 4
    // to 6 are ints, 7 is s, 8 is d, 9 is l, 10 is b, 11 is f and 12 is e. Instructions such as
    // `stvflt 11` or `inc_9` in the cases rely on these positions.
    return "method WinMain.[f:1][p:04][r:i][v:pppiiiisdlbfe]\n" + body;
}

struct ProgramCase {
    const char* what;
    std::string metadata;
    std::string source;
    // Only an int result becomes the exit code. A string gives 0, and so does 7 / 2, whose result
    // is the double 3.5, while 8 / 2 stays an int and gives 4.
    int32_t exit_code;
};

// Returns n for n below 2, else Fib(n - 1) + Fib(n - 2), so Fib(10) is 55. `cmp` jumps when the
// comparison is false. The first result waits on the stack during the second call, and local 0
// must still hold this activation's n when it is read again.
const char kFib[] = "method Fib.[f:1][p:01][r:i][v:i]\n"
                    "ldvint 0\nldint 2\nblt\ncmp @recurse\nldvint 0\nreturn\n"
                    "@recurse:\n"
                    "ldvint 0\nldint 1\nsub\ncallmtd Fib\n"
                    "ldvint 0\nldint 2\nsub\ncallmtd Fib\nadd\nreturn\n";

// Twice adds no field, so its methods reach the count through the base's name, Counter.FCount.
const char kCounter[] = "class Counter object 0 Demo\n0 1 i int FCount 0\n"
                        "class Twice Counter 0 Demo\n";

// Twice's constructor hands its argument on through `create Counter`, which stores it. The two Get
// methods differ by a factor of 2 to show which one ran: on a Twice made with 21, `callvirt Get`
// gives 42, while `call Counter::Get` on one made with 7 gives 7.
const char kCounterMethods[] =
    "method Counter::Counter.[f:1][p:01][r:n][v:i]\ncreate object\n"
    "ldvint 0\nldarg 0\nstpint Counter.FCount\nret\n"
    "method Counter::Get.[f:1][p:00][r:i][v:]\nldarg 0\nldpint Counter.FCount\nreturn\n"
    "method Twice::Twice.[f:1][p:01][r:n][v:i]\nldvint 0\ncreate Counter\nret\n"
    "method Twice::Get.[f:1][p:00][r:i][v:]\nldarg 0\nldpint Counter.FCount\nldint "
    "2\nmul\nreturn\n";

// Many programs put a value below the arguments of a call and use it afterwards, which checks that
// the call leaves the caller's part of the stack alone. `Three` pushes 1, 2 and 3, but just the 3
// comes back, and 9 + 3 = 12. `Falls` runs off its end with a 5 on the stack, which is dropped as
// `ret` would do, so the 3 below remains. In `Safe`, 7 / 0 raises, the handler returns 40, and 2 +
// 40 = 42.
std::vector<ProgramCase> Cases() {
    // The narrow loads read the low part of an int local: 255 as a byte is -1, 65535 as a char
    // stays 65535 and as a short is -1, so the sum is 65533. The sum 7 + 106 + 6 belongs to the
    // double parameters: 3 * 2.5 is 7.5, cut to 7 with a null pointer; 3 * 2, with the 2 converted
    // to a double, is 6, plus 100 for the pointer that is not null; and 40 halved until it is no
    // longer above 1 is 0.625, times 10 is 6.25, cut to 6.
    return {
        {"int result", "", Main("ldint 3\nreturn\n"), 3},
        {"no result", "", "method WinMain.[f:1][p:04][r:n][v:pppi]\nret\n", 0},
        {"a non-int result", "", Main("ldstr \"3\"\nreturn\n"), 0},
        {"no WinMain", "", "method Other.[f:1][p:00][r:n][v:]\nret\n", 0},
        {"command show value as argument", "", Main("ldvint 3\nreturn\n"), 1},
        {"int wraps", "",
         Main("ldint 2147483647\nldint 1\nadd\nldint -2147483648\nbeq\ncmp @no\n"
              "ldint 1\nreturn\n@no:\nldint 0\nreturn\n"),
         1},
        {"exact division stays int", "", Main("ldint 8\nldint 2\ndiv\nreturn\n"), 4},
        {"inexact division is a double", "", Main("ldint 7\nldint 2\ndiv\nreturn\n"), 0},
        {"recursion", "", kFib + Main("ldint 10\ncallmtd Fib\nreturn\n"), 55},
        {"counting loop", "",
         Main("ldint 0\nstvint 4\n@loop:\ninc 4\nldvint 4\nldint 1000\nblt\ncmpjmp @loop\n"
              "ldvint 4\nreturn\n"),
         1000},
        {"inc_9 and dec", "", Main("inc_9\ninc_9\ndec 9\nldvint 9\nreturn\n"), 1},
        {"inc touches only the low word of a long", "",
         Main("ldlong 0x1FFFFFFFF\nstvlng 9\ninc 9\nldvlng 9\nldlong 0x100000000\nbeq\nreturn\n"),
         0},
        {"byte, char and short locals", "",
         Main("ldint 255\nstvint 4\nldvbyt 4\nldint 65535\nstvint 5\nldvchr 5\nadd\n"
              "ldvshrt 5\nadd\nreturn\n"),
         65533},
        {"float locals round to single precision", "",
         Main("lddbl 0.1\nstvflt 11\nldvflt 11\nlddbl 0.10000000149011612\nbeq\ncmp @no\n"
              "ldint 1\nreturn\n@no:\nldint 0\nreturn\n"),
         1},
        {"strings compare by text", "",
         Main("ldstr \"ab\"\nldstr \"c\"\nadd\nstvstr 7\nldvstr 7\nldstr \"abc\"\nbeq\ncmp @no\n"
              "ldint 1\nreturn\n@no:\nldint 0\nreturn\n"),
         1},
        {"cmp on an empty string jumps", "",
         Main("ldstr \"\"\ncmp @jumped\nldint 0\nreturn\n@jumped:\nldint 1\nreturn\n"), 1},
        {"return leaves exactly one value", "",
         "method Three.[f:1][p:01][r:i][v:i]\nldint 1\nldint 2\nldint 3\nreturn\n" +
             Main("ldint 9\nldint 0\ncallmtd Three\nadd\nreturn\n"),
         12},
        {"ret leaves the stack as before the arguments", "",
         "method Two.[f:1][p:01][r:n][v:i]\nldint 1\nldint 2\nret\n" +
             Main("ldint 5\nldint 0\ncallmtd Two\nreturn\n"),
         5},
        {"arguments: last parameter first", "",
         "method Pair.[f:1][p:02][r:i][v:is]\nldvint 0\nreturn\n" +
             Main("ldint 5\nldstr \"x\"\ncallmtd Pair\nreturn\n"),
         5},
        // Calls that the running loop takes on itself, and those it leaves to
        // the general path, give the same results.
        {"recursion deeper than the frame arena", "",
         "method Down.[f:1][p:01][r:i][v:i]\nldvint 0\nldint 0\nbeq\ncmp @more\nldint 0\n"
         "return\n@more:\nldvint 0\nldint 1\nsub\ncallmtd Down\nldint 1\nadd\nreturn\n" +
             Main("ldint 4000\ncallmtd Down\nldint 3990\nsub\nreturn\n"),
         10},
        {"string and double results", "",
         "method Text.[f:1][p:01][r:s][v:is]\nldstr \"ab\"\nstvstr 1\nldvstr 1\nldvstr 1\nadd\n"
         "return\nmethod Half.[f:1][p:01][r:d][v:i]\nldvint 0\nldint 2\ndiv\nreturn\n" +
             Main("ldint 1\ncallmtd Text\ncallstd Length\nldint 5\ncallmtd Half\nlddbl 4\nmul\n"
                  "callstd Int\nadd\nreturn\n"),
         14},
        {"a handler's result, its exception kept to the end", "",
         "method Safe.[f:1][p:01][r:i][v:ip]\ntry @h\nldvint 0\nldint 0\ndiv\nreturn\n@h:\n"
         "exc 1\nldint 40\nreturn\n" +
             Main("ldint 2\nldint 7\ncallmtd Safe\nadd\nreturn\n"),
         42},
        {"an int for a pointer, a bool converted for an int", "",
         "method Kind.[f:1][p:02][r:i][v:pi]\nldvint 1\nreturn\n" +
             Main("ldint 3\nldint 1\nldint 2\nbeq\ncallmtd Kind\nldint 9\nldint 4\n"
                  "callmtd Kind\nadd\nreturn\n"),
         4},
        {"objects, constructors and virtual calls", kCounter,
         kCounterMethods + Main("ldint 21\nnewobj Twice\nstvptr 0\nldvptr 0\ncallvirt Get\n"
                                "ldvptr 0\ncallstd free\nreturn\n"),
         42},
        {"direct call on an object", kCounter,
         kCounterMethods + Main("ldint 7\nnewobj Twice\nstvptr 0\nldvptr 0\ncall Counter::Get\n"
                                "ldvptr 0\ncallstd free\nreturn\n"),
         7},
        {"callvirt without a match leaves the arguments", kCounter,
         kCounterMethods + Main("ldint 11\nldint 1\nnewobj Counter\nstvptr 0\nldvptr 0\n"
                                "callvirt Missing\nldvptr 0\ncallstd free\nreturn\n"),
         11},
        {"newobj of a structure pops nothing", "struct Pair 1 Demo\n0 1 i int A 0\n0 1 i int B 0\n",
         Main("ldint 6\nnewobj Pair\nstvptr 0\nldvptr 0\ncallstd free\nreturn\n"), 6},
        {"sizes and pointer fields", "struct Pair 1 Demo\n0 1 i int A 0\n0 1 d double B 0\n",
         Main("sizeof Pair\nstvint 4\nnewstruct Pair\nstvptr 0\nldint 40\nldvptr 0\nstpint Pair.A\n"
              "ldvptr 0\nldpint Pair.A\nldvint 4\nadd\nldvptr 0\ncallstd free\nreturn\n"),
         56},
        {"standard functions", "", Main("lddbl 3\nlddbl 2\ncallstd Power\nldint 9\nbeq\nreturn\n"),
         0},
        {"ldcnst crlf and unknown names", "",
         Main("ldcnst crlf\nldstr \"\"\nbne\ncmp @no\nldint 7\nldcnst nothing\nreturn\n@no:\n"
              "ldint 0\nreturn\n"),
         7},
        {"globals", "",
         Main("ldstr \"System\"\ncallstd global_get\nldpstr CSystem.Version\nldstr \"3.4.0.0\"\n"
              "beq\ncmp @no\nldint 1\nreturn\n@no:\nldint 0\nreturn\n"),
         1},
        {"method addresses", kCounter,
         kCounterMethods + Main("ldint 4\nnewobj Counter\nldftn Counter::Get\nstvptr 0\n"
                                "ldvptr 0\nldpptr CPointerList.Data\ncallvirt Get\n"
                                "ldvptr 0\nldpptr CPointerList.Data\ncallstd free\n"
                                "ldvptr 0\ncallstd free\nreturn\n"),
         4},
        {"running off the end of a body ends the method as ret does", "",
         "method Falls.[f:1][p:00][r:i][v:]\nldint 5\n"
         "method Next.[f:1][p:00][r:i][v:]\nldint 7\nreturn\n" +
             Main("ldint 3\ncallmtd Falls\nreturn\n"),
         3},
        {"jmp 0 runs the body again from its header", "",
         Main("inc 4\nldvint 4\nldint 3\nblt\ncmp @out\njmp 0\n@out:\nldvint 4\nreturn\n"), 3},
        {"calls of methods with double parameters: doubles, ints converted, with ints and "
         "pointers, and recursion",
         "struct Pair 1 Demo\n0 1 i int A 0\n",
         "method Scale.[f:1][p:03][r:i][v:idpd]\nldvint 0\nldvdbl 1\nmul\nstvdbl 3\n"
         "ldvdbl 3\ncallstd Int\nldvptr 2\nldint 0\nbne\ncmp @done\nldint 100\nadd\n@done:\n"
         "return\n"
         "method Halve.[f:1][p:01][r:d][v:d]\nldvdbl 0\nlddbl 1\nbgt\ncmp @small\nldvdbl 0\n"
         "lddbl 0.5\nmul\ncallmtd Halve\nreturn\n@small:\nldvdbl 0\nreturn\n" +
             Main("ldint 3\nlddbl 2.5\nldvptr 0\ncallmtd Scale\nldint 3\nldint 2\nnewstruct Pair\n"
                  "stvptr 1\nldvptr 1\ncallmtd Scale\nadd\nldvptr 1\ncallstd free\nlddbl 40\n"
                  "callmtd Halve\nlddbl 10\nmul\ncallstd Int\nadd\nreturn\n"),
         7 + 106 + 6},
        {"CallMethod runs a method address", kCounter,
         kCounterMethods + Main("ldint 9\nnewobj Counter\nldftn Counter::Get\nstvptr 0\n"
                                "ldvptr 0\ncallstd CallMethod\n"
                                "ldvptr 0\nldpptr CPointerList.Data\ncallstd free\n"
                                "ldvptr 0\ncallstd free\nreturn\n"),
         9},
    };
}

TEST(Programs, ComputeTheirExitCodes) {
    for (const ProgramCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        LoadedImage image = LoadedImage::Program(c.metadata, c.source);
        EXPECT_EQ(image.Run(), c.exit_code);
        // Checked for each case, so a right exit code does not hide an error reported on the way.
        // front() is evaluated only when the check fails, and then there is a report to show.
        EXPECT_TRUE(image.reports.empty()) << image.reports.front();
    }
}

// No handler is installed, so the failed conversion of the argument ends WinMain. The "x" is still
// below the 5 at that point, and a string is no int result, which gives exit code 0.
TEST(Programs, UnhandledErrorsAreReportedAndTheRunEnds) {
    // The int on top goes to the string parameter first.
    LoadedImage image =
        LoadedImage::Program("", "method Pair.[f:1][p:02][r:i][v:is]\nldvint 0\nreturn\n" +
                                     Main("ldstr \"x\"\nldint 5\ncallmtd Pair\nreturn\n"));
    EXPECT_EQ(image.Run(), 0);
    // Fatal, since the checks below read reports[0].
    ASSERT_EQ(image.reports.size(), 1u);
    EXPECT_NE(image.reports[0].find("Err <10>"), std::string::npos);
    EXPECT_NE(image.reports[0].find("Cannot convert 'int' to 'string'"), std::string::npos);
}

// `throw Exception` takes the string on top as its message, and `exc 0` puts the exception into
// local 0. The comparison has to come before `delexc`, so its result is kept in the bool local 10
// until after the handler. The `catch @after` is the way out for a body that ends normally; by
// that way local 10 would still be false and the exit code 0.
TEST(Programs, HandlersTakeThrownExceptions) {
    LoadedImage image = LoadedImage::Program(
        "", Main("try @handler\nldstr \"boom\"\nthrow Exception\ncatch @after\n"
                 "@handler:\nexc 0\nldvptr 0\nldpstr Exception.FMessage\n"
                 "ldstr \"boom\"\nbeq\nstvbln 10\ndelexc\n@after:\n"
                 "ldvbln 10\ncmp @no\nldint 1\nreturn\n@no:\nldint 0\nreturn\n"));
    EXPECT_EQ(image.Run(), 1);
    // An exception that a handler takes leaves no report.
    EXPECT_TRUE(image.reports.empty());
}

// Because each hook multiplies by 10 before it adds its digit, the decimal digits of CmdShow read
// from left to right in the order in which the hooks ran.
TEST(Programs, UnitHooksRunInUnitOrder) {
    // Each hook appends its digit to CSystem.CmdShow.
    auto hook = [](const std::string& name, int digit) {
        // The one local holds the System object, which is needed twice: to read CmdShow and, below
        // the new value's computation, to store it back.
        return "method " + name +
               ".[f:1][p:00][r:n][v:p]\nldstr \"System\"\ncallstd global_get\nstvptr 0\n"
               "ldvptr 0\nldpint CSystem.CmdShow\nldint 10\nmul\nldint " +
               std::to_string(digit) + "\nadd\nldvptr 0\nstpint CSystem.CmdShow\nret\n";
    };
    // The two classes bring in the units Graphics and Controls. Controls_Initialize stands before
    // Graphics_Initialize in the source, so the order of the methods there cannot produce the
    // expected result. Both classes have a constructor just so that the load succeeds.
    LoadedImage image = LoadedImage::Program(
        "class Late object 0 Graphics\nclass Later object 0 Controls\n",
        "method Late::Late.[f:1][p:00][r:n][v:]\nret\n"
        "method Later::Later.[f:1][p:00][r:n][v:]\nret\n" +
            hook("Controls_Initialize", 2) + hook("Graphics_Initialize", 1) + hook("Terminate", 3) +
            hook("Graphics_Finalize", 4) + hook("Controls_Finalize", 5) +
            Main("ldstr \"System\"\ncallstd global_get\nldpint CSystem.CmdShow\nreturn\n"));
    // The count starts at 0: Graphics makes it 1, Controls makes it 1 * 10 + 2 = 12, and WinMain
    // returns that. Terminate and the finalizers have not run yet.
    EXPECT_EQ(image.Run(), 12);
    // Runs the remaining hooks: Terminate first, then the finalizers, with Graphics again before
    // Controls and not in reverse. From 12 the count goes to 123, 1234 and 12345.
    image.runtime.Shutdown();
    EXPECT_EQ(image.runtime.system.CmdShow, 12345);
}

// WinMain itself is valid and would return 1, so the -1 shows that it did not run.
TEST(Programs, AClassWithoutConstructorFailsTheLoad) {
    LoadedImage image =
        LoadedImage::Program("class Lonely object 0 Demo\n", Main("ldint 1\nreturn\n"));
    EXPECT_EQ(image.Run(), -1);
    // Tells the failed load apart from a program that ends with -1 by itself.
    EXPECT_FALSE(image.runtime.loaded);
}

} // namespace
} // namespace zor
