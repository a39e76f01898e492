#include "loader/tokenizer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zor {
namespace {

// A writable copy of `text` plus the terminating NUL, in a block of exactly
// that size so that the sanitizers see any read past it.
class TextBuffer {
  public:
    explicit TextBuffer(const std::string& text)
        : length(int32_t(text.size() + 1)), block(new char[text.size() + 1]) {
        text.copy(block.get(), text.size());
        block[text.size()] = 0;
    }
    char* data() { return block.get(); }
    int32_t size() const { return length; }
    int32_t Offset(const char* p) const { return int32_t(p - block.get()); }

  private:
    int32_t length;
    std::unique_ptr<char[]> block;
};

struct Splits {
    bool dot, comma, space, line;
};
constexpr Splits kAll{true, true, true, true};
constexpr Splits kSpace{false, false, true, true};
constexpr Splits kLine{false, false, false, true};

// Reads until at_end (at most `limit` tokens).
std::vector<std::string> ReadAll(Tokenizer& t, int limit = 20) {
    std::vector<std::string> tokens;
    for (int i = 0; i < limit && !t.at_end; ++i) {
        t.Next();
        tokens.emplace_back(t.token);
        EXPECT_EQ(t.token_length, int32_t(tokens.back().size())) << tokens.back();
    }
    return tokens;
}

TEST(Tokenizer, NewTokenizerState) {
    TextBuffer text("abc\r\n");
    Tokenizer t(text.data(), text.size());
    EXPECT_EQ(t.line_count, 0);
    EXPECT_TRUE(t.Splits(kSplitLine));
    EXPECT_FALSE(t.Splits(kSplitDot) || t.Splits(kSplitComma) || t.Splits(kSplitSpace) ||
                 t.quoted || t.line_ended || t.at_end || t.empty_quoted);
    EXPECT_EQ(t.base, text.data());
    EXPECT_EQ(t.cur, text.data());
}

TEST(Tokenizer, SplitFlags) {
    struct Case {
        const char* text;
        Splits splits;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"a b.c,d\r\n", kAll, {"a", "b", "c", "d"}},
        {"a b.c,d\r\n", kSpace, {"a", "b.c,d"}},
        {"a b.c,d\r\n", {true, false, false, true}, {"a b", "c,d"}},
        {"a b.c,d\r\n", {false, true, false, true}, {"a b.c", "d"}},
        {"a b.c,d\r\n", kLine, {"a b.c,d"}},
        // Two separators in a row give an empty token.
        {"a  b\r\n", kSpace, {"a", "", "b"}},
        {"a.,b\r\n", kAll, {"a", "", "b"}},
        {"a\r\n\r\nb\r\n", kLine, {"a", "", "b"}},
        {"x\r\ny z\r\n", kSpace, {"x", "y", "z"}},
    };
    for (const Case& c : cases) {
        TextBuffer text(c.text);
        Tokenizer t(text.data(), text.size());
        t.SetSplits(c.splits.dot, c.splits.comma, c.splits.space, c.splits.line);
        EXPECT_EQ(ReadAll(t), c.tokens) << c.text;
    }
}

TEST(Tokenizer, LineEnds) {
    TextBuffer text("ab cd\r\nef\r\ngh\r\n");
    Tokenizer t(text.data(), text.size());
    t.SetSplit(kSplitSpace, true);
    struct Step {
        const char* token;
        bool line_ended, at_end;
        int32_t line_count, line_end_pos, cur;
    };
    const Step steps[] = {
        {"ab", false, false, 0, -1, 3},
        {"cd", true, false, 1, 5, 7},
        {"ef", true, false, 2, 9, 11},
        {"gh", true, true, 3, 13, 15},
    };
    for (const Step& s : steps) {
        t.Next();
        EXPECT_STREQ(t.token, s.token);
        EXPECT_EQ(t.line_ended, s.line_ended) << s.token;
        EXPECT_EQ(t.at_end, s.at_end) << s.token;
        EXPECT_EQ(t.line_count, s.line_count) << s.token;
        if (s.line_end_pos >= 0) {
            EXPECT_EQ(text.Offset(t.line_end_pos), s.line_end_pos) << s.token;
        }
        EXPECT_EQ(text.Offset(t.cur), s.cur) << s.token;
    }
}

TEST(Tokenizer, QuotedStringsEndTheirLine) {
    struct Case {
        std::string text;
        std::string token;
        bool empty_quoted;
        int32_t cur;
    };
    const Case cases[] = {
        // Dots, commas and blanks stay inside although every split flag is set.
        {"\"a.b c,d\"\r\nnext\r\n", "a.b c,d", false, 11},
        // Two quotes are the empty string; the reader skips them and the line end.
        {"\"\"\r\nnext\r\n", "", true, 4},
        // A quote followed by another character drops what came before it.
        {"\"say \"hi\"\r\nnext\r\n", "hi", false, 11},
    };
    for (const Case& c : cases) {
        TextBuffer text(c.text);
        Tokenizer t(text.data(), text.size());
        t.SetSplits(true, true, true, true);
        t.quoted = true;
        t.Next();
        EXPECT_EQ(std::string(t.token), c.token) << c.text;
        EXPECT_EQ(t.empty_quoted, c.empty_quoted) << c.text;
        EXPECT_TRUE(t.line_ended) << c.text;
        EXPECT_FALSE(t.at_end) << c.text;
        EXPECT_EQ(t.line_count, 1) << c.text;
        EXPECT_EQ(text.Offset(t.cur), c.cur) << c.text;

        t.quoted = false;
        t.Next();
        EXPECT_STREQ(t.token, "next") << c.text;
        EXPECT_FALSE(t.empty_quoted) << c.text;
        EXPECT_TRUE(t.at_end) << c.text;
        EXPECT_EQ(t.line_count, 2) << c.text;
    }
}

