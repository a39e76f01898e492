#include "loader/tokenizer.h"

#include <cstring>

namespace zor {

namespace {

constexpr TokenClasses MakeTokenClasses() {
    TokenClasses classes{};
    classes.of[0] = kNulByte;
    classes.of[uint8_t(' ')] = kSplitSpace;
    classes.of[uint8_t('.')] = kSplitDot;
    classes.of[uint8_t(',')] = kSplitComma;
    classes.of[uint8_t('\r')] = kSplitLine;
    return classes;
}

// The first byte from `p` on of a class in `stops`.
char* ScanTo(char* p, uint8_t stops) {
    while (!(kTokenClasses.of[static_cast<uint8_t>(*p)] & stops))
        ++p;
    return p;
}

} // namespace

constexpr TokenClasses kTokenClasses = MakeTokenClasses();

void Tokenizer::EndAtLimit(char* start) {
    token = start;
    token_length = int32_t(std::strlen(start));
    cur = limit;
    line_ended = true;
    at_end = true;
}

// A quoted string always ends its line: the closing quote is the one before a
// line end, or the first of two quotes ("" is the empty string). A quote
// followed by anything else restarts the token behind it.
void Tokenizer::NextQuoted(char* start) {
    for (char* p = cur;; ++p) {
        if (p < limit) p = static_cast<char*>(std::memchr(p, '"', size_t(limit - p)));
        if (!p || p >= limit) return EndAtLimit(start);
        if (p[1] == '\r' || p[1] == '"') {
            bool empty = p[1] == '"';
            *p = 0;
            token = start;
            token_length = int32_t(std::strlen(start));
            ++line_count;
            line_ended = true;
            empty_quoted = empty;
            MoveTo(p + (empty ? 4 : 3));
            return;
        }
        start = p + 1;
    }
}

void Tokenizer::NextRest() {
    char* start = cur;
    if (quoted) return NextQuoted(start);
    if (cur >= limit) return EndAtLimit(start);
    char* p = ScanTo(cur, stops);
    // The text's own NUL is at the limit; any other is part of the token,
    // which the first of them cuts short.
    char* cut = p;
    while (*p == 0) {
        if (p >= limit) return EndAtLimit(start);
        p = ScanTo(p + 1, stops);
    }
    EndToken(start, p, cut);
}

} // namespace zor
