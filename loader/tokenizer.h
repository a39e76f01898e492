// The in-place cursor with which every parser reads the image text: each
// token is ended by a NUL written over its separator.
#pragma once

#include <cstdint>

namespace zor {

// What each byte can end a token as: a scan stops at the classes in the
// tokenizer's `stops`, which always holds NUL; NUL ends the text only at
// the limit.
enum TokenClass : uint8_t {
    kSplitDot = 1,
    kSplitComma = 2,
    kSplitSpace = 4,
    kSplitLine = 8,
    kNulByte = 16
};
struct TokenClasses {
    uint8_t of[256];
};
extern const TokenClasses kTokenClasses;

struct Tokenizer {
    // The classes of bytes that end a token (kNulByte always); line ends
    // only at first.
    uint8_t stops = kSplitLine | kNulByte;
    bool quoted = false;
    bool line_ended = false;
    bool at_end = false;
    bool empty_quoted = false;
    char* token = nullptr;
    int32_t token_length = 0; // of `token` as a NUL-terminated string
    char* line_end_pos = nullptr;
    int32_t line_count = 0;
    char* base;
    char* cur;
    // The text's terminating NUL: no scan goes past it, whatever the text holds.
    char* limit;

    // text[size - 1] must be the NUL that ends the text.
    Tokenizer(char* text, int32_t size) : base(text), cur(text), limit(text + size - 1) {}

    // The common token, ended by a separator with no NUL before it, is read
    // here; quoted ones, NULs and the end of the text in NextRest.
    void Next() {
        line_ended = false;
        empty_quoted = false;
        if (quoted || cur >= limit) return NextRest();
        char* p = cur;
        while (!(kTokenClasses.of[static_cast<uint8_t>(*p)] & stops))
            ++p;
        if (*p == 0) return NextRest();
        EndToken(cur, p, p);
    }
    // The next token of the current line, or "" once the line has ended, so
    // that a short line never takes the next line's tokens.
    const char* Word() {
        if (line_ended) return "";
        Next();
        return token;
    }
    // Reads on to the end of the current line.
    void SkipLine() {
        while (!line_ended)
            Next();
    }
    void SetSplits(bool dot, bool comma, bool space, bool line) {
        stops = uint8_t(kNulByte | (dot ? kSplitDot : 0) | (comma ? kSplitComma : 0) |
                        (space ? kSplitSpace : 0) | (line ? kSplitLine : 0));
    }
    bool Splits(TokenClass separator) const { return stops & separator; }
    void SetSplit(TokenClass separator, bool on) {
        stops = uint8_t(on ? stops | separator : stops & ~separator);
    }

  private:
    // The token from `start` ends at the separator at `p`; as a string it
    // ends at `cut`, the first NUL in it or `p`.
    void EndToken(char* start, char* p, char* cut) {
        bool lineEnd = *p == '\r';
        *p = 0;
        token = start;
        token_length = int32_t(cut - start);
        if (!lineEnd) {
            cur = p + 1;
            return;
        }
        ++line_count;
        line_end_pos = p;
        line_ended = true;
        MoveTo(p + 2);
        if (*cur == 0) at_end = true;
    }
    void NextRest();
    void NextQuoted(char* start);
    void EndAtLimit(char* start);
    void MoveTo(char* position) { cur = position < limit ? position : limit; }
};

} // namespace zor
