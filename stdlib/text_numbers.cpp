#include "stdlib/text_numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace zor {

namespace {

// The blanks that the C library's readers skip in the "C" locale.
bool IsSpace(char16_t unit) {
    return unit == ' ' || (unit >= '\t' && unit <= '\r');
}

bool IsDigit(char16_t unit) {
    return unit >= '0' && unit <= '9';
}

// The value of a digit in any base up to 36; 36 for every other unit.
int DigitValue(char16_t unit) {
    if (IsDigit(unit)) return unit - '0';
    if (unit >= 'a' && unit <= 'z') return unit - 'a' + 10;
    if (unit >= 'A' && unit <= 'Z') return unit - 'A' + 10;
    return 36;
}

const char16_t* SkipSpaces(const char16_t* p, const char16_t* end) {
    while (p < end && IsSpace(*p))
        ++p;
    return p;
}

int64_t ReadInteger(const char16_t* p, const char16_t* end, int base, int64_t min, int64_t max) {
    p = SkipSpaces(p, end);
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // "0x" counts as a prefix only before a hexadecimal digit; otherwise the 0 is the number.
    if (base == 16 && end - p >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
        DigitValue(p[2]) < 16)
        p += 2;
    uint64_t limit = negative ? uint64_t(-(min + 1)) + 1 : uint64_t(max);
    uint64_t value = 0;
    for (; p < end && DigitValue(*p) < base; ++p) {
        unsigned digit = unsigned(DigitValue(*p));
        if (value > (limit - digit) / unsigned(base)) return negative ? min : max;
        value = value * unsigned(base) + digit;
    }
    return negative ? int64_t(0 - value) : int64_t(value);
}

} // namespace

int32_t ReadInt32(const char16_t* units, int32_t length, int base) {
    return int32_t(ReadInteger(units, units + length, base, INT32_MIN, INT32_MAX));
}

int64_t ReadInt64(const char16_t* units, int32_t length) {
    return ReadInteger(units, units + length, 10, INT64_MIN, INT64_MAX);
}

// The number is copied as from_chars takes it (no blanks, no "+"), which
// rounds correctly and ignores the locale in both builds.
double ReadDouble(const char16_t* units, int32_t length) {
    const char16_t* end = units + length;
    const char16_t* p = SkipSpaces(units, end);
    std::string text;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (negative) text += '-';
    // value = 0.d... times 10 to the scale, d the first significant digit
    int64_t scale = 0;
    bool digits = false, significant = false;
    for (; p < end && IsDigit(*p); ++p) {
        text += char(*p);
        digits = true;
        significant = significant || *p != '0';
        if (significant) ++scale;
    }
    if (p < end && *p == '.') {
        text += '.';
        for (++p; p < end && IsDigit(*p); ++p) {
            text += char(*p);
            digits = true;
            if (significant) continue;
            if (*p == '0')
                --scale;
            else
                significant = true;
        }
    }
    if (!digits) return 0.0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char16_t* q = p + 1;
        bool negativeExponent = false;
        if (q < end && (*q == '+' || *q == '-')) negativeExponent = *q++ == '-';
        if (q < end && IsDigit(*q)) {
            text += negativeExponent ? "e-" : "e";
            int64_t exponent = 0;
            for (; q < end && IsDigit(*q); ++q) {
                text += char(*q);
                // Saturated: far beyond any double, and far from overflowing.
                if (exponent < 1000000000000000) exponent = exponent * 10 + (*q - '0');
            }
            scale += negativeExponent ? -exponent : exponent;
        }
    }
    double value = 0.0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec ==
        std::errc::result_out_of_range)
        value = std::copysign(scale > 0 ? HUGE_VAL : 0.0, negative ? -1.0 : 1.0);
    return value;
}

void SetAscii(WString& text, const char* ascii, int32_t n) {
    text.Reserve(n);
    for (int32_t i = 0; i < n; ++i)
        text.buffer[i] = char16_t(static_cast<unsigned char>(ascii[i]));
    text.buffer[n] = 0;
    text.length = n;
}

void SetFixed(WString& text, double value) {
    if (std::isnan(value)) return SetAscii(text, "nan", 3);
    char small[64];
    int n = std::snprintf(small, sizeof small, "%f", value);
    if (n < int(sizeof small)) return SetAscii(text, small, n);
    std::string large(size_t(n), '\0');
    std::snprintf(&large[0], size_t(n) + 1, "%f", value);
    SetAscii(text, large.data(), n);
}

} // namespace zor
