// The UTF-8 codec, identical in every build.
#include "platform/text.h"

namespace zor::platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Each limit is the first code point that needs one more byte: 0x7F takes one, 0x80 takes two.
int32_t EncodedLength(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// Writes c if it fits entirely; returns the bytes written.
int32_t PutUtf8(char32_t c, char* out, int32_t room) {
    int32_t n = EncodedLength(c);
    if (n > room) return 0;
    if (n == 1) {
        out[0] = char(c);
    } else if (n == 2) {
        // The lead byte holds the top bits and each later byte six more: U+00E9 becomes C3 A9.
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
    } else if (n == 3) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
    } else {
        out[0] = char(0xF0 | (c >> 18));
        out[1] = char(0x80 | ((c >> 12) & 0x3F));
        out[2] = char(0x80 | ((c >> 6) & 0x3F));
        out[3] = char(0x80 | (c & 0x3F));
    }
    return n;
}

bool IsHigh(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLow(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

} // namespace

int32_t Utf16ToUtf8(const char16_t* units, int32_t n, char* out, int32_t room) {
    int32_t written = 0;
    for (int32_t i = 0; i < n; ++i) {
        char32_t c = units[i];
        if (IsHigh(units[i]) && i + 1 < n && IsLow(units[i + 1])) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            c = 0x10000 + ((char32_t(units[i]) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (IsHigh(units[i]) || IsLow(units[i])) {
            c = kReplacement;
        }
        int32_t k = PutUtf8(c, out + written, room - written);
        // Every character needs at least one byte, so 0 means it did not fit; stopping here keeps
        // a partial sequence out of the output.
        if (k == 0) break;
        written += k;
    }
    return written;
}

int32_t Utf8ToUtf16(const char* bytes, int32_t n, char16_t* out, int32_t room) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(bytes);
    int32_t written = 0;
    int32_t i = 0;
    while (i < n && written < room) {
        unsigned char b = s[i];
        int32_t extra = b < 0x80             ? 0
                        : (b & 0xE0) == 0xC0 ? 1
                        : (b & 0xF0) == 0xE0 ? 2
                        : (b & 0xF8) == 0xF0 ? 3
                                             : -1;
        char32_t c = extra == 0   ? b
                     : extra == 1 ? (b & 0x1F)
                     : extra == 2 ? (b & 0x0F)
                                  : (b & 0x07);
        // A sequence cut off by the end of the input is malformed. With extra at -1, ok starts
        // false, which also keeps kMin from being indexed with it below.
        bool ok = extra >= 0 && i + extra < n;
        for (int32_t k = 1; ok && k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past the last plane are malformed.
        static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        // C0 80, for example, decodes to 0, below the 0x80 that a two-byte form must reach.
        if (ok && (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
        if (!ok) {
            out[written++] = char16_t(kReplacement);
            // Only the lead byte is skipped, so decoding resumes at the next one: E2 82 41 gives
            // U+FFFD twice, then 'A'.
            ++i;
            continue;
        }
        i += extra + 1;
        if (c >= 0x10000) {
            // With room for one unit only, the output ends before the pair rather than with half
            // of it.
            if (written + 2 > room) break;
            c -= 0x10000;
            out[written++] = char16_t(0xD800 + (c >> 10));
            out[written++] = char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out[written++] = char16_t(c);
        }
    }
    return written;
}

} // namespace zor::platform
