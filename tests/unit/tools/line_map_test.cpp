#include "tools/zasm/line_map.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace zor::zasm {
namespace {

bool operator==(const SourceLocation& a, const SourceLocation& b) {
    return a.file == b.file && a.line == b.line;
}

// Image text of `lines` lines, the map's section after them and the final NUL.
std::string Image(int lines, const std::string& section) {
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "ldint " + std::to_string(i) + "\r\n";
    return text + section + '\0';
}

// Runs of lines in one file, jumps over comments, a file left and come back to.
TEST(LineMap, ReadsBackWhatItWrote) {
    LineMap origins{{"main.zasm", 1},    {"main.zasm", 2}, {"lib/a b.zasm", 1}, {"lib/a b.zasm", 2},
                    {"lib/a b.zasm", 7}, {"main.zasm", 4}, {"main.zasm", 5},    {"main.zasm", 5}};
    std::string text = Image(int(origins.size()), LineMapSection(origins));
    LineMap read = ReadLineMap(text);
    ASSERT_EQ(read.size(), origins.size());
    for (size_t i = 0; i < origins.size(); ++i)
        EXPECT_TRUE(read[i] == origins[i]) << i << ": " << read[i].file << ":" << read[i].line;
}

// A map that is damaged, or that claims more lines than the text has before
// it, is no map: the tools then name the image's own lines.
TEST(LineMap, ADamagedMapIsNone) {
    auto section = [](const std::string& hex) {
        return "[RESOURCE]\r\nzasm.lines\r\n" + hex + "\r\n[/RESOURCE]\r\n";
    };
    auto hex = [](const std::string& data) {
        std::string out;
        char pair[3];
        for (unsigned char c : data) {
            std::snprintf(pair, sizeof pair, "%02X", c);
            out += pair;
        }
        return out;
    };
    const char* cases[] = {
        "lines 2\nfile a\nrun 1 0 1\n",            // the good one, as a check of the cases
        "lines 3\nfile a\nrun 1 0 1\n",            // more lines than the text has
        "lines 2\nfile a\nrun 1 1 1\n",            // a file that is not declared
        "lines 2\nfile a\nrun 2 0 1\n",            // line 1 without a run
        "lines 2\nfile a\nrun 1 0 1\nrun 1 0 5\n", // runs out of order
        "lines 999999999999\n",                    // a count beyond any text
        "files 2\n",
    };
    for (const char* data : cases) {
        SCOPED_TRACE(data);
        size_t expected = data == cases[0] ? 2 : 0;
        EXPECT_EQ(ReadLineMap(Image(2, section(hex(data)))).size(), expected);
    }
    EXPECT_TRUE(ReadLineMap(Image(2, section("6C696E65732"))).empty()); // odd digits
    EXPECT_TRUE(ReadLineMap(Image(2, section("ZZ"))).empty());
    EXPECT_TRUE(ReadLineMap(Image(2, "")).empty());
}

} // namespace
} // namespace zor::zasm
