#include "tools/zasm/source_assembler.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace zor::zasm {
namespace {

// Source files held in memory, by path.
struct Files {
    std::map<std::string, std::string> contents;

    // The lambda holds this, so the Files object must outlive the Reader; the two helpers below
    // use it up within one call. A path that is not a key returns false, which Assemble reports as
    // a file it cannot read. Keys must equal the resolved path character for character.
    Reader reader() const {
        return [this](const std::string& path, std::string& out) {
            auto found = contents.find(path);
            if (found == contents.end()) return false;
            out = found->second;
            return true;
        };
    }
};

// A failed run is recorded together with its error message, and the caller's comparison still runs
// on the returned text.
std::string AssembleOk(const Files& files, const std::string& path) {
    std::string text;
    Error error;
    EXPECT_TRUE(Assemble(path, files.reader(), text, error)) << error.Text();
    return text;
}

// Here a successful run is the failure, and the text it produced is printed to show what was
// accepted.
std::string AssembleError(const Files& files, const std::string& path) {
    std::string text;
    Error error;
    EXPECT_FALSE(Assemble(path, files.reader(), text, error)) << text;
    return error.Text();
}

// The NUL is appended as a counted string, because a literal holding just a NUL would be read as
// an empty C string and add nothing.
std::string Image(const std::string& crlfLines) {
    return crlfLines + std::string(1, '\0');
}

TEST(ZasmAssembler, DropsCommentsAndBlankLinesAndTrimsEveryLine) {
    // The input mixes LF with CRLF, and its last line has no line end at all; each kept line still
    // comes out with one CRLF.
    Files files{{{"a.zasm", "; header comment\n"
                            "[MANIFEST]\r\n"
                            "   \t\n"
                            "  project:name \"Zor\"\t \n"
                            "\t; indented comment\n"
                            "[/MANIFEST]"}}};
    EXPECT_EQ(AssembleOk(files, "a.zasm"),
              Image("[MANIFEST]\r\nproject:name \"Zor\"\r\n[/MANIFEST]\r\n"));
}

TEST(ZasmAssembler, EmptySourceGivesTheLoneNul) {
    Files files{{{"a.zasm", "; nothing\n\n"}}};
    EXPECT_EQ(AssembleOk(files, "a.zasm"), std::string(1, '\0'));
}

TEST(ZasmAssembler, KeepsResourceLinesExactly) {
    // Inside [RESOURCE] a leading semicolon starts no comment, @data: defines no label, and blanks
    // and empty lines stay. Only the line ends change. The closing tag is found despite its
    // indent, and trimming resumes after it, as the indented [SOURCE] shows.
    Files files{{{"a.zasm", "  [RESOURCE]  \n"
                            "  ; name with blanks. \n"
                            "@data:\n"
                            "\n"
                            "  [/RESOURCE] \n"
                            "  [SOURCE]\n"}}};
    EXPECT_EQ(AssembleOk(files, "a.zasm"),
              Image("[RESOURCE]\r\n  ; name with blanks. \r\n@data:\r\n\r\n[/RESOURCE]\r\n"
                    "[SOURCE]\r\n"));
}

TEST(ZasmAssembler, IncludesResolveAgainstTheIncludingFile) {
    // From progs/main.zasm, ../sdk/system.zasm becomes sdk/system.zasm. The include inside that
    // file resolves against sdk, giving sdk/more/rtti.zasm and not progs/more/rtti.zasm. The
    // included lines take the place of the include line, so both come before type x.
    Files files{
        {{"progs/main.zasm", "[METADATA]\n"
                             "  include \"../sdk/system.zasm\"  \n"
                             "type x X X Main\n"
                             "[/METADATA]\n"},
         {"sdk/system.zasm", "; prelude\ntype i int int System\ninclude \"more/rtti.zasm\"\n"},
         {"sdk/more/rtti.zasm", "enum E e Rtti\n"}}};
    EXPECT_EQ(AssembleOk(files, "progs/main.zasm"),
              Image("[METADATA]\r\ntype i int int System\r\nenum E e Rtti\r\n"
                    "type x X X Main\r\n[/METADATA]\r\n"));
}

TEST(ZasmAssembler, IncludePathsAreNamedOneWay) {
    // Backslashes count as slashes, and doubled slashes and single dots vanish. A relative path
    // keeps the steps that climb above its start, so a/../../c.zasm reads ../c.zasm, while an
    // absolute path stops at the root. An include that starts with a slash or a drive replaces the
    // directory of the including file.
    struct Case {
        const char* top;
        const char* include;
        const char* reads;
    } cases[] = {
        {"./a/b.zasm", "c\\.//d.zasm", "a/c/d.zasm"}, {"a//b.zasm", "../../c.zasm", "../c.zasm"},
        {"/a/b.zasm", "../../../c.zasm", "/c.zasm"},  {"a/b.zasm", "/x/./y.zasm", "/x/y.zasm"},
        {"a\\b.zasm", "C:/z.zasm", "C:/z.zasm"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> paths; // in the order read
        Reader reader = [&](const std::string& path, std::string& contents) {
            // The first call must see paths still empty, so the contents are chosen before the
            // path is recorded. Later calls get an empty file, which ends the chain after one
            // include.
            contents = paths.empty() ? std::string("include \"") + c.include + "\"\n" : "";
            paths.push_back(path);
            return true;
        };
        std::string text;
        Error error;
        EXPECT_TRUE(Assemble(c.top, reader, text, error)) << error.Text();
        // This stops the test before paths[1] is read when the include was never requested.
        ASSERT_EQ(paths.size(), 2u) << c.top;
        EXPECT_EQ(paths[1], c.reads) << c.top << " + " << c.include;
    }
}

TEST(ZasmAssembler, LabelsBecomeIndexesFromTheMethodHeader) {
    // The method header is index 0 and each instruction takes the next one: ldint 1, try 2, cmp 3,
    // cmpjmp 4, jmp 5, catch 6, ldint 7. Labels stand for the instruction after them, so @top is
    // 1, @handler 6 and @end 7, whether used before or after their definition. Counting restarts
    // at the next method, where the same name @end means 2.
    Files files{{{"a.zasm", "[SOURCE]\n"
                            "method WinMain.[f:1][p:04][r:i][v:pppi]\n"
                            "@top:\n"
                            "ldint 1\n"
                            "try @handler\n"
                            "; comments and labels take no index\n"
                            "cmp @top\n"
                            "cmpjmp @end\n"
                            "jmp @top\n"
                            "@handler:\n"
                            "catch @end\n"
                            "@end:\n"
                            "ldint 0\n"
                            "return\n"
                            "method Other.[f:1][p:00][r:n][v:]\n"
                            "jmp @end\n"
                            "@end:\n"
                            "ret\n"
                            "[/SOURCE]\n"}}};
    EXPECT_EQ(AssembleOk(files, "a.zasm"),
              Image("[SOURCE]\r\nmethod WinMain.[f:1][p:04][r:i][v:pppi]\r\n"
                    "ldint 1\r\ntry 6\r\ncmp 1\r\ncmpjmp 7\r\njmp 1\r\ncatch 7\r\n"
                    "ldint 0\r\nreturn\r\n"
                    "method Other.[f:1][p:00][r:n][v:]\r\njmp 2\r\nret\r\n[/SOURCE]\r\n"));
}

TEST(ZasmAssembler, ReportsProblemsWithFileAndLine) {
    const std::string header = "[SOURCE]\nmethod M.[f:1][p:00][r:n][v:]\n";
    struct Case {
        const char* what;
        Files files;
        const char* error;
    } cases[] = {
        {"undefined label",
         {{{"a.zasm", header + "jmp @nowhere\nret\n"}}},
         "a.zasm:3: error: undefined label @nowhere"},
        {"label of another method",
         {{{"a.zasm", header + "@x:\nret\nmethod N.[f:1][p:00][r:n][v:]\njmp @x\n"}}},
         "a.zasm:6: error: undefined label @x"},
        {"label before the first method",
         {{{"a.zasm", "[SOURCE]\n@x:\nret\n"}}},
         "a.zasm:2: error: label @x outside a method"},
        {"label outside a source section",
         {{{"a.zasm", "[METADATA]\n@x:\n"}}},
         "a.zasm:2: error: label @x outside a method"},
        {"label reference before the first method",
         {{{"a.zasm", "[SOURCE]\njmp @x\n"}}},
         "a.zasm:2: error: label operand outside a method"},
        {"duplicate label",
         {{{"a.zasm", header + "@x:\nret\n@x:\nret\n"}}},
         "a.zasm:5: error: duplicate label @x (first defined at a.zasm:3)"},
        {"label at the end of its method",
         {{{"a.zasm", header + "ret\n@x:\n[/SOURCE]\n"}}},
         "a.zasm:4: error: label @x is not followed by an instruction of its method"},
        {"malformed label",
         {{{"a.zasm", header + "@x\nret\n"}}},
         "a.zasm:3: error: a label line is written @name: (letters, digits, _)"},
        {"label operand of another instruction",
         {{{"a.zasm", header + "@x:\nldint @x\n"}}},
         "a.zasm:4: error: only cmp, jmp, cmpjmp, try and catch take a label operand"},
        {"unreadable file", {}, "a.zasm: error: cannot read the file"},
        {"unreadable include",
         {{{"a.zasm", "\ninclude \"sub/b.zasm\"\n"}}},
         "a.zasm:2: error: cannot read the include file 'sub/b.zasm'"},
        {"include without quotes",
         {{{"a.zasm", "include b.zasm\n"}}},
         "a.zasm:1: error: include needs one quoted file name: include \"file\""},
        {"include cycle",
         {{{"a.zasm", "include \"lib/b.zasm\"\n"},
           {"lib/b.zasm", "type i int int S\ninclude \"../a.zasm\"\n"}}},
         "lib/b.zasm:2: error: include cycle: a.zasm -> lib/b.zasm -> a.zasm"},
        {"resource section not closed",
         {{{"a.zasm", "[RESOURCE]\nname\n00FF\n"}}},
         "a.zasm:1: error: [RESOURCE] section without [/RESOURCE]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AssembleError(c.files, "a.zasm"), c.error) << c.what;
}

// Lines that the loader would read otherwise than they are written: each
// stops the assembly at its file, line and column.
TEST(ZasmAssembler, RefusesLinesTheLoaderWouldMisread) {
    const std::string header = "[SOURCE]\nmethod M.[f:1][p:00][r:n][v:i]\n";
    const std::string integer = "'ldint' takes an integer (decimal, or hexadecimal after 0x)";
    const std::string proc = "a proc line is proc NAME RESULT PARAMS LIBRARY stdcall|cdecl";
    const std::string method = "a method header is method Name.[f:V][p:NN][r:R][v:LETTERS]";
    struct Case {
        const char* what;
        std::string source;
        std::string error;
    } cases[] = {
        {"two blanks before an operand", header + "ldint  3\n",
         "a.zasm:3:7: error: empty operand (two separators in a row): " + integer},
        {"a separator at the end", header + "  ldfld A.\n",
         "a.zasm:3:10: error: empty operand (a separator ends the line): 'ldfld' takes "
         "Class.Member"},
        {"a word after the operand", header + "ldint 3 junk\n",
         "a.zasm:3:9: error: extra text 'junk': " + integer},
        {"a word after an instruction without operand", header + "\tret now\n",
         "a.zasm:3:6: error: extra text 'now': 'ret' takes no operand"},
        {"a second dot of a double", header + "lddbl 1,5\n",
         "a.zasm:3:9: error: extra text '5': 'lddbl' takes a decimal number"},
        {"an integer that is none", header + "ldint 3x\n",
         "a.zasm:3:7: error: bad operand '3x': " + integer},
        {"an upper-case hexadecimal prefix", header + "ldint 0XFF\n",
         "a.zasm:3:7: error: bad operand '0XFF': " + integer},
        {"a local that is no number", header + "ldvint one\n",
         "a.zasm:3:8: error: bad operand 'one': 'ldvint' takes a decimal integer"},
        {"a COM count that is no number", header + "comget Item.x\n",
         "a.zasm:3:13: error: bad operand 'x': 'comget' takes Name.count"},
        {"a field without its class", header + "ldpint Count\n",
         "a.zasm:3:13: error: missing operand: 'ldpint' takes Class.Field, or nothing"},
        {"a tab between the words", header + "ldint\t3\n",
         "a.zasm:3:6: error: a tab: the words of an instruction are separated by blanks"},
        {"a string without quotes", header + "ldstr text\n",
         "a.zasm:3:7: error: bad operand 'text': 'ldstr' takes a string literal in double quotes"},
        {"a string without its closing quote", header + "ldstr \"text\n",
         "a.zasm:3:7: error: the string literal has no closing quote: 'ldstr' takes a string "
         "literal "
         "in double quotes"},
        {"a quote inside a string", header + "ldstr \"say \"hi\"\"\n",
         "a.zasm:3:13: error: extra text 'hi\"\"': 'ldstr' takes a string literal in double "
         "quotes, "
         "which cannot hold a double quote"},
        {"a one-digit parameter count", "[SOURCE]\nmethod M.[f:1][p:4][r:i][v:pppi]\n",
         "a.zasm:2:19: error: malformed method header '[f:1][p:4][r:i][v:pppi]': expected two "
         "hexadecimal digits of the parameter count: " +
             method},
        {"an unknown return letter", "[SOURCE]\nmethod M.[f:1][p:00][r:q][v:pppi]\n",
         "a.zasm:2:24: error: malformed method header '[f:1][p:00][r:q][v:pppi]': expected a "
         "return "
         "type letter: " +
             method},
        {"a visibility beyond 3", "[SOURCE]\nmethod M.[f:7][p:00][r:n][v:pppi]\n",
         "a.zasm:2:13: error: malformed method header '[f:7][p:00][r:n][v:pppi]': expected a "
         "visibility digit from 0 to 3: " +
             method},
        {"an unknown local letter", "[SOURCE]\nmethod M.[f:1][p:00][r:n][v:pxpi]\n",
         "a.zasm:2:30: error: malformed method header '[f:1][p:00][r:n][v:pxpi]': expected a type "
         "letter of a parameter or local: " +
             method},
        {"text after the header", "[SOURCE]\nmethod M.[f:1][p:00][r:n][v:]x]\n",
         "a.zasm:2:30: error: malformed method header '[f:1][p:00][r:n][v:]x]': expected the end "
         "of "
         "the header after its ']': " +
             method},
        {"an unknown calling convention",
         "[METADATA]\nproc GetTickCount i n kernel32.dll stdcal\n[/METADATA]\n",
         "a.zasm:2:36: error: unknown calling convention 'stdcal': " + proc},
        {"a proc line without its convention",
         "[METADATA]\nproc GetTickCount i n kernel32.dll\n[/METADATA]\n",
         "a.zasm:2:35: error: missing calling convention: " + proc},
        {"two blanks in a proc line",
         "[METADATA]\nproc  GetTickCount i n kernel32.dll stdcall\n[/METADATA]\n",
         "a.zasm:2:6: error: empty word (two separators in a row): " + proc},
        {"a word after the convention",
         "[METADATA]\nproc GetTickCount i n kernel32.dll stdcall x\n[/METADATA]\n",
         "a.zasm:2:44: error: extra text 'x': " + proc},
        {"two blanks in a field line",
         "[METADATA]\nclass C object 0 Demo\n0 1 i  int FCount 0\n[/METADATA]\n",
         "a.zasm:3:7: error: empty word (two blanks in a row): the words of a metadata line are "
         "separated by one blank"},
        {"a mistake in an included file", "[SOURCE]\ninclude \"lib/b.zasm\"\n",
         "lib/b.zasm:2:6: error: extra text 'junk': 'ret' takes no operand"},
    };
    for (const Case& c : cases) {
        Files files{
            {{"a.zasm", c.source}, {"lib/b.zasm", "method N.[f:1][p:00][r:n][v:]\nret  junk\n"}}};
        EXPECT_EQ(AssembleError(files, "a.zasm"), c.error) << c.what;
    }
}

// What the loader reports itself, with the line it counts, is left to the
// load check; so are mnemonics it does not know and manifest lines.
TEST(ZasmAssembler, LeavesToTheLoadCheckWhatTheLoaderReports) {
    Files files{{{"a.zasm", "[MANIFEST]\nproject:name  \"x\"\n[/MANIFEST]\n[SOURCE]\n"
                            "method Short.[f:1]\nldint\nldstr\naddd  3 4\nmethod "
                            "M.[f:1][p:09][r:i][v:i]\nret\n[/SOURCE]\n"}}};
    EXPECT_EQ(AssembleOk(files, "a.zasm"),
              Image("[MANIFEST]\r\nproject:name  \"x\"\r\n[/MANIFEST]\r\n[SOURCE]\r\n"
                    "method Short.[f:1]\r\nldint\r\nldstr\r\naddd  3 4\r\n"
                    "method M.[f:1][p:09][r:i][v:i]\r\nret\r\n[/SOURCE]\r\n"));
}

TEST(ZasmAssembler, ASemicolonOutsideAStringStartsAComment) {
    Files files{{{"a.zasm", "[SOURCE]\n"
                            "method M.[f:1][p:00][r:n][v:s]\n"
                            "ldstr \"a;b\" ; c \"d\"\n"
                            "ldstr \"\";empty\n"
                            "@end: ; the end\n"
                            "ldint 0x1F\t; hexadecimal\n"
                            "ret;\n"
                            "[/SOURCE] ; done\n"}}};
    EXPECT_EQ(AssembleOk(files, "a.zasm"),
              Image("[SOURCE]\r\nmethod M.[f:1][p:00][r:n][v:s]\r\nldstr \"a;b\"\r\n"
                    "ldstr \"\"\r\nldint 0x1F\r\nret\r\n[/SOURCE]\r\n"));
}

TEST(ZasmAssembler, IncludesAreLookedForBesideTheFileThenAlongTheSearchPath) {
    Files files{{{"progs/main.zasm", "include \"system.zasm\"\ninclude \"both.zasm\"\n"
                                     "include \"../sdk/system.zasm\"\n"},
                 {"progs/both.zasm", "type b Here Here Main\n"},
                 {"inc/both.zasm", "type b There There Main\n"},
                 {"sdk/system.zasm", "type i int int System\n"}}};
    std::string text;
    Error error;
    EXPECT_TRUE(Assemble("progs/main.zasm", files.reader(), text, error, nullptr, {"inc", "sdk"}))
        << error.Text();
    EXPECT_EQ(text, Image("type i int int System\r\ntype b Here Here Main\r\n"
                          "type i int int System\r\n"));
    Files missing{{{"a.zasm", "include \"none.zasm\"\n"}}};
    EXPECT_FALSE(Assemble("a.zasm", missing.reader(), text, error, nullptr, {"inc", "/sdk"}));
    EXPECT_EQ(error.Text(), "a.zasm:1: error: cannot read the include file 'none.zasm', "
                            "'inc/none.zasm' or '/sdk/none.zasm'");
}

} // namespace
} // namespace zor::zasm
