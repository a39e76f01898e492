#include "platform/message_box.h"

#include <cstdio>
#include <cstdlib>

#include "platform/text.h"

namespace zor::platform {

namespace {
void PrintUtf8(const char16_t* text) {
    int32_t n = 0;
    while (text[n])
        ++n;
    char* out = static_cast<char*>(std::malloc(3 * size_t(n) + 1));
    int32_t k = Utf16ToUtf8(text, n, out, 3 * n);
    std::fwrite(out, 1, size_t(k), stderr);
    std::free(out);
}
} // namespace

// There is no window system here: the box goes to standard error.
void ShowMessageBox(const char16_t* text, const char16_t* title) {
    NotifyMessageBoxObserver(text, title);
    std::fputs("[", stderr);
    if (title) PrintUtf8(title);
    std::fputs("] ", stderr);
    PrintUtf8(text);
    std::fputs("\n", stderr);
}

} // namespace zor::platform
