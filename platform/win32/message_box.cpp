#include "platform/message_box.h"

#include <cstdlib>

#include "platform/win32/lazy_imports.h"
#include "platform/win32/wide.h"

namespace zor::platform {

namespace {

// Without a display (Wine started without one) MessageBoxW fails at once,
// with a result other than the OK of a closed box: the text goes to
// standard error instead, where the one who started the program reads it.
void WriteToStandardError(const char16_t* text, const char16_t* title) {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    int32_t bytes = 0;
    char* line = MessageBoxLine(text, title, &bytes);
    DWORD written = 0;
    if (line) WriteFile(error, line, DWORD(bytes), &written, nullptr);
    std::free(line);
}

} // namespace

void ShowMessageBox(const char16_t* text, const char16_t* title) {
    NotifyMessageBoxObserver(text, title);
    // The box is how errors reach the user: without the window library it
    // raises none of its own, and the text goes to standard error.
    if (!lazy::Probe(lazy::kMessageBoxW)) return WriteToStandardError(text, title);
    HWND active = lazy::GetActiveWindow();
    wchar_t caption[255] = {0};
    if (!title && active) {
        HWND owner = lazy::GetWindow(active, GW_OWNER);
        lazy::GetWindowTextW(owner ? owner : active, caption, 255);
    }
    if (lazy::MessageBoxW(active, W(text), title ? W(title) : caption, MB_OK) != IDOK)
        WriteToStandardError(text, title ? title : reinterpret_cast<const char16_t*>(caption));
}

} // namespace zor::platform
