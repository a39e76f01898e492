#include "loader/tokenizer.h"

#include <cstddef>
#include <cstring>

namespace zor {

namespace {

// What each byte can end a token as; a scan stops at the classes its split
// flags name, and always at NUL, which ends the text only at the limit. The
// first four are the bits of the split flags in their order.
enum : uint8_t { kDot = 1, kComma = 2, kBlank = 4, kLineEnd = 8, kNul = 16 };
static_assert(offsetof(Tokenizer, split_comma) == offsetof(Tokenizer, split_dot) + 1 &&
                  offsetof(Tokenizer, split_space) == offsetof(Tokenizer, split_dot) + 2 &&
                  offsetof(Tokenizer, split_line) == offsetof(Tokenizer, split_dot) + 3,
              "the split flags are four bytes in a row");

struct ClassTable {
    uint8_t of[256] = {};
    constexpr ClassTable() {
        of[0] = kNul;
        of[uint8_t(' ')] = kBlank;
        of[uint8_t('.')] = kDot;
        of[uint8_t(',')] = kComma;
        of[uint8_t('\r')] = kLineEnd;
    }
};
constexpr ClassTable kClasses;

// The first byte from `p` on of a class in `stops`.
char* ScanTo(char* p, uint8_t stops) {
    while (!(kClasses.of[static_cast<uint8_t>(*p)] & stops))
        ++p;
    return p;
}

} // namespace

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

void Tokenizer::Next() {
    line_ended = false;
    empty_quoted = false;
    char* start = cur;
    if (quoted) return NextQuoted(start);
    if (cur >= limit) return EndAtLimit(start);
    uint32_t flags; // one byte of 0 or 1 per split flag
    std::memcpy(&flags, &split_dot, sizeof(flags));
    uint8_t stops = kNul | ((flags | flags >> 7 | flags >> 14 | flags >> 21) & 0x0F);
    char* p = ScanTo(cur, stops);
    // The text's own NUL is at the limit; any other is part of the token,
    // which the first of them cuts short.
    char* cut = p;
    while (*p == 0) {
        if (p >= limit) return EndAtLimit(start);
        p = ScanTo(p + 1, stops);
    }
    bool lineEnd = *p == '\r';
    *p = 0;
    token = start;
    token_length = int32_t((*cut ? p : cut) - start);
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

} // namespace zor
