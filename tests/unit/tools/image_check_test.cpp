/*
 * Assembles small .zasm programs held in memory, runs the image check on the result and compares
 * what it finds with the expected "file:line: message" texts. A program from Program goes through
 * Findings, where Assemble makes the image text and a line map, CheckImage makes the findings, and
 * FindingText uses the map to name the source line. Whole lists are compared, so an extra finding
 * fails a test as a missing one does. WinMainLine relies on the fixed layout of Program, and the
 * two must change together.
 */
#include "tools/image_check.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tools/zasm/source_assembler.h"

namespace zor {
namespace {

// Climbs from this source's folder, tests/unit/tools, to the repository root and into sdk. If
// __FILE__ has no slash, npos + 1 wraps to 0 and the prefix is empty.
std::string SdkPath(const std::string& name) {
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of("/\\") + 1) + "../../../sdk/" + name;
}

// A program whose class Counter has its constructor; `metadata` and `source`
// go after the system declarations and methods, `source` inside WinMain.
std::string Program(const std::string& metadata, const std::string& source) {
    // `metadata` and `source` must be empty or end in a newline, because the template's next line
    // is appended directly. The closing ldint 0 and return give WinMain its int result.
    return "[METADATA]\n"
           "include \"" +
           SdkPath("system.zasm") +
           "\"\n"
           "class Counter object 0 Demo\n" +
           metadata +
           "[/METADATA]\n"
           "[SOURCE]\n"
           "include \"" +
           SdkPath("system_methods.zasm") +
           "\"\n"
           "method Counter::Counter.[f:1][p:00][r:n][v:]\n"
           "create object\n"
           "ret\n"
           "method WinMain.[f:1][p:04][r:i][v:pppi]\n" +
           source +
           "ldint 0\n"
           "return\n"
           "[/SOURCE]\n";
}

// Assembles the files (the first is the program) and gives every finding's text.
std::vector<std::string> Findings(const std::map<std::string, std::string>& files,
                                  const std::string& program) {
    // Serves the test's files from memory by exact path and passes the rest, such as the sdk
    // includes, on to the disk.
    zasm::Reader read = [&](const std::string& path, std::string& contents) {
        auto found = files.find(path);
        if (found == files.end()) return zasm::ReadFile(path, contents);
        contents = found->second;
        return true;
    };
    std::string text;
    zasm::Error error;
    zasm::LineMap origins;
    EXPECT_TRUE(zasm::Assemble(program, read, text, error, &origins)) << error.Text();
    std::vector<std::string> texts;
    for (const CheckFinding& finding : CheckImage(text))
        texts.push_back(FindingText(finding, origins, program));
    return texts;
}

std::vector<std::string> Findings(const std::string& metadata, const std::string& source) {
    return Findings({{"prog.zasm", Program(metadata, source)}}, "prog.zasm");
}

// WinMain's first instruction is line 11 of prog.zasm (the metadata adds lines before it).
int32_t WinMainLine(const std::string& metadata) {
    int32_t lines = 0;
    for (char c : metadata)
        lines += c == '\n';
    // Three lines stand before the metadata and seven after it up to WinMain's header, so the code
    // starts at 3 + 7 + 1 = 11. A line added to or taken from Program's template has to change
    // this number.
    return 11 + lines;
}

struct Broken {
    const char* what;
    const char* metadata;
    const char* source;
    int32_t offset; // the reported line, counted from WinMain's first instruction
    // The error table leaves out the prefix "error: ", which its loop adds; the warning table
    // writes "warning: " out.
    const char* message;
};

// One finding is expected per case, even where the stack would also be short: ldint 1 and add give
// add one value of the two it takes, yet only the unknown addd behind it is reported.
TEST(ImageCheck, EachLoadErrorNamesTheSourceLineItConcerns) {
    const Broken cases[] = {
        {"unknown mnemonic", "", "ldint 1\naddd\n", 1, "Unknown instruction 'addd'"},
        {"unknown mnemonic with an operand after a lone one", "", "ldint 1\nadd\naddd 3\n", 2,
         "Unknown instruction 'addd'"},
        {"missing operand", "", "ldint\n", 0, "Missing operand of 'ldint'"},
        {"bad method header", "", "method Broken.[f:1]\n", 0,
         "Malformed method header 'Broken.[f:1]'"},
        {"undefined class of newobj after a lone instruction", "", "ldint 1\nadd\nnewobj Nowhere\n",
         2, "Undefined class <Nowhere>"},
        {"undefined class of a field", "", "ldpint Nowhere.Count\n", 0,
         "Undefined class 'Nowhere'"},
        {"jump out of range", "", "jmp 99\n", 0, "Jump target 99 out of range"},
        {"undefined local", "", "ldvint 9\n", 0, "Undefined local 9"},
        {"undefined library procedure", "", "libproc NoSuchProc\n", 0,
         "Undefined lib function 'NoSuchProc'"},
    };
    for (const Broken& broken : cases) {
        // For addd on the second line of the source the metadata adds nothing, so the position is
        // 11 + 1 = 12 and the text starts with prog.zasm:12.
        std::string expected =
            "prog.zasm:" + std::to_string(WinMainLine(broken.metadata) + broken.offset) +
            ": error: " + broken.message;
        EXPECT_EQ(Findings(broken.metadata, broken.source), std::vector<std::string>{expected})
            << broken.what;
    }
}

TEST(ImageCheck, DeclarationErrorsNameTheDeclarationLine) {
    EXPECT_EQ(Findings("class Orphan NoSuchBase 0 Demo\n", ""),
              (std::vector<std::string>{
                  "prog.zasm:4: error: Undefined base class <NoSuchBase> for <Orphan>",
                  "prog.zasm:4: error: Class constructor not found! <Orphan>"}));
}

TEST(ImageCheck, AnErrorInAnIncludedFileNamesThatFile) {
    std::map<std::string, std::string> files{
        {"prog.zasm", Program("", "include \"lib/body.zasm\"\n")},
        {"lib/body.zasm", "; the body\nldint 1\n\nmull\n"}};
    // The line is counted within the included file, comment and blank line too: mull is the
    // fourth.
    EXPECT_EQ(Findings(files, "prog.zasm"),
              std::vector<std::string>{"lib/body.zasm:4: error: Unknown instruction 'mull'"});
}

TEST(ImageCheck, SuspiciousSpotsAreWarnings) {
    const Broken cases[] = {
        {"standard function outside the table", "", "callstd NoSuchFunction\n", 0,
         "warning: unknown standard function 'NoSuchFunction'"},
        {"call of an undefined method", "", "callmtd Nowhere\n", 0,
         "warning: undefined method 'Nowhere'"},
        {"jump to the method's end", "", "jmp 4\n", 0, "warning: jump to the end of the method"},
        {"virtual call of a name no class defines", "", "ldvptr 0\ncallvirt Nowhere\n", 1,
         "warning: no class defines a method 'Nowhere'"},
    };
    for (const Broken& broken : cases) {
        std::string expected =
            "prog.zasm:" + std::to_string(WinMainLine(broken.metadata) + broken.offset) + ": " +
            broken.message;
        EXPECT_EQ(Findings(broken.metadata, broken.source), std::vector<std::string>{expected})
            << broken.what;
    }
}

// The stack as the instruction table's effects follow it through WinMain
// (`source` runs before its final ldint 0; return) and the methods before it.
TEST(ImageCheck, StackMistakesAreWarnings) {
    const struct {
        const char* what;
        const char* methods; // before WinMain
        const char* source;
        int32_t offset; // from WinMain's first instruction, after the methods
        const char* message;
    } cases[] = {
        {"an operator on an empty stack", "", "add\n", 0,
         "warning: add takes 2 values from a stack that holds 0"},
        {"a call with fewer arguments than parameters", "method Two.[f:1][p:02][r:n][v:ii]\nret\n",
         "ldint 1\ncallmtd Two\n", 1, "warning: callmtd takes 2 values from a stack that holds 1"},
        {"a standard function with fewer values than its arguments", "",
         "ldint 3\ncallstd MidStr\n", 1,
         "warning: callstd MidStr takes 3 values from a stack that holds 1"},
        {"an in-place standard function on an empty stack", "", "callstd Length\n", 0,
         "warning: callstd Length takes 1 value from a stack that holds 0"},
        {"a standard function without a result", "", "ldvptr 0\ncallstd free\nempty\n", 2,
         "warning: empty takes 1 value from a stack that holds 0"},
        {"a standard function's result on one path only", "",
         "ldint 1\ncmp @skip\ncallstd Now\n@skip:\n", 2,
         "warning: the stack holds 1 value here but 0 where the paths meet"},
        {"a branch that leaves a value on one path only", "",
         "ldint 1\ncmp @skip\nldint 2\n@skip:\n", 2,
         "warning: the stack holds 1 value here but 0 where the paths meet"},
        {"a method with a result that ends without one", "method Get.[f:1][p:00][r:i][v:]\nret\n",
         "", -2, "warning: the method ends without the result its return letter 'i' asks for"},
        {"a method without a result that returns one",
         "method Put.[f:1][p:00][r:n][v:]\nldint 1\nreturn\n", "", -2,
         "warning: the method returns a value, but its return letter is 'n'"},
    };
    for (const auto& c : cases) {
        std::string program = Program("", "");
        // Taken before the insertions; the source goes in behind this position and so leaves it
        // valid for the methods.
        size_t winMain = program.find("method WinMain");
        program.insert(program.find("ldint 0\nreturn\n[/SOURCE]"), c.source);
        program.insert(winMain, c.methods);
        int32_t methodLines = 0;
        for (const char* m = c.methods; *m; ++m)
            methodLines += *m == '\n';
        std::string expected =
            "prog.zasm:" + std::to_string(WinMainLine("") + methodLines + c.offset) + ": " +
            c.message;
        EXPECT_EQ(Findings({{"prog.zasm", program}}, "prog.zasm"),
                  std::vector<std::string>{expected})
            << c.what;
    }
}

// Where an effect is known only when the program runs, or a handler starts
// with whatever its protected code left, the check says nothing.
TEST(ImageCheck, UnknownEffectsAndHandlersAreNoWarning) {
    // The first three sources go on with add and empty after a call of unknown effect, where a
    // counted depth could make a warning. In the last, the handler and the normal path meet at
    // @after without a reported mismatch.
    for (const char* source :
         {"ldvptr 0\ncallvirt Counter\nadd\nempty\n", "ldvptr 0\ncallstd CallMethod\nadd\nempty\n",
          "ldvptr 0\nldstr \"Count\"\ncallstd GetObjField\nadd\nempty\n",
          "try @handler\nldint 1\nldint 0\ndiv\nempty\ncatch @after\n@handler:\nexc 3\n"
          "delexc\n@after:\n"})
        EXPECT_EQ(Findings("", source), std::vector<std::string>{}) << source;
}

// Counter is found as the name of the constructor that Program writes; the same code with Nowhere
// is a warning above.
TEST(ImageCheck, AVirtualCallOfAMethodOfSomeClassIsNoWarning) {
    EXPECT_EQ(Findings("", "ldvptr 0\ncallvirt Counter\n"), std::vector<std::string>{});
}

TEST(ImageCheck, ATextWithoutItsFinalLineEndLoadsNothing) {
    // The second text holds an unknown instruction, yet without the closing line end it is not
    // reported.
    for (const std::string& text : {std::string(), std::string("[SOURCE]\r\naddd")})
        EXPECT_EQ(CheckImage(text).size(), 0u) << text;
}

TEST(ImageCheck, LoadsNoLibrary) {
    // A library that does not exist would be reported when loaded.
    EXPECT_EQ(Findings("proc Anything i n no_such_library.dll stdcall\n", "libproc Anything\n"),
              std::vector<std::string>{});
}

TEST(ImageCheck, AGoodProgramHasNoFindingsAndTheSameImage) {
    // The sum stays on the stack under WinMain's 0, so this also pins that a leftover value at
    // return is no finding.
    std::map<std::string, std::string> files{{"prog.zasm", Program("", "ldint 2\nldint 3\nadd\n")}};
    zasm::Reader read = [&](const std::string& path, std::string& contents) {
        auto found = files.find(path);
        if (found == files.end()) return zasm::ReadFile(path, contents);
        contents = found->second;
        return true;
    };
    std::string plain, mapped;
    zasm::Error error;
    zasm::LineMap origins;
    ASSERT_TRUE(zasm::Assemble("prog.zasm", read, plain, error));
    // Assembled again with a line map: recording where lines came from must not change the image
    // text.
    ASSERT_TRUE(zasm::Assemble("prog.zasm", read, mapped, error, &origins));
    EXPECT_EQ(plain, mapped);
    EXPECT_TRUE(CheckImage(mapped).empty());
}

} // namespace
} // namespace zor
