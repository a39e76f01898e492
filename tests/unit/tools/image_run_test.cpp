#include "tools/image_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/unit/base/scratch_files.h"
#include "tests/unit/support/image_files.h"
#include "tests/unit/support/image_fixture.h"
#include "tools/source_map.h"
#include "tools/zasm/line_map.h"

namespace zor {
namespace {

std::vector<std::string>& Reports() {
    return test::CollectedReports::Texts();
}

// The exit code of `zortool run` on a file of these bytes, its reports in
// Reports().
int32_t RunFile(const std::string& bytes) {
    const std::filesystem::path path = test::ScratchPath(u"run_image.zor");
    test::WriteAll(path, bytes);
    int32_t exitCode;
    {
        test::CollectedReports reports;
        exitCode = RunImage(path.u8string(), SourceMap("", path.u8string()));
    }
    std::filesystem::remove(path);
    return exitCode;
}

// A program whose WinMain returns 200, its text `size` bytes or more long.
std::string Container(size_t size) {
    std::string text = "[MANIFEST]\r\n";
    while (text.size() + 80 < size)
        text += "project:title \"a title\"\r\n";
    text += "[/MANIFEST]\r\n[SOURCE]\r\nmethod WinMain.[f:1][p:04][r:i][v:pppi]\r\nldint 200\r\n"
            "return\r\n[/SOURCE]\r\n";
    return test::Packed(text + '\0');
}

// As a user meets a damaged image: a whole text runs although its checksum
// is wrong, whatever its length; a container cut short runs nothing and says
// so.
TEST(RunImage, WholeTextsRunBehindAWrongChecksum) {
    for (size_t size : {100u, 40000u}) {
        SCOPED_TRACE(size);
        std::string container = Container(size);
        EXPECT_EQ(RunFile(container), 200);
        container.back() ^= 0x40;
        EXPECT_EQ(RunFile(container), 200);
        EXPECT_TRUE(Reports().empty());
        container.resize(container.size() / 2);
        EXPECT_EQ(RunFile(container), 0);
        ASSERT_EQ(Reports().size(), 1u);
        EXPECT_NE(Reports()[0].find("Zor Loading Error!\r\nImage text incomplete!'" +
                                    test::ScratchPath(u"run_image.zor").u8string() + "'"),
                  std::string::npos)
            << Reports()[0];
    }
}

#ifdef ZOR_TRACE
const char kProgram[] = "[METADATA]\n"
                        "include \"sdk/system.zasm\"\n"
                        "[/METADATA]\n"
                        "[SOURCE]\n"
                        "include \"sdk/system_methods.zasm\"\n"
                        "method Twice.[f:1][p:01][r:i][v:i]\n"
                        "ldvint 0\n"
                        "ldint 2\n"
                        "mul\n"
                        "return\n"
                        "method WinMain.[f:1][p:04][r:i][v:pppi]\n"
                        "ldstr \"text\"\n"
                        "empty\n"
                        "ldint 21\n"
                        "callmtd Twice\n"
                        "return\n"
                        "[/SOURCE]\n";

// The trace lines of one run of the program, assembled with its map of
// source lines as zortool asm leaves it; the source's folder is left out.
std::vector<std::string> Traced(const std::string& method, int32_t& exitCode) {
    zasm::LineMap origins;
    std::string text = test::LoadedImage::ZasmText(kProgram, &origins);
    text.insert(text.size() - 1, zasm::LineMapSection(origins));
    SourceMap source(text, "image.zor");
    test::LoadedImage image = test::LoadedImage::Raw(text);
    std::FILE* out = std::tmpfile();
    StartTrace(out, method, source);
    exitCode = image.Run();
    StopTrace();
    std::rewind(out);
    std::vector<std::string> lines;
    char line[256];
    while (std::fgets(line, sizeof line, out)) {
        std::string traced(line, std::strlen(line) - 1);
        lines.push_back(traced.substr(traced.find("program.zasm:")));
    }
    std::fclose(out);
    return lines;
}

TEST(Trace, ShowsEachInstructionAtItsSourceLineWithItsOperandAndTheStackTop) {
    struct Case {
        const char* method;
        std::vector<std::string> lines;
    } cases[] = {
        {"Twice",
         {"program.zasm:7: Twice:1 ldvint 0", "program.zasm:8: Twice:2 ldint 2 | (int) 21",
          "program.zasm:9: Twice:3 mul | (int) 2", "program.zasm:10: Twice:4 return | (int) 42"}},
        {"",
         {"program.zasm:12: WinMain:1 ldstr \"text\"",
          "program.zasm:13: WinMain:2 empty | (string) \"text\"",
          "program.zasm:14: WinMain:3 ldint 21",
          "program.zasm:15: WinMain:4 callmtd Twice | (int) 21", "program.zasm:7: Twice:1 ldvint 0",
          "program.zasm:8: Twice:2 ldint 2 | (int) 21", "program.zasm:9: Twice:3 mul | (int) 2",
          "program.zasm:10: Twice:4 return | (int) 42",
          "program.zasm:16: WinMain:5 return | (int) 42"}},
        {"Nowhere", {}},
    };
    for (const Case& c : cases) {
        int32_t exitCode = 0;
        EXPECT_EQ(Traced(c.method, exitCode), c.lines) << c.method;
        EXPECT_EQ(exitCode, 42) << c.method;
    }
}
#endif

} // namespace
} // namespace zor
