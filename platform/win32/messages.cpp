/*
 * Pumps the thread's messages until WM_QUIT and returns its wParam; afterEach runs after each
 * retrieval and again after each dispatch.
 */
#include "platform/messages.h"

#include "platform/win32/lazy_imports.h"
#include "platform/win32/wide.h"

namespace zor::platform {

std::optional<int32_t> RunMessageLoop(void (*afterEach)()) {
    MSG message;
    for (;;) {
        BOOL retrieved = lazy::GetMessageW(&message, nullptr, 0, 0);
        afterEach();
        if (retrieved == 0) return int32_t(message.wParam);
        // On -1 no message was retrieved, so nothing is dispatched.
        if (retrieved == -1) continue;
        lazy::TranslateMessage(&message);
        lazy::DispatchMessageW(&message);
        afterEach();
    }
}

} // namespace zor::platform
