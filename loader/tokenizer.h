// The in-place cursor with which every parser reads the image text: each
// token is ended by a NUL written over its separator.
#pragma once

#include <cstdint>

namespace zor {

struct Tokenizer {
    bool split_dot = false;
    bool split_comma = false;
    bool split_space = false;
    bool split_line = true;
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

    void Next();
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
        split_dot = dot;
        split_comma = comma;
        split_space = space;
        split_line = line;
    }

  private:
    void NextQuoted(char* start);
    void EndAtLimit(char* start);
    void MoveTo(char* position) { cur = position < limit ? position : limit; }
};

} // namespace zor
