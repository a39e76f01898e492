#include "loader/tokenizer.h"

namespace zor {

void Tokenizer::EndAtLimit(char* start) {
    token = start;
    cur = limit;
    line_ended = true;
    at_end = true;
}

// A quoted string always ends its line: the closing quote is the one before a
// line end, or the first of two quotes ("" is the empty string). A quote
// followed by anything else restarts the token behind it.
void Tokenizer::NextQuoted(char* start) {
    for (char* p = cur;; ++p) {
        if (p >= limit) return EndAtLimit(start);
        if (*p != '"') continue;
        if (p[1] == '\r' || p[1] == '"') {
            bool empty = p[1] == '"';
            *p = 0;
            token = start;
            ++line_count;
            line_ended = true;
            empty_quoted = empty;
            MoveTo(p + (empty ? 4 : 3));
            return;
        }
        start = p + 1;
    }
}

void Tokenizer::Next() {
    line_ended = false;
    empty_quoted = false;
    char* start = cur;
    if (quoted) return NextQuoted(start);
    for (char* p = cur;; ++p) {
        if (p >= limit) return EndAtLimit(start);
        char c = *p;
        if ((c == ' ' && split_space) || (c == '.' && split_dot) || (c == ',' && split_comma)) {
            *p = 0;
            token = start;
            cur = p + 1;
            return;
        }
        if (c == '\r' && split_line) {
            *p = 0;
            token = start;
            ++line_count;
            line_end_pos = p;
            line_ended = true;
            MoveTo(p + 2);
            if (*cur == 0) at_end = true;
            return;
        }
    }
}

const char* Tokenizer::Word() {
    if (line_ended) return "";
    Next();
    return token;
}

void Tokenizer::SkipLine() {
    while (!line_ended)
        Next();
}

} // namespace zor
