#include "stdlib/number_format.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace zor {

namespace {

bool IsQuote(char16_t c) {
    return c == u'\'' || c == u'"';
}

bool IsSectionUnit(char16_t c) {
    return c == u'0' || c == u'.' || c == u',';
}

// What one number section asked for; reset after it is written.
struct Section {
    int32_t intZeros = 0;
    int32_t fracZeros = 0;
    bool point = false;
    bool comma = false;
    bool open = false;
};

// The C library's "%0<width>.<decimals>f", in the "C" locale.
std::string FixedText(double value, int32_t width, int32_t decimals) {
    char small[64];
    int n = std::snprintf(small, sizeof small, "%0*.*f", width, decimals, value);
    if (n < 0) return std::string();
    if (size_t(n) < sizeof small) return std::string(small, size_t(n));
    std::string big(size_t(n) + 1, '\0');
    std::snprintf(&big[0], big.size(), "%0*.*f", width, decimals, value);
    big.resize(size_t(n));
    return big;
}

// The value as the section says, with the locale's separators; a separator
// of 0 writes nothing.
void WriteSection(const LocaleTables& locale, const Section& section, double value,
                  std::u16string& out) {
    int32_t decimals = section.fracZeros;
    int32_t width = section.intZeros + decimals + (decimals > 0 ? 1 : 0);
    std::string text = FixedText(value, width, decimals);

    // Grouping counts the padding zeros as the leading group, after the sign.
    size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
    size_t intEnd = text.find('.', sign);
    if (intEnd == std::string::npos) intEnd = text.size();
    size_t digits = sign;
    while (digits < intEnd && text[digits] == '0')
        ++digits;
    size_t zeros = digits - sign, k = intEnd - digits;
    bool group = section.comma && k > 3 && locale.thousands_separator != 0;
    size_t first = zeros + k % 3;

    for (size_t i = 0; i < text.size(); ++i) {
        size_t j = i - sign; // units of the integer part before this one
        if (group && i >= sign && j >= 1 && i < intEnd && j >= first && (j - first) % 3 == 0)
            out += locale.thousands_separator;
        if (text[i] != '.')
            out += char16_t(static_cast<unsigned char>(text[i]));
        else if (locale.decimal_separator != 0)
            out += locale.decimal_separator;
    }
}

} // namespace

void FormatNumberText(const LocaleTables& locale, const char16_t* pattern, int32_t n, double value,
                      WString& out) {
    // Built apart and assigned at the end, so `out` may hold the pattern.
    std::u16string text;
    text.reserve(size_t(n) + 16);
    const char16_t* p = pattern;
    const char16_t* end = pattern + n;
    Section section;
    while (p < end) {
        char16_t c = *p;
        if (c == u',' || c == u'.') {
            (c == u',' ? section.comma : section.point) = true;
            section.open = true;
            ++p;
        } else if (c == u'0') {
            const char16_t* q = p;
            while (q < end && *q == u'0')
                ++q;
            (section.point ? section.fracZeros : section.intZeros) = int32_t(q - p);
            section.open = true;
            p = q;
        } else if (section.open) {
            // Any other unit ends the section; it is looked at again afterwards.
            WriteSection(locale, section, value, text);
            section = Section();
        } else if (IsQuote(c)) {
            const char16_t* q = ++p;
            while (q < end && !IsQuote(*q))
                ++q;
            text.append(p, size_t(q - p)); // unclosed: the rest of the pattern
            p = q < end ? q + 1 : q;
        } else {
            const char16_t* q = p;
            while (q < end && !IsQuote(*q) && !IsSectionUnit(*q))
                ++q;
            text.append(p, size_t(q - p));
            p = q;
        }
    }
    if (section.open) WriteSection(locale, section, value, text);
    out.Clear();
    out.AppendUnits(text.data(), int32_t(text.size()));
}

double RoundToDigits(double value, int32_t digits) {
    // 10 to the power |digits| by repeated squaring, inverted for negative digits.
    uint32_t e = digits < 0 ? 0u - uint32_t(digits) : uint32_t(digits);
    double q = 1.0, base = 10.0;
    for (; e != 0; e >>= 1, base *= base)
        if (e & 1) q *= base;
    if (digits < 0) q = 1.0 / q;
    double r = value / q;
    // Half away from zero. Beyond the 32-bit range the whole number stays a
    // double instead of wrapping; adding 0.0 turns -0.0 into 0.0 as an integer
    // step would.
    double whole = std::trunc(r > 0 ? r + 0.5 : r - 0.5);
    return (whole + 0.0) * q;
}

} // namespace zor
