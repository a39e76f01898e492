/*
 * Formats a message box as one UTF-8 line in a single heap block, sized for the worst case before
 * any conversion.
 */
#include <cstdlib>

#include "platform/message_box.h"
#include "platform/text.h"

namespace zor::platform {

namespace {

// A null text counts as empty, so a null title yields "[] text".
int32_t Length(const char16_t* text) {
    int32_t n = 0;
    while (text && text[n])
        ++n;
    return n;
}

} // namespace

char* MessageBoxLine(const char16_t* text, const char16_t* title, int32_t* bytes) {
    int32_t titleUnits = Length(title), textUnits = Length(text);
    // Three bytes of UTF-8 at most per unit, and "[", "] " and the line end.
    char* line = static_cast<char*>(std::malloc(3 * size_t(titleUnits + textUnits) + 5));
    if (!line) {
        *bytes = 0;
        return nullptr;
    }
    int32_t n = 0;
    line[n++] = '[';
    n += Utf16ToUtf8(title, titleUnits, line + n, 3 * titleUnits);
    line[n++] = ']';
    line[n++] = ' ';
    n += Utf16ToUtf8(text, textUnits, line + n, 3 * textUnits);
    line[n++] = '\n';
    // The NUL is the fifth extra byte, left out of *bytes.
    line[n] = '\0';
    *bytes = n;
    return line;
}

} // namespace zor::platform
