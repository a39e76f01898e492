#include "platform/message_box.h"

#include <cstdio>
#include <cstdlib>

namespace zor::platform {

// There is no window system here: the box goes to standard error.
void ShowMessageBox(const char16_t* text, const char16_t* title) {
    NotifyMessageBoxObserver(text, title);
    int32_t bytes = 0;
    char* line = MessageBoxLine(text, title, &bytes);
    if (line) std::fwrite(line, 1, size_t(bytes), stderr);
    std::free(line);
}

} // namespace zor::platform
