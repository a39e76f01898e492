#include "loader/tokenizer.h"

namespace zor {

void Tokenizer::EndAtLimit(char* start) {
    token = start;
    cur = limit;
    lineEnded = true;
    atEnd = true;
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
            ++lineCount;
            lineEnded = true;
            emptyQuoted = empty;
            MoveTo(p + (empty ? 4 : 3));
            return;
        }
        start = p + 1;
    }
}

void Tokenizer::Next() {
    lineEnded = false;
    emptyQuoted = false;
    char* start = cur;
    if (quoted) return NextQuoted(start);
    for (char* p = cur;; ++p) {
        if (p >= limit) return EndAtLimit(start);
        char c = *p;
        if ((c == ' ' && splitSpace) || (c == '.' && splitDot) || (c == ',' && splitComma)) {
            *p = 0;
            token = start;
            cur = p + 1;
            return;
        }
        if (c == '\r' && splitLine) {
            *p = 0;
            token = start;
            ++lineCount;
            lineEndPos = p;
            lineEnded = true;
            MoveTo(p + 2);
            if (*cur == 0) atEnd = true;
            return;
        }
    }
}

const char* Tokenizer::Word() {
    if (lineEnded) return "";
    Next();
    return token;
}

void Tokenizer::SkipLine() {
    while (!lineEnded)
        Next();
}

} // namespace zor
