/*
 * Notifies the observer, then blocks in a message box. Without a title, the caption comes from the
 * active window's owner, or from that window itself.
 */
#include "platform/message_box.h"

#include "platform/win32/wide.h"

namespace zor::platform {

void ShowMessageBox(const char16_t* text, const char16_t* title) {
    NotifyMessageBoxObserver(text, title);
    HWND active = GetActiveWindow();
    wchar_t caption[255] = {0};
    if (!title && active) {
        HWND owner = GetWindow(active, GW_OWNER);
        GetWindowTextW(owner ? owner : active, caption, 255);
    }
    MessageBoxW(active, W(text), title ? W(title) : caption, MB_OK);
}

} // namespace zor::platform