TEST(Tokenizer, QuotedModeNeverSetsAtEnd) {
    TextBuffer text("\"last\"\r\n");
    Tokenizer t(text.data(), text.size());
    t.quoted = true;
    t.Next();
    EXPECT_STREQ(t.token, "last");
    EXPECT_TRUE(t.line_ended);
    EXPECT_FALSE(t.at_end);
}

TEST(Tokenizer, WithoutSplitLineTheLineEndIsPartOfTheToken) {
    TextBuffer text("ab\r\ncd ef\r\n");
    Tokenizer t(text.data(), text.size());
    t.SetSplits(false, false, true, false);
    t.Next();
    EXPECT_EQ(std::string(t.token), "ab\r\ncd");
    EXPECT_FALSE(t.line_ended);
    EXPECT_EQ(t.line_count, 0);
    // The last token runs up to the text's final NUL and no further.
    t.Next();
    EXPECT_EQ(std::string(t.token), "ef\r\n");
    EXPECT_TRUE(t.at_end);
    EXPECT_EQ(t.cur, text.data() + text.size() - 1);
}

TEST(Tokenizer, WordStaysOnItsLine) {
    TextBuffer text("class A\r\nret\r\n");
    Tokenizer t(text.data(), text.size());
    t.SetSplit(kSplitSpace, true);
    t.Next();
    EXPECT_STREQ(t.token, "class");
    EXPECT_STREQ(t.Word(), "A");
    // The line has ended: further words are empty, the next line stays unread.
    EXPECT_STREQ(t.Word(), "");
    EXPECT_STREQ(t.Word(), "");
    t.Next();
    EXPECT_STREQ(t.token, "ret");
    EXPECT_TRUE(t.at_end);
}

TEST(Tokenizer, SkipLineReadsToTheLineEnd) {
    struct Case {
        std::string text;
        std::string after; // the first token of the next line
    };
    const Case cases[] = {
        {"a b c\r\nnext\r\n", "next"},
        {"a\r\nnext\r\n", "next"},
        {"a b c", ""}, // no line end: stops at the final NUL
    };
    for (const Case& c : cases) {
        TextBuffer text(c.text);
        Tokenizer t(text.data(), text.size());
        t.SetSplit(kSplitSpace, true);
        t.Next();
        t.SkipLine();
        EXPECT_TRUE(t.line_ended) << c.text;
        t.Next();
        EXPECT_EQ(std::string(t.token), c.after) << c.text;
        EXPECT_LE(t.cur, text.data() + text.size() - 1) << c.text;
    }
}

// Texts that end badly: every scan must stop at the terminating NUL.
TEST(Tokenizer, MalformedTextsStopAtTheFinalNul) {
    struct Case {
        std::string text;
        bool quoted;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"", false, {""}},
        {"abc", false, {"abc"}},
        {"abc\r", false, {"abc"}}, // a lone CR before the NUL
        {"a b", false, {"a", "b"}},
        {"a\r\nb", false, {"a", "b"}},
        // A NUL right after a line end ends the text.
        {std::string("a\r\n\0junk\r\n", 10), false, {"a"}},
        // Anywhere else a NUL is part of the token, which it cuts short.
        {std::string("ab\0cd ef", 8), false, {"ab", "ef"}},
        {std::string("\0\0 x\0", 6), false, {"", "x"}},
        {"\"abc", true, {"abc"}}, // never closed
        {"\"abc\"\r", true, {"abc", ""}},
        {"\"\"", true, {"", ""}},
        {"\"\"\r", true, {"", ""}},
        {"\"", true, {""}},
        {"\"abc\"", true, {""}}, // the quote before the NUL opens, not closes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        TextBuffer text(c.text);
        Tokenizer t(text.data(), text.size());
        t.SetSplit(kSplitSpace, true);
        t.quoted = c.quoted;
        EXPECT_EQ(ReadAll(t), c.tokens);
        ASSERT_TRUE(t.at_end);
        const char* nul = text.data() + text.size() - 1;
        EXPECT_GE(t.cur, text.data());
        EXPECT_LE(t.cur, nul);
        // Reading on stays at the end.
        for (int i = 0; i < 3; ++i) {
            t.Next();
            EXPECT_TRUE(t.at_end);
            EXPECT_STREQ(t.token, "");
            EXPECT_LE(t.cur, nul);
        }
    }
}

} // namespace
} // namespace zor
