// String regions: a string local or field that goes to the stack and back
// without a copy computes what the instructions compute one by one, and an
// error inside a region reports the same instruction, line, locals and
// stack, and leaves the same texts to a handler.
#include <gtest/gtest.h>

#include "loader/tables.h"
#include "tests/unit/support/image_fixture.h"
#include "vm/fusion.h"
#include "vm/invoke.h"
#include "vm/services.h"

namespace zor {
namespace {

using test::LoadedImage;

// WinMain's locals: 4 and 5 strings (4 starts as "abc"), 6 a pointer for
// exc, 7 an int, 8 and 9 objects of the class Text, whose field F is a
// string.
const char kText[] = "class Text object 0 Demo\n0 1 s string F 0\n";
// Runs the base class's create on the new object and returns; `newobj Text` in the cases below
// reaches this constructor.
const char kTextMethods[] = "method Text::Text.[f:1][p:00][r:n][v:]\ncreate object\nret\n";

// Every instruction runs on its own: its own case, and a callstd the
// function's own handler.
void Unfuse(LoadedImage& image) {
    // Walks the whole code list, so the class's constructor is reset along with WinMain. RunCase
    // calls this only after its region check, because afterwards no handler differs from its
    // opcode's own case and the check could not find a region.
    for (Instruction* ins = image.runtime.code->head; ins; ins = ins->next()) {
        ins->handler = CaseOf(image.runtime, ins->opcode);
        // Resetting the handler is not enough for a callstd: its `ref` holds the function to call,
        // so it is looked up again from the operand's hash.
        if (ins->opcode == kOp_callstd)
            ins->ref =
                reinterpret_cast<void*>(RegisteredVmServices().bindStandard(ins->operand.hash));
    }
}

// The instruction `index` after WinMain's header.
const Instruction* At(LoadedImage& image, int32_t index) {
    // Index 0 is the header itself. If the list ends before `index` is reached, the result is
    // null, which RunCase checks before it reads the handler.
    const Instruction* ins = image.runtime.code->FindMethod("WinMain");
    for (int32_t i = 0; ins && i < index; ++i)
        ins = ins->next();
    return ins;
}

// One program and what it should give. The fixed start puts `ldstr` at index 1 and `stvstr 4` at
// index 2, so the first instruction of `body` has index 3. Labels take no index: in a body that
// opens with `@fill:` the `ldvstr` after it is still 3. A wrong `head` makes RunCase look at some
// other instruction.
struct RegionCase {
    const char* what;
    std::string body; // WinMain's, after local 4 is set
    int32_t head;     // the region's head, counted from the header
    int32_t exit_code;
    bool region = true; // whether the head begins a region
};

// Runs WinMain and returns its exit code and reports.
std::pair<int32_t, std::string> RunCase(const RegionCase& c, bool unfused) {
    // Each call loads a fresh image, so the fused and the unfused run of a case share no locals,
    // objects or reports.
    LoadedImage image = LoadedImage::Program(
        kText, std::string(kTextMethods) + "method WinMain.[f:1][p:04][r:i][v:pppisspipp]\n" +
                   "ldstr \"abc\"\nstvstr 4\n" + c.body);
    EXPECT_TRUE(image.runtime.Start());
    const Instruction* head = At(image, c.head);
    // A region shows in its head having a handler other than the plain case of its opcode. The
    // check comes before Unfuse in both runs, so the unfused run also proves that there was a
    // region to undo. A null head fails whatever `region` says.
    EXPECT_TRUE(head && (head->handler != CaseOf(image.runtime, head->opcode)) == c.region)
        << c.what << ": a region or not";
    if (unfused) Unfuse(image);
    int32_t code = RunWinMain(image.runtime, nullptr, nullptr, u"", 1);
    // The reports are joined in the order they were made, so one string comparison covers both
    // their number and their text; a run without an error gives an empty string.
    std::string reports;
    for (const std::string& r : image.reports)
        reports += r;
    return {code, reports};
}

// Results through `ldint 1; return` when the texts are right, else 0.
std::string Expect(const std::string& local, const std::string& text) {
    // `bne` is true when the texts differ, and `cmpjmp` then jumps to @bad. Equal texts fall
    // through, so several of these can stand in a row before one kVerdict, which holds the label.
    return "ldvstr " + local + "\nldstr \"" + text + "\"\nbne\ncmpjmp @bad\n";
}
const char kVerdict[] = "ldint 1\nreturn\n@bad:\nldint 0\nreturn\n";

TEST(StringRegion, RegionsComputeAsTheirInstructions) {
    // Makes an object in local 8 whose F is "abc". These are five instructions, so a body that
    // opens with them goes on at index 8; in the field append, `ldvptr 8` is 8 and the head,
    // `ldpstr`, is 9.
    const std::string field = "newobj Text\nstvptr 8\nldstr \"abc\"\nldvptr 8\nstpstr Text.F\n";
    // The expected texts follow from "abc" in local 4. For the parts of a local: "ab" + "bc" + "c"
    // + "abc" + "" gives "abbccabc", since a length beyond the text takes all of it and a length
    // of 0 takes nothing. In the case without a region, F is loaded from one object and "abcx" is
    // stored in another, so the first must keep "abc"; appending in place would change the wrong
    // object.
    const RegionCase cases[] = {
        {"appends of a number and a literal to a local",
         "ldvstr 4\nldint 12\ncallstd String\nadd\nldstr \",\"\nadd\nstvstr 4\n" +
             Expect("4", "abc12,") + kVerdict,
         3, 1},
        {"an append to an empty local",
         "ldvstr 5\nldint 120\ncallstd Chr\nadd\nstvstr 5\n" + Expect("5", "x") + kVerdict, 3, 1},
        {"appends to a field",
         field +
             "ldvptr 8\nldpstr Text.F\nldvstr 4\nadd\nldint 7\ncallstd String\nadd\nldvptr 8\n"
             "stpstr Text.F\nldvptr 8\nldpstr Text.F\nstvstr 5\nldvptr 8\ncallstd object_free\n" +
             Expect("5", "abcabc7") + kVerdict,
         9, 1},
        {"no region where the object's local changes between a field's load and store",
         "newobj Text\nstvptr 9\n" + field +
             "ldvptr 8\nstvptr 6\nldvptr 8\nldpstr Text.F\nldstr \"x\"\nldvptr 9\nstvptr 8\nadd\n"
             "ldvptr 8\nstpstr Text.F\nldvptr 6\nldpstr Text.F\nstvstr 4\nldvptr 9\n"
             "ldpstr Text.F\nstvstr 5\nldvptr 6\ncallstd object_free\nldvptr 9\n"
             "callstd object_free\n" +
             Expect("4", "abc") + Expect("5", "abcx") + kVerdict,
         13, 1, false},
        {"a local and a field changed in place",
         field +
             "ldvstr 4\ncallstd UpperCase\nstvstr 4\nldvstr 4\nldstr \"x\"\nadd\nldint 1\n"
             "ldint 2\ncallstd MidStr\nstvstr 4\nldvptr 8\nldpstr Text.F\nldstr \"b\"\n"
             "ldstr \"yz\"\ncallstd ReplaceStr\nldvptr 8\nstpstr Text.F\nldvptr 8\n"
             "ldpstr Text.F\nstvstr 5\nldvptr 8\ncallstd object_free\n" +
             Expect("4", "AB") + Expect("5", "ayzc") + kVerdict,
         8, 1},
        {"a local whose address a ref string takes outside its region",
         "ldref 4\nldint 1\ncallstd GetChar\nstvstr 5\nldvstr 4\ncallstd UpperCase\nstvstr 4\n"
         "ldvstr 5\nldref 4\nldint 2\ncallstd GetChar\nadd\nstvstr 5\n" +
             Expect("4", "ABC") + Expect("5", "aB") + kVerdict,
         7, 1},
        {"parts of a local, which stays as it was",
         "ldvstr 4\nldint 2\nldint 5\ncallstd MidStr\nstvstr 5\nldvstr 4\nldint 2\n"
         "callstd LeftStr\nldvstr 5\nadd\nldvstr 4\nldint 1\ncallstd RightStr\nadd\n"
         "ldvstr 4\nldint 9\ncallstd LeftStr\nadd\nldvstr 4\nldint 0\ncallstd RightStr\nadd\n"
         "stvstr 5\n" +
             Expect("5", "abbccabc") + Expect("4", "abc") + kVerdict,
         3, 1},
        {"a local's parts from starts before, in and beyond it, in slots with buffers",
         "ldstr \"wxyz\"\nldstr \"wxyz\"\nldstr \"wxyz\"\nempty\nempty\nempty\nldvstr 4\nldint 0\n"
         "ldint 2\ncallstd MidStr\nldvstr 4\nldint 3\nldint 9\ncallstd MidStr\nadd\nldvstr 4\n"
         "ldint 4\nldint 1\ncallstd MidStr\nadd\nldvstr 4\nldint 2\nldint 0\ncallstd MidStr\n"
         "add\nldvstr 5\nldint 1\nldint 1\ncallstd MidStr\nadd\nstvstr 5\n" +
             Expect("5", "abc") + kVerdict,
         9, 1},
        {"replacements in a local's text, which stays as it was",
         "ldvstr 4\nldstr \"B\"\nldstr \"yz\"\ncallstd ReplaceText\nldvstr 4\nldstr \"q\"\n"
         "ldstr \"z\"\ncallstd ReplaceStr\nadd\nldvstr 5\nldstr \"q\"\nldstr \"z\"\n"
         "callstd ReplaceStr\nadd\nstvstr 5\n" +
             Expect("5", "ayzcabc") + Expect("4", "abc") + kVerdict,
         3, 1},
        {"a local's length, first unit and position of a part",
         "ldvstr 4\ncallstd Length\nldvstr 4\ncallstd Asc\nadd\nldvstr 4\nldstr \"c\"\n"
         "callstd PosStr\nadd\nldvstr 5\ncallstd Asc\nadd\nldvstr 5\ncallstd Length\nadd\n"
         "return\n",
         3, 3 + 97 + 3},
        {"a local compared",
         "ldvstr 4\nldstr \"abc\"\nbeq\ncmp @bad\nldvstr 4\nldstr \"ab\"\nbne\ncmp @bad\n"
         "ldvstr 5\nldstr \"\"\nbeq\ncmp @bad\n" +
             std::string(kVerdict),
         3, 1},
    };
    for (const RegionCase& c : cases) {
        auto [code, reports] = RunCase(c, false);
        // The fixed exit code is needed beside the comparison with the unfused run below, which
        // would also pass if both runs were wrong in the same way.
        EXPECT_EQ(code, c.exit_code) << c.what;
        EXPECT_EQ(reports, "") << c.what;
        EXPECT_EQ(RunCase(c, true), std::make_pair(code, reports)) << c.what;
    }
}

// A failing instruction inside a region reports as it does unfused: the
// local or field keeps its text, the stack holds the copy and the pieces
// appended so far; a handler in the method finds the same texts.
TEST(StringRegion, AnErrorInsideARegionReportsAsTheSingleInstructionsDo) {
    // A null `op_codes` means that the program handles its error: only then is `exit_code`
    // compared with a fixed value, and `message` is not read. For the other cases the exit code
    // only has to agree between the two runs.
    struct ErrorCase {
        RegionCase run;
        const char* op_codes; // of the report, or null: handled, and the exit code
        const char* message;
    };
    const std::string field = "newobj Text\nstvptr 8\nldstr \"abc\"\nldvptr 8\nstpstr Text.F\n";
    // Catches the error and returns the local's length and the field's.
    const std::string caught = "try @handler\n";
    // The leading `ret` keeps a run that meets no error out of the handler. Local 4 and the field
    // both still hold "abc", so the handler returns 3 + 3 = 6; had "xy" already been appended to
    // either one, the sum would be 8.
    const std::string handler = "ret\n@handler:\nexc 6\ndelexc\nldvstr 4\ncallstd Length\n"
                                "ldvptr 8\nldpstr Text.F\ncallstd Length\nadd\nldvptr 8\n"
                                "callstd object_free\nreturn\n";
    // `op_codes` names the instruction that fails, not the region's head or its last step: a
    // division by zero among the arguments of MidStr reports `div`, and StrToInt's int is refused
    // only at `stvstr`. In the last case each round leaves one length on the stack, until the head
    // itself finds no slot and reports the overflow as `ldvstr`.
    const ErrorCase cases[] = {
        {{"a piece that fails", "ldvstr 4\nldint 1\nldint 0\ndiv\nadd\nstvstr 4\nldint 1\nreturn\n",
          3, 0},
         "div",
         "Division by zero."},
        {{"a piece that fails after an append",
          "ldvstr 4\nldstr \"xy\"\nadd\nldint 1\nldint 0\nrem\nadd\nstvstr 4\nldint 1\nreturn\n", 3,
          0},
         "rem",
         "Division by zero."},
        {{"an add that fails", "ldvstr 4\nldint 3\nadd\nstvstr 4\nldint 1\nreturn\n", 3, 0},
         "add",
         "Cannot convert 'int' to 'string'"},
        {{"a field's piece that fails, handled",
          field + caught +
              "ldvptr 8\nldpstr Text.F\nldstr \"xy\"\nadd\nldvstr 5\nldint 1\nsub\nadd\n"
              "ldvptr 8\nstpstr Text.F\n" +
              handler,
          10, 6},
         nullptr,
         nullptr},
        {{"a local's piece that fails, handled",
          field + caught +
              "ldvstr 4\nldstr \"xy\"\nadd\nldint 1\ncallstd Chr\nldint 2\nsub\nadd\n"
              "stvstr 4\n" +
              handler,
          9, 6},
         nullptr,
         nullptr},
        {{"an argument of a change in place that fails",
          "ldvstr 4\nldstr \"b\"\nldint 1\ncallstd ReplaceStr\nstvstr 4\nldint 1\nreturn\n", 3, 0},
         "callstd",
         "Cannot convert 'int' to 'string'"},
        {{"a change in place whose result a string cannot take",
          "ldvstr 4\ncallstd StrToInt\nstvstr 4\nldint 1\nreturn\n", 3, 0},
         "stvstr",
         "Cannot convert 'int' to 'string'"},
        {{"a part's bad argument",
          "ldvstr 4\nldstr \"2\"\nldint 1\ncallstd MidStr\nstvstr 5\nldint 1\nreturn\n", 3, 0},
         "callstd",
         "Cannot convert 'string' to 'int'"},
        {{"a part's argument that fails",
          "ldvstr 4\nldint 1\nldint 0\ndiv\nldint 1\ncallstd MidStr\nstvstr 5\nldint 1\n"
          "return\n",
          3, 0},
         "div",
         "Division by zero."},
        {{"a position's bad part", "ldvstr 4\nldint 1\ncallstd PosStr\nreturn\n", 3, 0},
         "callstd",
         "Cannot convert 'int' to 'string'"},
        {{"a comparison with a number", "ldvstr 4\nldint 1\nbeq\nreturn\n", 3, 0},
         "beq",
         "Cannot convert 'int' to 'string'"},
        {{"the head's slot beyond the stack", "@fill:\nldvstr 4\ncallstd Length\njmp @fill\n", 3,
          0},
         "ldvstr",
         "Stack overflow"},
    };
    for (const ErrorCase& c : cases) {
        auto fused = RunCase(c.run, false);
        // Compares the exit code and the whole report text, so a difference in line, locals, call
        // stack or stack values fails here even though the searches below look only for the opcode
        // and the message.
        EXPECT_EQ(fused, RunCase(c.run, true)) << c.run.what << "\n" << fused.second.substr(0, 600);
        if (!c.op_codes) {
            // The empty string requires that a handled error makes no report at all. The
            // `continue` that follows is needed because the searches below would build strings
            // from the null `op_codes` and `message`.
            EXPECT_EQ(fused, std::make_pair(c.run.exit_code, std::string())) << c.run.what;
            continue;
        }
        // The parentheses and the line end are part of the searched text, so a longer opcode name
        // that merely contains the expected one does not match.
        EXPECT_NE(fused.second.find(std::string("Op Codes          (") + c.op_codes + ")\r\n"),
                  std::string::npos)
            << c.run.what;
        EXPECT_NE(fused.second.find(std::string("Exception Message;\r\n") + c.message + "\r\n"),
                  std::string::npos)
            << c.run.what << "\n"
            << fused.second.substr(0, 600);
    }
}

} // namespace
} // namespace zor
